// Stored order with moved rows: a row that an update moved to another page
// is read at its slot, where the pointer to it is kept, and a moved row that
// was later deleted is never read. The file is made by the writer library:
// schema-edge's Data table given four more rows, all grown until they no
// longer fit their page, then one of the moved rows deleted.
#include "data/readerclient/MdbReader.h"
#include "data/resultset/ResultTable.h"
#include "data/statement/Connection.h"
#include "jetfile/Apply.h"
#include "jetfile/Catalog.h"
#include "jetfile/FilePageStore.h"
#include "jetfile/JetTestSupport.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace sorvane;
using sorvane::test::fixture;

namespace {

struct Walked {
    jetfile::RowPointer slot;
    jetfile::RowPointer data;
    wire::Row values;
};

// The table's rows as the writer library walks them: stored order, by slot.
std::vector<Walked> walk(const QString& path, const std::string& table)
{
    test::OpenFile f(path);
    jetfile::FilePageStore store(f.fd, false);
    const int cp = store.header().codePage;
    jetfile::TableDef def = jetfile::readTableDef(store, jetfile::catalogTables(store, cp).at(table), cp);
    jetfile::RowCodec codec(store, def, cp);
    std::vector<Walked> out;
    jetfile::walkRows(store, def, [&](const jetfile::RowPlace& p, jetfile::ConstBytes row) {
        out.push_back({p.slot, p.data, codec.decode(row)});
    });
    return out;
}

void apply(const QString& path, const jetfile::TableChanges& ch)
{
    jetfile::RefusingIndexUpkeep indexes; // Data has no index
    jetfile::ChangeSet cs;
    cs.tables.push_back(ch);
    test::applyToCopy(path, cs, &indexes);
}

wire::Value integer(std::int64_t i) { return {wire::Kind::Int, i, 0, {}}; }
wire::Value text(const std::string& s) { return {wire::Kind::Text, 0, 0, s}; }

class MovedRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.filePath("moved.mdb");
        ASSERT_TRUE(QFile::copy(fixture("schema-edge.mdb"), path_));
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        // Four more short rows first, on the same page as the eight.
        jetfile::TableChanges add;
        add.table = "Data";
        for (int i = 0; i < 4; ++i)
            add.inserts.push_back({integer(20 + i), text("短"), {}, {}});
        ASSERT_NO_THROW(apply(path_, add));
        const std::vector<Walked> before = walk(path_, "Data");
        ASSERT_EQ(before.size(), 12u);
        jetfile::TableChanges grow;
        grow.table = "Data";
        std::string wide;
        for (int i = 0; i < 255; ++i)
            wide += "长";
        for (const Walked& r : before) {
            wire::Row row = r.values;
            row[1] = text(wide); // Text (255)
            grow.updates.push_back({r.slot, row});
        }
        ASSERT_NO_THROW(apply(path_, grow));
        const std::vector<Walked> grown = walk(path_, "Data");
        for (const Walked& r : grown)
            if (r.data != r.slot)
                moved_.push_back(r);
        ASSERT_GE(moved_.size(), 2u) << "the fixture needs rows that moved";
        jetfile::TableChanges del;
        del.table = "Data";
        del.deletes.push_back(moved_.front().slot);
        ASSERT_NO_THROW(apply(path_, del));
        expected_ = walk(path_, "Data");
        ASSERT_EQ(expected_.size(), 11u);
    }

    QTemporaryDir dir_;
    QString path_;
    std::vector<Walked> moved_;
    std::vector<Walked> expected_;
};

TEST_F(MovedRows, ReaderGivesStoredOrderWithEachRowsSlot)
{
    struct Keep : data::RowSink {
        std::vector<std::pair<wire::RowPointer, wire::Row>> rows;
        void row(const wire::Row&) override {}
        void rowAt(const wire::RowPointer& at, const wire::Row& values) override { rows.push_back({at, values}); }
    } sink;
    data::MdbReader reader(path_, {});
    const data::TableRead read = reader.readRows("Data", sink);
    EXPECT_EQ(read.rows, 11u);
    EXPECT_EQ(read.recordedRows, 11u);
    EXPECT_TRUE(read.warnings.isEmpty()) << read.warnings.join(' ').toStdString();
    ASSERT_EQ(sink.rows.size(), expected_.size());
    for (std::size_t i = 0; i < expected_.size(); ++i) {
        EXPECT_EQ(sink.rows[i].first.page, expected_[i].slot.page) << i;
        EXPECT_EQ(sink.rows[i].first.row, expected_[i].slot.row) << i;
        EXPECT_EQ(sink.rows[i].second[0].i, expected_[i].values[0].i) << i; // RowNo
        EXPECT_EQ(sink.rows[i].second[1].bytes, expected_[i].values[1].bytes) << i;
    }
    for (const auto& r : sink.rows)
        EXPECT_NE(r.second[0].i, moved_.front().values[0].i) << "the deleted moved row is never read";
}

TEST_F(MovedRows, TableWithoutOrderByComesInStoredOrder)
{
    data::Connection c;
    c.open(path_);
    const auto r = c.execute("select RowNo, rowid from Data");
    ASSERT_EQ(r->rowCount(), 11);
    for (int i = 0; i < r->rowCount(); ++i) {
        EXPECT_EQ(r->editText(i, 0).toLongLong(), expected_[std::size_t(i)].values[0].i) << i;
        EXPECT_EQ(r->editText(i, 1).toLongLong(), std::int64_t(expected_[std::size_t(i)].slot.field())) << i;
    }
    EXPECT_TRUE(c.lastWarnings().isEmpty());
}

} // namespace
