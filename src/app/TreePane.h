#pragma once
// The database tree and its splitter: how the pane behaves apart from what it
// lists (that is the main window's RefreshTree).
#include <QSplitter>

class QTreeWidget;

namespace sorvane::app {

// The splitter between the tree and the query windows: a drag changes the
// tree's width freely, and only a drag to 30 pixels or less snaps it shut.
class TreeSplitter final : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override;
};

// One row height for every node whatever its script, a horizontal scroll bar
// when a name is wider than the tree, and the whole name as a tooltip over a
// node that the tree cuts off.
void setUpTree(QTreeWidget& tree);

} // namespace sorvane::app
