#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace sorvane::app {

namespace {

// The system's Qt translations with the few texts their Chinese lacks: the
// file dialogs' type column would call every folder "Folder".
class QtTexts final : public QTranslator {
public:
    QtTexts(bool chinese, QObject* parent) : QTranslator(parent), chinese_(chinese) {}

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        QString text = QTranslator::translate(context, source, disambiguation, n);
        if (text.isEmpty() && chinese_)
            text = chineseGap(context, source);
        return text;
    }

private:
    bool chinese_;
};

} // namespace

QString chineseGap(const char* context, const char* source)
{
    struct Gap {
        const char* context;
        const char* source;
        const char* text;
    };
    static const Gap gaps[] = {
        {"QAbstractFileIconProvider", "Folder", "文件夹"},
        {"QAbstractFileIconProvider", "Drive", "驱动器"},
        {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
        {"QAbstractFileIconProvider", "Unknown", "未知"},
    };
    if (!context || !source)
        return {};
    for (const Gap& g : gaps)
        if (qstrcmp(context, g.context) == 0 && qstrcmp(source, g.source) == 0)
            return QString::fromUtf8(g.text);
    return {};
}

QLocale translationLocale(const QLocale& user)
{
    if (user.language() == QLocale::C || user.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    return user;
}

QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& user)
{
    const QLocale locale = translationLocale(user);
    auto* translator = new QtTexts(locale.language() == QLocale::Chinese, &app);
    // "qt_<language>" gathers the toolkit's modules; the search follows the
    // locale's languages in order (zh_Hans_CN, zh_CN, zh, ...).
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || translator->isEmpty()) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace sorvane::app
