#include "IndexTestSupport.h"

#include <cmath>
#include <limits>

using namespace sorvane;
using namespace sorvane::test;
using namespace sorvane::jetfile::index;
namespace ct = sorvane::jetfile::coltype;

namespace {

jetfile::Format jet(int version)
{
    jetfile::Format f;
    f.jetVersion = version;
    f.pageSize = version == 3 ? 2048 : 4096;
    return f;
}

std::string keyOf(int type, const wire::Value& v, int version = 4, bool ascending = true)
{
    const EncodedKey k = encodeKey({KeyColumn{type, ascending, {}}}, {v}, jet(version));
    return k.problem ? "refused" : hex(k.key);
}

wire::Value of(wire::Kind kind, double d) { return {kind, 0, d, {}}; }
wire::Value binary(const std::string& b) { return {wire::Kind::Binary, 0, 0, b}; }

} // namespace

// Keys as Access wrote them in the fixtures (catalogue ids, Northwind order
// dates, query attribute bytes, the Order binary of MSysQueries, names).
TEST(IndexKey, EncodesValuesAsAccessWroteThem)
{
    struct Case {
        int type;
        wire::Value value;
        int version;
        const char* bytes;
    };
    const Case cases[] = {
        {ct::Long, intValue(0), 4, "7f 80 00 00 00"},
        {ct::Long, intValue(-2147483642), 3, "7f 00 00 00 06"},
        {ct::Long, intValue(251658241), 4, "7f 8f 00 00 01"},
        {ct::Byte, intValue(5), 3, "7f 05"},
        {ct::DateTime, of(wire::Kind::DateTime, 34550.0), 3, "7f c0 e0 de c0 00 00 00 00"},
        {ct::Binary, binary(std::string("\0\0\0\1", 4)), 3, "7f 00 00 00 01 00 00 00 00 04"},
        {ct::Text, textValue("Table1"), 3, "7f 77 60 61 6d 66 57 00"},
        {ct::Text, textValue("Table1"), 4, "7f 6d 4a 4c 5e 51 38 01 00"},
        {ct::Text, textValue("MSysDb"), 4, "7f 60 6b 76 6b 4f 4c 01 00"},
        {ct::Text, textValue("Office Theme.thmx"), 4, "7f 64 53 53 59 4d 51 07 6d 57 51 60 51 1c 6d 57 60 75 01 00"},
        {ct::Text, textValue("_VBA_PROJECT"), 4, "7f 2b 03 71 4c 4a 2b 03 66 69 64 5b 51 4d 6d 01 00"},
        {ct::Text, textValue("hijklmnop"), 4, "7f 57 59 5b 5c 5e 60 62 64 66 01 00"},
        {ct::Text, textValue("Frankfurt a.M. "), 3, "7f 67 75 60 70 6c 67 78 75 77 11 60 1f 6f 1f 00"},
        {ct::Text, textValue("B's Beverages"), 3, "7f 61 18 76 11 61 66 7a 66 75 60 68 66 76 00"},
        {ct::Text, textValue("Montréal"), 3, "7f 6f 72 70 77 75 66 60 6d 02 24 00"},
        {ct::Text, textValue("Québec"), 3, "7f 74 78 66 61 66 62 02 40"},
        {ct::Text, textValue("Tradição Hipermercados"), 3,
         "7f 77 75 60 64 6a 62 60 72 11 69 6a 73 66 75 6f 66 75 62 60 64 72 76 02 29 70"},
        {ct::Text, textValue("NuNuCa Nuß-Nougat-Creme"), 3,
         "7f 70 78 70 78 62 60 11 70 78 76 76 1e 70 72 78 68 60 77 1e 62 75 66 6f 66 00"},
        {ct::Text, nullValue(), 3, "00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyOf(c.type, c.value, c.version), c.bytes) << c.bytes;
}

// Within each type, keys compare as the values do, and a descending column
// turns the order round with NULL last.
TEST(IndexKey, KeyOrderIsValueOrder)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int type;
        std::vector<wire::Value> ascending;
    };
    const Case cases[] = {
        {ct::Byte, {nullValue(), intValue(0), intValue(1), intValue(255)}},
        {ct::Int, {nullValue(), intValue(-32768), intValue(-1), intValue(0), intValue(1), intValue(32767)}},
        {ct::Long, {nullValue(), intValue(-2147483648LL), intValue(-70000), intValue(0), intValue(2147483647)}},
        {ct::Currency,
         {{wire::Kind::Currency, std::numeric_limits<std::int64_t>::min(), 0, {}},
          {wire::Kind::Currency, -1, 0, {}},
          {wire::Kind::Currency, 0, 0, {}},
          {wire::Kind::Currency, 123456789, 0, {}}}},
        {ct::Single,
         {of(wire::Kind::Single, -3.4e38), of(wire::Kind::Single, -1), of(wire::Kind::Single, -1.4e-45),
          of(wire::Kind::Single, 0), of(wire::Kind::Single, 1.4e-45), of(wire::Kind::Single, 2.5),
          of(wire::Kind::Single, 3.4e38)}},
        {ct::Double,
         {doubleValue(-inf), doubleValue(-1e300), doubleValue(-0.5), doubleValue(0), doubleValue(4.9e-324),
          doubleValue(1), doubleValue(inf)}},
        {ct::DateTime,
         {of(wire::Kind::DateTime, -657434), of(wire::Kind::DateTime, -0.25), of(wire::Kind::DateTime, 0),
          of(wire::Kind::DateTime, 45000.5)}},
        {ct::Binary,
         {binary(std::string(1, '\0')), binary(std::string(2, '\0')), binary("a"), binary(std::string("a\0", 2)),
          binary("aaaaaaaa"), binary("aaaaaaaab"), binary("ab")}},
        {ct::Text, {textValue("1"), textValue("a"), textValue("AB"), textValue("abc"), textValue("b"), textValue("y")}},
    };
    for (const Case& c : cases) {
        for (int version : {3, 4}) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " Jet " + std::to_string(version));
            for (std::size_t i = 1; i < c.ascending.size(); ++i) {
                EXPECT_LT(keyOf(c.type, c.ascending[i - 1], version), keyOf(c.type, c.ascending[i], version)) << i;
                EXPECT_GT(keyOf(c.type, c.ascending[i - 1], version, false),
                          keyOf(c.type, c.ascending[i], version, false))
                    << i;
            }
        }
    }
    // Text keys ignore case, -0 is 0, trailing blanks do not count in Jet 3
    // (Jet 4 refuses them, see below).
    EXPECT_EQ(keyOf(ct::Text, textValue("Abc")), keyOf(ct::Text, textValue("aBC")));
    EXPECT_EQ(keyOf(ct::Text, textValue("Abc"), 3), keyOf(ct::Text, textValue("aBC  "), 3));
    EXPECT_EQ(keyOf(ct::Double, doubleValue(-0.0)), keyOf(ct::Double, doubleValue(0.0)));
    EXPECT_EQ(keyOf(ct::Long, nullValue(), 4, false), "ff");
    EXPECT_EQ(keyOf(ct::Long, intValue(0), 4, false), "80 7f ff ff ff");
}

TEST(IndexKey, RefusesWhatItCannotWrite)
{
    struct Case {
        int type;
        wire::Value value;
        int version;
        KeyProblem::Kind problem;
    };
    const Case cases[] = {
        {ct::Text, textValue("客户"), 4, KeyProblem::Character},
        {ct::Text, textValue("Zoë"), 3, KeyProblem::Character},         // ë is in no Access-written key
        {ct::Text, textValue("Genève"), 4, KeyProblem::Character},      // no diacritic in the Jet 4 evidence
        {ct::Text, textValue("Néa"), 3, KeyProblem::Character},         // what N adds before a diacritic is unknown
        {ct::Text, textValue("hello-world"), 4, KeyProblem::Character}, // no hyphen in the Jet 4 evidence
        {ct::Text, textValue(std::string(1, '\x03') + "DirData"), 4, KeyProblem::Character}, // no plain Access key
        {ct::Text, textValue("abc "), 4, KeyProblem::TrailingBlank}, // no Jet 4 key shows a trailing blank
        {ct::Text, textValue("   "), 3, KeyProblem::EmptyText},
        {ct::Text, textValue(""), 4, KeyProblem::EmptyText},
        {ct::Text, textValue("\xff\xfe"), 3, KeyProblem::BadText},
        {ct::Bool, {wire::Kind::Bool, 1, 0, {}}, 4, KeyProblem::TypeUnsupported},
        {ct::Guid, {wire::Kind::Guid, 0, 0, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"}, 4, KeyProblem::TypeUnsupported},
        {ct::Numeric, {wire::Kind::Decimal, 0, 0, "1.5"}, 4, KeyProblem::TypeUnsupported},
        {ct::Int, intValue(40000), 4, KeyProblem::BadValue},
        {ct::Byte, intValue(-1), 3, KeyProblem::BadValue},
        {ct::Long, textValue("1"), 4, KeyProblem::BadValue},
        {ct::Double, doubleValue(std::nan("")), 4, KeyProblem::BadValue},
        {ct::Binary, binary(""), 4, KeyProblem::BadValue},
        {ct::Text, textValue(std::string(600, 'a')), 4, KeyProblem::TooLong},
    };
    for (const Case& c : cases) {
        const EncodedKey k = encodeKey({KeyColumn{c.type, true, {}}}, {c.value}, jet(c.version));
        EXPECT_EQ(k.problem.kind, c.problem) << c.type << " " << c.value.bytes;
        EXPECT_TRUE(k.key.empty());
    }
    EXPECT_EQ(textProblem("Joë", {}, jet(4)).character, U'ë');
    EXPECT_EQ(textProblem("Néa", {}, jet(3)).character, U'N');
    EXPECT_FALSE(textProblem("éN", {}, jet(3))); // after the last diacritic it adds nothing
    EXPECT_EQ(textProblem("Table1", SortOrder{0x804, 0}, jet(4)).kind, KeyProblem::SortOrderUnknown);
}

TEST(IndexKey, CanEncodeFollowsTheEvidencePerFormat)
{
    struct Case {
        const char* text;
        bool jet3, jet4;
    };
    const Case cases[] = {
        {"MSysObjects", true, true},
        {"Table2Table1", true, true},
        {"Order Details", true, true},
        {"Office Theme.thmx", true, true},
        {"f_75A72A8786B149369D90EB962DAB8A2C_Data", true, true},
        {"Bon app'", true, false}, // no apostrophe in the Jet 4 evidence
        {"København", true, false},
        {"Münster", true, false},
        {"Zürich", false, false}, // what Z adds before a diacritic is unknown
        {"Zoë", false, false},
        {"Key", true, false}, // no capital K in the Jet 4 evidence, only k
        {"quiz", true, false},
        {"员工", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canEncode(c.text, {}, jet(3)), c.jet3) << c.text;
        EXPECT_EQ(canEncode(c.text, {}, jet(4)), c.jet4) << c.text;
    }
}
