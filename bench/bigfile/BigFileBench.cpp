// sorvane-bigfile-bench [ROWS] [FIXTURES]
// Copies sales-200k.mdb, adds ROWS rows (default 3,000,000) of the sound ones
// to its Sales table with the writer library, and reads Sales through a
// reader process with the program's default bounds, printing the file size,
// the time, and the longest the reader went without a word (the silence
// bound is 5 s; the reader says it is alive once a second).
#include "data/core/DataError.h"
#include "data/readerclient/MdbReader.h"
#include "jetfile/Apply.h"
#include "jetfile/Catalog.h"
#include "jetfile/FilePageStore.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"
#include "jetfile/index/TableIndexes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace sorvane;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 3000000;
    const QString fixtures = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                      : qEnvironmentVariable("SORVANE_FIXTURES", QStringLiteral(SORVANE_FIXTURES_DIR));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.mdb"));
    if (!QFile::copy(QDir(fixtures).filePath(QStringLiteral("sales-200k.mdb")), path)) {
        std::fprintf(stderr, "no sales-200k.mdb in %s\n", qPrintable(fixtures));
        return 2;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    try {
        const auto t0 = std::chrono::steady_clock::now();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        {
            jetfile::FilePageStore store(fd, true);
            const int cp = store.header().codePage;
            jetfile::TableDef def = jetfile::readTableDef(store, jetfile::catalogTables(store, cp).at("Sales"), cp);
            jetfile::RowCodec codec(store, def, cp);
            std::vector<wire::Row> sound;
            jetfile::walkRows(store, def, [&](const jetfile::RowPlace&, jetfile::ConstBytes row) {
                if (sound.size() < 10000)
                    sound.push_back(codec.decode(row));
            });
            jetfile::ChangeSet cs;
            cs.tables.push_back({"Sales", {}, {}, {}});
            for (long i = 0; i < rows; ++i) {
                wire::Row r = sound[std::size_t(i) % sound.size()];
                r[0] = wire::Value{}; // the autonumber gives it a new id
                cs.tables[0].inserts.push_back(std::move(r));
            }
            jetfile::index::JetIndexUpkeep indexes(cp); // Sales has its primary key
            jetfile::applyChanges(store, cp, cs, indexes);
            store.flush();
        }
        ::close(fd);
        const double made = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        struct Count : data::RowSink {
            std::uint64_t n = 0;
            void row(const wire::Row&) override { ++n; }
        } sink;
        const auto t1 = std::chrono::steady_clock::now();
        data::MdbReader reader(path, {});
        const data::TableRead read = reader.readRows(QStringLiteral("Sales"), sink);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        std::printf("file %.0f MB (made in %.1f s): %llu rows read in %.2f s, longest silence of the reader %lld ms, "
                    "warnings %lld\n",
                    double(QFileInfo(path).size()) / 1e6, made, (unsigned long long)read.rows, took,
                    (long long)read.longestSilenceMs, (long long)read.warnings.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
