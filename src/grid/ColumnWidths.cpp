#include "grid/ColumnWidths.h"

#include "data/resultset/ResultTable.h"
#include "grid/GridRules.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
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

} // namespace

void prepareMeasuring(const QFont& font) { memoOf(font); }

MeasuredWidths measureEditTexts(const data::DataSet& ds, const std::vector<int>& fields, const QFont& font)
{
    FontMemo& memo = memoOf(font);
    // Each distinct text once, and texts of digits by their shape: a column
    // of 200,000 dates has a handful of shapes to measure.
    data::DigitShapes shapes;
    shapes.on = memo.classes.usable;
    shapes.plain = memo.classes.neutral;

    // All on this thread: a thread that shapes text builds font engines and
    // glyph caches of its own, megabytes each, while shaping takes a lock per
    // font face, so that more threads hardly shape faster; and reading the
    // distinct texts of a column takes milliseconds.
    MeasuredWidths result;
    const QFont own = fontForThisThread(font);
    const QFontMetrics fm(own);
    for (int field : fields) {
        try {
            std::vector<std::string> texts = ds.distinctEditTexts(field, shapes);
            int widest = 0;
            std::vector<std::size_t> unknown;
            {
                const std::lock_guard lock(memo.mutex);
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    if (const auto it = memo.widths.find(texts[i]); it != memo.widths.end())
                        widest = std::max(widest, it->second);
                    else
                        unknown.push_back(i);
                }
            }
            std::vector<int> measured(unknown.size());
            for (std::size_t k = 0; k < unknown.size(); ++k) {
                const std::string& t = texts[unknown[k]];
                measured[k] = trimmedTextWidth(fm, QString::fromUtf8(t.data(), qsizetype(t.size())));
                widest = std::max(widest, measured[k]);
            }
            const std::lock_guard lock(memo.mutex);
            for (std::size_t k = 0; k < unknown.size() && memo.widths.size() < kRememberedWidths; ++k)
                if (texts[unknown[k]].size() <= kLongestRemembered)
                    memo.widths.emplace(std::move(texts[unknown[k]]), measured[k]);
            result.widest.push_back(widest);
        } catch (...) {
            // The fields before this one count; its failure is the answer's.
            result.failure = std::current_exception();
            break;
        }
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
