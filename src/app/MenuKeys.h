#pragma once
// The keyboard road into the menus: automatic access keys on every item, Alt
// and F10 entering the menu bar, and an Alt chord that no menu takes doing
// nothing (instead of typing its letter into the editor).
#include <QObject>

class QMenu;
class QMenuBar;
class QWidget;

namespace sorvane::app {

// Gives every level of the menu bar (its titles, then each submenu's items)
// and of a pop-up menu its automatic access keys.
void applyAccessKeys(QMenuBar& bar);
void applyAccessKeys(QMenu& menu);

// Puts the menu bar into keyboard mode, its first title highlighted, as a
// tap on Alt does: arrows move, Enter or Down opens, Escape leaves.
void enterMenuBar(QMenuBar& bar);

// Installed on the application for one window: F10 enters that window's menu
// bar, and an Alt chord with a printable key that no shortcut took is
// swallowed while the window has the keyboard.
class MenuKeyboard final : public QObject {
public:
    MenuKeyboard(QWidget& window, QMenuBar& bar);
    ~MenuKeyboard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QMenuBar& bar_;
};

} // namespace sorvane::app
