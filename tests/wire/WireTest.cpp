#include "wire/Wire.h"
#include "wire/CodePage.h"
#include "wire/Utf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace sorvane::wire;

namespace {

Value make(Kind k, std::int64_t i = 0, double d = 0, std::string b = {})
{
    Value v;
    v.kind = k;
    v.i = i;
    v.d = d;
    v.bytes = std::move(b);
    return v;
}

// Payloads are copied: a record's view only lives until the next feed().
struct Owned {
    Tag tag;
    std::string payload;
};

std::vector<Owned> decodeAll(Decoder& dec, const std::string& stream, std::size_t step)
{
    std::vector<Owned> out;
    for (std::size_t at = 0; at < stream.size(); at += step) {
        dec.feed(stream.data() + at, std::min(step, stream.size() - at));
        Record r;
        while (dec.next(r))
            out.push_back({r.tag, std::string(r.payload)});
    }
    return out;
}

TEST(Wire, RowsRoundTripExactlyWhateverTheChunking)
{
    const Row row = {
        make(Kind::Null),
        make(Kind::Bool, 1),
        make(Kind::Int, std::numeric_limits<std::int32_t>::min()),
        make(Kind::Currency, std::numeric_limits<std::int64_t>::min()),
        make(Kind::Currency, std::numeric_limits<std::int64_t>::max()),
        make(Kind::Single, 0, double(std::numeric_limits<float>::denorm_min())),
        make(Kind::Double, 0, -std::numeric_limits<double>::max()),
        make(Kind::DateTime, 0, -18095.770833333332),
        make(Kind::Text, 0, 0, ""),
        make(Kind::Text, 0, 0, "𠮷 😀"),
        make(Kind::Binary, 0, 0, std::string("\0\1\0", 3)),
        make(Kind::Guid, 0, 0, "{00000000-0000-0000-0000-000000000000}"),
        make(Kind::Decimal, 0, 0, "-0.0001"),
    };
    Encoder enc;
    enc.hello();
    for (int n = 0; n < 3; ++n) {
        enc.beginRow({0xfffffeu + std::uint32_t(n) - 2, std::uint8_t(250 + n)}, row.size());
        for (const Value& v : row)
            enc.value(v);
        enc.endRow();
    }
    enc.end(3);
    const std::string stream = enc.buffer();
    for (std::size_t step : {std::size_t(1), std::size_t(7), stream.size()}) {
        Decoder dec;
        auto records = decodeAll(dec, stream, step);
        ASSERT_EQ(records.size(), 5u);
        EXPECT_NO_THROW(parseHello(records[0].payload));
        Row back;
        RowPointer at;
        parseRow(records[2].payload, at, back);
        EXPECT_EQ(at, (RowPointer{0xfffffd, 251}));
        ASSERT_EQ(back.size(), row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_EQ(back[i].kind, row[i].kind) << i;
            EXPECT_EQ(back[i].i, row[i].i) << i;
            EXPECT_EQ(std::memcmp(&back[i].d, &row[i].d, sizeof(double)), 0) << i;
            EXPECT_EQ(back[i].bytes, row[i].bytes) << i;
        }
        EXPECT_EQ(parseEnd(records[4].payload), 3u);
        EXPECT_EQ(dec.pending(), 0u);
    }
}

TEST(Wire, ObjectsRoundTrip)
{
    ObjectInfo o;
    o.name = "客户";
    o.type = ObjectType::View;
    o.objectId = -2147483639;
    o.columns.resize(2);
    o.columns[0] = {"编号", 4, 4, 0, 0, true, true, true, "0", ">0", "必须为正数"};
    o.columns[1] = {"d", 16, 17, 18, 4, false, false, false, {}, {}, {}};
    o.validationRule = "[a]<=[b]";
    o.validationText = "a 不能大于 b";
    Encoder enc;
    enc.object(o);
    Decoder dec;
    auto records = decodeAll(dec, enc.buffer(), 3);
    ASSERT_EQ(records.size(), 1u);
    ObjectInfo back = parseObject(records[0].payload);
    EXPECT_EQ(back.name, o.name);
    EXPECT_EQ(back.type, ObjectType::View);
    EXPECT_EQ(back.objectId, o.objectId);
    ASSERT_EQ(back.columns.size(), 2u);
    EXPECT_EQ(back.columns[0].name, "编号");
    EXPECT_TRUE(back.columns[0].required && back.columns[0].autoNumber);
    EXPECT_EQ(back.columns[1].precision, 18);
    EXPECT_EQ(back.columns[1].scale, 4);
    EXPECT_TRUE(back.columns[0].allowZeroLength);
    EXPECT_FALSE(back.columns[1].allowZeroLength);
    EXPECT_EQ(back.columns[0].defaultValue, "0");
    EXPECT_EQ(back.columns[0].validationRule, ">0");
    EXPECT_EQ(back.columns[0].validationText, "必须为正数");
    EXPECT_EQ(back.columns[1].defaultValue, "");
    EXPECT_EQ(back.validationRule, "[a]<=[b]");
    EXPECT_EQ(back.validationText, "a 不能大于 b");
}

TEST(Wire, TableHeadWarningAndProgressRoundTrip)
{
    TableHead head{"Order Details", 2155, {}};
    head.columns.resize(2);
    head.columns[0] = {"OrderID", 4, 4, 0, 0, true, false, true, "0", ">0", "正数"};
    head.columns[1] = {"备注", 12, 0, 0, 0, false, false, false, {}, {}, {}};
    Encoder enc;
    enc.tableHead(head);
    enc.progress();
    enc.warning("row 3 of page 57 lies outside its page");
    Decoder dec;
    auto records = decodeAll(dec, enc.buffer(), 2);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].tag, Tag::Table);
    const TableHead back = parseTableHead(records[0].payload);
    EXPECT_EQ(back.name, head.name);
    EXPECT_EQ(back.recordedRows, 2155u);
    ASSERT_EQ(back.columns.size(), 2u);
    EXPECT_EQ(back.columns[1].name, "备注");
    EXPECT_EQ(back.columns[1].type, 12);
    EXPECT_EQ(back.columns[0].validationRule, ">0");
    EXPECT_FALSE(back.columns[1].allowZeroLength);
    EXPECT_EQ(records[1].tag, Tag::Progress);
    EXPECT_TRUE(records[1].payload.empty());
    EXPECT_EQ(records[2].tag, Tag::Warning);
    EXPECT_EQ(parseWarning(records[2].payload), "row 3 of page 57 lies outside its page");
}

TEST(Wire, RowPointerIsOneNumberInStoredOrder)
{
    // Pages ascend first, slots within a page: the number keeps that order.
    const RowPointer order[] = {{1, 0}, {1, 1}, {1, 255}, {2, 0}, {0xffffff, 255}};
    for (std::size_t k = 0; k + 1 < std::size(order); ++k)
        EXPECT_LT(order[k].rowid(), order[k + 1].rowid());
    for (const RowPointer& p : order)
        EXPECT_EQ(RowPointer::fromRowid(p.rowid()), p);
    EXPECT_EQ((RowPointer{0x123, 0x45}).rowid(), 0x12345);
}

TEST(Wire, UnfinishedRowIsCutOff)
{
    Encoder enc;
    enc.hello();
    enc.beginRow({3, 0}, 1);
    enc.intValue(Kind::Int, 7);
    enc.endRow();
    enc.dropUnfinished(); // nothing open: nothing cut
    enc.beginRow({3, 1}, 2);
    enc.intValue(Kind::Int, 8); // the second value never comes
    enc.dropUnfinished();
    enc.error(ErrorCode::Damaged, "bad memo");
    Decoder dec;
    auto records = decodeAll(dec, enc.buffer(), 5);
    ASSERT_EQ(records.size(), 3u);
    Row back;
    RowPointer at;
    parseRow(records[1].payload, at, back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].i, 7);
    std::string detail;
    EXPECT_EQ(records[2].tag, Tag::Error);
    EXPECT_EQ(parseError(records[2].payload, detail), ErrorCode::Damaged);
    EXPECT_EQ(detail, "bad memo");
    EXPECT_EQ(dec.pending(), 0u);
}

TEST(Wire, MalformedStreamsAreFormatErrors)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"unknown tag", std::string("X\0\0\0\0", 5)},
        {"absurd length", std::string("R\xff\xff\xff\xff", 5)},
    };
    for (const Case& c : cases) {
        Decoder dec;
        dec.feed(c.bytes.data(), c.bytes.size());
        Record r;
        EXPECT_THROW(dec.next(r), FormatError) << c.what;
    }
    Row row;
    RowPointer at;
    const std::string pointer("\x07\x02", 2); // page 7, slot 2
    const std::string badPayloads[] = {
        pointer + std::string("\x05", 1),     // five values, none there
        pointer + std::string("\x01\x63", 2), // unknown kind
        pointer
            + std::string("\x01\x07\x10"
                          "ab",
                          5),                       // string longer than the record
        pointer + std::string("\x01\x04\x00", 3),   // double cut short
        pointer + std::string("\x01\x00\x00", 3),   // trailing byte
        std::string("\x07", 1),                     // pointer without its slot
        std::string("\x80\x80\x80\x08\x00\x00", 6), // page beyond 24 bits
    };
    for (const std::string& p : badPayloads)
        EXPECT_THROW(parseRow(p, at, row), FormatError);
    EXPECT_THROW(parseHello("SVRX\x02"), FormatError);
    EXPECT_THROW(parseHello("SVRD\x01"), FormatError) << "a reader of another version";
    std::string detail;
    EXPECT_THROW(parseError(std::string("\x00\x00", 2), detail), FormatError) << "no such error code";
    EXPECT_THROW(parseError(std::string("\x63\x00", 2), detail), FormatError) << "no such error code";
    EXPECT_THROW(parseWarning(std::string("\x05"
                                          "ab",
                                          3)),
                 FormatError);
    // A column flag byte with bits of no meaning, and a size beyond int.
    EXPECT_THROW(parseTableHead(std::string("\x01t\x00\x01\x01"
                                            "c\x00\x00\x00\x00\x08",
                                            11)),
                 FormatError);
    EXPECT_THROW(parseTableHead(std::string("\x01t\x00\x01\x01"
                                            "c\x00\xff\xff\xff\xff\x7f\x00\x00\x00",
                                            15)),
                 FormatError);
}

struct TextCase {
    const char* what;
    std::string stored;
    std::string utf8;
};

TEST(Jet4Text, DecodesPlainAndCompressedForms)
{
    const TextCase cases[] = {
        {"empty", "", ""},
        {"plain UTF-16", std::string("h\0i\0", 4), "hi"},
        {"compressed ASCII",
         "\xff\xfe"
         "abc",
         "abc"},
        {"compressed Latin-1",
         "\xff\xfe"
         "\xe4",
         "ä"},
        {"switch to two-byte run and back",
         std::string("\xff\xfe"
                     "a\0\x60\x4f\0b",
                     8),
         "a你b"},
        {"surrogate pair", std::string("\x42\xd8\xb7\xdf", 4), "𠮷"},
        {"emoji", std::string("\x3d\xd8\x00\xde", 4), "😀"},
        {"lone high surrogate",
         std::string("\x3d\xd8"
                     "a\0",
                     4),
         "\xef\xbf\xbd"
         "a"},
        {"lone low surrogate", std::string("\x00\xde", 2), "\xef\xbf\xbd"},
        {"odd trailing byte ignored", std::string("a\0b", 3), "a"},
    };
    for (const TextCase& c : cases) {
        std::string out;
        decodeJet4Text(reinterpret_cast<const unsigned char*>(c.stored.data()), c.stored.size(), out);
        EXPECT_EQ(out, c.utf8) << c.what;
    }
}

} // namespace

namespace {

TEST(CodePage, Jet3TextInItsCodePage)
{
    struct Case {
        int codePage;
        std::string stored;
        std::string utf8;
    };
    const Case cases[] = {
        {1252, "Ums\xe4tze", "Umsätze"},
        {1252,
         "Stra\xdf"
         "e \x80",
         "Straße €"},
        {936, "\xd5\x66\xda\x77", "說趙"},
        {936, "\xd5\x5c", "誠"},         // second byte is a backslash
        {0, "M\xe9xico", "México"},      // no code page: Western default
        {936, "a\xff", "a\xef\xbf\xbd"}, // undecodable byte: U+FFFD, the rest kept
    };
    for (const Case& c : cases) {
        CodePageDecoder dec(c.codePage);
        std::string out;
        dec.decode(c.stored, out);
        EXPECT_EQ(out, c.utf8) << c.codePage << " " << c.utf8;
    }
}

} // namespace
