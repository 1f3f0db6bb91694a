// The toolkit's own texts come in the user's language; a locale without a
// language gets Chinese, the program's own.
#include "app/QtTranslations.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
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

// The type column of the file dialogs names a folder "文件夹", though the
// system's Chinese translation lacks that text.
TEST(QtTranslations, FoldersInTheFileDialogsAreNamedInChinese)
{
    QTemporaryDir dir;
    const QFileInfo folder(dir.path());
    EXPECT_EQ(QFileIconProvider().type(folder), QStringLiteral("Folder")) << "before";
    for (const QLocale& user : {QLocale(QStringLiteral("zh_CN")), QLocale::c()}) {
        QTranslator* translator = installQtTranslations(*QCoreApplication::instance(), user);
        ASSERT_NE(translator, nullptr);
        EXPECT_EQ(QFileIconProvider().type(folder), QStringLiteral("文件夹"));
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("打开")) << "the rest as before";
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QTranslator* german = installQtTranslations(*QCoreApplication::instance(), QLocale(QStringLiteral("de_DE")));
    ASSERT_NE(german, nullptr);
    EXPECT_NE(QFileIconProvider().type(folder), QStringLiteral("文件夹")) << "no Chinese in another language";
    QCoreApplication::removeTranslator(german);
    delete german;

    const struct {
        const char* context;
        const char* source;
        const char* text;
    } cases[] = {{"QAbstractFileIconProvider", "Folder", "文件夹"},
                 {"QAbstractFileIconProvider", "Drive", "驱动器"},
                 {"QAbstractFileIconProvider", "Open", ""},
                 {"QFileDialog", "Folder", ""},
                 {nullptr, "Folder", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(sorvane::app::chineseGap(c.context, c.source), QString::fromUtf8(c.text)) << c.source;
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
