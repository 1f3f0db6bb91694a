// sorvane-query [--count] [--repeat N] FILE SQL
// Loads FILE as the program does (TConnectionInfo: open, catalogue, columns
// of every table and view), runs SQL through the data layer and prints the
// rows as tab-separated canonical texts (dates as YYYY-MM-DD HH:MM:SS, exact
// numbers; NULL as an empty field) after a header line, then "N rows".
// INSERT, UPDATE and DELETE change FILE and print "N rows affected" instead.
// With --count only the last line is printed. Timings
// and peak memory go to stderr; a failure prints its message there and
// exits with status 1. A table read that may be damaged prints its warning
// there too, after the rows that could be read, and the exit status is 3. --repeat N runs the statement N times on the same
// connection (the first run loads the tables, later runs find them loaded)
// and reports each run's time.
#include "app/ConnectionInfo.h"
#include "app/sqlKeywords.h"
#include "data/core/DataError.h"
#include "data/core/NativePath.h"
#include "data/statement/Connection.h"
#include "data/statement/Query.h"
#include "dialogs/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

QString peakMemory()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return QStringLiteral("?");
}

void put(std::string& out, const QString& text) { out += text.toUtf8().toStdString(); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool countOnly = false;
    int repeat = 1;
    while (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QStringLiteral("--count"))
            countOnly = true;
        else if (opt == QStringLiteral("--repeat") && !args.isEmpty())
            repeat = std::max(1, args.takeFirst().toInt());
        else
            args.clear();
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: sorvane-query [--count] [--repeat N] FILE SQL\n");
        return 2;
    }
    try {
        TSQLKeyWords keywords;
        sorvane::dialogs::ScriptedDialogs dialogs;
        QElapsedTimer timer;
        timer.start();
        // The file name as the system gave it: it need not be valid UTF-8.
        TConnectionInfo info(sorvane::data::pathFromNative(QByteArray(argv[argc - 2])), keywords, dialogs);
        const qint64 loadMs = timer.restart();

        sorvane::data::Query query;
        query.setConnection(info.Connection.get());
        query.setSql(args[1]);
        qint64 queryMs = 0;
        for (int run = 1; run <= repeat; ++run) {
            query.open();
            queryMs = timer.restart();
            if (repeat > 1)
                std::fprintf(stderr, "run %d: %lld ms\n", run, static_cast<long long>(queryMs));
        }
        if (const auto changed = query.rowsAffected()) {
            std::printf("%llu rows affected\n", static_cast<unsigned long long>(*changed));
            std::fflush(stdout);
            std::fprintf(stderr, "load %lld ms, statement %lld ms, peak memory %s\n", static_cast<long long>(loadMs),
                         static_cast<long long>(queryMs), peakMemory().toUtf8().constData());
            return 0;
        }
        const int rows = query.recordCount();

        std::string out;
        if (!countOnly) {
            for (int c = 0; c < query.fieldCount(); ++c) {
                if (c)
                    out += '\t';
                put(out, query.field(c).fieldName);
            }
            out += '\n';
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < query.fieldCount(); ++c) {
                    if (c)
                        out += '\t';
                    put(out, query.canonicalText(r, c));
                }
                out += '\n';
                if (out.size() > (1 << 20)) {
                    std::fwrite(out.data(), 1, out.size(), stdout);
                    out.clear();
                }
            }
        }
        out += std::to_string(rows) + " rows\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        const qint64 printMs = timer.elapsed();
        std::fprintf(stderr, "load %lld ms, query %lld ms, print %lld ms, peak memory %s\n",
                     static_cast<long long>(loadMs), static_cast<long long>(queryMs), static_cast<long long>(printMs),
                     peakMemory().toUtf8().constData());
        for (const QString& w : query.warnings())
            std::fprintf(stderr, "%s\n", w.toUtf8().constData());
        return query.warnings().isEmpty() ? 0 : 3;
    } catch (const sorvane::data::DataError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
