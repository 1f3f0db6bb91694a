#pragma once
// The one error boundary of the program. Qt does not carry exceptions through
// its event loop, so every handler that can fail (the main window's commands,
// the query windows' and the grid's slots) runs inside it: whatever the
// handler throws is reported in the top-level error box, and the boundary
// returns.
#include <QString>
#include <exception>
#include <functional>

namespace sorvane::dialogs {

class Dialogs;

// Never throws: a failure that cannot even be reported ends here.
void runGuarded(Dialogs& dialogs, const std::function<void()>& handler) noexcept;

// The text a box shows for a failure: a DataError's message as it is, any
// other exception's what() read as UTF-8.
QString failureText(const std::exception& e);

} // namespace sorvane::dialogs
