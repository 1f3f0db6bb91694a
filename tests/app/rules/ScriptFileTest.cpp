// The script file format, its reader and the save-as name rule.
#include "app/rules/ScriptFile.h"
#include "data/core/DataError.h"
#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace sorvane::app;
using sorvane::test::fileBytes;
using sorvane::test::writeBytes;

namespace {

QByteArray bytesOf(std::initializer_list<unsigned char> list)
{
    QByteArray b;
    for (unsigned char c : list)
        b.append(char(c));
    return b;
}

} // namespace

TEST(ScriptFileEncode, WritesTheExactBytes)
{
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString(), bytesOf({0xFF, 0xFE})},
        {QStringLiteral("abc"), bytesOf({0xFF, 0xFE, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00})},
        {QStringLiteral("a\nb"), bytesOf({0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62, 0x00})},
        {QStringLiteral("a\r\nb"), bytesOf({0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62, 0x00})},
        {QStringLiteral("a") + QChar::ParagraphSeparator + QStringLiteral("b"),
         bytesOf({0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62, 0x00})},
        {QStringLiteral("中"), bytesOf({0xFF, 0xFE, 0x2D, 0x4E})},
        // No line break is added at the end, and one at the end stays one.
        {QStringLiteral("a\n"), bytesOf({0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00})},
        // Outside the basic plane: two code units.
        {QString::fromUcs4(U"\U0001F600"), bytesOf({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeScript(c.text).toHex(' '), c.bytes.toHex(' ')) << c.text.toStdString();
}

TEST(ScriptFileDecode, ReadsEveryAcceptedForm)
{
    const QString text = QStringLiteral("select 中文 from 表\n-- 注释");
    const QString crlf = QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n"));
    QStringEncoder gbk("GB18030");
    QStringEncoder be(QStringConverter::Utf16BE);
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"what the writer writes", encodeScript(text)},
        {"UTF-16BE with mark", QByteArray("\xFE\xFF", 2) + QByteArray(be.encode(crlf))},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + crlf.toUtf8()},
        {"UTF-8 without mark", crlf.toUtf8()},
        {"UTF-8, LF lines", text.toUtf8()},
        {"GBK", QByteArray(gbk.encode(crlf))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeScript(c.bytes), text) << c.name;
}

TEST(ScriptFileDecode, TellsGbkFromUtf8)
{
    // 中 is D6 D0 in code page 936: not valid UTF-8, so it is read as GBK.
    EXPECT_EQ(decodeScript(bytesOf({0xD6, 0xD0})), QStringLiteral("中"));
    EXPECT_EQ(decodeScript(bytesOf({0xE4, 0xB8, 0xAD})), QStringLiteral("中"));
    EXPECT_EQ(decodeScript(QByteArray()), QString());
    EXPECT_EQ(decodeScript(bytesOf({0xFF, 0xFE})), QString());
}

TEST(ScriptSaveName, AppendsSqlUnlessTheExtensionIsSql)
{
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"a", "a.sql"},
        {"a.SQL", "a.SQL"},
        {"a.Sql", "a.Sql"},
        {"a.sql", "a.sql"},
        {"a.txt", "a.txt.sql"},
        {"a.sql.bak", "a.sql.bak.sql"},
        {"/tmp/x.sql/a", "/tmp/x.sql/a.sql"},
        {"/tmp/dir.d/a.sql", "/tmp/dir.d/a.sql"},
        {"/tmp/dir.d/a", "/tmp/dir.d/a.sql"},
        {"a.sqlx", "a.sqlx.sql"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptSaveName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.written)) << c.chosen;
}

TEST(ScriptFileWrite, WritesAndReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("脚本.sql"));
    writeScriptFile(path, QStringLiteral("a\nb"));
    EXPECT_EQ(fileBytes(path), bytesOf({0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62, 0x00}));
    EXPECT_EQ(readScriptFile(path), QStringLiteral("a\nb"));

    // An existing file is replaced whole, a longer one too.
    writeScriptFile(path, QString());
    EXPECT_EQ(fileBytes(path), bytesOf({0xFF, 0xFE}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("脚本.sql")});
}

TEST(ScriptFileWrite, FailureNamesTheFileAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file where a folder should be: refused even for root.
    const QString blocker = dir.filePath(QStringLiteral("notafolder"));
    ASSERT_NO_FATAL_FAILURE(writeBytes(blocker, "keep"));
    struct Case {
        QString path;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing/a.sql"))},
        {blocker + QStringLiteral("/a.sql")},
    };
    for (const Case& c : cases) {
        try {
            writeScriptFile(c.path, QStringLiteral("abc"));
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const sorvane::data::DataError& e) {
            EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(fileBytes(blocker), QByteArray("keep"));
}

TEST(ScriptFileRead, MissingFileIsAnError)
{
    QTemporaryDir dir;
    EXPECT_THROW(readScriptFile(dir.filePath(QStringLiteral("none.sql"))), sorvane::data::DataError);
}
