#pragma once
// TYDBgrid: the result grid. A QTableView over a data set with its own
// pop-up menu (copy, copy rows, automatic widths, freeze, select all), a
// coloured current column, sorting by a click on a title and automatic
// column widths. It knows a data set, never a query window.
//
// Use:
//   auto* grid = new TYDBgrid(parent);
//   grid->setObjectName("DBGrid");
//   grid->setOptions(...); grid->setReadOnly(true); grid->setFixedColor(silver);
//   grid->setGoPoupMenu(true);            // builds the menu
//   grid->setDataSet(&query.dataSet());   // the grid follows it from now on
//   grid->AutoSizeColumns();              // after each successful execution; never throws
//
// Raw columns count the indicator column (raw 0 with dgIndicator); data
// columns are numbered from 0 without it.
#include "data/resultset/DataSet.h"
#include "dialogs/Dialogs.h"
#include "grid/GridPainter.h"
#include "grid/GridRules.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTableView>

#include <memory>

class QAction;
class QMenu;

namespace sorvane::grid {

class GridModel;
class FrozenColumns;

class TYDBgrid : public QTableView {
    Q_OBJECT
public:
    explicit TYDBgrid(QWidget* parent = nullptr);
    ~TYDBgrid() override;

    // --- what the grid shows --------------------------------------------------
    void setDataSet(data::DataSet* dataSet);
    data::DataSet* dataSet() const;
    // Boxes of the grid and of failures its slots catch; not owned.
    void setDialogs(dialogs::Dialogs* dialogs);

    // --- properties stored with a form -----------------------------------
    bool GoPoupMenu() const { return goPoupMenu_; }
    void SetGoPoupMenu(bool value);
    void setGoPoupMenu(bool value) { SetGoPoupMenu(value); }
    QString ExcelName;   // stored with the form; nothing reads it
    int YFixedCols = 0;  // >0: the raw fixed-column count "freeze" applies
    int YLockedCols = 0; // columns the configured freeze has locked

    GridOptions Options() const { return look_.options; }
    void setOptions(GridOptions options);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    QColor FixedColor() const { return look_.fixedColor; }
    void setFixedColor(const QColor& color);
    QFont TitleFont() const { return look_.titleFont; }
    void setTitleFont(const QFont& font);
    // Font (the data font) is QWidget::font(): "宋体" 12 px by default.
    int TitleRowCount() const { return look_.titleRowCount(); }
    int indicatorOffset() const;

    // --- columns ------------------------------------------------------------
    class Column {
    public:
        QString caption() const; // Title.Caption
        void setCaption(const QString& caption);
        int width() const;
        void setWidth(int width);
        QColor color() const; // invalid until set
        void setColor(const QColor& color);
        QFont font() const; // the grid's font until set
        void setFont(const QFont& font);
        bool visible() const;
        void setVisible(bool visible);
        Qt::Alignment titleAlignment() const;
        void setTitleAlignment(Qt::Alignment alignment);
        int field() const; // index among the data set's fields
        QString fieldName() const;

    private:
        friend class TYDBgrid;
        Column(TYDBgrid* grid, int index) : grid_(grid), index_(index) {}
        TYDBgrid* grid_;
        int index_;
    };
    int columnCount() const; // Columns.Count (data columns)
    Column Columns(int dataColumn) { return Column(this, dataColumn); }
    int rawColumnCount() const;    // ColCount
    int currentDataColumn() const; // -1 when there is no current cell

    // --- selection --------------------------------------------------------------
    // Bookmarks of the selected rows in record order.
    std::vector<data::Bookmark> selectedBookmarks() const;
    void selectRowAt(int row); // adds one row to the selection
    data::Bookmark SavedBookmark = data::NoBookmark;

    // --- freeze ---------------------------------------------------------------
    int FixedCols() const { return fixedCols_; }
    // Throws DataError for a count below 0 or not below rawColumnCount().
    void setFixedCols(int count);

    // --- the pop-up menu -------------------------------------------------------
    QMenu* GridMenu = nullptr; // a child of the grid while it exists
    QAction* CopyItem = nullptr;
    QAction* CopyRowsItem = nullptr;
    QAction* AutoSizeItem = nullptr;
    QAction* FreezeItem = nullptr;
    QAction* SelectAllItem = nullptr;

    // --- commands -------------------------------------------------------------
    // Never throws; the data set is back on the row it was on.
    void AutoSizeColumns();
    void AutoSizeColsClick();
    // These throw DataError like the data set does; the menu's slots catch
    // and show the error box.
    void CopyClick();
    void CopyRowsClick();
    void SelectAllClick();
    void TitleClick(int dataColumn);
    void ClearSortMarks();
    // Never throw: a refused count shows the freeze failure box.
    void FreezeColsClick();
    void ApplyLockedCols();

signals:
    void titleClicked(int dataColumn);                      // OnTitleClick
    void columnMoved(int fromDataColumn, int toDataColumn); // OnColumnMoved

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

    // Called as the current cell leaves or enters a column.
    void ColExit(int dataColumn);
    void ColEnter(int dataColumn);
    void ColumnMoved(int fromDataColumn, int toDataColumn);

private:
    void guarded(const std::function<void()>& command);
    void onOpenedOrClosed();
    void onRefreshed();
    void onReordered();
    void followCurrentRow(int row);
    void layoutColumns(); // columns laid out anew: only the indicator stays fixed
    void applyColumnLook();
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void reselect(const std::vector<data::Bookmark>& bookmarks);
    std::vector<int> scrollingColumns() const; // visible raw columns right of the fixed ones
    void applyHorizontalStep();

    GridLook look_;
    GridModel* model_;
    GridDelegate* delegate_;
    GridHeader* header_;
    std::unique_ptr<FrozenColumns> frozen_;
    QPointer<data::DataSet> dataSet_;
    dialogs::Dialogs* dialogs_;
    bool goPoupMenu_ = true;
    bool readOnly_ = false;
    int fixedCols_ = 1;
    bool following_ = false; // the view is being moved to the data set's row
    bool sorting_ = false;   // our own sort is re-ordering the rows
    bool movingSection_ = false;
};

} // namespace sorvane::grid
