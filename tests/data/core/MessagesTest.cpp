// System error reasons in Chinese, and one wording for a statement refused
// because it refers to an Access form.
#include "data/core/Refusals.h"
#include "data/core/SystemError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace sorvane::data;

namespace {

TEST(SystemError, CommonReasonsReadInChineseWhateverTheSystemSpeaks)
{
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "此文件或目录不存在"}, {EACCES, "权限被拒绝"},     {ENOSPC, "设备中已没有剩余空间"},
        {EROFS, "文件系统是只读的"},    {EISDIR, "这是一个文件夹"}, {ENOTDIR, "路径中有一部分不是文件夹"},
        {EDQUOT, "超出了磁盘配额"},     {EMFILE, "打开的文件太多"}, {ENAMETOOLONG, "文件名太长"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(systemErrorText(c.error), QString::fromUtf8(c.text)) << c.error;
    // A rare one keeps the system's words rather than none.
    EXPECT_FALSE(systemErrorText(EDOM).isEmpty());
}

TEST(SystemError, AFailedFileCallGivesTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.filePath("no/such/folder/x.sql"), "此文件或目录不存在"},
        {dir.path(), "这是一个文件夹"},
    };
    for (const auto& c : cases) {
        QSaveFile file(c.path);
        errno = 0;
        ASSERT_FALSE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(fileFailureReason(file, errno), QString::fromUtf8(c.reason)) << c.path.toStdString();
    }
}

TEST(Refusals, AFormReferenceIsRefusedInOneWording)
{
    const struct {
        const char* text;
        bool reference;
    } cases[] = {
        {"Forms!Sales by Year Dialog!BeginningDate", true},
        {"[Forms]![Orders]![OrderID]", true},
        {"reports!Sales!Total", true},
        {"Forms!Orders", false},
        {"Beginning Date", false},
        {"Formsx!a!b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isFormReference(QString::fromUtf8(c.text)), c.reference) << c.text;
    EXPECT_EQ(formReferenceRefusal(QStringLiteral("Forms!A!B")),
              QStringLiteral("不支持带参数的查询：“Forms!A!B”引用 Access 的窗体或报表，这里无法取得它的值。"));
}

} // namespace
