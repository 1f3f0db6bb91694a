#include "ErrorBoundary.h"

#include "data/DataError.h"
#include "dialogs/Dialogs.h"

#include <QString>
#include <exception>

void runGuarded(sorvane::dialogs::Dialogs& dialogs, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const sorvane::data::DataError& e) {
        dialogs.error(e.message());
    } catch (const std::exception& e) {
        dialogs.error(QString::fromUtf8(e.what()));
    } catch (...) {
        dialogs.error(QStringLiteral("发生未知错误"));
    }
}
