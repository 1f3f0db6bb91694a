#include "grid/ColumnWidths.h"

#include "grid/GridRules.h"

#include <QFontMetrics>
#include <QHash>

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>
#include <thread>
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

// The class of a text, whose width equals the text's: its digits set to "0"
// when it holds digits and only neutral characters besides; else the text.
QString widthClass(const QString& text, const DigitClasses& classes)
{
    if (!classes.usable)
        return text;
    bool digits = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 128 || !classes.neutral[u])
            return text;
        digits = digits || (u >= '1' && u <= '9');
    }
    if (!digits)
        return text;
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= '1' && c.unicode() <= '9')
            c = QLatin1Char('0');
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

// Many columns repeat few texts or few width classes: each is shaped once
// per chunk. The cache is bounded so that a column of unique values does not
// grow it without end (the texts beyond it are measured one by one).
int widestInRows(const data::DataSet& ds, int field, const QFont& font, const DigitClasses& classes, int from, int to)
{
    const QFont own = fontForThisThread(font);
    const QFontMetrics fm(own);
    QHash<QString, int> seen;
    constexpr qsizetype CacheLimit = 4096;
    int widest = 0;
    for (int row = from; row < to; ++row) {
        const QString text = ds.editText(row, field);
        if (text.isEmpty())
            continue;
        const QStringView trimmed = measuredPart(trimControls(text));
        if (trimmed.isEmpty())
            continue;
        const QString key = widthClass(trimmed.size() == text.size() ? text : trimmed.toString(), classes);
        int w;
        if (const auto it = seen.constFind(key); it != seen.cend()) {
            w = *it;
        } else {
            w = fm.horizontalAdvance(key);
            if (seen.size() < CacheLimit)
                seen.insert(key, w);
        }
        widest = std::max(widest, w);
    }
    return widest;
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

} // namespace

int widestEditText(const data::DataSet& ds, int field, const QFont& font)
{
    const int rows = ds.recordCount();
    constexpr int RowsPerThread = 8192;
    const int hw = int(std::max(1u, std::thread::hardware_concurrency()));
    // Shaping takes a lock per font face, so more threads than a few only
    // repeat each other's cache misses.
    const int threads = std::clamp(rows / RowsPerThread, 1, std::min(hw, 4));
    // Finding the classes shapes some 3,400 pairs of characters, more than a
    // small result has texts: those are simply measured one by one.
    const DigitClasses classes = rows >= RowsPerThread ? digitClasses(QFontMetrics(font)) : DigitClasses{};
    if (threads == 1)
        return widestInRows(ds, field, font, classes, 0, rows);

    std::vector<int> widest(static_cast<size_t>(threads), 0);
    std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
    const auto measure = [&](int t) {
        try {
            const int from = int(qint64(rows) * t / threads);
            const int to = int(qint64(rows) * (t + 1) / threads);
            widest[size_t(t)] = widestInRows(ds, field, font, classes, from, to);
        } catch (...) {
            failures[size_t(t)] = std::current_exception();
        }
    };
    {
        std::vector<std::thread> pool;
        pool.reserve(size_t(threads) - 1);
        const JoinAll joined(pool);
        for (int t = 1; t < threads; ++t) {
            try {
                pool.emplace_back(measure, t);
            } catch (const std::system_error&) {
                measure(t); // no thread to be had: this one measures the part itself
            }
        }
        measure(0);
    }
    for (const auto& f : failures)
        if (f)
            std::rethrow_exception(f);
    return *std::max_element(widest.begin(), widest.end());
}

} // namespace sorvane::grid
