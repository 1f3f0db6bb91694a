#pragma once
// The column definitions of one table in a small modal dialog: name, type,
// size, precision and whether a value is required, one row per column.
#include <QDialog>
#include <memory>

class QPushButton;
class QTableWidget;
namespace Ui {
class TableAttributeForm;
}
namespace sorvane::data {
class Connection;
class Query;
} // namespace sorvane::data

class TTableAttributeForm : public QDialog {
    Q_OBJECT
public:
    // Opens a data set on the whole table through the given connection (not
    // owned) and fills the grid. Throws DataError when the table cannot be
    // opened; no dialog exists then.
    TTableAttributeForm(QWidget* owner, sorvane::data::Connection& connection, const QString& tableName);
    ~TTableAttributeForm() override;

    QPushButton* BitBtn1;
    QTableWidget* StringGrid1;

    // `select * from [NAME]`, with any "]" in the name doubled so the whole
    // name stays one delimited identifier.
    static QString statementFor(const QString& tableName);

public slots:
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TableAttributeForm> ui_;
    sorvane::data::Query* dataSet_; // owned as a child; open for the dialog's life
};
