#pragma once
// The table model of the result grid: reads the data set on demand (nothing
// is done per row when a result opens). Raw column 0 is the indicator column
// when the grid shows one; the data columns follow, one per visible field.
#include "data/resultset/DataSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPointer>

#include <optional>
#include <vector>

namespace sorvane::grid {

// One column of the grid: the field it shows and its own settings.
struct GridColumn {
    int field = -1;                 // index into the data set's fields
    std::optional<QString> caption; // the title's own caption, once set
    QColor color;                   // background of its data cells; invalid = the view's
    std::optional<QFont> font;      // font of its data cells; none = the grid's
    bool visible = true;
    int hiddenWidth = 64; // its width while hidden
    Qt::Alignment titleAlignment = Qt::AlignLeft;
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    void setDataSet(data::DataSet* dataSet);
    data::DataSet* dataSet() const { return dataSet_; }

    void setIndicator(bool on);
    int indicatorOffset() const { return indicator_ ? 1 : 0; }

    // Data columns (raw column = data column + indicatorOffset()).
    int dataColumnCount() const { return int(columns_.size()); }
    const GridColumn& column(int dataColumn) const { return columns_.at(size_t(dataColumn)); }
    // The caption shown: the column's own, else the field's name.
    QString caption(int dataColumn) const;
    void setCaption(int dataColumn, const QString& caption);
    void setColor(int dataColumn, const QColor& color);
    void setFont(int dataColumn, const std::optional<QFont>& font);
    void setVisible(int dataColumn, bool visible);
    void setHiddenWidth(int dataColumn, int width);
    void setTitleAlignment(int dataColumn, Qt::Alignment alignment);
    // Moves a data column to another place; the columns between shift.
    void moveColumn(int fromDataColumn, int toDataColumn);

    // Rebuilds the default columns from the data set's fields.
    void rebuild();
    // Every cell and title may have changed (rows re-ordered, notifications
    // resumed). Rebuilds instead when the result itself was replaced meanwhile.
    void refreshAll();
    // The indicator of these rows must be drawn again.
    void currentRowMoved(int oldRow, int newRow);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A column's caption changed while a result is open (the grid lays out again).
    void captionChanged(int dataColumn);

private:
    void dataColumnChanged(int dataColumn);

    QPointer<data::DataSet> dataSet_;
    std::vector<GridColumn> columns_;
    bool indicator_ = true;
    bool active_ = false; // what the view was last told
    int rows_ = 0;
};

} // namespace sorvane::grid
