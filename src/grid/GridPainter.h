#pragma once
// The grid's own drawing on top of Qt's: edge strokes of every cell and the
// titles redrawn on one line. Qt paints each cell first (the delegate and the
// header fall back to their base classes), then these draw over it.
#include "grid/GridRules.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace sorvane::grid {

class GridModel;

// What the painters need to know of the grid.
struct GridLook {
    GridOptions options;
    QColor fixedColor{192, 192, 192};
    QFont titleFont;
    bool ctl3d = true;
    // The pen of the title row's top-left edge where both line options are on.
    QColor titleEdgeColor() const { return fixedColor; }
    int titleRowCount() const { return options.testFlag(GridOption::dgTitles) ? 1 : 0; }
    bool bothLines() const
    {
        return options.testFlag(GridOption::dgColLines) && options.testFlag(GridOption::dgRowLines);
    }
};

// The three-point strokes along a cell rectangle; left, top, right, bottom
// with right and bottom exclusive. The last point of a stroke stays unpainted.
void drawTopLeftEdge(QPainter& p, const QRect& cell);
void drawInnerBottomRightEdge(QPainter& p, const QRect& cell);
void drawOuterBottomRightEdge(QPainter& p, const QRect& cell);
void drawPlainBottomRightEdge(QPainter& p, const QRect& cell);
void drawBevelPair(QPainter& p, const QRect& cell, const QColor& fixed, const QColor& shadow);

// Cells of the data area (indicator cells included).
// Pixels between a data cell's edge and its text.
inline constexpr int kCellTextMargin = 2;

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(const GridLook* look, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintIndicator(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintDataCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    const GridLook* look_;
};

// The title row.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(const GridLook* look, QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void drawTitleText(QPainter& p, const QRect& cell, int logicalIndex) const;
    const GridLook* look_;
};

} // namespace sorvane::grid
