// The reader process kept apart: it dies with the program that started it,
// has a processor-time bound of its own, keeps standard output out of the
// record stream, and is taken for hung only when it is silent.
#include "ReaderSupport.h"

#include "data/core/DataError.h"
#include "data/readerclient/MdbReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sorvane;
using namespace sorvane::test;
using Clock = std::chrono::steady_clock;

namespace {

// Children of pid, from /proc.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> out;
    DIR* d = opendir("/proc");
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        const pid_t p = pid_t(std::atoi(e->d_name));
        if (p <= 0)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == pid)
            out.push_back(p);
    }
    closedir(d);
    return out;
}

// Runs in a process of its own (so that being a subreaper touches no other
// test): starts a program process that reads a file on which libmdb hangs,
// kills that program as a user would, and reports how its reader ended.
// Exit 0: the reader ended within 3 s, killed by its parent-death signal, or,
// when the program died before the reader could arm that signal, stopped by
// its own check of its parent (exit status 5).
int readerOutlivesNoParent()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t program = ::fork();
    if (program == 0) {
        data::ReaderLimits limits;
        limits.inactivityMs = 60000;
        try {
            data::MdbReader(fixture("damaged/hang_read_props_v1997_flip.mdb"), {}, limits).readCatalogue();
        } catch (...) {}
        ::_exit(0);
    }
    std::vector<pid_t> readers;
    for (int i = 0; i < 1000 && readers.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        readers = childrenOf(program);
    }
    if (readers.size() != 1)
        return 10;
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    // The orphaned reader is now ours (we are its subreaper).
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < until) {
        int status = 0;
        if (::waitpid(readers[0], &status, WNOHANG) == readers[0])
            return (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    || (WIFEXITED(status) && WEXITSTATUS(status) == 5)
                ? 0
                : 11;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(readers[0], SIGKILL);
    ::waitpid(readers[0], nullptr, 0);
    return 12;
}

TEST(ReaderSeal, DiesWithTheProgramThatStartedIt)
{
    const pid_t helper = ::fork();
    if (helper == 0)
        ::_exit(readerOutlivesNoParent());
    int status = 0;
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no reader seen, 11: ended otherwise, 12: still running after 3 s";
}

TEST(ReaderSeal, ReaderWhoseParentIsAnotherReadsNothing)
{
    // A reader told that its parent is process 1 (it is not) stops before
    // opening the file and writes nothing.
    QTemporaryDir dir;
    const QString out = dir.filePath("records");
    const QString cmd = QStringLiteral("'%1' --parent 1 catalogue /dev/fd/3 3<'%2' 4>'%3'")
                            .arg(data::MdbReader::readerExecutable(), fixture("empty.mdb"), out);
    const int status = std::system(QFile::encodeName(cmd).constData());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().isEmpty());
}

TEST(ReaderSeal, ProcessorTimeIsBounded)
{
    // libmdb loops on this file, printing warnings: busy, silent on records.
    data::ReaderLimits limits;
    limits.cpuSeconds = 1;
    // Far above what one second of processor time takes even on a loaded
    // machine: the processor bound must come first.
    limits.inactivityMs = 120000;
    const auto t0 = Clock::now();
    const QString msg = catalogueError(fixture("damaged/hang_read_props_v1997_flip.mdb"), {}, limits);
    // One second of processor time can take much longer on a busy machine;
    // the bound only has to end the reader before the silence bound.
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(100));
    EXPECT_TRUE(msg.contains(QString::fromUtf8("1 秒的处理时间"))) << msg.toStdString();
}

TEST(ReaderSeal, HungFileIsAnsweredWithinTheSilenceBound)
{
    // A hung file is answered within the silence bound of 5 s.
    const auto t0 = Clock::now();
    const QString msg = catalogueError(fixture("damaged/hang_read_props_v1997_flip.mdb"));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(12)) << "the old bound was 15 s";
    EXPECT_TRUE(msg.contains(QString::fromUtf8("读取超时（5 秒内没有进展）"))) << msg.toStdString();
}

class FakeReaderScript : public FakeReader {};

// An empty catalogue: hello, then End counting no records.
const char* const kHello = "printf 'H\\005\\000\\000\\000SVRD\\003' >&4\n";
const char* const kEnd = "printf 'Z\\001\\000\\000\\000\\000' >&4\n";

TEST_F(FakeReaderScript, StandardOutputNeverReachesTheRecords)
{
    install(QByteArray(kHello) + "echo 'noise on stdout'\necho 'noise on stderr' >&2\n" + kEnd);
    data::Catalogue cat = data::MdbReader(fixture("empty.mdb"), {}).readCatalogue();
    EXPECT_TRUE(cat.objects.empty());
}

TEST_F(FakeReaderScript, ReaderThatSaysItIsWorkingIsNotHung)
{
    // Two seconds of work with a bound of one second of silence, kept alive
    // by Progress records.
    install(QByteArray(kHello) + "for i in 1 2 3 4 5 6 7 8; do sleep 0.25; printf 'P\\000\\000\\000\\000' >&4; done\n"
            + kEnd);
    data::ReaderLimits limits;
    limits.inactivityMs = 1000;
    EXPECT_NO_THROW(data::MdbReader(fixture("empty.mdb"), {}, limits).readCatalogue());
}

} // namespace

#include "data/core/NativePath.h"

namespace {

TEST(FileName, NameThatIsNotUtf8Opens)
{
    QTemporaryDir dir;
    const QByteArray native = QFile::encodeName(dir.path()) + "/\xc2\xcc\xb1\xed\xff.mdb"; // GBK and a stray byte
    QFile src(fixture("real/v2000-no-password.mdb"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray bytes = src.readAll();
    // Qt itself cannot name this file: written through the system's own call.
    std::FILE* out = std::fopen(native.constData(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out), std::size_t(bytes.size()));
    std::fclose(out);
    data::MdbReader reader(data::pathFromNative(native), {});
    EXPECT_NE(find(reader.readCatalogue(), "Table1"), nullptr);
    CollectRows sink;
    reader.readRows("Table1", sink);
    EXPECT_EQ(sink.rows.size(), 3u);
}

} // namespace

namespace {

TEST(ReaderSeal, ABigSoundFileNeverComesNearTheSilenceBound)
{
    // 200,000 rows: the reader's longest silence is a few milliseconds; the
    // bound is 5 s (sorvane-bigfile-bench does the same on a 100 MB file).
    struct Count : data::RowSink {
        std::uint64_t n = 0;
        void row(const wire::Row&) override { ++n; }
    } sink;
    data::MdbReader reader(fixture("sales-200k.mdb"), {});
    const data::TableRead read = reader.readRows("Sales", sink);
    EXPECT_EQ(sink.n, 200000u);
    EXPECT_LT(read.longestSilenceMs, 4000);
}

} // namespace
