#include "JetTestSupport.h"

#include "jetfile/Apply.h"
#include "jetfile/Refused.h"
#include "jetfile/UsageMap.h"
#include "jetfile/index/TableIndexes.h"

#include <algorithm>
#include <map>

using namespace sorvane;
using namespace sorvane::test;
using jetfile::RowPointer;

namespace {

wire::Value text(const std::string& s) { return {wire::Kind::Text, 0, 0, s}; }
wire::Value integer(std::int64_t i) { return {wire::Kind::Int, i, 0, {}}; }
wire::Value dbl(double d) { return {wire::Kind::Double, 0, d, {}}; }
wire::Value date(double d) { return {wire::Kind::DateTime, 0, d, {}}; }
wire::Value null() { return {}; }

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// These changes touch no indexed table: the upkeep refuses any index.
jetfile::ChangeResult apply(const QString& path, const jetfile::ChangeSet& cs)
{
    jetfile::RefusingIndexUpkeep idx;
    return applyToCopy(path, cs, &idx);
}

int exportCount(const QString& path, const std::string& table)
{
    return int(runTool("mdb-export", {"-H", "-b", "strip", "-R", "<row-end>", path, QString::fromStdString(table)})
                   .count(QStringLiteral("<row-end>")));
}

std::vector<wire::Row> sorted(std::vector<wire::Row> rows)
{
    auto key = [](const wire::Row& r) {
        std::string k;
        for (const wire::Value& v : r)
            k += show(v) + "\x01";
        return k;
    };
    std::sort(rows.begin(), rows.end(), [&](const wire::Row& a, const wire::Row& b) { return key(a) < key(b); });
    return rows;
}

// The rows expected after a change: the old rows by name, less the deletes,
// with the updates, plus the inserts where the writer put them.
std::map<RowPointer, wire::Row> expected(const std::vector<StoredRow>& before, const jetfile::TableChanges& ch,
                                         const jetfile::TableResult& res)
{
    std::map<RowPointer, wire::Row> m;
    for (const StoredRow& r : before)
        m[r.where] = r.values;
    for (RowPointer p : ch.deletes)
        m.erase(p);
    for (const auto& u : ch.updates)
        m[u.where] = u.row;
    for (const auto& ins : res.insertedRows)
        m[ins.where] = ins.row;
    return m;
}

// Applies one table's change on a copy and reads the table back three ways.
void checkChange(const QString& file, jetfile::TableChanges ch, const std::function<void(const QString&)>& extra = {})
{
    FixtureCopy copy(file);
    const std::vector<StoredRow> before = ourRows(copy.path, ch.table);
    jetfile::ChangeSet cs;
    cs.tables.push_back(ch);
    const jetfile::ChangeResult res = apply(copy.path, cs);
    ASSERT_EQ(res.tables.size(), 1u);
    const auto want = expected(before, ch, res.tables[0]);
    const std::vector<StoredRow> after = ourRows(copy.path, ch.table);
    ASSERT_EQ(after.size(), want.size());
    std::vector<wire::Row> wantRows;
    for (const StoredRow& r : after) {
        ASSERT_TRUE(want.count(r.where)) << "unexpected row at page " << r.where.page;
        wantRows.push_back(want.at(r.where));
    }
    // Expected values as they read back (a Single keeps float precision).
    EXPECT_EQ(compareRows(wantRows, valuesOf(after)), "");
    // libmdb reads a moved row where its bytes are, so only the order of
    // moved rows may differ.
    EXPECT_EQ(compareRows(sorted(valuesOf(after)), sorted(readerRows(copy.path, ch.table))), "");
    EXPECT_EQ(exportCount(copy.path, ch.table), int(want.size()));
    EXPECT_EQ(res.tables[0].rowCount, want.size());
    if (extra)
        extra(copy.path);
}

wire::Row dataRow(std::int64_t no, const std::string& t, double v)
{
    return {integer(no), text(t), date(45000.25), dbl(v)};
}

} // namespace

TEST(JetApply, UpdatesDeletesAndInsertsOnOnePage)
{
    const auto rows = ourRows(fixture("schema-edge.mdb"), "Data");
    ASSERT_EQ(rows.size(), 8u);
    jetfile::TableChanges ch;
    ch.table = "Data";
    ch.deletes = {rows[1].where, rows[4].where};
    ch.updates = {{rows[0].where, dataRow(100, "更新后的文本", -1.5)},
                  {rows[2].where, {integer(3), null(), null(), null()}}};
    ch.inserts = {dataRow(9, "new row", 9.5), {null(), null(), null(), null()}, dataRow(11, "", 0)};
    checkChange("schema-edge.mdb", ch);
}

TEST(JetApply, AGrownRowMovesAndKeepsItsName)
{
    const auto rows = ourRows(fixture("schema-edge.mdb"), "Data");
    jetfile::TableChanges ch;
    ch.table = "Data";
    // Eight rows of 255 Chinese characters no longer fit one page.
    for (std::size_t i = 0; i < rows.size(); ++i)
        ch.updates.push_back({rows[i].where, dataRow(std::int64_t(i), repeat("长", 255), double(i))});
    checkChange("schema-edge.mdb", ch, [&](const QString& path) {
        OpenFile f(path);
        jetfile::FilePageStore store(f.fd, false);
        const auto def = jetfile::readTableDef(store, jetfile::catalogTables(store, 1252).at("Data"), 1252);
        int moved = 0;
        for (const StoredRow& r : rows) {
            const auto place = jetfile::locateRow(store, def, r.where);
            ASSERT_TRUE(place);
            moved += place->data != place->slot;
        }
        EXPECT_GT(moved, 0);
    });
}

TEST(JetApply, PagesFillAndTheOwnedMapOutgrowsItsInlineForm)
{
    jetfile::TableChanges ch;
    ch.table = "Data";
    // About 530 bytes a row, seven to a page: some 600 new pages, more than
    // an inline map of 64 bytes covers.
    for (int i = 0; i < 4300; ++i)
        ch.inserts.push_back(dataRow(1000 + i, repeat("满", 250) + std::to_string(i), i * 0.5));
    checkChange("schema-edge.mdb", ch, [&](const QString& path) {
        OpenFile f(path);
        jetfile::FilePageStore store(f.fd, false);
        const auto def = jetfile::readTableDef(store, jetfile::catalogTables(store, 1252).at("Data"), 1252);
        jetfile::UsageMap owned(store, def.ownedPages);
        EXPECT_FALSE(owned.inlineForm());
        EXPECT_GT(owned.pages().size(), 600u);
    });
}

TEST(JetApply, DeletedSpaceIsReusedByInserts)
{
    FixtureCopy copy("sales-200k.mdb");
    const auto before = ourRows(copy.path, "Products");
    const QFileInfo info(copy.path);
    const qint64 size = info.size();
    jetfile::TableChanges del;
    del.table = "Products";
    for (std::size_t i = 0; i < 100; ++i)
        del.deletes.push_back(before[i].where);
    jetfile::ChangeSet cs;
    cs.tables.push_back(del);
    apply(copy.path, cs);
    jetfile::TableChanges ins;
    ins.table = "Products";
    for (std::size_t i = 0; i < 100; ++i)
        ins.inserts.push_back(before[i].values);
    cs.tables = {ins};
    const auto res = apply(copy.path, cs);
    EXPECT_EQ(QFileInfo(copy.path).size(), size);
    std::set<std::uint32_t> oldPages;
    for (const StoredRow& r : before)
        oldPages.insert(r.where.page);
    for (const auto& r : res.tables[0].insertedRows)
        EXPECT_TRUE(oldPages.count(r.where.page));
    EXPECT_EQ(exportCount(copy.path, "Products"), 500);
}

TEST(JetApply, LongValuesAcrossTheirLimits)
{
    const auto rows = ourRows(fixture("types.mdb"), "AllTypes");
    ASSERT_FALSE(rows.empty());
    OpenFile f(fixture("types.mdb"));
    jetfile::FilePageStore store(f.fd, false);
    const auto def = jetfile::readTableDef(store, jetfile::catalogTables(store, 1252).at("AllTypes"), 1252);
    int memo = -1, ole = -1;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].type == jetfile::coltype::Memo)
            memo = int(i);
        if (def.columns[i].type == jetfile::coltype::Ole)
            ole = int(i);
    }
    ASSERT_GE(memo, 0);
    ASSERT_GE(ole, 0);
    // Inline (at most 64 bytes), one long-value row, a chain of pages; the
    // Chinese memo is stored uncompressed, two bytes a character.
    const std::string memos[] = {"短",
                                 repeat("x", 64),
                                 repeat("y", 65),
                                 repeat("中", 2040),
                                 repeat("z", 4080),
                                 repeat("链", 5000),
                                 repeat("w", 50000)};
    const std::size_t oles[] = {0, 64, 65, 4080, 4081, 12000, 100000};
    jetfile::TableChanges ch;
    ch.table = "AllTypes";
    for (std::size_t k = 0; k < std::size(memos) && k < rows.size(); ++k) {
        wire::Row r = rows[k].values;
        r[std::size_t(memo)] = text(memos[k]);
        std::string bin(oles[k], '\0');
        for (std::size_t i = 0; i < bin.size(); ++i)
            bin[i] = char(i * 7 + k);
        r[std::size_t(ole)] = {wire::Kind::Binary, 0, 0, bin};
        ch.updates.push_back({rows[k].where, r});
    }
    checkChange("types.mdb", ch);
}

TEST(JetApply, EachColumnTypeTakesNewValuesAndNulls)
{
    const auto rows = ourRows(fixture("types.mdb"), "AllTypes");
    ASSERT_GE(rows.size(), 2u);
    jetfile::TableChanges ch;
    ch.table = "AllTypes";
    // Row 1 takes row 0's values and row 0 takes NULL everywhere but its key
    // (Booleans read back false).
    wire::Row nulls(rows[0].values.size());
    nulls[0] = rows[0].values[0];
    wire::Row swapped = rows[0].values;
    swapped[0] = rows[1].values[0];
    ch.updates = {{rows[0].where, nulls}, {rows[1].where, swapped}};
    OpenFile f(fixture("types.mdb"));
    jetfile::FilePageStore store(f.fd, false);
    const auto def = jetfile::readTableDef(store, jetfile::catalogTables(store, 1252).at("AllTypes"), 1252);
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].type == jetfile::coltype::Bool)
            ch.updates[0].row[i] = {wire::Kind::Bool, 0, 0, {}};
    checkChange("types.mdb", ch);
}

TEST(JetApply, Jet3UpdatesInPlaceInTheFilesCodePage)
{
    const auto rows = ourRows(fixture("real/nwind.mdb"), "Customers");
    ASSERT_FALSE(rows.empty());
    OpenFile f(fixture("real/nwind.mdb"));
    jetfile::FilePageStore store(f.fd, false);
    const auto def = jetfile::readTableDef(store, jetfile::catalogTables(store, 1252).at("Customers"), 1252);
    jetfile::TableChanges ch;
    ch.table = "Customers";
    for (std::size_t k = 0; k < 5; ++k) {
        wire::Row r = rows[k].values;
        for (std::size_t i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].name == "ContactTitle")
                r[i] = text(k % 2 ? "Geschäftsführer in Zürich" : "");
            else if (def.columns[i].name == "Fax")
                r[i] = null();
        ch.updates.push_back({rows[k].where, r});
    }
    checkChange("real/nwind.mdb", ch);
}

TEST(JetApply, RefusalsLeaveTheFileAsItWas)
{
    FixtureCopy copy("schema-edge.mdb");
    const QByteArray before = digest(copy.path);
    const auto rows = ourRows(copy.path, "Data");
    const auto orders = ourRows(copy.path, "Orders");
    struct Case {
        const char* what;
        jetfile::TableChanges ch;
    };
    std::vector<Case> cases;
    cases.push_back({"text too long", {"Data", {}, {{rows[0].where, dataRow(1, repeat("a", 256), 1)}}, {}}});
    cases.push_back({"wrong kind", {"Data", {}, {}, {{text("x"), null(), null(), null()}}}});
    cases.push_back({"value count", {"Data", {}, {}, {{integer(1)}}}});
    cases.push_back({"deleted twice", {"Data", {rows[0].where, rows[0].where}, {}, {}}});
    cases.push_back({"no such row", {"Data", {RowPointer{2, 0}}, {}, {}}});
    cases.push_back({"no such table", {"Nope", {}, {}, {}}});
    cases.push_back({"index kept", {"Orders", {orders[0].where}, {}, {}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jetfile::ChangeSet cs;
        cs.tables.push_back(c.ch);
        OpenFile f(copy.path, true);
        jetfile::FilePageStore store(f.fd, true);
        jetfile::RefusingIndexUpkeep idx;
        EXPECT_THROW(jetfile::applyChanges(store, 1252, cs, idx), jetfile::Refused);
        EXPECT_EQ(digest(copy.path), before);
    }
}

// Room freed on a page the table's inline map of free space cannot reach is
// worth recording only when it outweighs the map page that recording takes:
// one deleted row leaves the file its size, a thousand make their pages
// offered to the inserts that follow.
TEST(JetApply, FreedRoomIsRecordedWhenWorthAMapPage)
{
    FixtureCopy copy("sales-200k.mdb");
    const qint64 size = QFileInfo(copy.path).size();
    const auto rows = ourRows(copy.path, "Sales");
    auto applyIndexed = [&](const jetfile::TableChanges& ch) {
        OpenFile f(copy.path, true);
        jetfile::FilePageStore store(f.fd, true);
        jetfile::index::JetIndexUpkeep idx(store.header().codePage);
        jetfile::ChangeSet cs;
        cs.tables.push_back(ch);
        const jetfile::ChangeResult r = jetfile::applyChanges(store, store.header().codePage, cs, idx);
        store.flush();
        jetfile::FilePageStore again(f.fd, false);
        jetfile::verifyChanges(again, again.header().codePage, r, idx);
        return r;
    };
    auto freeMapHas = [&](std::uint32_t page) {
        OpenFile f(copy.path);
        jetfile::FilePageStore store(f.fd, false);
        const auto def = jetfile::readTableDef(store, jetfile::catalogTables(store, 1252).at("Sales"), 1252);
        return jetfile::UsageMap(store, def.freeSpacePages).contains(page);
    };

    jetfile::TableChanges one;
    one.table = "Sales";
    one.deletes = {rows[6].where};
    applyIndexed(one);
    EXPECT_EQ(QFileInfo(copy.path).size(), size);
    EXPECT_FALSE(freeMapHas(rows[6].where.page));
    EXPECT_EQ(exportCount(copy.path, "Sales"), 199999);

    jetfile::TableChanges many;
    many.table = "Sales";
    for (std::size_t i = 7; i < 1007; ++i)
        many.deletes.push_back(rows[i].where);
    applyIndexed(many);
    EXPECT_LE(QFileInfo(copy.path).size(), size + 4096);
    EXPECT_TRUE(freeMapHas(rows[500].where.page));
    jetfile::TableChanges back;
    back.table = "Sales";
    for (std::size_t i = 7; i < 1007; ++i) {
        wire::Row r = rows[i].values;
        r[0] = null(); // a new autonumber
        back.inserts.push_back(r);
    }
    const qint64 afterDeletes = QFileInfo(copy.path).size();
    const jetfile::ChangeResult r = applyIndexed(back);
    // The rows go where the deleted ones were; only the primary key's new
    // entries at its end may take pages.
    for (const jetfile::RowUpdate& u : r.tables.at(0).insertedRows)
        EXPECT_LT(qint64(u.where.page) * 4096, size);
    EXPECT_LE(QFileInfo(copy.path).size(), afterDeletes + 4 * 4096);
    EXPECT_EQ(exportCount(copy.path, "Sales"), 199999);
}

// A table emptied and filled again, day after day: new rows take the slots
// of rows deleted before, so a page's table of slots (255 at most) never
// fills with dead ones and the file keeps its size.
TEST(JetApply, SlotsOfDeletedRowsAreTakenAgain)
{
    FixtureCopy copy("schema-edge.mdb");
    const qint64 size = QFileInfo(copy.path).size();
    for (int round = 0; round < 40; ++round) {
        const auto rows = ourRows(copy.path, "Data");
        jetfile::TableChanges del;
        del.table = "Data";
        for (const StoredRow& r : rows)
            del.deletes.push_back(r.where);
        apply(copy.path, {{del}});
        jetfile::TableChanges ins;
        ins.table = "Data";
        for (int i = 0; i < 8; ++i)
            ins.inserts.push_back(dataRow(round * 10 + i, "第 " + std::to_string(round) + " 轮", i));
        const jetfile::ChangeResult r = apply(copy.path, {{ins}});
        for (const jetfile::RowUpdate& u : r.tables.at(0).insertedRows)
            ASSERT_LT(u.where.row, 16) << "round " << round;
    }
    EXPECT_EQ(QFileInfo(copy.path).size(), size);
    const auto after = ourRows(copy.path, "Data");
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(compareRows(sorted(valuesOf(after)), sorted(readerRows(copy.path, "Data"))), "");
    EXPECT_EQ(exportCount(copy.path, "Data"), 8);
}
