#include "IndexTestSupport.h"

#include "jetfile/index/TextCodes.h"

using namespace sorvane;
using namespace sorvane::test;
using namespace sorvane::jetfile::index;

// Every index of every fixture passes the structural check: B-tree order,
// node entries equal to their children's last entries, one leaf chain, and
// exactly one entry per row (IgnoreNulls indexes leave out NULL keys).
TEST(IndexOnFixtures, EveryIndexOfEveryFixtureIsSound)
{
    for (const QString& file : allFixtures()) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(indexProblems(fixture(file)), "");
    }
}

namespace {

struct KeyTally {
    std::size_t compared = 0, textCompared = 0, notEncodable = 0;
};

// Compares every entry whose row's key this code claims it can write with
// that key; returns how many it compared.
KeyTally compareKeys(const QString& file)
{
    KeyTally tally;
    OpenFile f(fixture(file));
    jetfile::FilePageStore store(f.fd, false);
    for (const IndexedTable& t : indexedTables(store)) {
        for (const RealIndex& r : t.sections.real) {
            SCOPED_TRACE(t.def.name + " / " + displayName(t.sections, r.number));
            const auto columns = keyColumnsOf(t.def, r, store.format());
            bool text = false;
            for (const auto& c : columns)
                text = text || c.type == jetfile::coltype::Text;
            std::map<std::uint32_t, const wire::Row*> byRow;
            for (const StoredRow& row : t.rows)
                byRow[row.where.field()] = &row.values;
            IndexTree tree = treeOf(store, t, r);
            tree.walk([&](const Entry& e) {
                const auto it = byRow.find(e.row.field());
                ASSERT_NE(it, byRow.end());
                const EncodedKey k = encodeKey(columns, keyValues(t, r, *it->second), store.format());
                if (k.problem) {
                    ++tally.notEncodable;
                    return;
                }
                EXPECT_EQ(hex(k.key), hex(e.key)) << "row " << e.row.page << "/" << int(e.row.row);
                ++tally.compared;
                if (text)
                    ++tally.textCompared;
            });
        }
    }
    if (qEnvironmentVariableIsSet("SORVANE_INDEX_TALLY"))
        std::printf("%s: %zu keys compared, %zu of them text, %zu not encodable\n", file.toUtf8().constData(),
                    tally.compared, tally.textCompared, tally.notEncodable);
    return tally;
}

} // namespace

// Every key Access wrote, wherever this code claims it can write that key,
// is reproduced byte for byte: numbers, dates, binary and text.
TEST(IndexOnFixtures, ReproducesEveryAccessWrittenKeyItCanWrite)
{
    for (const QString& file : accessEvidence()) {
        SCOPED_TRACE(file.toStdString());
        const KeyTally t = compareKeys(file);
        EXPECT_GT(t.compared, 0u);
        EXPECT_GT(t.textCompared, 0u);
    }
}

// The other files agree wherever a key can be written: the real files from
// other sources and the generated ones (whose text keys are no evidence).
TEST(IndexOnFixtures, AgreesWithTheKeysOfTheOtherFixtures)
{
    for (const QString& file : allFixtures()) {
        if (accessEvidence().contains(file))
            continue;
        SCOPED_TRACE(file.toStdString());
        compareKeys(file);
    }
}
