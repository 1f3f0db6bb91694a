#include "grid/ColumnWidths.h"

#include "data/resultset/ResultTable.h"
#include "grid/GridRules.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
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
    std::mutex mutex; // of widths and wideNeutral
    std::unordered_map<std::string, int> widths;
    // Characters beyond ASCII found out so far, as classes.neutral tells
    // the ASCII ones: whether each sits beside any digit as beside "0".
    std::unordered_map<char16_t, bool> wideNeutral;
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

// Whether a character beyond ASCII sits beside any digit as beside "0" in
// the font (18 pairs shaped); only characters set left to right on their
// own count, never a mark, which joins the character before it.
bool sitsLikeZero(const QFontMetrics& fm, char16_t ch)
{
    const QChar c(ch);
    if (c.isSurrogate() || c.isMark() || !c.isPrint())
        return false;
    switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirON:
    case QChar::DirWS: break;
    default: return false;
    }
    const auto w = [&](QChar a, QChar b) {
        const QChar pair[2] = {a, b};
        return fm.horizontalAdvance(QString(pair, 2));
    };
    const QChar zero(u'0');
    const int before = w(zero, c), after = w(c, zero);
    for (char16_t d = '1'; d <= '9'; ++d)
        if (w(QChar(d), c) != before || w(c, QChar(d)) != after)
            return false;
    return true;
}

// Folds a text that holds characters beyond ASCII as the column store folds
// texts of ASCII alone (DigitShapes): its digits 1-9 written as 0, when each
// character beside a digit sits beside any digit as beside "0". A column of
// remarks such as "请于2024-12-30前送达，电话 13868939426" then has a few
// shapes to measure instead of one text per row.
class WideFolder {
public:
    // The caller holds memo.mutex while the folder is used.
    WideFolder(FontMemo& memo, const QFontMetrics& fm) : memo_(memo), fm_(fm) {}

    // False, and the text unchanged, when it does not fold.
    bool fold(std::string& text)
    {
        if (!memo_.classes.usable || !worthFolding(text) || !decode(text))
            return false;
        for (std::size_t i = 0; i < chars_.size(); ++i) {
            if (!isDigit(chars_[i]))
                continue;
            if ((i > 0 && !neutral(chars_[i - 1])) || (i + 1 < chars_.size() && !neutral(chars_[i + 1])))
                return false;
        }
        for (char& c : text)
            if (c >= '1' && c <= '9')
                c = '0';
        return true;
    }

private:
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    // A digit to fold and a character beyond ASCII (the others the column
    // store has folded already).
    static bool worthFolding(std::string_view text)
    {
        bool digit = false, wide = false;
        for (char c : text) {
            digit = digit || (c >= '1' && c <= '9');
            wide = wide || static_cast<unsigned char>(c) >= 0x80;
        }
        return digit && wide;
    }

    // The text's characters into chars_; false for one beyond the basic
    // plane, or malformed text.
    bool decode(std::string_view text)
    {
        chars_.clear();
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char* end = p + text.size();
        while (p < end) {
            const unsigned char b = *p;
            if (b < 0x80) {
                chars_.push_back(b);
                ++p;
            } else if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                chars_.push_back(char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F)));
                p += 2;
            } else if (b >= 0xE0 && b <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
                const char32_t cp = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
                if (cp < 0x800)
                    return false; // an overlong form
                chars_.push_back(char16_t(cp));
                p += 3;
            } else {
                return false;
            }
        }
        return true;
    }

    bool neutral(char16_t c)
    {
        if (c < 0x80)
            return memo_.classes.neutral[c];
        auto it = memo_.wideNeutral.find(c);
        if (it == memo_.wideNeutral.end())
            it = memo_.wideNeutral.emplace(c, sitsLikeZero(fm_, c)).first;
        return it->second;
    }

    FontMemo& memo_;
    const QFontMetrics& fm_;
    std::vector<char16_t> chars_;
};

// The distinct texts with those beyond ASCII folded to their shapes, each
// shape once.
void foldWideTexts(std::vector<std::string>& texts, FontMemo& memo, const QFontMetrics& fm)
{
    bool folded = false;
    {
        const std::lock_guard lock(memo.mutex);
        WideFolder folder(memo, fm);
        for (std::string& t : texts)
            folded = folder.fold(t) || folded;
    }
    if (!folded)
        return;
    std::vector<std::size_t> first;
    {
        std::unordered_set<std::string_view> seen;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (seen.insert(texts[i]).second)
                first.push_back(i);
    }
    std::vector<std::string> shapes;
    shapes.reserve(first.size());
    for (std::size_t i : first)
        shapes.push_back(std::move(texts[i]));
    texts = std::move(shapes);
}

// Below this many rows the distinct texts are read on the measuring thread
// alone: threads would cost more than they save.
constexpr int kRowsForHelpers = 20000;
constexpr unsigned kMostHelpers = 8;

// Reads the distinct texts of the fields, on helper threads for a big result:
// that is the data alone (no font), some milliseconds per column of 200,000
// rows, while the measuring thread shapes the texts of the fields read
// before. A field's texts are taken in the fields' order.
class DistinctReader {
public:
    DistinctReader(const data::DataSet& ds, const std::vector<int>& fields, const data::DigitShapes& shapes)
        : ds_(ds), fields_(fields), shapes_(shapes), slots_(fields.size())
    {
        if (fields.size() < 2 || ds.recordCount() < kRowsForHelpers)
            return;
        const unsigned helpers = std::min(
            {unsigned(fields.size()), std::max(1u, std::thread::hardware_concurrency()), kMostHelpers});
        try {
            for (unsigned i = 0; i < helpers; ++i)
                threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No more threads: those started and this one read the rest.
        }
    }
    ~DistinctReader()
    {
        next_ = fields_.size(); // what no helper has begun stays unread
        for (std::thread& t : threads_)
            t.join();
    }
    DistinctReader(const DistinctReader&) = delete;
    DistinctReader& operator=(const DistinctReader&) = delete;

    // Waits for the texts of the k-th field, or throws what reading them threw.
    std::vector<std::string> take(std::size_t k)
    {
        if (threads_.empty())
            return ds_.distinctEditTexts(fields_[k], shapes_);
        std::unique_lock lock(mutex_);
        // A field no helper has begun is read here.
        if (!slots_[k].begun) {
            slots_[k].begun = true;
            lock.unlock();
            read(k);
            lock.lock();
        }
        done_.wait(lock, [&] { return slots_[k].done; });
        if (slots_[k].error)
            std::rethrow_exception(slots_[k].error);
        return std::move(slots_[k].texts);
    }

private:
    struct Slot {
        bool begun = false;
        bool done = false;
        std::vector<std::string> texts;
        std::exception_ptr error;
    };

    void work()
    {
        for (;;) {
            const std::size_t k = next_++;
            if (k >= fields_.size())
                return;
            {
                const std::lock_guard lock(mutex_);
                if (slots_[k].begun)
                    continue;
                slots_[k].begun = true;
            }
            read(k);
        }
    }
    void read(std::size_t k)
    {
        std::vector<std::string> texts;
        std::exception_ptr error;
        try {
            texts = ds_.distinctEditTexts(fields_[k], shapes_);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            slots_[k].texts = std::move(texts);
            slots_[k].error = error;
            slots_[k].done = true;
        }
        done_.notify_all();
    }

    const data::DataSet& ds_;
    const std::vector<int>& fields_;
    const data::DigitShapes& shapes_;
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
};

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

    // Shaping all on this thread: a thread that shapes text builds font
    // engines and glyph caches of its own, megabytes each, while shaping
    // takes a lock per font face, so that more threads hardly shape faster.
    MeasuredWidths result;
    const QFont own = fontForThisThread(font);
    const QFontMetrics fm(own);
    DistinctReader reader(ds, fields, shapes);
    for (std::size_t k = 0; k < fields.size(); ++k) {
        try {
            std::vector<std::string> texts = reader.take(k);
            foldWideTexts(texts, memo, fm);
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
