#include "grid/GridPainter.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace sorvane::grid {

namespace {

// Qt's QRect has an inclusive right/bottom; the strokes work with exclusive ones.
struct Edges {
    // A cell at (10, 5) sized 40 by 20 has QRect::right() 49 and bottom() 24; here r is 50 and b
    // is 25.
    int l, t, r, b;
    explicit Edges(const QRect& c) : l(c.left()), t(c.top()), r(c.left() + c.width()), b(c.top() + c.height()) {}
};

// A polyline of three points without its end point, as the strokes are defined.
void stroke(QPainter& p, QPoint a, QPoint m, QPoint e)
{
    const auto back = [](QPoint from, QPoint to) {
        // one pixel short of `to`, along the (axis-parallel) segment
        return QPoint(to.x()
                          + (from.x() > to.x()       ? 1
                                 : from.x() < to.x() ? -1
                                                     : 0),
                      to.y()
                          + (from.y() > to.y()       ? 1
                                 : from.y() < to.y() ? -1
                                                     : 0));
    };
    if (a != m)
        p.drawLine(a, m);
    if (m != e)
        p.drawLine(m, back(m, e));
}

QColor highlightText() { return QApplication::palette().color(QPalette::HighlightedText); }
QColor buttonShadow() { return QApplication::palette().color(QPalette::Dark); }

int dataColumnOf(const GridLook& look, int rawColumn)
{
    return rawColumn - (look.options.testFlag(GridOption::dgIndicator) ? 1 : 0);
}

} // namespace

void drawTopLeftEdge(QPainter& p, const QRect& cell)
{
    const Edges e(cell);
    stroke(p, {e.l, e.b - 1}, {e.l, e.t}, {e.r, e.t});
}

void drawInnerBottomRightEdge(QPainter& p, const QRect& cell)
{
    const Edges e(cell);
    stroke(p, {e.l + 1, e.b - 1}, {e.r - 1, e.b - 1}, {e.r - 1, e.t});
}

void drawOuterBottomRightEdge(QPainter& p, const QRect& cell)
{
    // These strokes lie on the row and column of pixels just past the cell: for a cell at (10, 5)
    // sized 40 by 20 they run from (9, 25) to (50, 25) and up to (50, 5). A clip to the cell would
    // hide them.
    const Edges e(cell);
    stroke(p, {e.l - 1, e.b}, {e.r, e.b}, {e.r, e.t - 1});
}

void drawPlainBottomRightEdge(QPainter& p, const QRect& cell)
{
    const Edges e(cell);
    stroke(p, {e.l, e.b}, {e.r, e.b}, {e.r, e.t - 1});
}

void drawBevelPair(QPainter& p, const QRect& cell, const QColor& fixed, const QColor& shadow)
{
    p.setPen(fixed);
    drawInnerBottomRightEdge(p, cell);
    p.setPen(shadow);
    drawOuterBottomRightEdge(p, cell);
}

GridDelegate::GridDelegate(const GridLook* look, QObject* parent) : QStyledItemDelegate(parent), look_(look) {}

void GridDelegate::paintIndicator(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->fillRect(option.rect, look_->fixedColor);
    const QString mark = index.data(Qt::DisplayRole).toString();
    if (!mark.isEmpty()) {
        // The indicator takes no current cell, so Qt hands it the disabled
        // colours: grey on the fixed colour would hide the marker.
        p->setPen(option.palette.color(QPalette::Normal, QPalette::ButtonText));
        p->drawText(option.rect, Qt::AlignCenter, mark);
    }
}

void GridDelegate::paintDataCell(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Qt paints the background, selection and focus; the text goes 2 pixels
    // from the cell's edge on one line, clipped, so that a column sized to
    // its widest text + 5 pixels shows that text whole.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, widget);
    if (text.isEmpty())
        return;
    for (QChar& c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    p->setFont(opt.font);
    p->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    p->setClipRect(opt.rect);
    const QRect textRect = opt.rect.adjusted(kCellTextMargin, 0, -kCellTextMargin, 0);
    const Qt::Alignment horizontal = opt.displayAlignment & Qt::AlignHorizontal_Mask;
    p->drawText(textRect, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
}

void GridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridLook& look = *look_;
    const int rawColumn = index.column();
    // The title row counts as row 0, so the first record is row 1 with titles shown and row 0
    // without them.
    const int rawRow = index.row() + look.titleRowCount();
    const bool indicator = dataColumnOf(look, rawColumn) < 0;

    p->save();
    // Frozen data cells come through the overlay view as ordinary items, so
    // they get the look of ordinary data cells here as everywhere.
    if (indicator)
        paintIndicator(p, option, index);
    else
        paintDataCell(p, option, index);
    // Dropping the clip set by paintDataCell matters here, because bottom and right strokes may
    // fall one pixel outside the cell.
    p->restore();

    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    const QRect& cell = option.rect;
    if (look.bothLines()) {
        if (rawRow != 0) {
            p->setPen(highlightText());
            drawTopLeftEdge(*p, cell);
        } else { // row 0 without titles
            drawBevelPair(*p, cell, look.fixedColor, buttonShadow());
            p->setPen(buttonShadow());
            drawTopLeftEdge(*p, cell);
        }
    } else if (indicator) {
        drawBevelPair(*p, cell, look.fixedColor, buttonShadow());
    } else {
        p->setPen(look.fixedColor);
        drawPlainBottomRightEdge(*p, cell);
    }
    p->restore();
}

GridHeader::GridHeader(const GridLook* look, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), look_(look) {}

void GridHeader::drawTitleText(QPainter& p, const QRect& cell, int logicalIndex) const
{
    if (!model() || dataColumnOf(*look_, logicalIndex) < 0)
        return;
    const QString caption = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    if (caption.isEmpty())
        return;
    const QRect text(cell.left() + 2, cell.top() + 2, cell.width() - 2, cell.height() - 2);
    p.fillRect(text, look_->fixedColor);
    p.setFont(look_->titleFont);
    p.setPen(palette().color(QPalette::ButtonText));
    p.setClipRect(text);
    const int align = model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
    const Qt::Alignment horizontal = Qt::Alignment(align) & Qt::AlignHorizontal_Mask;
    const int flags = int(horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine
        | Qt::TextExpandTabs;
    const QFontMetrics fm(look_->titleFont);
    p.drawText(text, flags,
               fm.elidedText(caption, Qt::ElideRight, text.width(), Qt::TextSingleLine | Qt::TextExpandTabs));
}

void GridHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const
{
    // The base class may leave the pen or font changed; save and restore keep that from reaching
    // the drawing below.
    p->save();
    QHeaderView::paintSection(p, rect, logicalIndex);
    p->restore();

    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    drawTitleText(*p, rect, logicalIndex);
    // drawTitleText leaves its clip on the text area, which starts 2 pixels inside the section and
    // would cut off the edge strokes.
    p->setClipping(false);
    if (look_->bothLines()) {
        p->setPen(look_->titleEdgeColor());
        drawTopLeftEdge(*p, rect);
    } else {
        drawBevelPair(*p, rect, look_->fixedColor, buttonShadow());
    }
    p->restore();
}

} // namespace sorvane::grid
