#include "dialogs/WaitCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

namespace sorvane::dialogs {

namespace {

int depth = 0; // waits on now; the user-interface thread alone uses it

// The user's input that reached the program while it was busy. Releases pass:
// they end a press that came before the wait, and the toolkit follows the
// buttons held down by them.
bool isUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: return true;
    case QEvent::Close:
        // The window's close button, not the program closing a window.
        return event.spontaneous();
    default: return false;
    }
}

class DropInput final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override { return isUserInput(*event); }
};

void dropPendingInput()
{
    auto* app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(app))
        return;
    DropInput drop;
    app->installEventFilter(&drop);
    // What the window system has queued, and what it still holds for us.
    QGuiApplication::sync();
    app->removeEventFilter(&drop);
}

} // namespace

WaitCursor::WaitCursor() : on_(true)
{
    if (depth++ == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() { end(); }

void WaitCursor::end()
{
    if (!on_)
        return;
    on_ = false;
    if (--depth > 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::restoreOverrideCursor();
    dropPendingInput();
}

bool WaitCursor::active() { return depth > 0; }

WaitCursorPause::WaitCursorPause()
{
    if (depth > 0 && QGuiApplication::overrideCursor()) {
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        paused_ = true;
    }
}

WaitCursorPause::~WaitCursorPause()
{
    if (paused_)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace sorvane::dialogs
