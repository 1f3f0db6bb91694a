#include "app/tableattribute.h"
#include "app/ConnectionInfo.h"
#include "app/mainForm.h"
#include "app/sqlKeywords.h"

#include "data/core/DataError.h"
#include "data/statement/Connection.h"
#include "data/statement/Query.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using sorvane::dialogs::ScriptedDialogs;
using sorvane::test::fixture;

namespace {

struct OpenFile {
    explicit OpenFile(const QString& path) { connection.open(path); }
    sorvane::data::Connection connection;
};

// A cell without an item reads as empty text, so it shows up as a difference in the comparison
// instead of a null dereference.
QStringList row(const QTableWidget& grid, int r)
{
    QStringList cells;
    for (int c = 0; c < grid.columnCount(); ++c)
        cells << (grid.item(r, c) ? grid.item(r, c)->text() : QString());
    return cells;
}

// A frame with one database loaded and its tree built, and a record of the
// dialogs that the 属性 command showed (each with the rows it held).
struct Frame {
    explicit Frame(const QString& path = fixture("schema-edge.mdb")) : form(dialogs)
    {
        dialogs.onExec = [this](QDialog& d) {
            auto& attributes = static_cast<TTableAttributeForm&>(d);
            QList<QStringList> rows;
            for (int r = 0; r < attributes.StringGrid1->rowCount(); ++r)
                rows << row(*attributes.StringGrid1, r);
            shown << rows;
            return int(QDialog::Accepted);
        };
        dialogs.openNames.push_back(path);
        form.LoadDatabase();
    }
    QTreeWidgetItem* tableNode(const QString& name)
    {
        QTreeWidgetItem* db = form.TreeView1->topLevelItem(0);
        for (int i = 0; i < db->childCount(); ++i)
            if (db->child(i)->text(0) == name)
                return db->child(i);
        return nullptr;
    }
    ScriptedDialogs dialogs;
    TmainForm form;
    QList<QList<QStringList>> shown;
};

} // namespace

TEST(TableAttributes, ShowsEveryFieldDefinitionOfAllTypes)
{
    OpenFile file(fixture("types.mdb"));
    TTableAttributeForm dialog(nullptr, file.connection, "ALLTYPES");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("表格属性"));
    EXPECT_EQ(dialog.BitBtn1->text(), QStringLiteral("确定"));
    EXPECT_TRUE(dialog.BitBtn1->isDefault());
    const QTableWidget& grid = *dialog.StringGrid1;
    ASSERT_EQ(grid.columnCount(), 5);
    const int widths[] = {87, 91, 64, 61, 57};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid.columnWidth(c), widths[c]);
    const QList<QStringList> expected = {
        {"名称", "类型", "长度", "精度", "必填"},       {"id", "ftAutoInc", "0", "0", "否"},
        {"byte_col", "ftWord", "0", "0", "否"},         {"int_col", "ftSmallint", "0", "0", "否"},
        {"long_col", "ftInteger", "0", "0", "否"},      {"single_col", "ftFloat", "0", "7", "否"},
        {"double_col", "ftFloat", "0", "15", "否"},     {"currency_col", "ftBCD", "4", "19", "否"},
        {"datetime_col", "ftDateTime", "0", "0", "否"}, {"bool_col", "ftBoolean", "0", "0", "否"},
        {"text_req", "ftWideString", "50", "0", "是"},  {"text_opt", "ftWideString", "50", "0", "否"},
        {"memo_col", "ftMemo", "0", "0", "否"},         {"ole_col", "ftBlob", "0", "0", "否"},
        {"binary_col", "ftVarBytes", "16", "0", "否"},  {"guid_col", "ftGuid", "38", "0", "否"},
        {"decimal_col", "ftBCD", "4", "18", "否"},
    };
    ASSERT_EQ(grid.rowCount(), expected.size());
    for (int r = 0; r < expected.size(); ++r)
        EXPECT_EQ(row(grid, r), expected[r]) << "row " << r;
    // The header row is an ordinary row and the current one at first.
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_TRUE(grid.item(0, 0)->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(grid.item(1, 0)->flags() & Qt::ItemIsEditable);
}

// A table's definitions come from the catalogue without reading a row; they
// are the ones a statement over the whole table reports, for every table.
TEST(TableAttributes, TableDefinitionsAreThoseOfTheWholeTable)
{
    for (const char* name : {"types.mdb", "schema-edge.mdb", "real/nwind.mdb", "real/v2000-numeric.mdb"}) {
        OpenFile file(fixture(name));
        for (const sorvane::data::TableSchema& t : file.connection.catalogue().objects) {
            if (t.kind == sorvane::data::ObjectKind::View || t.columns.empty())
                continue;
            TTableAttributeForm dialog(nullptr, file.connection, t.name);
            sorvane::data::Query whole;
            whole.setConnection(&file.connection);
            whole.setSql(TTableAttributeForm::statementFor(t.name));
            whole.open();
            const std::vector<sorvane::data::FieldDef> defs = whole.fieldDefs();
            ASSERT_EQ(dialog.StringGrid1->rowCount(), int(defs.size()) + 1) << name << " " << t.name.toStdString();
            for (std::size_t i = 0; i < defs.size(); ++i) {
                const QStringList expected = {defs[i].name, sorvane::data::fieldTypeName(defs[i].dataType),
                                              QString::number(defs[i].size), QString::number(defs[i].precision),
                                              defs[i].required ? "是" : "否"};
                EXPECT_EQ(row(*dialog.StringGrid1, int(i) + 1), expected) << name << " " << t.name.toStdString();
            }
        }
    }
}

TEST(TableAttributes, SavedQueryDefinitionsComeFromItsResult)
{
    OpenFile file(fixture("schema-edge.mdb"));
    TTableAttributeForm dialog(nullptr, file.connection, "CustomerOrders");
    sorvane::data::Query result;
    result.setConnection(&file.connection);
    result.setSql("select * from [CustomerOrders]");
    result.open();
    ASSERT_GT(result.fieldCount(), 0);
    ASSERT_EQ(dialog.StringGrid1->rowCount(), result.fieldCount() + 1);
    for (int i = 0; i < result.fieldCount(); ++i) {
        EXPECT_EQ(dialog.StringGrid1->item(i + 1, 0)->text(), result.field(i).fieldName);
        EXPECT_EQ(dialog.StringGrid1->item(i + 1, 1)->text(),
                  sorvane::data::fieldTypeName(result.field(i).def.dataType));
    }
}

TEST(TableAttributes, StatementKeepsTheWholeNameOneIdentifier)
{
    EXPECT_EQ(TTableAttributeForm::statementFor("ORDER DETAILS"), QStringLiteral("select * from [ORDER DETAILS]"));
    // Inside brackets a closing bracket is doubled, so A]B becomes [A]]B]; undoubled, the name
    // would end after A.
    EXPECT_EQ(TTableAttributeForm::statementFor("A]B"), QStringLiteral("select * from [A]]B]"));
}

TEST(TableAttributes, TableThatCannotBeOpenedGivesNoDialog)
{
    OpenFile file(fixture("schema-edge.mdb"));
    // The constructor itself throws, so no dialog object exists that could be shown empty.
    EXPECT_THROW(TTableAttributeForm(nullptr, file.connection, "NO SUCH TABLE"), sorvane::data::DataError);
}

TEST(TableAttributes, CommandDescribesTheSelectedTableOnly)
{
    Frame frame;
    QTreeWidget* tree = frame.form.TreeView1;

    // Loading may leave a node selected, so the selection is cleared to get the case with none.
    tree->clearSelection();
    frame.form.N11Click();
    tree->topLevelItem(0)->setSelected(true);
    frame.form.N11Click();
    EXPECT_TRUE(frame.shown.isEmpty()) << "no node, or a database node: nothing";

    tree->clearSelection();
    QTreeWidgetItem* details = frame.tableNode("ORDER DETAILS");
    ASSERT_NE(details, nullptr);
    details->setSelected(true);
    frame.form.N11Click();
    ASSERT_EQ(frame.shown.size(), 1);
    const QList<QStringList>& rows = frame.shown[0];
    // The headings plus five fields; rows[3] is therefore the third field.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[1][0], "order_id") << "names keep their own letter case";
    EXPECT_EQ(rows[3][0], "Unit Price");
    EXPECT_EQ(rows[3][1], "ftBCD");
}

TEST(TableAttributes, EachCommandReadsAfresh)
{
    Frame frame;
    QTreeWidgetItem* data = frame.tableNode("DATA");
    ASSERT_NE(data, nullptr);
    data->setSelected(true);
    frame.form.N11Click();
    frame.form.N11Click();
    ASSERT_EQ(frame.shown.size(), 2);
    // The second run must give the same rows, neither appended to the first nor empty. Five rows
    // are the headings and four fields.
    EXPECT_EQ(frame.shown[0], frame.shown[1]);
    EXPECT_EQ(frame.shown[0].size(), 5);
    EXPECT_EQ(frame.dialogs.executedDialogs, (QStringList{"表格属性", "表格属性"}));
}

TEST(TableAttributes, OkButtonIsTheDefaultButtonWithTheOkGlyph)
{
    OpenFile file(fixture("schema-edge.mdb"));
    TTableAttributeForm dialog(nullptr, file.connection, "DATA");
    EXPECT_EQ(dialog.BitBtn1->text(), QStringLiteral("确定"));
    EXPECT_TRUE(dialog.BitBtn1->isDefault());
    EXPECT_FALSE(dialog.BitBtn1->icon().isNull());
}

// Another program changed the table (or dropped it) since the file was read:
// the next 属性 shows the table as the file holds it now.
TEST(TableAttributes, AChangeMadeElsewhereShowsAtTheNextCommand)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.mdb");
    ASSERT_TRUE(QFile::copy(fixture("schema-edge.mdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Frame frame(path);
    const auto selectData = [&] {
        QTreeWidgetItem* data = frame.tableNode("DATA");
        ASSERT_NE(data, nullptr);
        data->setSelected(true);
    };
    selectData();
    frame.form.N11->trigger();
    ASSERT_EQ(frame.shown.size(), 1);

    sorvane::data::Connection other;
    other.open(path);
    other.run("ALTER TABLE Data ADD COLUMN extra TEXT(10)");
    frame.form.N11->trigger();
    ASSERT_EQ(frame.shown.size(), 2);
    ASSERT_EQ(frame.shown[1].size(), frame.shown[0].size() + 1);
    EXPECT_EQ(frame.shown[1].last()[0], "extra");

    other.run("DROP TABLE Data");
    selectData(); // the tree still lists it: nothing has run since
    frame.form.N11->trigger();
    EXPECT_EQ(frame.shown.size(), 2) << "no dialog for a table that is gone";
    EXPECT_EQ(frame.dialogs.errors.size(), 1);
    EXPECT_EQ(frame.tableNode("DATA"), nullptr) << "and the tree no longer lists it";
}
