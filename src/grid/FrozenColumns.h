#pragma once
// Columns that stay in place while the others scroll: an overlay QTableView
// over the grid's left edge, sharing its model, selection and painters, as in
// Qt's frozen-column example. It shows the first `count` raw columns.
#include <QPointer>

class QAbstractItemDelegate;
class QHeaderView;
class QTableView;

namespace sorvane::grid {

class FrozenColumns {
public:
    FrozenColumns(QTableView* grid, QHeaderView* header, QAbstractItemDelegate* delegate);
    ~FrozenColumns();
    FrozenColumns(const FrozenColumns&) = delete;
    FrozenColumns& operator=(const FrozenColumns&) = delete;

    void setCount(int rawCount);
    int count() const { return count_; }
    // Width in pixels of the columns it covers.
    int width() const;
    // Follow the grid's model, widths, hidden columns and size.
    void sync();
    QTableView* view() const { return view_; }

private:
    QTableView* grid_;
    QPointer<QTableView> view_;
    int count_ = 0;
};

} // namespace sorvane::grid
