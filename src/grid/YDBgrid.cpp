#include "grid/YDBgrid.h"

#include "data/core/DataError.h"
#include "dialogs/ErrorBoundary.h"
#include "dialogs/WaitCursor.h"
#include "grid/ColumnWidths.h"
#include "grid/FrozenColumns.h"
#include "grid/GridFonts.h"
#include "grid/GridModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace sorvane::grid {

using data::Bookmark;
using data::DataError;
using data::NoBookmark;

namespace {

const QColor EnteredColumnColor(191, 255, 223);
const QColor LeftColumnColor(255, 255, 255);
const QString AutoSizeFailed = QStringLiteral("自动调整数据列宽失败!");
const QString FreezeFailed = QStringLiteral("冻结列数大于或小于表中的列数，冻结失败!");
constexpr int IndicatorWidth = 12;

// Resumes a data set's notifications on every path out of a scope.
class ControlsDisabled {
public:
    explicit ControlsDisabled(data::DataSet& ds) : ds_(&ds) { ds_->disableControls(); }
    ~ControlsDisabled() { release(); }
    // ds_ is cleared after the first call, so an early release followed by the destructor resumes
    // the notifications once, matching the single disableControls of the constructor.
    void release()
    {
        if (ds_)
            ds_->enableControls();
        ds_ = nullptr;
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    data::DataSet* ds_;
};

} // namespace

// --- columns -------------------------------------------------------------------

QString TYDBgrid::Column::caption() const { return grid_->model_->caption(index_); }
void TYDBgrid::Column::setCaption(const QString& caption) { grid_->model_->setCaption(index_, caption); }
// A hidden section reports no width; the column keeps the one it will show with.
int TYDBgrid::Column::width() const
{
    return visible() ? grid_->columnWidth(index_ + grid_->indicatorOffset())
                     : grid_->model_->column(index_).hiddenWidth;
}
void TYDBgrid::Column::setWidth(int width)
{
    if (!visible())
        grid_->model_->setHiddenWidth(index_, width);
    grid_->setColumnWidth(index_ + grid_->indicatorOffset(), width);
}
QColor TYDBgrid::Column::color() const { return grid_->model_->column(index_).color; }
void TYDBgrid::Column::setColor(const QColor& color) { grid_->model_->setColor(index_, color); }
QFont TYDBgrid::Column::font() const
{
    const auto& f = grid_->model_->column(index_).font;
    return f ? *f : grid_->font();
}
void TYDBgrid::Column::setFont(const QFont& font) { grid_->model_->setFont(index_, font); }
bool TYDBgrid::Column::visible() const { return grid_->model_->column(index_).visible; }
void TYDBgrid::Column::setVisible(bool visible)
{
    if (!visible && this->visible())
        grid_->model_->setHiddenWidth(index_, width());
    grid_->model_->setVisible(index_, visible);
    grid_->setColumnHidden(index_ + grid_->indicatorOffset(), !visible);
}
Qt::Alignment TYDBgrid::Column::titleAlignment() const { return grid_->model_->column(index_).titleAlignment; }
void TYDBgrid::Column::setTitleAlignment(Qt::Alignment a) { grid_->model_->setTitleAlignment(index_, a); }
int TYDBgrid::Column::field() const { return grid_->model_->column(index_).field; }
QString TYDBgrid::Column::fieldName() const
{
    data::DataSet* ds = grid_->dataSet();
    const int f = field();
    return ds && ds->active() && f >= 0 && f < ds->fieldCount() ? ds->field(f).fieldName : QString();
}

// --- construction ----------------------------------------------------------------

TYDBgrid::TYDBgrid(QWidget* parent)
    : QTableView(parent), model_(new GridModel(this)), dialogs_(&dialogs::defaultDialogs())
{
    setAccessibleName(QStringLiteral("查询结果表格"));
    look_.options = defaultGridOptions() | GridOption::dgMultiSelect;
    look_.fixedColor = palette().color(QPalette::Button);
    look_.titleFont = titleFont();
    setFont(dataFont());
    // The automatic widths after the first statement need no start-up of
    // their own (once per font and program).
    prepareMeasuring(font());

    delegate_ = new GridDelegate(&look_, this);
    header_ = new GridHeader(&look_, this);
    header_->setSectionsClickable(true);
    header_->setHighlightSections(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    header_->setFont(look_.titleFont);
    header_->setMinimumSectionSize(1);
    setHorizontalHeader(header_);
    setItemDelegate(delegate_);
    setModel(model_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 5);
    setHorizontalScrollMode(ScrollPerItem);
    setVerticalScrollMode(ScrollPerItem);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setWordWrap(false);
    setTabKeyNavigation(true);

    auto* frozenHeader = new GridHeader(&look_);
    frozenHeader->setSectionsClickable(true);
    frozenHeader->setHighlightSections(false);
    frozenHeader->setFont(look_.titleFont);
    frozenHeader->setMinimumSectionSize(1);
    frozen_ = std::make_unique<FrozenColumns>(this, frozenHeader, delegate_);
    viewport()->stackUnder(frozen_->view());

    const auto titleClick = [this](int logical) {
        const int d = logical - indicatorOffset();
        if (d >= 0)
            guarded([this, d] { TitleClick(d); });
    };
    connect(header_, &QHeaderView::sectionClicked, this, titleClick);
    connect(frozenHeader, &QHeaderView::sectionClicked, this, titleClick);
    connect(header_, &QHeaderView::sectionMoved, this, &TYDBgrid::onSectionMoved);
    connect(header_, &QHeaderView::sectionResized, this, [this](int, int, int) {
        // A column resized by the user lays the columns out again.
        if (!movingSection_)
            layoutColumns();
    });
    connect(model_, &GridModel::captionChanged, this, [this](int) { layoutColumns(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyColumnLook(); });

    setOptions(look_.options);
    layoutColumns();
}

TYDBgrid::~TYDBgrid() = default;

void TYDBgrid::setDialogs(dialogs::Dialogs* dialogs) { dialogs_ = dialogs ? dialogs : &dialogs::defaultDialogs(); }

void TYDBgrid::guarded(const std::function<void()>& command) { dialogs::runGuarded(*dialogs_, command); }

// --- data set -------------------------------------------------------------------

void TYDBgrid::setDataSet(data::DataSet* dataSet)
{
    // Connections to the old data set are cut first, otherwise its signals would still drive the
    // grid. The closing call to onOpenedOrClosed takes over a data set that is already open, whose
    // opened signal has gone by.
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    if (dataSet_) {
        connect(dataSet_, &data::DataSet::opened, this, &TYDBgrid::onOpenedOrClosed);
        connect(dataSet_, &data::DataSet::closed, this, &TYDBgrid::onOpenedOrClosed);
        connect(dataSet_, &data::DataSet::reordered, this, &TYDBgrid::onReordered);
        connect(dataSet_, &data::DataSet::refreshed, this, &TYDBgrid::onRefreshed);
        connect(dataSet_, &data::DataSet::currentChanged, this, &TYDBgrid::followCurrentRow);
    }
    onOpenedOrClosed();
}

data::DataSet* TYDBgrid::dataSet() const { return dataSet_; }

void TYDBgrid::onOpenedOrClosed()
{
    // The selection goes with the result (the model reset clears it), and so
    // does the row Select all saved: it would name a row of another result.
    SavedBookmark = NoBookmark;
    model_->setDataSet(dataSet_);
    layoutColumns();
    if (dataSet_ && dataSet_->active())
        followCurrentRow(dataSet_->recNo());
}

void TYDBgrid::onRefreshed()
{
    // The counts are compared around refreshAll because it may rebuild the model. With equal
    // counts SavedBookmark is kept and no new layout is asked for here; with others the saved row
    // is dropped and the freeze ends.
    const int rows = model_->rowCount();
    const int cols = model_->dataColumnCount();
    model_->refreshAll();
    if (model_->rowCount() != rows || model_->dataColumnCount() != cols) {
        SavedBookmark = NoBookmark;
        layoutColumns();
    }
    if (dataSet_)
        followCurrentRow(dataSet_->recNo());
}

void TYDBgrid::onReordered()
{
    // Our own sort puts the selection back by bookmark; any other re-order
    // would leave it on other records, so it is dropped.
    if (!sorting_)
        clearSelection();
    model_->refreshAll();
    if (dataSet_)
        followCurrentRow(dataSet_->recNo());
}

void TYDBgrid::followCurrentRow(int row)
{
    // SelectAllClick, for one, walks the data set to both ends with notifications off; the grid
    // stays put meanwhile and follows again when the command returns to its row.
    if (!dataSet_ || dataSet_->controlsDisabled())
        return;
    const QModelIndex old = currentIndex();
    // Old and new row both need their marker redrawn, even if the current cell cannot follow; -1
    // stands for no old row and is skipped by the model.
    model_->currentRowMoved(old.isValid() ? old.row() : -1, row);
    if (row < 0 || row >= model_->rowCount())
        return;
    int column = old.isValid() ? old.column() : indicatorOffset();
    if (column < indicatorOffset() || column >= model_->columnCount())
        column = indicatorOffset();
    if (column >= model_->columnCount())
        return;
    const QModelIndex target = model_->index(row, column);
    if (target == old)
        return;
    // setCurrentIndex calls currentChanged before it returns; following_ tells it that this move
    // came from the data set and must not be written back. NoUpdate moves the current cell without
    // touching the selection.
    following_ = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    following_ = false;
    model_->currentRowMoved(old.isValid() ? old.row() : -1, row);
}

void TYDBgrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // A click into a frozen cell moves to its row only: the current cell
    // stays out of the fixed columns, whichever way it would get there.
    if (current.isValid() && current.column() >= indicatorOffset() && current.column() < fixedCols_) {
        const std::vector<int> columns = scrollingColumns();
        int column = previous.isValid() && previous.column() >= fixedCols_ ? previous.column() : -1;
        if (column < 0 && !columns.empty())
            column = columns.front();
        if (column >= 0) {
            QTableView::currentChanged(current, previous);
            selectionModel()->setCurrentIndex(model_->index(current.row(), column), QItemSelectionModel::NoUpdate);
            return;
        }
    }
    QTableView::currentChanged(current, previous);
    if (previous.isValid() && current.isValid() && current.column() != previous.column()) {
        const int off = indicatorOffset();
        // The left column is coloured while it is still the one left, then the entered one.
        if (previous.column() >= off && previous.column() < model_->columnCount())
            ColExit(previous.column() - off);
        if (current.column() >= off)
            ColEnter(current.column() - off);
    }
    if (!following_ && current.isValid() && dataSet_ && dataSet_->active() && current.row() != dataSet_->recNo()) {
        const int old = dataSet_->recNo();
        dataSet_->setRecNo(current.row());
        model_->currentRowMoved(old, current.row());
    }
}

void TYDBgrid::ColExit(int dataColumn)
{
    if (dataColumn >= 0 && dataColumn < columnCount())
        model_->setColor(dataColumn, LeftColumnColor);
}

void TYDBgrid::ColEnter(int dataColumn)
{
    if (dataColumn >= 0 && dataColumn < columnCount())
        model_->setColor(dataColumn, EnteredColumnColor);
}

// --- options and look --------------------------------------------------------------

void TYDBgrid::setOptions(GridOptions options)
{
    look_.options = options;
    model_->setIndicator(options.testFlag(GridOption::dgIndicator));
    header_->setVisible(options.testFlag(GridOption::dgTitles));
    setShowGrid(options.testFlag(GridOption::dgColLines) || options.testFlag(GridOption::dgRowLines));
    const bool resize = options.testFlag(GridOption::dgColumnResize);
    header_->setSectionsMovable(resize);
    header_->setSectionResizeMode(resize ? QHeaderView::Interactive : QHeaderView::Fixed);
    setSelectionMode(options.testFlag(GridOption::dgMultiSelect) ? ExtendedSelection : SingleSelection);
    setTabKeyNavigation(options.testFlag(GridOption::dgTabs));
    // setSectionResizeMode above covers every section, so the indicator has to be made fixed
    // again.
    applyColumnLook();
    layoutColumns();
    viewport()->update();
    header_->viewport()->update();
}

void TYDBgrid::setFixedColor(const QColor& color)
{
    look_.fixedColor = color;
    viewport()->update();
    header_->viewport()->update();
    frozen_->view()->viewport()->update();
}

void TYDBgrid::setTitleFont(const QFont& font)
{
    look_.titleFont = font;
    header_->setFont(font);
    frozen_->view()->horizontalHeader()->setFont(font);
}

int TYDBgrid::indicatorOffset() const { return model_->indicatorOffset(); }
int TYDBgrid::columnCount() const { return model_->dataColumnCount(); }
int TYDBgrid::rawColumnCount() const { return model_->columnCount(); }

int TYDBgrid::currentDataColumn() const
{
    const QModelIndex c = currentIndex();
    return c.isValid() ? c.column() - indicatorOffset() : -1;
}

void TYDBgrid::applyColumnLook()
{
    // Widths and hidden states live in the header's sections, so they are put back from here.
    // Widths of data columns are left as the header has them.
    if (indicatorOffset() > 0 && model_->columnCount() > 0) {
        header_->setSectionResizeMode(0, QHeaderView::Fixed);
        setColumnWidth(0, IndicatorWidth);
    }
    for (int d = 0; d < columnCount(); ++d)
        setColumnHidden(d + indicatorOffset(), !model_->column(d).visible);
}

// --- freeze ------------------------------------------------------------------------

void TYDBgrid::setFixedCols(int count)
{
    // Checked before anything changes, so a refused count leaves the present freeze intact. The
    // count includes the indicator: 6 raw columns accept 0 to 5, which leaves at least one column
    // outside the fixed ones.
    if (!fixedCountAccepted(count, rawColumnCount()))
        throw DataError(QStringLiteral("固定列数 %1 超出范围").arg(count));
    fixedCols_ = count;
    frozen_->setCount(count);
    updateGeometries(); // the scroll steps count the columns right of the fixed ones
    // The first scrolling column (the current one, for a freeze) shows right after the fixed ones.
    horizontalScrollBar()->setValue(0);
    // setValue(0) does not scroll when the bar is already at 0, so the header's offset is worked
    // out explicitly for the new fixed width.
    applyHorizontalStep();
}

void TYDBgrid::layoutColumns()
{
    fixedCols_ = indicatorOffset();
    frozen_->setCount(fixedCols_);
    updateGeometries();
}

// The fixed columns are painted by the overlay over the grid's own left
// edge, so each horizontal step counts only the columns right of them: step
// v shows the v-th visible scrolling column right after the fixed ones.
std::vector<int> TYDBgrid::scrollingColumns() const
{
    std::vector<int> out;
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (logical >= fixedCols_ && !header_->isSectionHidden(logical))
            out.push_back(logical);
    }
    return out;
}

void TYDBgrid::applyHorizontalStep()
{
    if (!frozen_ || horizontalScrollMode() != ScrollPerItem)
        return;
    const std::vector<int> columns = scrollingColumns();
    int offset = 0;
    if (!columns.empty()) {
        // With 112 pixels of fixed columns and scrolling columns at 112, 212 and 262, step 1 gives
        // offset 212 - 112 = 100, so the second of them is painted at x 112, right beside the
        // overlay. The clamp covers a bar value left from a time with more columns.
        const int step = std::clamp(horizontalScrollBar()->value(), 0, int(columns.size()) - 1);
        offset = std::max(0, header_->sectionPosition(columns[size_t(step)]) - frozen_->width());
    }
    if (header_->offset() != offset) {
        header_->setOffset(offset);
        viewport()->update();
    }
}

void TYDBgrid::updateGeometries()
{
    // The base class sets a range that counts fixed columns as steps; it is replaced below, so
    // this call has to come first.
    QTableView::updateGeometries();
    if (!frozen_)
        return;
    if (horizontalScrollMode() == ScrollPerItem) {
        // As many steps as leave the last columns filling the room beside the fixed ones.
        const std::vector<int> columns = scrollingColumns();
        // Counts from the last column back. With room 300 and widths 100, 150, 120, 80, the last
        // two fit (200) and a third does not (350), so fit is 2 and the bar runs from 0 to 2.
        const int room = viewport()->width() - frozen_->width();
        int fit = 0;
        for (int w = 0, i = int(columns.size()) - 1; i >= 0; --i) {
            w += columnWidth(columns[size_t(i)]);
            if (w > room)
                break;
            ++fit;
        }
        fit = std::max(fit, 1);
        horizontalScrollBar()->setRange(0, std::max(0, int(columns.size()) - fit));
        horizontalScrollBar()->setPageStep(fit);
        applyHorizontalStep();
    }
    frozen_->sync();
}

void TYDBgrid::scrollContentsBy(int dx, int dy)
{
    // Qt moves the header by its own column count here, so a horizontal scroll is corrected
    // afterwards; vertical ones need nothing more.
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0)
        applyHorizontalStep();
}

void TYDBgrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    frozen_->sync();
}

QModelIndex TYDBgrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    // The current cell never enters a fixed column: it stays where it is, or
    // goes to the first scrolling column for Home.
    if (next.isValid() && next.column() < fixedCols_) {
        const std::vector<int> columns = scrollingColumns();
        const QModelIndex current = currentIndex();
        int column = current.isValid() && current.column() >= fixedCols_ ? current.column() : -1;
        if ((action == MoveHome || column < 0) && !columns.empty())
            column = columns.front();
        // With no scrolling column at all, the invalid index makes Qt leave the current cell where
        // it is.
        next = column >= 0 ? model_->index(next.row(), column) : QModelIndex();
    }
    return next;
}

void TYDBgrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    // Qt's scrolling brings the row into view; its column steps count the
    // fixed columns too, so the step is worked out again here.
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || horizontalScrollMode() != ScrollPerItem)
        return;
    const std::vector<int> columns = scrollingColumns();
    const auto at = std::find(columns.begin(), columns.end(), index.column());
    if (at == columns.end()) { // a fixed or hidden column: nothing to scroll to
        bar->setValue(before);
        return;
    }
    const int wanted = int(at - columns.begin());
    const int fixedWidth = frozen_->width();
    const int left = header_->sectionPosition(index.column());
    const int right = left + columnWidth(index.column());
    const auto offsetAt = [&](int step) { return header_->sectionPosition(columns[size_t(step)]) - fixedWidth; };
    int step = std::clamp(before, 0, int(columns.size()) - 1);
    if (wanted < step || left - offsetAt(step) < fixedWidth) {
        step = wanted;
    } else {
        // Advances no further than needed. With fixed width 112, viewport 420 and columns of 150
        // at 112, 262 and 412, going to the third from step 0 stops at step 1, where its right
        // edge is 562 - 150 = 412.
        while (step < wanted && right - offsetAt(step) > viewport()->width())
            ++step;
    }
    bar->setValue(step);
    // Called directly because an unchanged bar value triggers no scroll, while the base call may
    // have shifted the header.
    applyHorizontalStep();
}

void TYDBgrid::FreezeColsClick()
{
    try {
        // With no configured count the columns left of the current cell freeze: raw column 3 gives
        // count 3, which is the indicator, if shown, and two data columns. A count that
        // setFixedCols refuses ends in the message below.
        if (YFixedCols <= 0) {
            // Without a current cell (no result yet) there is nothing left of it.
            const QModelIndex c = currentIndex();
            if (c.isValid())
                setFixedCols(freezeCount(YFixedCols, c.column()));
        } else {
            setFixedCols(YFixedCols);
            // ApplyLockedCols may change YFixedCols, so the count just used is stored first.
            YLockedCols = YFixedCols;
            ApplyLockedCols();
        }
    } catch (...) {
        dialogs_->information(FreezeFailed);
    }
}

void TYDBgrid::ApplyLockedCols()
{
    // The configured freeze, kept as its step reads: every column takes the
    // grid's font and fixed colour; the count of the next freeze grows by the
    // indicator offset while it stays inside the grid.
    if (!dataSet_ || !dataSet_->active())
        return;
    for (int d = 0; d < columnCount(); ++d) {
        model_->setFont(d, font());
        model_->setColor(d, look_.fixedColor);
    }
    const int off = indicatorOffset();
    if (YLockedCols == 0) {
        YFixedCols = off;
    } else if (YLockedCols < rawColumnCount() - 1 - off) {
        // With 10 raw columns and the indicator shown the limit is 8: YLockedCols 3 makes
        // YFixedCols 4 for the next freeze, while YLockedCols 8 leaves it unchanged.
        YFixedCols = YLockedCols + off;
        for (int d = 0; d < YLockedCols && d < columnCount(); ++d) {
            model_->setFont(d, font());
            model_->setColor(d, look_.fixedColor);
        }
    }
}

// --- moved columns ---------------------------------------------------------------

void TYDBgrid::onSectionMoved(int, int oldVisual, int newVisual)
{
    if (movingSection_)
        return;
    const int off = indicatorOffset();
    // The columns' own order is the visual order: the header's move is
    // undone and the column itself moved, its width and visibility with it.
    std::vector<int> widths;
    std::vector<bool> hidden;
    // Widths and hidden states are read by logical index before anything moves; at this point that
    // is still the columns' order in the model.
    for (int c = 0; c < model_->columnCount(); ++c) {
        widths.push_back(columnWidth(c));
        hidden.push_back(isColumnHidden(c));
    }
    // Undoing the move emits sectionMoved again, and the widths set below emit sectionResized; the
    // flag keeps both from being taken for the user's.
    movingSection_ = true;
    header_->moveSection(newVisual, oldVisual);
    if (oldVisual < off || newVisual < off) {
        movingSection_ = false;
        return; // the indicator column stays first
    }
    const int from = oldVisual - off;
    const int to = newVisual - off;
    model_->moveColumn(from, to);
    const int w = widths[size_t(oldVisual)];
    const bool h = hidden[size_t(oldVisual)];
    // With widths 12, 50, 60, 70, 80, dragging position 1 to 3 gives 12, 60, 70, 50, 80, the same
    // erase and insert that moveColumn does on its columns.
    widths.erase(widths.begin() + oldVisual);
    widths.insert(widths.begin() + newVisual, w);
    hidden.erase(hidden.begin() + oldVisual);
    hidden.insert(hidden.begin() + newVisual, h);
    for (int c = 0; c < model_->columnCount(); ++c) {
        setColumnWidth(c, widths[size_t(c)]);
        setColumnHidden(c, hidden[size_t(c)]);
    }
    movingSection_ = false;
    layoutColumns();
    ColumnMoved(from, to);
}

void TYDBgrid::ColumnMoved(int from, int to)
{
    emit columnMoved(from, to);
    // One step of horizontal scrolling to the left.
    horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
}

// --- pop-up menu -------------------------------------------------------------------

void TYDBgrid::SetGoPoupMenu(bool value)
{
    goPoupMenu_ = value;
    if (value) {
        if (GridMenu)
            return;
        GridMenu = new QMenu(this); // a pop-up of the grid, freed with it
        GridMenu->setAccessibleName(QStringLiteral("表格菜单"));
        const auto item = [this](const QString& caption, void (TYDBgrid::*command)()) {
            QAction* a = GridMenu->addAction(caption);
            connect(a, &QAction::triggered, this,
                    [this, command] { guarded([this, command] { (this->*command)(); }); });
            return a;
        };
        CopyItem = item(QStringLiteral("复制"), &TYDBgrid::CopyClick);
        CopyRowsItem = item(QStringLiteral("复制行"), &TYDBgrid::CopyRowsClick);
        AutoSizeItem = item(QStringLiteral("自动调整列宽度"), &TYDBgrid::AutoSizeColsClick);
        FreezeItem = item(QStringLiteral("冻结列"), &TYDBgrid::FreezeColsClick);
        SelectAllItem = item(QStringLiteral("全选"), &TYDBgrid::SelectAllClick);
    } else if (GridMenu) {
        delete GridMenu;
        GridMenu = nullptr;
        CopyItem = CopyRowsItem = AutoSizeItem = FreezeItem = SelectAllItem = nullptr;
    }
}

void TYDBgrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (!GridMenu) {
        event->ignore();
        return;
    }
    GridMenu->popup(event->globalPos());
    event->accept();
}

// --- automatic widths ------------------------------------------------------------

void TYDBgrid::AutoSizeColumns() { AutoSizeColsClick(); }

void TYDBgrid::AutoSizeColsClick()
{
    data::DataSet* ds = dataSet_;
    if (!ds || !ds->active())
        return;
    // Measuring every value of a big result takes a while.
    dialogs::WaitCursor wait;
    const Bookmark saved = ds->bookmark();
    std::optional<ControlsDisabled> suspended;
    try {
        suspended.emplace(*ds);
        layoutColumns();
        // Values and titles alike are measured in the data font.
        const QFont measured = font();
        const QFontMetrics fm(measured);
        const int n = columnCount();
        std::vector<int> shown, fields;
        for (int d = 0; d < n; ++d) {
            if (!model_->column(d).visible)
                continue;
            shown.push_back(d);
            fields.push_back(model_->column(d).field);
        }
        // The columns measured before a failure get their widths.
        const MeasuredWidths widest = measureEditTexts(*ds, fields, measured);
        for (std::size_t k = 0; k < widest.widest.size(); ++k) {
            const int d = shown[k];
            const int title = trimmedTextWidth(fm, model_->caption(d));
            movingSection_ = true;
            setColumnWidth(d + indicatorOffset(), autoColumnWidth(widest.widest[k], title));
            movingSection_ = false;
        }
        if (widest.failure)
            std::rethrow_exception(widest.failure);
        viewport()->repaint();
        suspended.reset();
        ds->gotoBookmark(saved);
    } catch (...) {
        // Whatever fails, the caller (every execution) must never see it.
        movingSection_ = false;
        wait.end();
        dialogs_->information(AutoSizeFailed);
        suspended.reset();
    }
    frozen_->sync();
}

// --- selection and copying ---------------------------------------------------------

std::vector<Bookmark> TYDBgrid::selectedBookmarks() const
{
    std::vector<Bookmark> out;
    if (!dataSet_ || !dataSet_->active() || !selectionModel())
        return out;
    // Ranges may share rows, hence the sort and unique: 5-6 and 2-5 give 2, 3, 4, 5, 6. Bookmarks
    // come out in row order, not in the order of selection.
    std::vector<int> rows;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        for (int row = r.top(); row <= r.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    out.reserve(rows.size());
    // Positions in the current order are record order.
    for (int row : rows)
        out.push_back(dataSet_->bookmarkAt(row));
    return out;
}

void TYDBgrid::selectRowAt(int row)
{
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0)
        return;
    selectionModel()->select(model_->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TYDBgrid::reselect(const std::vector<Bookmark>& bookmarks)
{
    if (!dataSet_ || model_->columnCount() == 0)
        return;
    std::vector<int> rows;
    rows.reserve(bookmarks.size());
    for (Bookmark b : bookmarks) {
        const int row = dataSet_->rowOf(b);
        if (row >= 0)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    // Each run of neighbouring rows is one range: Qt's selection compares
    // and paints range by range, and every row of a big result as a range of
    // its own would take minutes. Select all stays a single range.
    QItemSelection selection;
    const int last = model_->columnCount() - 1;
    for (size_t i = 0; i < rows.size();) {
        // Rows 2, 3, 4, 7 become the ranges 2-4 and 7-7; the <= below also swallows a repeated
        // row.
        size_t end = i + 1;
        while (end < rows.size() && rows[end] <= rows[end - 1] + 1)
            ++end;
        selection.select(model_->index(rows[i], 0), model_->index(rows[end - 1], last));
        i = end;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TYDBgrid::CopyClick()
{
    const dialogs::WaitCursor wait; // one value of each selected row, as text
    QStringList values;
    data::DataSet* ds = dataSet_;
    const std::vector<Bookmark> rows = selectedBookmarks();
    if (ds && !rows.empty()) {
        int d = currentDataColumn();
        if (d < 0 || d >= columnCount())
            d = 0;
        const int field = model_->column(d).field;
        values.reserve(qsizetype(rows.size()));
        // Read by position, then leave the data set on the last row copied.
        for (Bookmark b : rows)
            values << ds->editText(ds->rowOf(b), field);
        ds->gotoBookmark(rows.back());
    }
    QGuiApplication::clipboard()->setText(copyText(values));
}

void TYDBgrid::CopyRowsClick()
{
    const dialogs::WaitCursor wait; // every value of the selected rows, as text
    data::DataSet* ds = dataSet_;
    const std::vector<Bookmark> selected = selectedBookmarks();
    QStringList captions;
    std::vector<QStringList> rows;
    if (ds && !selected.empty()) {
        for (int d = 0; d < columnCount(); ++d)
            captions << model_->caption(d);
        rows.reserve(selected.size());
        for (Bookmark b : selected) {
            const int row = ds->rowOf(b);
            QStringList values;
            for (int d = 0; d < columnCount(); ++d)
                values << ds->editText(row, model_->column(d).field);
            rows.push_back(std::move(values));
        }
        ds->gotoBookmark(selected.back());
    }
    QGuiApplication::clipboard()->setText(copyRowsText(captions, rows));
    if (ds)
        ds->gotoBookmark(SavedBookmark);
}

void TYDBgrid::SelectAllClick()
{
    if (!look_.options.testFlag(GridOption::dgMultiSelect))
        setOptions(look_.options | GridOption::dgMultiSelect);
    data::DataSet* ds = dataSet_;
    SavedBookmark = ds ? ds->bookmark() : NoBookmark;
    if (!ds || !ds->active())
        throw DataError(QStringLiteral("数据集未打开，无法执行此操作"));
    {
        ControlsDisabled suspended(*ds);
        ds->first();
        if (model_->rowCount() > 0 && model_->columnCount() > 0)
            selectionModel()->select(
                QItemSelection(model_->index(0, 0), model_->index(model_->rowCount() - 1, model_->columnCount() - 1)),
                QItemSelectionModel::Select);
        ds->last();
    }
    ds->gotoBookmark(SavedBookmark);
}

// --- title sorting -----------------------------------------------------------------

void TYDBgrid::ClearSortMarks()
{
    const int n = columnCount();
    for (int d = 0; d < n; ++d) {
        const QString caption = model_->caption(d);
        // Captions without a mark are not written back: setCaption would give the column a caption
        // of its own and trigger a layout for nothing.
        const QString stripped = withoutSortMark(caption);
        if (stripped.size() != caption.size())
            model_->setCaption(d, stripped);
    }
}

void TYDBgrid::TitleClick(int dataColumn)
{
    emit titleClicked(dataColumn);
    ClearSortMarks();
    data::DataSet* ds = dataSet_;
    // Without an open result there are no columns to click; nothing follows.
    if (!ds || !ds->active() || dataColumn < 0 || dataColumn >= columnCount())
        return;
    const data::ResultField& f = ds->field(model_->column(dataColumn).field);
    const QString key = f.kind == data::FieldKind::Data ? f.fieldName : f.keyFields;
    const SortEdit edit = titleClickSort(ds->sort(), key);
    model_->setCaption(dataColumn, edit.marker + model_->caption(dataColumn));
    // The selection names records, not positions: put it back after the sort.
    const dialogs::WaitCursor wait; // a big result takes a while to sort
    const std::vector<Bookmark> selected = selectedBookmarks();
    sorting_ = true;
    try {
        ds->setSort(edit.sort);
    } catch (...) {
        sorting_ = false;
        throw;
    }
    sorting_ = false;
    reselect(selected);
}

} // namespace sorvane::grid
