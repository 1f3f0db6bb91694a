#include "grid/ColumnWidths.h"

#include "grid/GridRules.h"

#include <QFontMetrics>
#include <QHash>

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace sorvane::grid {

int trimmedTextWidth(const QFontMetrics& metrics, const QString& text)
{
    const QStringView t = trimControls(text);
    if (t.isEmpty())
        return 0;
    if (t.size() == text.size())
        return metrics.horizontalAdvance(text);
    return metrics.horizontalAdvance(t.toString());
}

namespace {

// Many columns repeat few texts (categories, names, short notes): each
// distinct text is shaped once per chunk. The cache is bounded so that a
// column of unique values does not grow it without end.
int widestInRows(const data::DataSet& ds, int field, const QFont& font, int from, int to)
{
    const QFontMetrics fm(font);
    QHash<QString, int> seen;
    constexpr qsizetype CacheLimit = 4096;
    int widest = 0;
    for (int row = from; row < to; ++row) {
        const QString text = ds.editText(row, field);
        if (text.isEmpty())
            continue;
        int w;
        if (const auto it = seen.constFind(text); it != seen.cend()) {
            w = *it;
        } else {
            w = trimmedTextWidth(fm, text);
            if (seen.size() < CacheLimit)
                seen.insert(text, w);
        }
        widest = std::max(widest, w);
    }
    return widest;
}

} // namespace

int widestEditText(const data::DataSet& ds, int field, const QFont& font)
{
    const int rows = ds.recordCount();
    constexpr int RowsPerThread = 8192;
    const int hw = int(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = std::clamp(rows / RowsPerThread, 1, std::min(hw, 16));
    if (threads == 1)
        return widestInRows(ds, field, font, 0, rows);

    std::vector<int> widest(static_cast<size_t>(threads), 0);
    std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t) {
        const int from = int(qint64(rows) * t / threads);
        const int to = int(qint64(rows) * (t + 1) / threads);
        pool.emplace_back([&, t, from, to] {
            try {
                widest[size_t(t)] = widestInRows(ds, field, font, from, to);
            } catch (...) {
                failures[size_t(t)] = std::current_exception();
            }
        });
    }
    for (std::thread& th : pool)
        th.join();
    for (const auto& f : failures)
        if (f)
            std::rethrow_exception(f);
    return *std::max_element(widest.begin(), widest.end());
}

} // namespace sorvane::grid
