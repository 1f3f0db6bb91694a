#pragma once
// Feedback while a long step (loading a file, running a statement, sizing or
// sorting a big result) keeps the user-interface thread busy: the wait cursor
// over every window of the program for the whole step. When the outermost
// wait ends, the clicks, wheel turns and keys the user gave meanwhile are
// thrown away instead of being carried out afterwards, when whatever they
// were aimed at has changed (a click into the old result would become a
// selection in the new one).
namespace sorvane::dialogs {

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Ends the wait before the end of the scope (before a message box, say).
    void end();

    // True while any wait is on.
    static bool active();

private:
    bool on_ = false;
};

// A message box or dialog shown during a wait gets the ordinary cursor while
// it is up: it waits for the user, not the other way round.
class WaitCursorPause {
public:
    WaitCursorPause();
    ~WaitCursorPause();
    WaitCursorPause(const WaitCursorPause&) = delete;
    WaitCursorPause& operator=(const WaitCursorPause&) = delete;

private:
    bool paused_ = false;
};

} // namespace sorvane::dialogs
