// Streams one table through the reader and prints how long it took, so the
// reader's share of a load can be compared with mdb-export on the same table.
#include "data/core/DataError.h"
#include "data/readerclient/MdbReader.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

namespace {

// A sink that keeps totals and no rows, so the time measured is the reader's and not the cost of
// storing values.
struct CountRows : sorvane::data::RowSink {
    std::uint64_t rows = 0, bytes = 0;
    void row(const sorvane::wire::Row& values) override
    {
        ++rows;
        for (const auto& v : values)
            bytes += v.bytes.size();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: sorvane-reader-bench FILE TABLE [RUNS]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString table = QString::fromLocal8Bit(argv[2]);
    // atoi gives 0 for text that is not a number, and max turns that into one run.
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    double best = 1e9;
    CountRows last;
    try {
        for (int r = 0; r < runs; ++r) {
            // A new sink for each run keeps the totals those of one pass; five runs over 1,000
            // rows still report 1,000.
            CountRows sink;
            auto t0 = std::chrono::steady_clock::now();
            // The reader is built inside the timed span, so its construction counts in each run.
            // Taking the best run favours those that find the file already in the system's cache.
            sorvane::data::MdbReader reader(file, qEnvironmentVariable("SORVANE_DB_PASSWORD"));
            reader.readRows(table, sink);
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best = std::min(best, s);
            // Copied out because the sink ends with the loop body and the report needs its totals.
            last = sink;
        }
    } catch (const sorvane::data::DataError& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::printf("%llu rows, %llu text/binary bytes, best of %d: %.3f s\n", (unsigned long long)last.rows,
                (unsigned long long)last.bytes, runs, best);
    return 0;
}
