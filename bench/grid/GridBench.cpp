// Times the grid on a whole table: first paint after opening, and the
// automatic column widths; beside it, mdb-export reading the same table.
// Usage: grid_bench [--no-export] [file.mdb [table]]
//        (default: $SORVANE_FIXTURES/sales-200k.mdb, Sales; --no-export: without mdb-export)
#include "data/core/DataError.h"
#include "data/statement/Connection.h"
#include "data/statement/Query.h"
#include "dialogs/ScriptedDialogs.h"
#include "grid/YDBgrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sorvane;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool exportToo = !args.removeOne(QStringLiteral("--no-export"));
    QString file = !args.isEmpty() ? args[0]
                                   : QDir(qEnvironmentVariable("SORVANE_FIXTURES")).filePath("sales-200k.mdb");
    const QString table = args.size() > 1 ? args[1] : QStringLiteral("Sales");
    try {
        data::Connection connection;
        connection.open(file);
        data::Query query;
        query.setConnection(&connection);
        query.setSql(QStringLiteral("select * from [%1]").arg(table));
        QElapsedTimer t;
        t.start();
        query.open();
        const qint64 openMs = t.elapsed();

        dialogs::ScriptedDialogs dialogs;
        grid::TYDBgrid grid;
        grid.setDialogs(&dialogs);
        grid.resize(1000, 700);
        grid.show();
        t.restart();
        grid.setDataSet(&query);
        grid.repaint();
        QApplication::processEvents();
        const qint64 paintMs = t.elapsed();

        // The first measuring shapes every text; later ones find the widths
        // of texts measured before.
        std::vector<double> widths;
        for (int run = 0; run < 3; ++run) {
            t.restart();
            grid.AutoSizeColumns();
            widths.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const double first = widths[0];
        const double again = std::min(widths[1], widths[2]);

        bool exported = false;
        qint64 exportMs = 0;
        if (exportToo) {
            t.restart();
            QProcess exporter;
            exporter.setStandardOutputFile(QProcess::nullDevice());
            exporter.start(QStringLiteral("mdb-export"), {file, table});
            exported = exporter.waitForFinished(120000) && exporter.exitCode() == 0;
            exportMs = t.elapsed();
        }

        std::printf("rows %d, columns %d\n", query.recordCount(), grid.columnCount());
        std::printf("query open           %8lld ms\n", static_cast<long long>(openMs));
        std::printf("first paint          %8lld ms\n", static_cast<long long>(paintMs));
        std::printf("automatic widths     %8.1f ms (first), %.1f ms (again)\n", first, again);
        if (exported)
            std::printf("mdb-export           %8lld ms  -> widths / export = %.2f (goal <= 0.15)\n",
                        static_cast<long long>(exportMs), first / double(exportMs));
        else
            std::printf("mdb-export not run\n");
        if (!dialogs.informations.isEmpty())
            std::printf("message: %s\n", qPrintable(dialogs.informations.join("; ")));
    } catch (const data::DataError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
