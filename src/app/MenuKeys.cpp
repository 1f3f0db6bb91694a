#include "app/MenuKeys.h"

#include "app/rules/AccessKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace sorvane::app {

namespace {

void applyToLevel(const QList<QAction*>& actions)
{
    QStringList captions;
    for (QAction* a : actions)
        captions << (a->isSeparator() ? QString() : a->text());
    const QStringList marked = withAccessKeys(captions);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (!actions[i]->isSeparator() && actions[i]->text() != marked[i])
            actions[i]->setText(marked[i]);
        if (QMenu* sub = actions[i]->menu())
            applyAccessKeys(*sub);
    }
}

bool isAltChord(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return mods == Qt::AltModifier && !key.text().isEmpty() && key.text().at(0).isPrint();
}

} // namespace

void applyAccessKeys(QMenuBar& bar) { applyToLevel(bar.actions()); }

void applyAccessKeys(QMenu& menu) { applyToLevel(menu.actions()); }

void enterMenuBar(QMenuBar& bar)
{
    if (!bar.isVisible() || bar.actions().isEmpty())
        return;
    // The menu bar enters its keyboard mode on an Alt tap: Alt held down (seen
    // as the shortcut check of its window) and let go with nothing between.
    // The same two events are handed to it here. A modifier key's event
    // carries the state before it, so Alt going down has none and Alt going
    // up has Alt.
    QWidget* window = bar.window();
    QKeyEvent held(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    held.ignore();
    QCoreApplication::sendEvent(window, &held);
    QKeyEvent released(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(window, &released);
}

MenuKeyboard::MenuKeyboard(QWidget& window, QMenuBar& bar) : QObject(&window), window_(window), bar_(bar)
{
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, [this] { enterMenuBar(bar_); });
    qApp->installEventFilter(this);
}

MenuKeyboard::~MenuKeyboard() { qApp->removeEventFilter(this); }

bool MenuKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &window_)
        return false;
    // Alt with a letter that no menu title and no shortcut took: the menus
    // had their chance, and the key is not text.
    return isAltChord(*static_cast<QKeyEvent*>(event));
}

} // namespace sorvane::app
