#pragma once
// Qt does not carry exceptions through its event loop, so every handler that
// can fail runs inside this boundary, which reports the failure in the
// top-level error box and returns.
#include <QString>
#include <exception>
#include <functional>

namespace sorvane::dialogs {
class Dialogs;
}

void runGuarded(sorvane::dialogs::Dialogs& dialogs, const std::function<void()>& handler);

// The text a box shows for a failure: a DataError's message as it is, any
// other exception's what() read as UTF-8.
QString failureText(const std::exception& e);
