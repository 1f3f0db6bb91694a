#include "app/tableattribute.h"
#include "ui_tableattribute.h"

#include "data/core/JetName.h"
#include "data/statement/Connection.h"
#include "data/statement/Query.h"
#include "data/tables/FieldMapping.h"
#include "grid/GridFonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>

namespace {

void setCell(QTableWidget* grid, int row, int column, const QString& text)
{
    // The grid takes ownership of the item; leaving out ItemIsEditable keeps the cell read-only
    // while it can still be selected.
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
}

} // namespace

std::vector<sorvane::data::FieldDef> TTableAttributeForm::definitionsOf(sorvane::data::Connection& connection,
                                                                        const QString& name)
{
    // Read afresh, as a statement on the table would be: another program may
    // have changed the file since it was last read.
    connection.reloadIfChanged();
    const sorvane::data::TableSchema& object = connection.object(name);
    std::vector<sorvane::data::FieldDef> defs;
    if (object.kind == sorvane::data::ObjectKind::View) {
        // A saved query's columns and their types are those of its result.
        dataSet_ = new sorvane::data::Query(this);
        dataSet_->setConnection(&connection);
        dataSet_->setSql(statementFor(object.name));
        dataSet_->open();
        return dataSet_->fieldDefs();
    }
    // A table's are in the catalogue, as a statement on it would report
    // them: no row needs to be read.
    for (const sorvane::data::ColumnSchema& column : object.columns)
        defs.push_back(sorvane::data::fieldDefFor(column));
    return defs;
}

QString TTableAttributeForm::statementFor(const QString& tableName)
{
    return QStringLiteral("select * from ") + sorvane::data::bracketedName(tableName);
}

TTableAttributeForm::TTableAttributeForm(QWidget* owner, sorvane::data::Connection& connection,
                                         const QString& tableName)
    : QDialog(owner), ui_(std::make_unique<Ui::TableAttributeForm>())
{
    ui_->setupUi(this);
    BitBtn1 = ui_->BitBtn1;
    StringGrid1 = ui_->StringGrid1;
    setModal(true);

    setFont(sorvane::grid::dataFont());

    const int widths[] = {87, 91, 64, 61, 57};
    for (int c = 0; c < 5; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    // The OK button carries the platform's OK glyph.
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, BitBtn1));
    connect(BitBtn1, &QPushButton::clicked, this, &TTableAttributeForm::BitBtn1Click);

    // A failure leaves the constructor: nothing of the dialog survives.
    const std::vector<sorvane::data::FieldDef> defs = definitionsOf(connection, tableName);

    // The header is an ordinary first row: it scrolls and can be selected.
    StringGrid1->setRowCount(1);
    const char* const header[] = {"名称", "类型", "长度", "精度", "必填"};
    for (int c = 0; c < 5; ++c)
        setCell(StringGrid1, 0, c, QString::fromUtf8(header[c]));

    for (const sorvane::data::FieldDef& def : defs) {
        const int row = StringGrid1->rowCount();
        StringGrid1->setRowCount(row + 1);
        setCell(StringGrid1, row, 0, def.name);
        setCell(StringGrid1, row, 1, sorvane::data::fieldTypeName(def.dataType));
        setCell(StringGrid1, row, 2, QString::number(def.size));
        setCell(StringGrid1, row, 3, QString::number(def.precision));
        setCell(StringGrid1, row, 4, def.required ? QStringLiteral("是") : QStringLiteral("否"));
    }
    StringGrid1->setCurrentCell(0, 0);
    BitBtn1->setFocus();
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares it.
TTableAttributeForm::~TTableAttributeForm() = default;

void TTableAttributeForm::BitBtn1Click() { accept(); }

void TTableAttributeForm::showEvent(QShowEvent* event)
{
    // Centred on the screen each time it is shown.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QRect frame = frameGeometry();
        // An available area of 1920 x 1040 at the origin has centre (959, 519), so a 400 x 300
        // frame moves to (759, 369).
        move(available.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    QDialog::showEvent(event);
}
