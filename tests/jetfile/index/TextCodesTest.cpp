// The text code tables are learned from indexes Access wrote: this test
// learns them again from those files and compares. Run with
// SORVANE_PRINT_TEXT_CODES=1 to print the learned tables in the form
// TextCodes.cpp keeps them.
#include "IndexTestSupport.h"

#include "jetfile/index/TextCodes.h"
#include "jetfile/index/Unicode.h"

#include <cstdio>

using namespace sorvane;
using namespace sorvane::test;
using namespace sorvane::jetfile::index;

namespace {

struct Learned {
    std::map<char32_t, std::uint8_t> codes;
    std::vector<std::string> conflicts;
    std::size_t keysUsed = 0;
    std::size_t keysWithMore = 0; // keys with codes past the simple form (accents and the like)
};

// A text part of a key in its simplest form is 7F, one code (2 or more) per
// character, then 00 (Jet 3) or 01 00 (Jet 4). Such parts give a code for
// each of their characters; other parts teach nothing here.
void learnFrom(const QString& file, Learned& out)
{
    OpenFile f(fixture(file));
    jetfile::FilePageStore store(f.fd, false);
    const jetfile::Format& fmt = store.format();
    const std::vector<std::uint8_t> end = fmt.jetVersion >= 4 ? std::vector<std::uint8_t>{1, 0}
                                                              : std::vector<std::uint8_t>{0};
    for (const IndexedTable& t : indexedTables(store)) {
        for (const RealIndex& r : t.sections.real) {
            const auto columns = keyColumnsOf(t.def, r, fmt);
            std::map<std::uint32_t, const wire::Row*> byRow;
            for (const StoredRow& row : t.rows)
                byRow[row.where.field()] = &row.values;
            treeOf(store, t, r).walk([&](const Entry& e) {
                const auto values = keyValues(t, r, *byRow.at(e.row.field()));
                std::size_t at = 0;
                for (std::size_t c = 0; c < columns.size() && at < e.key.size(); ++c) {
                    const bool isText = columns[c].type == jetfile::coltype::Text && columns[c].ascending;
                    if (!isText || values[c].kind == wire::Kind::Null) {
                        Key part;
                        if (appendKey(part, columns[c], values[c], fmt))
                            return; // a column this code cannot place: nothing more to learn here
                        at += part.size();
                        continue;
                    }
                    std::u32string chars;
                    if (!utf8ToCodePoints(values[c].bytes, chars))
                        return;
                    while (!chars.empty() && chars.back() == U' ')
                        chars.pop_back();
                    const std::size_t n = chars.size();
                    bool simple = n > 0 && e.key[at] == 0x7F && at + 1 + n + end.size() <= e.key.size()
                        && std::equal(end.begin(), end.end(), e.key.begin() + std::ptrdiff_t(at + 1 + n));
                    for (std::size_t k = 0; simple && k < n; ++k)
                        simple = e.key[at + 1 + k] >= 2 && chars[k] >= 0x20;
                    if (!simple) {
                        ++out.keysWithMore;
                        return;
                    }
                    for (std::size_t k = 0; k < n; ++k) {
                        const auto [it, fresh] = out.codes.emplace(chars[k], e.key[at + 1 + k]);
                        if (!fresh && it->second != e.key[at + 1 + k])
                            out.conflicts.push_back(file.toStdString() + ": U+"
                                                    + std::to_string(std::uint32_t(chars[k])));
                    }
                    ++out.keysUsed;
                    at += 1 + n + end.size();
                }
            });
        }
    }
}

void print(const char* name, const Learned& l)
{
    std::printf("constexpr TextCode %s[] = {\n", name);
    for (const auto& [c, code] : l.codes)
        std::printf("    {U'\\x%02x', 0x%02x},\n", unsigned(c), unsigned(code));
    std::printf("};\n");
}

} // namespace

TEST(TextCodes, AreWhatAccessWroteAndNothingElse)
{
    struct Case {
        const char* name;
        int jetVersion;
        QStringList files;
    };
    const Case cases[] = {
        {"kJet3General", 3, {"real/nwind.mdb", "real/relations-v1997.mdb"}},
        {"kJet4GeneralLegacy", 4, {"real/relations-v2000.mdb", "real/relations-v2003.mdb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Learned learned;
        for (const QString& file : c.files)
            learnFrom(file, learned);
        EXPECT_TRUE(learned.conflicts.empty()) << learned.conflicts.front();
        EXPECT_GT(learned.keysUsed, 20u);
        if (qEnvironmentVariableIsSet("SORVANE_PRINT_TEXT_CODES")) {
            std::printf("%s: %zu keys in the simple form, %zu with more\n", c.name, learned.keysUsed,
                        learned.keysWithMore);
            print(c.name, learned);
        }
        // The plain entries (one code, no diacritic of their own) are what the
        // simple keys teach; the others are held to their keys below.
        std::map<char32_t, std::uint8_t> kept;
        for (const TextCode& t : textCodes(c.jetVersion, SortOrder{}))
            if (t.code2 == 0 && !(t.extra >= 3 && t.extra <= 0x0F))
                kept[t.character] = t.code;
        EXPECT_EQ(kept, learned.codes);
    }
}

// Only the General sort order has codes; the table is sorted for lookup.
TEST(TextCodes, OnlyGeneralHasATableAndTablesAreSorted)
{
    EXPECT_TRUE(textCodes(4, SortOrder{0x804, 0}).empty()); // Chinese (PRC)
    EXPECT_TRUE(textCodes(4, SortOrder{0x409, 1}).empty()); // the General of Access 2010
    EXPECT_TRUE(textCodes(3, SortOrder{0x407, 0}).empty());
    for (int v : {3, 4}) {
        const auto t = textCodes(v, SortOrder{});
        ASSERT_FALSE(t.empty());
        for (std::size_t i = 1; i < t.size(); ++i)
            EXPECT_LT(t[i - 1].character, t[i].character);
    }
}

// Each entry beyond the plain codes (a letter with a diacritic, ß, what a
// character adds before a diacritic) stands on Access-written keys: the
// character occurs in an evidence value in that role, and every such key is
// reproduced byte for byte (IndexOnFixtures.ReproducesEveryAccessWrittenKeyItCanWrite).
TEST(TextCodes, EveryDiacriticEntryIsSeenInAnAccessKey)
{
    std::set<char32_t> anywhere, beforeDiacritic;
    for (const QString& file : {QString("real/nwind.mdb"), QString("real/relations-v1997.mdb")}) {
        OpenFile f(fixture(file));
        jetfile::FilePageStore store(f.fd, false);
        for (const IndexedTable& t : indexedTables(store))
            for (const RealIndex& r : t.sections.real)
                for (const StoredRow& row : t.rows)
                    for (const wire::Value& v : keyValues(t, r, row.values)) {
                        std::u32string chars;
                        if (v.kind != wire::Kind::Text || !utf8ToCodePoints(v.bytes, chars))
                            continue;
                        std::size_t last = chars.size();
                        for (std::size_t i = 0; i < chars.size(); ++i)
                            if (chars[i] >= 0xC0 && chars[i] != 0xDF && chars[i] != 0xF8)
                                last = i;
                        for (std::size_t i = 0; i < chars.size(); ++i) {
                            anywhere.insert(chars[i]);
                            if (last < chars.size() && i < last)
                                beforeDiacritic.insert(chars[i]);
                        }
                    }
    }
    for (const TextCode& t : textCodes(3, SortOrder{})) {
        const bool ownDiacritic = t.extra >= 3 && t.extra <= 0x0F;
        if (ownDiacritic || t.code2) {
            EXPECT_TRUE(anywhere.count(t.character)) << std::uint32_t(t.character);
        } else if (t.extra != kUnknown) {
            EXPECT_TRUE(beforeDiacritic.count(t.character)) << std::uint32_t(t.character);
        }
    }
}
