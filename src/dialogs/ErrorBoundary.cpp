#include "dialogs/ErrorBoundary.h"

#include "data/core/DataError.h"
#include "dialogs/Dialogs.h"

QString failureText(const std::exception& e)
{
    if (const auto* dataError = dynamic_cast<const sorvane::data::DataError*>(&e))
        return dataError->message();
    return QString::fromUtf8(e.what());
}

void runGuarded(sorvane::dialogs::Dialogs& dialogs, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        dialogs.error(failureText(e));
    } catch (...) {
        dialogs.error(QStringLiteral("发生未知错误"));
    }
}
