#include "app/TreePane.h"

#include "app/rules/FrameGeometry.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>

namespace sorvane::app {

namespace {

class TreeSplitterHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            grabOffset_ = event->position().toPoint().x();
            dragging_ = true;
        }
        QSplitterHandle::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!dragging_)
            return;
        const int dragged = parentWidget()->mapFromGlobal(event->globalPosition().toPoint()).x() - grabOffset_;
        moveSplitter(treeWidthAfterDrag(dragged));
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            dragging_ = false;
        QSplitterHandle::mouseReleaseEvent(event);
    }

private:
    int grabOffset_ = 0;
    bool dragging_ = false;
};

// Every row as high as one that mixes Latin and Chinese text: a Chinese name
// takes its glyphs from a taller fallback font, and rows of both kinds are to
// look alike.
class UniformRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem sample = option;
        initStyleOption(&sample, index);
        sample.text = QStringLiteral("Ag汉字");
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        size.setHeight(std::max(size.height(),
                                style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), widget).height()));
        return size;
    }
};

// A tooltip with the whole name, only over a node whose name the tree's edge
// cuts off.
class CutNameTips final : public QObject {
public:
    CutNameTips(QTreeWidget& tree) : QObject(&tree), tree_(tree) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = tree_.indexAt(help->pos());
        if (!index.isValid() || !isCut(index)) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), tree_.viewport(),
                           tree_.visualRect(index));
        return true;
    }

private:
    bool isCut(const QModelIndex& index) const
    {
        const QRect cell = tree_.visualRect(index);
        QStyleOptionViewItem option;
        option.initFrom(tree_.viewport());
        option.font = tree_.font();
        const int width = tree_.itemDelegateForIndex(index)->sizeHint(option, index).width();
        return cell.left() < 0 || cell.left() + width > tree_.viewport()->width();
    }

    QTreeWidget& tree_;
};

} // namespace

QSplitterHandle* TreeSplitter::createHandle() { return new TreeSplitterHandle(orientation(), this); }

void setUpTree(QTreeWidget& tree)
{
    tree.setItemDelegate(new UniformRowDelegate(&tree));
    tree.setUniformRowHeights(true);
    // The column is as wide as the widest name, so a longer one brings the
    // horizontal scroll bar instead of being cut.
    tree.header()->setStretchLastSection(false);
    tree.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree.viewport()->installEventFilter(new CutNameTips(tree));
    // The splitter alone decides how narrow the tree may get.
    tree.setMinimumWidth(1);
}

} // namespace sorvane::app
