// The text code tables are learned from indexes Access wrote: this test
// learns them again from every text key of those files, user and system
// tables alike, and compares. Run with SORVANE_PRINT_TEXT_CODES=1 to print
// the learned tables in the form TextCodes.cpp keeps them, with the files
// each character was learned from.
#include "IndexTestSupport.h"

#include "jetfile/Catalog.h"
#include "jetfile/index/TextCodes.h"
#include "jetfile/index/Unicode.h"

#include <cstdio>

using namespace sorvane;
using namespace sorvane::test;
using namespace sorvane::jetfile::index;

namespace {

// What shows that Access itself wrote each evidence file: system tables that
// the database engine never makes on its own, only Access does.
// - MSysAccessObjects: made by Access 97 and 2000. On its own it shows only
//   that Access created the file: the generated fixtures carry it too, from
//   the empty database they start from.
// - MSysModules, MSysModules2: Access 97's store of modules and the project.
// - MSysCmdbars, MSysIMEXSpecs, MSysIMEXColumns: Access's menus and import
//   specifications.
// - MSysNavPane*, MSysAccessStorage, MSysNameMap: made by Access's user
//   interface (its navigation pane, its store of project parts, its record
//   of renamed objects) when a person works on the file.
// - MSysAccessXML: made when Access imports or exports XML.
// - f_…_Data: the table behind an attachment column, made by Access 2007 and
//   later; here it holds "Office Theme.thmx", the theme Access adds itself.
// v2000-test.mdb has only MSysAccessObjects; its catalogue also holds
// AccessLayout, which Access's user interface keeps, last changed after the
// file's newest table was made. Its few text keys of user tables ('a',
// 'abcdefg', 'b', 'hijklmnop') are the same values v2003-test.mdb (with
// MSysNavPane*) has, with the same codes.
struct AccessMarks {
    const char* file;
    std::vector<const char*> tables;
};
const AccessMarks kAccessMarks[] = {
    {"real/DateTestDatabase.mdb",
     {"MSysAccessStorage", "MSysNavPaneGroups", "MSysNavPaneObjectIDs", "f_75A72A8786B149369D90EB962DAB8A2C_Data"}},
    {"real/nwind.mdb", {"MSysAccessObjects", "MSysModules", "MSysModules2", "MSysCmdbars", "MSysIMEXSpecs"}},
    {"real/relations-v1997.mdb", {"MSysAccessObjects", "MSysModules", "MSysModules2"}},
    {"real/relations-v2000.mdb", {"MSysAccessObjects", "MSysNavPaneGroups", "MSysNameMap"}},
    {"real/relations-v2003.mdb", {"MSysAccessStorage", "MSysNavPaneGroups"}},
    {"real/v1997-test.mdb", {"MSysModules", "MSysModules2"}},
    {"real/v2000-no-password.mdb", {"MSysAccessObjects", "MSysNavPaneGroups", "MSysNameMap"}},
    {"real/v2000-numeric.mdb", {"MSysAccessObjects", "MSysAccessXML"}},
    {"real/v2000-test.mdb", {"MSysAccessObjects"}},
    {"real/v2000-with-password.mdb", {"MSysAccessObjects", "MSysNavPaneGroups", "MSysNameMap"}},
    {"real/v2003-empty.mdb", {"MSysAccessStorage", "MSysNavPaneGroups"}},
    {"real/v2003-test.mdb", {"MSysAccessStorage", "MSysNavPaneGroups"}},
    {"real/v2003-with-password.mdb", {"MSysAccessStorage", "MSysNavPaneGroups", "MSysNameMap"}},
};

std::string hexOf(const Key& k) { return hex(k); }

std::string charName(char32_t c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
    return buf;
}

// One text value and the codes Access wrote for it.
struct Sample {
    std::u32string text;
    Key codes;
};

struct FileEvidence {
    int jetVersion = 0;
    std::vector<Sample> plain;
    std::size_t otherForms = 0; // text parts past the plain form (diacritics, control characters)
};

// The text part of a key in its plain form is 7F, the codes of the
// characters, and the end of the codes with nothing after it: 01 00 in
// Jet 4, where codes are bytes of 2 or more; 00 in Jet 3, where codes are
// bytes of 10 or more (the list of diacritics that may follow begins with a
// zero nibble). Such parts are the samples; the bytes of the other columns
// of a key are found by encoding those columns, so a text column teaches
// wherever it stands in the key. Trailing blanks count as Jet 3 drops them;
// a Jet 4 value ending in a blank, or with a control character, is no
// sample (no plain key shows what they become).
FileEvidence evidenceOf(const QString& file)
{
    FileEvidence out;
    OpenFile f(fixture(file));
    jetfile::FilePageStore store(f.fd, false);
    const jetfile::Format& fmt = store.format();
    out.jetVersion = fmt.jetVersion;
    const bool jet4 = fmt.jetVersion >= 4;
    const std::uint8_t lowestCode = jet4 ? 0x02 : 0x10;
    const Key end = jet4 ? Key{0x01, 0x00} : Key{0x00};
    for (const IndexedTable& t : indexedTables(store)) {
        for (const RealIndex& r : t.sections.real) {
            const auto columns = keyColumnsOf(t.def, r, fmt);
            std::map<std::uint32_t, const wire::Row*> byRow;
            for (const StoredRow& row : t.rows)
                byRow[row.where.field()] = &row.values;
            treeOf(store, t, r).walk([&](const Entry& e) {
                const auto values = keyValues(t, r, *byRow.at(e.row.field()));
                int textColumn = -1;
                std::size_t before = 0, after = 0;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    const bool text = columns[c].type == jetfile::coltype::Text && values[c].kind != wire::Kind::Null;
                    if (text && textColumn < 0 && columns[c].ascending) {
                        textColumn = int(c);
                        continue;
                    }
                    Key part;
                    if (text || appendKey(part, columns[c], values[c], fmt))
                        return; // a second text value, or one this code cannot place
                    (textColumn < 0 ? before : after) += part.size();
                }
                if (textColumn < 0)
                    return;
                if (before + after + 1 + end.size() > e.key.size() || e.key[before] != 0x7F) {
                    ++out.otherForms;
                    return;
                }
                const auto first = e.key.begin() + std::ptrdiff_t(before + 1);
                const auto last = e.key.end() - std::ptrdiff_t(after);
                Key codes(first, last - std::ptrdiff_t(end.size()));
                std::u32string chars;
                if (!utf8ToCodePoints(values[std::size_t(textColumn)].bytes, chars))
                    return;
                if (!jet4)
                    while (!chars.empty() && chars.back() == U' ')
                        chars.pop_back();
                const bool plain = !chars.empty() && !(jet4 && chars.back() == U' ')
                    && std::equal(end.begin(), end.end(), last - std::ptrdiff_t(end.size()))
                    && std::all_of(codes.begin(), codes.end(), [&](std::uint8_t b) { return b >= lowestCode; })
                    && std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c >= 0x20; });
                if (!plain) {
                    ++out.otherForms;
                    return;
                }
                out.plain.push_back({std::move(chars), std::move(codes)});
            });
        }
    }
    return out;
}

// The codes one file shows. A sample settles the codes of its characters
// when the bytes left over for the characters not yet known can only be cut
// one way: one byte each (as many bytes as such characters), or one
// character, however often it occurs, taking equal shares. Known codes are
// held to every sample they occur in; a sample they do not fit is a
// contradiction.
struct FileCodes {
    std::map<char32_t, Key> codes;
    std::vector<std::string> contradictions;
};

FileCodes learn(const std::vector<Sample>& samples)
{
    FileCodes out;
    std::vector<bool> settled(samples.size(), false);
    auto contradiction = [&](const Sample& s) {
        std::string text;
        for (char32_t c : s.text)
            appendUtf8(c, text);
        out.contradictions.push_back("\"" + text + "\" is " + hexOf(s.codes));
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (settled[i])
                continue;
            const Sample& s = samples[i];
            std::size_t knownBytes = 0, unknown = 0;
            std::set<char32_t> unknownChars;
            for (char32_t c : s.text) {
                if (const auto it = out.codes.find(c); it != out.codes.end()) {
                    knownBytes += it->second.size();
                } else {
                    ++unknown;
                    unknownChars.insert(c);
                }
            }
            if (knownBytes + unknown > s.codes.size()) {
                settled[i] = true;
                contradiction(s);
                continue;
            }
            const std::size_t left = s.codes.size() - knownBytes;
            std::size_t share = 0;
            if (unknown == 0 || left == unknown)
                share = 1;
            else if (unknownChars.size() == 1 && left % unknown == 0)
                share = left / unknown;
            if (share == 0 || (unknown == 0 && left != 0)) {
                if (unknown == 0) {
                    settled[i] = true;
                    contradiction(s);
                }
                continue;
            }
            settled[i] = true;
            std::map<char32_t, Key> fresh;
            std::size_t at = 0;
            bool fits = true;
            for (char32_t c : s.text) {
                const auto it = out.codes.find(c);
                const std::size_t n = it != out.codes.end() ? it->second.size() : share;
                const Key code(s.codes.begin() + std::ptrdiff_t(at), s.codes.begin() + std::ptrdiff_t(at + n));
                at += n;
                const Key& expected = it != out.codes.end() ? it->second : fresh.emplace(c, code).first->second;
                fits = fits && expected == code;
            }
            if (!fits) {
                contradiction(s);
                continue;
            }
            for (auto& [c, code] : fresh)
                out.codes.emplace(c, std::move(code));
            changed = changed || !fresh.empty();
        }
    }
    return out;
}

// The codes of all evidence files of one format: a character is kept when
// every file that shows it shows the same code; one whose codes differ
// between files is a contradiction and is left out.
struct Learned {
    std::map<char32_t, Key> codes;
    std::map<char32_t, QStringList> files;
    std::vector<std::string> contradictions;
    std::size_t samples = 0, otherForms = 0;
};

Learned learnAll(int jetVersion)
{
    Learned out;
    std::map<char32_t, std::map<Key, QStringList>> seen;
    for (const QString& file : accessEvidence()) {
        const FileEvidence e = evidenceOf(file);
        if (e.jetVersion != jetVersion)
            continue;
        out.samples += e.plain.size();
        out.otherForms += e.otherForms;
        const FileCodes codes = learn(e.plain);
        for (const std::string& c : codes.contradictions)
            out.contradictions.push_back(file.toStdString() + ": " + c);
        for (const auto& [c, code] : codes.codes)
            seen[c][code] << file;
    }
    for (const auto& [c, codes] : seen) {
        if (codes.size() == 1) {
            out.codes[c] = codes.begin()->first;
            out.files[c] = codes.begin()->second;
            continue;
        }
        std::string text = charName(c) + " has differing codes:";
        for (const auto& [code, files] : codes)
            text += " " + hexOf(code) + " in " + files.join(", ").toStdString() + ";";
        out.contradictions.push_back(text);
    }
    return out;
}

Key codeOf(const TextCode& t)
{
    Key k{t.code};
    if (t.code2)
        k.push_back(t.code2);
    return k;
}

bool ownDiacritic(const TextCode& t) { return t.extra >= 3 && t.extra <= 0x0F; }

void print(const char* name, const Learned& l)
{
    std::printf("%s: %zu samples in the plain form, %zu in other forms\n", name, l.samples, l.otherForms);
    for (const auto& [c, code] : l.codes)
        std::printf("    {U'\\x%02x', 0x%02x, 0x%02x, ?}, // %s\n", unsigned(c), unsigned(code[0]),
                    unsigned(code.size() > 1 ? code[1] : 0), l.files.at(c).join(" ").toUtf8().constData());
}

} // namespace

// Every evidence file holds the system tables that show Access wrote it,
// and the evidence is exactly those files.
TEST(TextCodes, EvidenceFilesWereWrittenByAccess)
{
    QStringList marked;
    for (const AccessMarks& m : kAccessMarks) {
        SCOPED_TRACE(m.file);
        marked << m.file;
        OpenFile f(fixture(m.file));
        jetfile::FilePageStore store(f.fd, false);
        const auto tables = jetfile::catalogTables(store, store.header().codePage);
        for (const char* table : m.tables)
            EXPECT_TRUE(tables.count(table)) << table;
    }
    EXPECT_EQ(marked, accessEvidence());
}

TEST(TextCodes, AreWhatAccessWroteAndNothingElse)
{
    struct Case {
        const char* name;
        int jetVersion;
    };
    for (const Case& c : {Case{"kJet3General", 3}, Case{"kJet4GeneralLegacy", 4}}) {
        SCOPED_TRACE(c.name);
        const Learned learned = learnAll(c.jetVersion);
        if (qEnvironmentVariableIsSet("SORVANE_PRINT_TEXT_CODES"))
            print(c.name, learned);
        for (const std::string& contradiction : learned.contradictions)
            ADD_FAILURE() << contradiction;
        EXPECT_GT(learned.samples, 100u);
        // The entries with one code or two and no diacritic of their own are
        // what the plain samples teach; the others are held to their keys
        // below and in IndexOnFixtures.ReproducesEveryAccessWrittenKeyItCanWrite.
        std::map<char32_t, Key> kept;
        for (const TextCode& t : textCodes(c.jetVersion, SortOrder{}))
            if (!ownDiacritic(t))
                kept[t.character] = codeOf(t);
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

// Each entry beyond the plain codes (a letter with a diacritic, what a
// character adds before a diacritic) stands on Access-written keys: the
// character occurs in an evidence value in that role, and every such key is
// reproduced byte for byte (IndexOnFixtures.ReproducesEveryAccessWrittenKeyItCanWrite).
TEST(TextCodes, EveryDiacriticEntryIsSeenInAnAccessKey)
{
    std::set<char32_t> anywhere, beforeDiacritic;
    for (const QString& file : accessEvidence()) {
        OpenFile f(fixture(file));
        jetfile::FilePageStore store(f.fd, false);
        if (store.format().jetVersion != 3)
            continue;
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
        if (ownDiacritic(t) || t.code2) {
            EXPECT_TRUE(anywhere.count(t.character)) << std::uint32_t(t.character);
        } else if (t.extra != kUnknown) {
            EXPECT_TRUE(beforeDiacritic.count(t.character)) << std::uint32_t(t.character);
        }
    }
    // Jet 4 keys with a diacritic are not written: no entry says what any
    // character adds to one.
    for (const TextCode& t : textCodes(4, SortOrder{}))
        EXPECT_EQ(t.extra, kUnknown) << std::uint32_t(t.character);
}
