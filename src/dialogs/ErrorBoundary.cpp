#include "dialogs/ErrorBoundary.h"

#include "data/core/DataError.h"
#include "dialogs/Dialogs.h"

namespace sorvane::dialogs {

QString failureText(const std::exception& e)
{
    if (const auto* dataError = dynamic_cast<const data::DataError*>(&e))
        return dataError->message();
    return QString::fromUtf8(e.what());
}

namespace {

void report(Dialogs& dialogs, const QString& text) noexcept
{
    try {
        dialogs.error(text);
    } catch (...) {
        // Not even the box could be shown (no memory left): nothing more to do.
    }
}

} // namespace

void runGuarded(Dialogs& dialogs, const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& e) {
        try {
            report(dialogs, failureText(e));
        } catch (...) {
            report(dialogs, QStringLiteral("发生未知错误"));
        }
    } catch (...) {
        report(dialogs, QStringLiteral("发生未知错误"));
    }
}

} // namespace sorvane::dialogs
