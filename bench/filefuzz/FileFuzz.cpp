// sorvane-filefuzz [--cases N] [--seed S] [--seconds T] FIXTURE...
//
// Mutates copies of the given .mdb files as a damaged disk would (flipped
// bits, bytes set, a page zeroed or copied over another, the file cut short)
// and reads every user table of each copy through the data layer, as the
// program does. Each table read ends one of these ways:
//   same     the rows of the sound file, value for value
//   warned   other rows, with the warning that the table may be damaged
//   error    a clear error message (the file or the table does not read)
//   values   as many rows, some values other, without a word: bytes of the
//            values themselves changed, which no reader can tell from data
//   silent   another number of rows without a word: the fault this tool
//            looks for
// Each case runs in a child process with a time bound, so that a crash or a
// hang of the program's own process is counted too, not suffered. The summary
// goes to stdout; the silent cases' files are kept for a look.
#include "data/core/DataError.h"
#include "data/resultset/ResultTable.h"
#include "data/statement/Connection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvane::data;

namespace {

enum Outcome : char { Same = 's', Warned = 'w', Error = 'e', Values = 'v', Silent = 'x' };

struct Digest {
    QByteArray hash;
    int rows = 0;
};

// Every user table of a file: its rows as one digest of their edit texts.
std::map<QString, Digest> tableDigests(Connection& c, std::map<QString, char>* outcomes = nullptr,
                                       const std::map<QString, Digest>* sound = nullptr)
{
    std::map<QString, Digest> out;
    for (const QString& name : c.getTableNames(false)) {
        if (c.object(name).kind != ObjectKind::Table)
            continue;
        if (sound && !sound->count(name))
            continue;
        try {
            const auto r = c.execute(QStringLiteral("select * from [%1]").arg(name));
            QCryptographicHash h(QCryptographicHash::Sha1);
            for (int row = 0; row < r->rowCount(); ++row)
                for (int col = 0; col < r->columnCount(); ++col) {
                    h.addData((r->isNull(row, col) ? QStringLiteral("\x01") : r->editText(row, col)).toUtf8());
                    h.addData(QByteArrayView("\x02", 1));
                }
            out[name] = {h.result(), r->rowCount()};
            if (outcomes) {
                const Digest& was = sound->at(name);
                (*outcomes)[name] = out[name].hash == was.hash ? Same
                    : !c.lastWarnings().isEmpty()              ? Warned
                    : r->rowCount() == was.rows                ? Values
                                                               : Silent;
            }
        } catch (const DataError&) {
            if (outcomes)
                (*outcomes)[name] = Error;
        }
    }
    return out;
}

QByteArray mutate(QByteArray bytes, std::mt19937_64& rng, int pageSize, QString& how)
{
    const qsizetype n = bytes.size();
    auto at = [&](qsizetype limit) { return qsizetype(rng() % std::uint64_t(limit)); };
    const qsizetype pages = n / pageSize;
    switch (rng() % 6) {
    case 0: { // bits flipped
        const int k = 1 + int(rng() % 8);
        for (int i = 0; i < k; ++i)
            bytes[at(n)] ^= char(1 << (rng() % 8));
        how = QStringLiteral("flip %1 bits").arg(k);
        break;
    }
    case 1: { // bytes set to a value that means something in page headers
        static const char values[] = {0, 1, 2, '\x7f', '\x80', '\xff'};
        const int k = 1 + int(rng() % 4);
        for (int i = 0; i < k; ++i)
            bytes[at(n)] = values[rng() % sizeof values];
        how = QStringLiteral("set %1 bytes").arg(k);
        break;
    }
    case 2: { // a page zeroed
        const qsizetype p = 1 + at(std::max<qsizetype>(1, pages - 1));
        bytes.replace(p * pageSize, pageSize, QByteArray(pageSize, '\0'));
        how = QStringLiteral("zero page %1").arg(p);
        break;
    }
    case 3: { // a page copied over another
        const qsizetype from = 1 + at(std::max<qsizetype>(1, pages - 1)),
                        to = 1 + at(std::max<qsizetype>(1, pages - 1));
        bytes.replace(to * pageSize, pageSize, bytes.mid(from * pageSize, pageSize));
        how = QStringLiteral("page %1 over %2").arg(from).arg(to);
        break;
    }
    case 4: { // cut short
        const qsizetype keep = 3 * pageSize + at(std::max<qsizetype>(1, n - 3 * pageSize));
        bytes.truncate(keep);
        how = QStringLiteral("cut at %1").arg(keep);
        break;
    }
    default: { // a 16-bit field in a page's row table or header: small numbers
        const qsizetype p = 1 + at(std::max<qsizetype>(1, pages - 1));
        const qsizetype off = p * pageSize + 2 * at(16);
        const std::uint16_t v = std::uint16_t(rng() % 0x2000) | std::uint16_t((rng() % 4) << 14);
        bytes[off] = char(v & 0xff);
        bytes[off + 1] = char(v >> 8);
        how = QStringLiteral("row table of page %1").arg(p);
        break;
    }
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each case's line as it comes
    QStringList args = app.arguments().mid(1);
    int cases = 200;
    std::uint64_t seed = 1;
    int caseSeconds = 60;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--cases") && i + 1 < args.size())
            cases = args[++i].toInt();
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toULongLong();
        else if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
            caseSeconds = args[++i].toInt();
        else
            files << args[i];
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: sorvane-filefuzz [--cases N] [--seed S] [--seconds T] FIXTURE...\n");
        return 2;
    }
    struct Sound {
        QString path;
        QByteArray bytes;
        int pageSize;
        std::map<QString, Digest> digests;
    };
    std::vector<Sound> sound;
    for (const QString& f : files) {
        Connection c;
        c.open(f);
        QFile in(f);
        in.open(QIODevice::ReadOnly);
        sound.push_back({f, in.readAll(), c.catalogue().jetVersion == 3 ? 2048 : 4096, tableDigests(c)});
    }

    QTemporaryDir dir;
    const QString kept = QDir::current().filePath(QStringLiteral("filefuzz-silent"));
    std::mt19937_64 rng(seed);
    std::map<char, long> tables;
    long crashed = 0, hung = 0, casesDone = 0;
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; k < cases; ++k) {
        const Sound& s = sound[rng() % sound.size()];
        QString how;
        const QByteArray damaged = mutate(s.bytes, rng, s.pageSize, how);
        const QString path = dir.filePath(QStringLiteral("case-%1.mdb").arg(k));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(damaged);
        out.close();

        int fds[2];
        if (::pipe(fds) != 0)
            return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            ::alarm(unsigned(caseSeconds));
            std::string result;
            try {
                Connection c;
                c.open(path);
                std::map<QString, char> outcomes;
                tableDigests(c, &outcomes, &s.digests);
                for (const auto& [name, digest] : s.digests)
                    result += outcomes.count(name) ? outcomes[name] : char(Error);
            } catch (const DataError&) {
                result.assign(s.digests.size(), char(Error)); // the file does not open
            }
            if (::write(fds[1], result.data(), result.size()) < 0)
                ::_exit(3);
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string result;
        char buf[256];
        for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;)
            result.append(buf, std::size_t(got));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ++casesDone;
        if (WIFSIGNALED(status)) {
            (WTERMSIG(status) == SIGALRM ? hung : crashed)++;
            std::printf("case %d (%s, %s): program process %s\n", k, qPrintable(QFileInfo(s.path).fileName()),
                        qPrintable(how), WTERMSIG(status) == SIGALRM ? "hung" : "crashed");
            continue;
        }
        for (char o : result)
            ++tables[o];
        if (result.find(char(Silent)) != std::string::npos) {
            QDir().mkpath(kept);
            QFile::copy(path, QDir(kept).filePath(QStringLiteral("case-%1.mdb").arg(k)));
            std::printf("case %d (%s, %s): silent\n", k, qPrintable(QFileInfo(s.path).fileName()), qPrintable(how));
        }
        QFile::remove(path);
    }
    const long runs = tables[Same] + tables[Warned] + tables[Error] + tables[Values] + tables[Silent];
    std::printf("cases %ld, table reads %ld: same rows %ld, warned %ld, clean errors %ld, values changed %ld, "
                "other row count without a word %ld; program process crashed %ld, hung %ld; %.1f s\n",
                casesDone, runs, tables[Same], tables[Warned], tables[Error], tables[Values], tables[Silent], crashed,
                hung, double(timer.elapsed()) / 1000);
    return tables[Silent] || crashed || hung ? 1 : 0;
}
