#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace sorvane::app {

QLocale translationLocale(const QLocale& user)
{
    if (user.language() == QLocale::C || user.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    return user;
}

QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& user)
{
    auto* translator = new QTranslator(&app);
    // "qt_<language>" gathers the toolkit's modules; the search follows the
    // locale's languages in order (zh_Hans_CN, zh_CN, zh, ...).
    if (!translator->load(translationLocale(user), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || translator->isEmpty()) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace sorvane::app
