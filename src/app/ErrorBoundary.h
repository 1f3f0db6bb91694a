#pragma once
// Qt does not carry exceptions through its event loop, so every handler that
// can fail runs inside this boundary, which reports the failure in the
// top-level error box and returns.
#include <functional>

namespace sorvane::dialogs { class Dialogs; }

void runGuarded(sorvane::dialogs::Dialogs& dialogs, const std::function<void()>& handler);
