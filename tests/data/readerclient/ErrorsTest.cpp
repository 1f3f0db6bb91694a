#include "ReaderSupport.h"
#include "data/readerclient/FileCheck.h"
#include "data/readerclient/Messages.h"

#include "data/core/DataError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string_view>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvane;
using namespace sorvane::test;
using Clock = std::chrono::steady_clock;

namespace {

// The message of the DataError that reading the catalogue raises ("" if none).
int openFdCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// No reader is left behind: every child has been reaped.
bool noChildren()
{
    int status;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// --- Files refused before any reader starts ---------------------------------

struct BadFile {
    const char* name;
    QByteArray content;
    const char* expected;         // part of the message
    const char* headOf = nullptr; // else the content is this fixture's first page, read by the test
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class RefusedFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(RefusedFile, IsNotADatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(GetParam().name);
    QByteArray content = GetParam().content;
    if (GetParam().headOf) {
        QFile f(fixture(GetParam().headOf));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content = f.read(4096);
    }
    ASSERT_NO_FATAL_FAILURE(writeFile(path, content));
    const QString msg = catalogueError(path);
    EXPECT_TRUE(msg.contains(QString::fromUtf8(GetParam().expected))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(GetParam().name)) << msg.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Contents, RefusedFile,
    ::testing::Values(BadFile{"zero.mdb", QByteArray(), "不是有效的数据库文件"},
                      BadFile{"allzero.mdb", QByteArray(256 * 1024, '\0'), "不是有效的数据库文件"},
                      BadFile{"text.mdb", QByteArray("Standard text, not a database\n").repeated(200),
                              "不是有效的数据库文件"},
                      BadFile{"image.mdb", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(4096, 'x'),
                              "不是有效的数据库文件"},
                      BadFile{"header-only.mdb", QByteArray(), "文件已损坏", "empty.mdb"}));

TEST(RefusedPath, MissingFile)
{
    QTemporaryDir dir;
    const QString msg = catalogueError(dir.filePath("nothing.mdb"));
    EXPECT_TRUE(msg.contains(QString::fromUtf8("不存在"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains("nothing.mdb"));
}

TEST(RefusedPath, Folder)
{
    QTemporaryDir dir;
    const QString msg = catalogueError(dir.path());
    EXPECT_TRUE(msg.contains(QString::fromUtf8("是文件夹"))) << msg.toStdString();
}

// Every way the system can refuse a path gets its message; this runs as root
// too, where no file can be made unreadable.
TEST(RefusedPath, EachErrnoHasItsMessage)
{
    const QString path = QStringLiteral("/data/客户.mdb");
    const struct {
        int err;
        QString message;
    } cases[] = {
        {ENOENT, data::readmsg::missing(path)},
        {ENOTDIR, data::readmsg::missing(path)},
        {EACCES, data::readmsg::noPermission(path)},
        {EPERM, data::readmsg::noPermission(path)},
        {EISDIR, data::readmsg::folder(path)},
        // The system's reason, in Chinese whatever language the system speaks.
        {EIO, data::readmsg::cannotOpen(path, QString::fromUtf8("输入/输出错误"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::openFailure(path, c.err), c.message) << c.err;
    EXPECT_TRUE(data::readmsg::noPermission(path).contains(QString::fromUtf8("没有读取"))) << "the real case below";
    EXPECT_TRUE(data::openFailure(path, EACCES).contains(QStringLiteral("“/data/客户.mdb”")));
}

TEST(RefusedPath, NoPermission)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file: EachErrnoHasItsMessage covers the message";
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.mdb");
    ASSERT_TRUE(QFile::copy(fixture("empty.mdb"), path));
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0), 0);
    const QString msg = catalogueError(path);
    EXPECT_TRUE(msg.contains(QString::fromUtf8("没有读取"))) << msg.toStdString();
}

TEST(RefusedPath, FifoAndDeviceAreRefusedWithoutBlocking)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.mdb");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        auto t0 = Clock::now();
        const QString msg = catalogueError(path);
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
        EXPECT_TRUE(msg.contains(QString::fromUtf8("不是普通文件"))) << msg.toStdString();
    }
}

// --- Passwords ----------------------------------------------------------------

struct PasswordCase {
    const char* file;
    const char* password;
    bool opens;
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.file << " with password \"" << c.password << '"'; }

class Password : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(Password, CheckedAsJetChecksIt)
{
    const PasswordCase& c = GetParam();
    const QString path = fixture(c.file);
    if (c.opens) {
        data::MdbReader reader(path, QString::fromUtf8(c.password));
        EXPECT_NE(find(reader.readCatalogue(), "Table1"), nullptr);
        CollectRows sink;
        reader.readRows("Table1", sink);
        ASSERT_EQ(sink.rows.size(), 3u);
        EXPECT_EQ(sink.rows[2][1].bytes, "Three");
    } else {
        const QString msg = catalogueError(path, QString::fromUtf8(c.password));
        EXPECT_TRUE(msg.contains(QString::fromUtf8("密码无效"))) << msg.toStdString();
        try {
            CollectRows sink;
            data::MdbReader(path, QString::fromUtf8(c.password)).readRows("Table1", sink);
            ADD_FAILURE() << "rows read without the password";
        } catch (const data::DataError&) {}
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Password,
                         ::testing::Values(PasswordCase{"real/v2000-with-password.mdb", "", false},
                                           PasswordCase{"real/v2000-with-password.mdb", "wrong", false},
                                           PasswordCase{"real/v2000-with-password.mdb", "Password", false},
                                           PasswordCase{"real/v2000-with-password.mdb", "password", true},
                                           PasswordCase{"real/v2003-with-password.mdb", "", false},
                                           PasswordCase{"real/v2003-with-password.mdb", "password", true},
                                           PasswordCase{"real/v2000-no-password.mdb", "", true},
                                           PasswordCase{"real/v2000-no-password.mdb", "anything", true}));

// --- Damaged files: the reader fails, the program goes on ---------------------

struct DamagedCase {
    const char* file;
    const char* table; // nullptr: the catalogue fails
    const char* expected;
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.file << (c.table ? std::string(" table ") + c.table : std::string(" catalogue"));
}

class Damaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(Damaged, FailsCleanlyAndQuickly)
{
    const DamagedCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (std::string_view(c.expected) == "内存不足")
        GTEST_SKIP() << "a sanitized reader runs without its memory bound";
#endif
    data::ReaderLimits limits;
    // Only the hanging file needs the short bound; the others must reach their
    // own failure first even on a busy machine.
    const bool hangs = std::string_view(c.expected) == "读取超时";
    limits.inactivityMs = hangs ? 1500 : 8000;
    limits.memoryBytes = std::int64_t(256) << 20;
    const int fds = openFdCount();
    auto t0 = Clock::now();
    const QString path = fixture(c.file);
    const QString msg = c.table ? rowsError(path, c.table, limits) : catalogueError(path, {}, limits);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(10));
    EXPECT_TRUE(msg.contains(QString::fromUtf8(c.expected))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QFileInfo(path).fileName())) << msg.toStdString();
    EXPECT_EQ(openFdCount(), fds);
    EXPECT_TRUE(noChildren());
}

INSTANTIATE_TEST_SUITE_P(
    Files, Damaged,
    ::testing::Values(DamagedCase{"damaged/hang_read_props_v1997_flip.mdb", nullptr, "读取超时"},
                      DamagedCase{"damaged/mem_kkd_to_props_v1997_swap.mdb", nullptr, "内存不足"},
                      DamagedCase{"damaged/segv_read_props_list_v1997.mdb", nullptr, "读取进程崩溃"},
                      DamagedCase{"damaged/segv_map_find_next_v2003.mdb", "Table1", "读取进程崩溃"}));

TEST(DamagedFile, CatalogueThatReadsStillListsItsTables)
{
    data::Catalogue cat = data::MdbReader(fixture("damaged/segv_map_find_next_v2003.mdb"), {}).readCatalogue();
    EXPECT_EQ(names(cat, data::ObjectKind::Table), (QStringList{"Table1", "Table2", "Table3", "Table4"}));
}

TEST(DamagedFile, UnreadableMemoIsDamageAndEarlierRowsStayDelivered)
{
    QFile src(fixture("types.mdb"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    QByteArray bytes = src.readAll();
    // The long memo of the second row: 200000 bytes on pages of their own. Its
    // first page is moved past the end of the file.
    const QByteArray header("\x40\x0d\x03\x00", 4);
    const qsizetype at = bytes.indexOf(header);
    ASSERT_GE(at, 0);
    ASSERT_EQ(bytes.indexOf(header, at + 1), -1);
    bytes.replace(at + 4, 4, QByteArray("\x00\xff\xff\x0f", 4));
    QTemporaryDir dir;
    const QString path = dir.filePath("bad-memo.mdb");
    ASSERT_NO_FATAL_FAILURE(writeFile(path, bytes));
    CollectRows sink;
    const QString msg = rowsError(path, "AllTypes", {}, &sink);
    // The value's first page is past the end of the file: named as damage of
    // that column.
    EXPECT_TRUE(msg.contains(QString::fromUtf8("文件已损坏"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QString::fromUtf8("表“AllTypes”字段“memo_col”"))) << msg.toStdString();
    EXPECT_EQ(sink.rows.size(), 1u);
    EXPECT_TRUE(noChildren());
}

TEST(DamagedFile, TruncatedCopyFailsCleanly)
{
    QTemporaryDir dir;
    QFile src(fixture("real/v2003-test.mdb"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    for (qint64 size : {qint64(16384), src.size() / 2}) {
        const QString path = dir.filePath(QStringLiteral("half-%1.mdb").arg(size));
        src.seek(0);
        ASSERT_NO_FATAL_FAILURE(writeFile(path, src.read(size)));
        data::ReaderLimits limits;
        limits.inactivityMs = 3000;
        try {
            data::MdbReader reader(path, {}, limits);
            data::Catalogue cat = reader.readCatalogue();
            for (const auto& t : cat.objects) {
                if (t.kind == data::ObjectKind::View)
                    continue;
                CollectRows sink;
                reader.readRows(t.name, sink);
            }
        } catch (const data::DataError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("half-%1.mdb").arg(size))) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(noChildren());
}

// --- A reader that misbehaves --------------------------------------------------

struct FakeCase {
    const char* script;
    const char* expected;
};

void PrintTo(const FakeCase& c, std::ostream* os) { *os << "reader script: " << c.script; }

class MisbehavingReader : public FakeReader, public ::testing::WithParamInterface<FakeCase> {};

TEST_P(MisbehavingReader, BecomesAClearError)
{
    ASSERT_NO_FATAL_FAILURE(install(GetParam().script));
    data::ReaderLimits limits;
    limits.inactivityMs = 1000;
    const QString msg = catalogueError(fixture("empty.mdb"), {}, limits);
    EXPECT_TRUE(msg.contains(QString::fromUtf8(GetParam().expected))) << msg.toStdString();
    EXPECT_TRUE(msg.contains("empty.mdb")) << msg.toStdString();
    EXPECT_TRUE(noChildren());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, MisbehavingReader,
    ::testing::Values(FakeCase{"echo garbage garbage garbage >&4\n", "读取进程输出无效"},
                      // a valid hello, then nothing: the stream is cut short
                      FakeCase{"printf 'H\\005\\000\\000\\000SVRD\\003' >&4\n", "读取进程意外退出"},
                      // what goes to standard output is not taken for records
                      FakeCase{"printf 'H\\005\\000\\000\\000SVRD\\003'\n", "读取进程意外退出"},
                      FakeCase{"kill -SEGV $$\n", "读取进程崩溃"}, FakeCase{"exec sleep 30\n", "读取超时"},
                      // silent on stdout but busy on stderr: still a hang
                      FakeCase{"exec yes warning >&2\n", "读取超时"}));

TEST_F(FakeReader, MissingReaderIsNamed)
{
    saved_ = qgetenv("SORVANE_READER_DIR");
    qputenv("SORVANE_READER_DIR", QFile::encodeName(dir_.path()));
    const QString msg = catalogueError(fixture("empty.mdb"));
    EXPECT_TRUE(msg.contains(QString::fromUtf8("找不到读取程序"))) << msg.toStdString();
}

TEST_F(FakeReader, ReaderSeesNeitherMdbPathNorThePassword)
{
    ASSERT_NO_FATAL_FAILURE(install("env > \"$(dirname \"$0\")/env.txt\"; exit 1\n"));
    qputenv("MDBPATH", ":");
    qputenv("SORVANE_DB_PASSWORD", "secret");
    catalogueError(fixture("empty.mdb"));
    qunsetenv("MDBPATH");
    qunsetenv("SORVANE_DB_PASSWORD");
    QFile env(dir_.filePath("env.txt"));
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    const QByteArray text = env.readAll();
    EXPECT_FALSE(text.contains("MDBPATH="));
    EXPECT_FALSE(text.contains("secret"));
}

TEST_F(FakeReader, ReaderGetsTheCheckedFileAndNoOtherDescriptor)
{
    // Deliberately inheritable, and above the descriptors the reader is given
    // (0 to 4), which a lowest free number could be one of.
    const int opened = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    const int stray = ::fcntl(opened, F_DUPFD, 20);
    ::close(opened);
    ASSERT_GE(stray, 0);
    ASSERT_NO_FATAL_FAILURE(install(QByteArray("d=\"$(dirname \"$0\")\"; readlink /proc/$$/fd/3 > \"$d/fd3.txt\"; ")
                                    + "if [ -e /proc/$$/fd/" + QByteArray::number(stray)
                                    + " ]; then echo leaked > \"$d/stray.txt\"; fi; exit 1\n"));
    catalogueError(fixture("empty.mdb"));
    ::close(stray);
    QFile fd3(dir_.filePath("fd3.txt"));
    ASSERT_TRUE(fd3.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(fd3.readAll()).trimmed(), QFileInfo(fixture("empty.mdb")).canonicalFilePath());
    EXPECT_FALSE(QFile::exists(dir_.filePath("stray.txt")));
}

// --- Other errors ---------------------------------------------------------------

TEST(ReadRows, UnknownTableIsNamed)
{
    const QString msg = rowsError(fixture("schema-edge.mdb"), "NoSuchTable");
    EXPECT_TRUE(msg.contains("NoSuchTable")) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QString::fromUtf8("没有表"))) << msg.toStdString();
}

TEST(ReadRows, SinkThatThrowsStopsTheReader)
{
    struct Stop : data::RowSink {
        int n = 0;
        void row(const wire::Row&) override
        {
            if (++n == 10)
                throw data::DataError("stop");
        }
    } sink;
    const int fds = openFdCount();
    EXPECT_THROW(data::MdbReader(fixture("sales-200k.mdb"), {}).readRows("Sales", sink), data::DataError);
    EXPECT_EQ(sink.n, 10);
    EXPECT_EQ(openFdCount(), fds);
    EXPECT_TRUE(noChildren());
}

TEST(ReaderExecutable, FollowsTheEnvironment)
{
    const QByteArray saved = qgetenv("SORVANE_READER_DIR");
    qputenv("SORVANE_READER_DIR", "/opt/somewhere");
    EXPECT_EQ(data::MdbReader::readerExecutable(), QString("/opt/somewhere/sorvane-mdbreader"));
    qunsetenv("SORVANE_READER_DIR");
    EXPECT_EQ(data::MdbReader::readerExecutable(),
              QDir(QCoreApplication::applicationDirPath()).filePath("sorvane-mdbreader"));
    qputenv("SORVANE_READER_DIR", saved);
}

} // namespace
