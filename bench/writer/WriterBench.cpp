// Commits change sets to a copy of a sales database (table Sales, column qty)
// through the writer process and prints each time next to the time mdb-export
// needs to read Sales, with the file's growth.
#include "data/core/DataError.h"
#include "data/writerclient/MdbWriter.h"
#include "jetfile/Catalog.h"
#include "jetfile/FilePageStore.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace sorvane;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(const std::function<void()>& f, int runs)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

struct Row {
    jetfile::RowPointer where;
    wire::Row values;
};

std::vector<Row> salesRows(const QString& path, int& qty)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    jetfile::FilePageStore store(fd, false);
    const int cp = store.header().codePage;
    jetfile::TableDef def = jetfile::readTableDef(store, jetfile::catalogTables(store, cp).at("Sales"), cp);
    def.name = "Sales";
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].name == "qty")
            qty = int(i);
    jetfile::RowCodec codec(store, def, cp);
    std::vector<Row> out;
    jetfile::walkRows(store, def, [&](const jetfile::RowPlace& p, jetfile::ConstBytes b) {
        out.push_back({p.slot, codec.decode(b)});
    });
    ::close(fd);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sorvane-writer-bench SALES.mdb [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir dir;
    const QString path = dir.filePath("sales.mdb");
    QFile::copy(QString::fromLocal8Bit(argv[1]), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const qint64 size0 = QFileInfo(path).size();

    const double exportTime = seconds(
        [&] {
            QProcess p;
            p.start("mdb-export", {path, "Sales"});
            p.waitForFinished(-1);
            p.readAllStandardOutput();
        },
        runs);

    int qty = -1;
    std::vector<Row> rows = salesRows(path, qty);
    auto commit = [&](const jetfile::ChangeSet& cs) {
        data::WriteLock lock(path);
        return data::MdbWriter().commit(lock, cs);
    };
    try {
        const double one = seconds(
            [&] {
                jetfile::ChangeSet cs;
                jetfile::TableChanges t{"Sales", {}, {}, {}};
                wire::Row r = rows[1000].values;
                r[std::size_t(qty)].i += 1;
                rows[1000].values = r;
                t.updates.push_back({rows[1000].where, r});
                cs.tables.push_back(t);
                commit(cs);
            },
            runs);
        const double all = seconds(
            [&] {
                jetfile::ChangeSet cs;
                jetfile::TableChanges t{"Sales", {}, {}, {}};
                for (Row& r : rows) {
                    r.values[std::size_t(qty)].i += 1;
                    t.updates.push_back({r.where, r.values});
                }
                cs.tables.push_back(t);
                commit(cs);
            },
            runs);
        const qint64 size1 = QFileInfo(path).size();
        std::printf("mdb-export Sales            %8.3f s\n", exportTime);
        std::printf("one-row UPDATE              %8.3f s  (%.2f x)\n", one, one / exportTime);
        std::printf("UPDATE qty on %zu rows  %8.3f s  (%.2f x)\n", rows.size(), all, all / exportTime);
        std::printf("file size                   %lld -> %lld bytes\n", (long long)size0, (long long)size1);
        for (const char* what : {"DELETE", "INSERT"}) {
            jetfile::ChangeSet cs;
            jetfile::TableChanges t{"Sales", {}, {}, {}};
            if (what[0] == 'D')
                t.deletes.push_back(rows[5].where);
            else
                t.inserts.push_back(rows[5].values);
            cs.tables.push_back(t);
            try {
                const double s = seconds([&] { commit(cs); }, 1);
                std::printf("one-row %s              %8.3f s  (%.2f x)\n", what, s, s / exportTime);
            } catch (const data::DataError& e) {
                std::printf("one-row %s              refused: %s\n", what, e.message().toStdString().c_str());
            }
        }
    } catch (const data::DataError& e) {
        std::fprintf(stderr, "%s\n", e.message().toStdString().c_str());
        return 1;
    }
    return 0;
}
