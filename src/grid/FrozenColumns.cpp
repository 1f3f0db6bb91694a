#include "grid/FrozenColumns.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace sorvane::grid {

FrozenColumns::FrozenColumns(QTableView* grid, QHeaderView* header, QAbstractItemDelegate* delegate)
    : grid_(grid), view_(new QTableView(grid))
{
    view_->setObjectName(QStringLiteral("frozenColumns"));
    view_->setHorizontalHeader(header);
    view_->setItemDelegate(delegate);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->verticalHeader()->hide();
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(grid->verticalScrollMode());
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsMovable(false);
    view_->hide();
    QObject::connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, grid->verticalScrollBar(),
                     &QAbstractSlider::setValue);
    QObject::connect(grid->verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(),
                     &QAbstractSlider::setValue);
}

FrozenColumns::~FrozenColumns() { delete view_.data(); }

void FrozenColumns::setCount(int rawCount)
{
    count_ = rawCount < 0 ? 0 : rawCount;
    sync();
}

int FrozenColumns::width() const
{
    // Hidden columns use up the count but add no width: a count of 3 over widths 80, hidden and 60
    // gives 140.
    int w = 0;
    const int n = grid_->model() ? grid_->model()->columnCount() : 0;
    for (int c = 0; c < count_ && c < n; ++c)
        if (!grid_->isColumnHidden(c))
            w += grid_->columnWidth(c);
    return w;
}

void FrozenColumns::sync()
{
    if (!view_)
        return;
    if (view_->model() != grid_->model())
        view_->setModel(grid_->model());
    if (view_->selectionModel() != grid_->selectionModel())
        view_->setSelectionModel(grid_->selectionModel());
    const int n = grid_->model() ? grid_->model()->columnCount() : 0;
    const int w = width();
    if (count_ == 0 || n == 0 || w == 0) {
        view_->hide();
        return;
    }
    view_->setSelectionBehavior(grid_->selectionBehavior());
    view_->setSelectionMode(grid_->selectionMode());
    view_->setShowGrid(grid_->showGrid());
    view_->setFont(grid_->font());
    view_->verticalHeader()->setDefaultSectionSize(grid_->verticalHeader()->defaultSectionSize());
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setVisible(grid_->horizontalHeader()->isVisible());
    view_->horizontalHeader()->setFixedHeight(grid_->horizontalHeader()->height());
    for (int c = 0; c < n; ++c) {
        const bool shown = c < count_ && !grid_->isColumnHidden(c);
        view_->setColumnHidden(c, !shown);
        if (shown)
            view_->setColumnWidth(c, grid_->columnWidth(c));
    }
    const int headerHeight = grid_->horizontalHeader()->isVisible() ? grid_->horizontalHeader()->height() : 0;
    const int left = grid_->frameWidth()
        + (grid_->verticalHeader()->isVisible() ? grid_->verticalHeader()->width() : 0);
    view_->setGeometry(left, grid_->frameWidth(), w, grid_->viewport()->height() + headerHeight);
    view_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->value());
    view_->show();
    view_->raise();
}

} // namespace sorvane::grid
