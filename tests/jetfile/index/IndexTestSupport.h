#pragma once
// Helpers for the index tests: a page store in memory, and the indexes of
// every table of a fixture with the rows they should hold.
#include "../JetTestSupport.h"
#include "jetfile/TableDef.h"
#include "jetfile/UsageMap.h"
#include "jetfile/index/IndexDefinition.h"
#include "jetfile/index/IndexKey.h"
#include "jetfile/index/IndexTree.h"
#include "jetfile/index/TableIndexes.h"

#include <QDir>
#include <QStringList>
#include <map>
#include <set>

namespace sorvane::test {

// Pages in memory: the store of the unit tests. It remembers the pages it
// handed out and took back, so tests can see that nothing leaks.
class MemoryStore : public jetfile::PageStore {
public:
    explicit MemoryStore(int jetVersion, std::uint32_t pages = 4)
    {
        format_.jetVersion = jetVersion;
        format_.pageSize = jetVersion == 3 ? 2048 : 4096;
        bytes_.assign(std::size_t(pages) * format_.pageSize, 0);
    }
    const jetfile::Format& format() const override { return format_; }
    std::uint32_t pageCount() const override { return std::uint32_t(bytes_.size() / format_.pageSize); }
    jetfile::ConstBytes page(std::uint32_t n) override { return span(n); }
    jetfile::MutableBytes writablePage(std::uint32_t n) override { return span(n); }
    std::uint32_t allocatePage() override
    {
        if (!free_.empty()) {
            const std::uint32_t n = *free_.begin();
            free_.erase(free_.begin());
            std::fill_n(bytes_.begin() + std::ptrdiff_t(n) * format_.pageSize, format_.pageSize, 0);
            inUse_.insert(n);
            return n;
        }
        bytes_.resize(bytes_.size() + format_.pageSize, 0);
        inUse_.insert(pageCount() - 1);
        return pageCount() - 1;
    }
    void freePage(std::uint32_t n) override
    {
        if (!inUse_.erase(n))
            throw std::logic_error("page freed that was not handed out");
        free_.insert(n);
    }
    const std::set<std::uint32_t>& pagesInUse() const { return inUse_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    jetfile::MutableBytes span(std::uint32_t n)
    {
        if (n >= pageCount())
            throw jetfile::Damaged("page past the end");
        return {bytes_.data() + std::size_t(n) * format_.pageSize, format_.pageSize};
    }
    jetfile::Format format_;
    std::vector<std::uint8_t> bytes_;
    std::set<std::uint32_t> inUse_, free_;
};

// Every fixture file, generated and real, by its name under the fixtures folder.
inline QStringList allFixtures()
{
    QStringList out;
    for (const QString& f : QDir(fixture("")).entryList({"*.mdb"}, QDir::Files, QDir::Name))
        out << f;
    for (const QString& f : QDir(fixture("real")).entryList({"*.mdb"}, QDir::Files, QDir::Name))
        out << "real/" + f;
    return out;
}

// The files Access itself wrote, whose text keys are the evidence for text
// key codes: every real file (TextCodes.EvidenceFilesWereWrittenByAccess
// checks the system tables that show it). The generated fixtures were
// written by another library and teach nothing about codes.
inline QStringList accessEvidence()
{
    return {"real/DateTestDatabase.mdb",    "real/nwind.mdb",           "real/relations-v1997.mdb",
            "real/relations-v2000.mdb",     "real/relations-v2003.mdb", "real/v1997-test.mdb",
            "real/v2000-no-password.mdb",   "real/v2000-numeric.mdb",   "real/v2000-test.mdb",
            "real/v2000-with-password.mdb", "real/v2003-empty.mdb",     "real/v2003-test.mdb",
            "real/v2003-with-password.mdb"};
}

struct IndexedTable {
    jetfile::TableDef def;
    jetfile::index::IndexSections sections;
    std::vector<StoredRow> rows; // live rows with the pointers that name them
};

// Every table of the file with at least one real index, system tables included.
inline std::vector<IndexedTable> indexedTables(jetfile::FilePageStore& store, bool withRows = true)
{
    const int cp = store.header().codePage;
    std::vector<IndexedTable> out;
    for (const auto& [name, page] : jetfile::catalogTables(store, cp)) {
        IndexedTable t;
        t.def = jetfile::readTableDef(store, page, cp);
        t.def.name = name;
        if (t.def.realIndexCount == 0)
            continue;
        t.sections = jetfile::index::readIndexSections(t.def, store.format(), cp);
        if (withRows) {
            jetfile::RowCodec codec(store, t.def, cp);
            jetfile::walkRows(store, t.def, [&](const jetfile::RowPlace& p, jetfile::ConstBytes row) {
                t.rows.push_back({p.slot, codec.decode(row)});
            });
        }
        out.push_back(std::move(t));
    }
    return out;
}

inline jetfile::index::IndexTree treeOf(jetfile::PageStore& store, const IndexedTable& t,
                                        const jetfile::index::RealIndex& r, jetfile::index::IndexPageHooks hooks = {})
{
    return jetfile::index::IndexTree(store, r, jetfile::index::keyColumnsOf(t.def, r, store.format()), t.def.page,
                                     std::move(hooks), t.def.name, jetfile::index::displayName(t.sections, r.number));
}

inline std::vector<wire::Value> keyValues(const IndexedTable& t, const jetfile::index::RealIndex& r,
                                          const wire::Row& row)
{
    std::vector<wire::Value> out;
    for (std::size_t i : jetfile::index::valuePositions(t.def, r))
        out.push_back(row[i]);
    return out;
}

inline bool allNull(const std::vector<wire::Value>& v)
{
    for (const auto& x : v)
        if (x.kind != wire::Kind::Null)
            return false;
    return true;
}

// Every index of every table checked against the table's rows: structure,
// one entry per row, and each entry's key equal to its row's key wherever
// that key can be encoded. Empty when all is sound, else the first problem.
inline std::string indexProblems(jetfile::FilePageStore& store)
{
    for (const IndexedTable& t : indexedTables(store)) {
        for (const jetfile::index::RealIndex& r : t.sections.real) {
            const std::string where = t.def.name + " / " + jetfile::index::displayName(t.sections, r.number) + ": ";
            std::vector<jetfile::RowPointer> expected;
            std::map<std::uint32_t, jetfile::index::Key> keys;
            const auto columns = jetfile::index::keyColumnsOf(t.def, r, store.format());
            for (const StoredRow& row : t.rows) {
                const auto values = keyValues(t, r, row.values);
                if (r.ignoreNulls() && allNull(values))
                    continue;
                expected.push_back(row.where);
                auto k = jetfile::index::encodeKey(columns, values, store.format());
                if (!k.problem)
                    keys[row.where.field()] = k.key;
            }
            jetfile::index::IndexTree tree = treeOf(store, t, r);
            const jetfile::index::IndexCheck c = tree.check(&expected);
            if (!c.ok())
                return where + c.problems.front();
            if (jetfile::UsageMap(store, jetfile::RowPointer::fromField(r.usageMap)).pages() != c.pageNumbers)
                return where + "its usage map lists other pages than the tree has";
            std::string wrong;
            tree.walk([&](const jetfile::index::Entry& e) {
                const auto it = keys.find(e.row.field());
                if (wrong.empty() && it != keys.end() && it->second != e.key)
                    wrong = where + "key of row " + std::to_string(e.row.page) + "/" + std::to_string(e.row.row);
            });
            if (!wrong.empty())
                return wrong;
        }
    }
    return {};
}

inline std::string indexProblems(const QString& path)
{
    OpenFile f(path);
    jetfile::FilePageStore store(f.fd, false);
    return indexProblems(store);
}

inline wire::Value textValue(const std::string& s) { return {wire::Kind::Text, 0, 0, s}; }
inline wire::Value intValue(std::int64_t i) { return {wire::Kind::Int, i, 0, {}}; }
inline wire::Value doubleValue(double d) { return {wire::Kind::Double, 0, d, {}}; }
inline wire::Value nullValue() { return {}; }

inline std::string hex(const std::vector<std::uint8_t>& b)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto x : b) {
        if (!s.empty())
            s += ' ';
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

} // namespace sorvane::test
