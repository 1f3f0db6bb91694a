#include "grid/ColumnWidths.h"

#include "data/resultset/ResultTable.h"
#include "grid/GridRules.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sorvane::grid {

QStringView measuredPart(QStringView text)
{
    if (text.size() <= kMeasuredChars)
        return text;
    qsizetype n = kMeasuredChars;
    if (text[n - 1].isHighSurrogate())
        --n; // never half a character
    return text.left(n);
}

int trimmedTextWidth(const QFontMetrics& metrics, const QString& text)
{
    const QStringView t = measuredPart(trimControls(text));
    if (t.isEmpty())
        return 0;
    if (t.size() == text.size())
        return metrics.horizontalAdvance(text);
    return metrics.horizontalAdvance(t.toString());
}

namespace {

// Which printable ASCII characters sit beside any digit as beside "0": no
// pair of such a character and a digit is kerned differently from the pair
// with "0". When every digit is as wide as "0" and neutral itself, a text of
// digits and neutral characters measures like its digits all set to "0", so
// ids, numbers and dates fall into a few classes. Checked on the font itself:
// fonts kern some pairs (e.g. "1T") or use proportional figures.
struct DigitClasses {
    bool usable = false;
    std::array<bool, 128> neutral{};
};

DigitClasses digitClasses(const QFontMetrics& fm)
{
    DigitClasses out;
    const QChar zero('0');
    const auto w = [&](QChar a, QChar b) {
        const QChar pair[2] = {a, b};
        return fm.horizontalAdvance(QString(pair, 2));
    };
    for (char16_t d = '1'; d <= '9'; ++d)
        if (fm.horizontalAdvance(QString(QChar(d))) != fm.horizontalAdvance(QString(zero)))
            return out;
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
        bool same = true;
        for (char16_t d = '1'; d <= '9' && same; ++d) {
            const QChar n(c == d ? u'0' : c);
            same = w(QChar(d), n) == w(zero, n) && w(n, QChar(d)) == w(n, zero);
        }
        out.neutral[c] = same;
    }
    for (char16_t d = '0'; d <= '9'; ++d)
        if (!out.neutral[d])
            return out;
    out.usable = true;
    return out;
}

// A QFont's private part caches its font engine for one thread at a time;
// threads sharing it would keep replacing each other's engine. Each thread
// therefore measures with a font of its own (a setter detaches the copy).
QFont fontForThisThread(const QFont& font)
{
    QFont own = font;
    if (font.pixelSize() > 0)
        own.setPixelSize(font.pixelSize());
    else
        own.setPointSizeF(font.pointSizeF());
    return own;
}

// What is known of one font for the program's life: its digit classes
// (some 3,400 pairs of characters shaped) and the widths of texts measured
// so far, so that measuring the same values again (a statement run again,
// another statement on the same tables) shapes nothing.
struct FontMemo {
    DigitClasses classes;
    std::mutex mutex; // of widths
    std::unordered_map<std::string, int> widths;
};
// Bounds the memo of each font to a few megabytes; long texts are not kept.
constexpr std::size_t kRememberedWidths = 32768;
constexpr std::size_t kLongestRemembered = 256;

FontMemo& memoOf(const QFont& font)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, std::unique_ptr<FontMemo>> memos;
    const std::string key = font.key().toStdString();
    const std::lock_guard lock(mutex);
    std::unique_ptr<FontMemo>& memo = memos[key];
    if (!memo) {
        auto made = std::make_unique<FontMemo>();
        made->classes = digitClasses(QFontMetrics(fontForThisThread(font)));
        memo = std::move(made);
    }
    return *memo;
}

// Joins every thread started, on every way out of the scope: a thread left
// joinable when its std::thread is destroyed would end the program.
class JoinAll {
public:
    explicit JoinAll(std::vector<std::thread>& pool) : pool_(pool) {}
    ~JoinAll()
    {
        for (std::thread& t : pool_)
            if (t.joinable())
                t.join();
    }
    JoinAll(const JoinAll&) = delete;
    JoinAll& operator=(const JoinAll&) = delete;

private:
    std::vector<std::thread>& pool_;
};

// Runs work(i) for i from 0 to count-1 on up to `threads` threads (this one
// among them), each taking the next i not taken. Returns what each work
// threw (null for none).
template <typename Work>
std::vector<std::exception_ptr> shareOut(std::size_t count, int threads, const Work& work)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(count);
    const auto run = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    {
        std::vector<std::thread> pool;
        const int extra = int(std::min<std::size_t>(std::size_t(std::max(threads, 1)), count)) - 1;
        pool.reserve(std::size_t(std::max(extra, 0)));
        const JoinAll joined(pool);
        for (int t = 0; t < extra; ++t) {
            try {
                pool.emplace_back(run);
            } catch (const std::system_error&) {
                break; // no thread to be had: the others take its share
            }
        }
        run();
    }
    return failures;
}

// Threads pay off from some ten thousand cells on. Shaping takes a lock per
// font face, so more threads than a few only wait for each other.
int threadsFor(qint64 work)
{
    constexpr qint64 PerThread = 16384;
    const int hw = int(std::max(1u, std::thread::hardware_concurrency()));
    return int(std::clamp<qint64>(work / PerThread, 1, std::min(hw, 4)));
}

} // namespace

MeasuredWidths measureEditTexts(const data::DataSet& ds, const std::vector<int>& fields, const QFont& font)
{
    FontMemo& memo = memoOf(font);
    // Each distinct text once, and texts of digits by their shape: a column
    // of 200,000 dates has a handful of shapes to measure.
    data::DigitShapes shapes;
    shapes.on = memo.classes.usable;
    shapes.plain = memo.classes.neutral;

    // The columns' texts, each column on a thread; what the memo knows
    // counts at once, the rest is measured after.
    struct ColumnTexts {
        std::vector<std::string> texts;
        std::vector<std::size_t> unknown;
        int widest = 0;
    };
    std::vector<ColumnTexts> columns(fields.size());
    const qint64 cells = qint64(ds.recordCount()) * qint64(fields.size());
    const std::vector<std::exception_ptr> read = shareOut(fields.size(), threadsFor(cells), [&](std::size_t k) {
        ColumnTexts& c = columns[k];
        c.texts = ds.distinctEditTexts(fields[k], shapes);
        const std::lock_guard lock(memo.mutex);
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            if (const auto it = memo.widths.find(c.texts[i]); it != memo.widths.end())
                c.widest = std::max(c.widest, it->second);
            else
                c.unknown.push_back(i);
        }
    });

    // The fields before the first that failed count; that one's failure is
    // the answer's.
    MeasuredWidths result;
    const auto failed = std::find_if(read.begin(), read.end(), [](const std::exception_ptr& f) { return bool(f); });
    if (failed != read.end()) {
        result.failure = *failed;
        columns.resize(std::size_t(failed - read.begin()));
    }

    // The texts not known yet, in parts of a few hundred, on several threads
    // each with a font of its own.
    struct Part {
        std::size_t column, from, to;
    };
    constexpr std::size_t TextsPerPart = 512;
    std::vector<Part> parts;
    std::size_t unknown = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::size_t n = columns[k].unknown.size();
        unknown += n;
        for (std::size_t from = 0; from < n; from += TextsPerPart)
            parts.push_back({k, from, std::min(n, from + TextsPerPart)});
    }
    std::vector<std::vector<int>> measured(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k)
        measured[k].resize(columns[k].unknown.size());
    // A few hundred shaped texts take about as long as thousands of cells read.
    const std::vector<std::exception_ptr> shaped = shareOut(
        parts.size(), threadsFor(qint64(unknown) * 32), [&](std::size_t p) {
            const Part& part = parts[p];
            const QFont own = fontForThisThread(font);
            const QFontMetrics fm(own);
            const ColumnTexts& c = columns[part.column];
            for (std::size_t i = part.from; i < part.to; ++i) {
                const std::string& t = c.texts[c.unknown[i]];
                measured[part.column][i] = trimmedTextWidth(fm, QString::fromUtf8(t.data(), qsizetype(t.size())));
            }
        });

    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (shaped[p] && parts[p].column < columns.size()) {
            result.failure = shaped[p];
            columns.resize(parts[p].column);
        }
    }

    const std::lock_guard lock(memo.mutex);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        ColumnTexts& c = columns[k];
        int widest = c.widest;
        for (std::size_t i = 0; i < c.unknown.size(); ++i) {
            widest = std::max(widest, measured[k][i]);
            std::string& t = c.texts[c.unknown[i]];
            if (memo.widths.size() < kRememberedWidths && t.size() <= kLongestRemembered)
                memo.widths.emplace(std::move(t), measured[k][i]);
        }
        result.widest.push_back(widest);
    }
    return result;
}

std::vector<int> widestEditTexts(const data::DataSet& ds, const std::vector<int>& fields, const QFont& font)
{
    MeasuredWidths m = measureEditTexts(ds, fields, font);
    if (m.failure)
        std::rethrow_exception(m.failure);
    return std::move(m.widest);
}

int widestEditText(const data::DataSet& ds, int field, const QFont& font)
{
    return widestEditTexts(ds, {field}, font).front();
}

} // namespace sorvane::grid
