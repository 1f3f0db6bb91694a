#pragma once
// The column definitions of one table in a small modal dialog: name, type,
// size, precision and whether a value is required, one row per column.
#include <QDialog>
#include <memory>
#include <vector>

class QPushButton;
class QTableWidget;
namespace Ui {
class TableAttributeForm;
}
namespace sorvane::data {
class Connection;
class Query;
struct FieldDef;
} // namespace sorvane::data

class TTableAttributeForm : public QDialog {
    Q_OBJECT
public:
    // Fills the grid with the column definitions of a table or saved query,
    // found by its name as stored, through the given connection (not owned):
    // a table's come from the file's catalogue, a saved query's from running
    // its statement. Throws DataError for a name the file does not hold or a
    // query that cannot run; no dialog exists then.
    TTableAttributeForm(QWidget* owner, sorvane::data::Connection& connection, const QString& tableName);
    ~TTableAttributeForm() override;

    QPushButton* BitBtn1;
    QTableWidget* StringGrid1;

    // `select * from [NAME]`, with any "]" in the name doubled so the whole
    // name stays one delimited identifier: a saved query's statement.
    static QString statementFor(const QString& tableName);

public slots:
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<sorvane::data::FieldDef> definitionsOf(sorvane::data::Connection& connection, const QString& name);

    std::unique_ptr<Ui::TableAttributeForm> ui_;
    sorvane::data::Query* dataSet_ = nullptr; // a saved query's, owned as a child; open for the dialog's life
};
