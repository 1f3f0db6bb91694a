#include "grid/GridModel.h"

namespace sorvane::grid {

namespace {
const QString RowMarker = QStringLiteral("\u25B6"); // ▶
}

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setDataSet(data::DataSet* dataSet)
{
    dataSet_ = dataSet;
    rebuild();
}

void GridModel::setIndicator(bool on)
{
    if (on == indicator_)
        return;
    // Raw column numbers shift by one, so the views have to drop the indexes they hold; columns_
    // and its settings stay as they were.
    beginResetModel();
    indicator_ = on;
    endResetModel();
}

QString GridModel::caption(int dataColumn) const
{
    const GridColumn& c = column(dataColumn);
    if (c.caption)
        return *c.caption;
    if (dataSet_ && dataSet_->active() && c.field >= 0 && c.field < dataSet_->fieldCount())
        return dataSet_->field(c.field).fieldName;
    return {};
}

void GridModel::setCaption(int dataColumn, const QString& caption)
{
    // at() throws std::out_of_range for a bad index before anything is changed or signalled.
    columns_.at(size_t(dataColumn)).caption = caption;
    const int raw = dataColumn + indicatorOffset();
    emit headerDataChanged(Qt::Horizontal, raw, raw);
    if (dataSet_ && dataSet_->active())
        emit captionChanged(dataColumn);
}

void GridModel::setColor(int dataColumn, const QColor& color)
{
    columns_.at(size_t(dataColumn)).color = color;
    dataColumnChanged(dataColumn);
}

void GridModel::setFont(int dataColumn, const std::optional<QFont>& font)
{
    columns_.at(size_t(dataColumn)).font = font;
    dataColumnChanged(dataColumn);
}

void GridModel::setVisible(int dataColumn, bool visible) { columns_.at(size_t(dataColumn)).visible = visible; }

void GridModel::setHiddenWidth(int dataColumn, int width) { columns_.at(size_t(dataColumn)).hiddenWidth = width; }

void GridModel::setTitleAlignment(int dataColumn, Qt::Alignment alignment)
{
    columns_.at(size_t(dataColumn)).titleAlignment = alignment;
    const int raw = dataColumn + indicatorOffset();
    emit headerDataChanged(Qt::Horizontal, raw, raw);
}

void GridModel::moveColumn(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= dataColumnCount() || to >= dataColumnCount())
        return;
    const int off = indicatorOffset();
    // Qt's destination is the place before which the column lands.
    const int dest = to > from ? to + 1 : to;
    // The guard above rules out from == to, which Qt refuses as a move. Moving data column 0 to 2
    // of A B C D with the indicator shown announces raw 1 going before raw 4, and erase then
    // insert gives B C A D.
    beginMoveColumns({}, from + off, from + off, {}, dest + off);
    GridColumn c = columns_[size_t(from)];
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, c);
    endMoveColumns();
}

void GridModel::rebuild()
{
    // Columns start from default settings again, so own captions, colours, fonts and the order of
    // moved columns are lost. Without an open data set the table ends up with no rows and no data
    // columns.
    beginResetModel();
    columns_.clear();
    active_ = dataSet_ && dataSet_->active();
    rows_ = active_ ? dataSet_->recordCount() : 0;
    if (active_) {
        for (int f = 0; f < dataSet_->fieldCount(); ++f) {
            if (dataSet_->field(f).visible) {
                GridColumn c;
                c.field = f;
                columns_.push_back(c);
            }
        }
    }
    endResetModel();
}

void GridModel::refreshAll()
{
    const bool active = dataSet_ && dataSet_->active();
    // rebuild() leaves columns_ empty when nothing is open, and a change of the open state has
    // already made same false, so the loop below never reaches through a null dataSet_.
    bool same = active == active_ && (!active || dataSet_->recordCount() == rows_);
    for (const GridColumn& c : columns_)
        same = same && c.field < dataSet_->fieldCount();
    if (!same) {
        rebuild();
        return;
    }
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void GridModel::currentRowMoved(int oldRow, int newRow)
{
    if (!indicator_)
        return;
    for (int r : {oldRow, newRow}) {
        if (r >= 0 && r < rowCount())
            emit dataChanged(index(r, 0), index(r, 0), {Qt::DisplayRole});
    }
}

void GridModel::dataColumnChanged(int dataColumn)
{
    const int raw = dataColumn + indicatorOffset();
    if (rowCount() > 0)
        emit dataChanged(index(0, raw), index(rowCount() - 1, raw));
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return indicatorOffset() + dataColumnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !dataSet_ || !dataSet_->active() || index.row() >= dataSet_->recordCount())
        return {};
    const int d = index.column() - indicatorOffset();
    if (d < 0) {
        if (role == Qt::DisplayRole && index.row() == dataSet_->recNo())
            return RowMarker;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    const GridColumn& c = column(d);
    switch (role) {
    case Qt::DisplayRole: return dataSet_->displayText(index.row(), c.field);
    case Qt::EditRole: return dataSet_->editText(index.row(), c.field);
    case Qt::BackgroundRole: return c.color.isValid() ? QVariant(c.color) : QVariant();
    case Qt::FontRole: return c.font ? QVariant(*c.font) : QVariant();
    default: return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const int d = section - indicatorOffset();
    if (d < 0)
        return {};
    if (role == Qt::DisplayRole)
        return caption(d);
    if (role == Qt::TextAlignmentRole)
        return int(column(d).titleAlignment | Qt::AlignTop);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    // The indicator column never takes the current cell or a selection.
    if (!index.isValid() || index.column() < indicatorOffset())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace sorvane::grid
