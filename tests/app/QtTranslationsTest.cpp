// The toolkit's own texts come in the user's language; a locale without a
// language gets Chinese, the program's own.
#include "app/QtTranslations.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

using sorvane::app::installQtTranslations;
using sorvane::app::translationLocale;

namespace {

TEST(QtTranslations, LocaleWithoutALanguageTakesChinese)
{
    EXPECT_EQ(translationLocale(QLocale::c()).name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(translationLocale(QLocale(QStringLiteral("C"))).name(), QStringLiteral("zh_CN"));
    for (const char* name : {"zh_CN", "zh_TW", "en_US", "de_DE"})
        EXPECT_EQ(translationLocale(QLocale(QString::fromLatin1(name))).name(), QString::fromLatin1(name));
}

TEST(QtTranslations, FileDialogsAndBoxesSpeakChinese)
{
    for (const QLocale& user : {QLocale(QStringLiteral("zh_CN")), QLocale::c()}) {
        QTranslator* translator = installQtTranslations(*QCoreApplication::instance(), user);
        ASSERT_NE(translator, nullptr) << "Qt's translations for Chinese are installed";
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("打开"));
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Sorvane"), QStringLiteral("完成"), QMessageBox::Ok);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Open")) << "removed again";
}

TEST(QtTranslations, AnotherLanguageGetsItsOwnTexts)
{
    QTranslator* translator = installQtTranslations(*QCoreApplication::instance(), QLocale(QStringLiteral("de_DE")));
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Öffnen"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace
