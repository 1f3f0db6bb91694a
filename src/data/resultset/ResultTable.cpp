#include "data/resultset/ResultTable.h"

#include "data/core/DataError.h"
#include "data/core/ExactNumber.h"
#include "data/core/TextOrder.h"
#include "data/resultset/ValueText.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>

// Storage: per column one tag byte and one 8-byte slot per row, plus one
// UTF-8 byte pool for texts and binary values (the slot then holds offset and
// length). A Currency value is its count of ten-thousandths, a Decimal its
// exact text in the pool: both are shown and compared exactly. A 200,000-row result of seven columns takes about 13 MB plus its
// text, and no cell is an object of its own. Texts for views are made when
// asked for (ValueText.cpp has the rules).

namespace sorvane::data {

namespace {

enum class Tag : std::uint8_t { Null, Int, Real, Text, Blob, Date, Currency, Decimal };

struct Span {
    std::uint32_t offset, length;
};

union Slot {
    std::int64_t i;
    double d;
    Span s;
};
static_assert(sizeof(Slot) == 8);

// The kind of each cell of a column. Most columns hold one kind in every row
// (numbers, or texts without NULL): then one tag stands for all, and a byte
// a row is spent only once another kind comes.
class Tags {
public:
    Tag operator[](std::size_t row) const { return each_.empty() ? one_ : each_[row]; }
    std::size_t size() const { return count_; }
    void reserve(std::size_t n) { reserve_ = n; }
    void push_back(Tag t)
    {
        if (each_.empty() && (count_ == 0 || t == one_)) {
            one_ = t;
            ++count_;
            return;
        }
        spread();
        each_.push_back(t);
        ++count_;
    }
    void set(std::size_t row, Tag t)
    {
        if (each_.empty() && t == one_)
            return;
        spread();
        each_[row] = t;
    }
    bool contains(Tag t) const
    {
        if (each_.empty())
            return count_ > 0 && one_ == t;
        return std::find(each_.begin(), each_.end(), t) != each_.end();
    }

private:
    void spread()
    {
        if (!each_.empty() || count_ == 0)
            return;
        each_.reserve(std::max(reserve_, count_ + 1));
        each_.assign(count_, one_);
    }

    std::vector<Tag> each_;
    Tag one_ = Tag::Null;
    std::size_t count_ = 0;
    std::size_t reserve_ = 0;
};

struct Column {
    ResultField info;
    ValueStyle style = ValueStyle::Auto;
    Tags tags;
    std::vector<Slot> cells;
    std::string pool;
};

ValueStyle styleFor(const FieldDef& def)
{
    switch (def.dataType) {
    case FieldType::ftFloat: return def.precision == 7 ? ValueStyle::Single : ValueStyle::Double;
    case FieldType::ftCurrency: return ValueStyle::Currency;
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd: return ValueStyle::Decimal;
    default: return ValueStyle::Double;
    }
}

int typeOrder(Tag t)
{
    // SQLite's order of kinds: NULL, numbers (and dates), text, binary.
    switch (t) {
    case Tag::Null: return 0;
    case Tag::Int:
    case Tag::Real:
    case Tag::Date:
    case Tag::Currency:
    case Tag::Decimal: return 1;
    case Tag::Text: return 2;
    case Tag::Blob: return 3;
    }
    return 0;
}

template <typename T>
int sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A quick hash of a short text: eight bytes at a time, multiplied and mixed.
std::uint64_t textHash(std::string_view s)
{
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = s.size() * k;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ w) * k;
    return h ^ (h >> 32);
}

// The distinct texts of a pool, each once: a flat table of spans, probed
// in line, with no allocation per text.
class DistinctTexts {
public:
    explicit DistinctTexts(const std::string& pool) : pool_(pool), slots_(64) {}

    void add(Span s)
    {
        const std::string_view text = view(s);
        const std::uint64_t h = textHash(text);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Entry& e = slots_[i];
            if (!e.used) {
                e = {h, s, true};
                if (++count_ * 2 > slots_.size())
                    grow();
                return;
            }
            if (e.hash == h && view(e.span) == text)
                return;
        }
    }

    template <typename F>
    void forEach(F&& f) const
    {
        for (const Entry& e : slots_)
            if (e.used)
                f(view(e.span));
    }

private:
    struct Entry {
        std::uint64_t hash = 0;
        Span span{};
        bool used = false;
    };
    std::string_view view(Span s) const { return std::string_view(pool_.data() + s.offset, s.length); }
    void grow()
    {
        std::vector<Entry> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Entry& e : old) {
            if (!e.used)
                continue;
            std::size_t i = e.hash & mask;
            while (slots_[i].used)
                i = (i + 1) & mask;
            slots_[i] = e;
        }
    }

    const std::string& pool_;
    std::vector<Entry> slots_;
    std::size_t count_ = 0;
};

// Keeps each distinct text of a column once in its pool while a result is
// built: columns such as a region or a product repeat a few hundred texts
// over many rows, and a 200,000-row result then holds some megabytes less.
// A column whose texts hardly repeat is left alone once that shows.
class TextInterner {
public:
    // The span of an equal text already in the pool, or nullopt: then the
    // caller appends the text and tells add() where.
    std::optional<Span> find(const std::string& pool, std::string_view text, std::uint64_t& hash)
    {
        if (off_)
            return std::nullopt;
        hash = textHash(text);
        if (slots_.empty())
            return std::nullopt;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Entry& e = slots_[i];
            if (e.length == kEmpty)
                return std::nullopt;
            if (e.hash == std::uint32_t(hash) && e.length == text.size()
                && std::memcmp(pool.data() + e.offset, text.data(), text.size()) == 0) {
                ++hits_;
                return Span{e.offset, e.length};
            }
        }
    }
    void add(Span s, std::uint64_t hash)
    {
        if (off_)
            return;
        // Long texts are seldom repeated; few repeats among many texts mean
        // a column of unique values.
        if (s.length > kLongest)
            return;
        if (++count_ > kMostTexts || (count_ == kTrial && hits_ < kTrial / 4)) {
            off_ = true;
            slots_ = {};
            return;
        }
        if (slots_.empty() || count_ * 2 > slots_.size())
            grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].length != kEmpty)
            i = (i + 1) & mask;
        slots_[i] = {std::uint32_t(hash), s.offset, s.length};
    }

private:
    struct Entry {
        std::uint32_t hash = 0, offset = 0, length = kEmpty;
    };
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    static constexpr std::uint32_t kLongest = 256;
    static constexpr std::size_t kMostTexts = 1 << 16;
    static constexpr std::size_t kTrial = 4096;

    void grow()
    {
        std::vector<Entry> old(std::max<std::size_t>(64, slots_.size() * 2));
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Entry& e : old) {
            if (e.length == kEmpty)
                continue;
            std::size_t i = e.hash & mask;
            while (slots_[i].length != kEmpty)
                i = (i + 1) & mask;
            slots_[i] = e;
        }
    }

    std::vector<Entry> slots_;
    std::size_t count_ = 0;
    std::size_t hits_ = 0;
    bool off_ = false;
};

// Gathers distinct texts, each folded to its shape first: a flat table of
// hashes beside the texts, so that a text already there costs a hash and
// a comparison.
class ShapeSet {
public:
    explicit ShapeSet(const DigitShapes& shapes) : shapes_(shapes), slots_(64) {}

    // A text in a buffer of the caller's, which may be folded in place.
    void addOwn(std::string& text)
    {
        if (foldable(text))
            fold(text.data(), text.size());
        keep(text);
    }
    void add(std::string_view text)
    {
        if (!foldable(text)) {
            keep(text);
            return;
        }
        folded_.assign(text);
        fold(folded_.data(), folded_.size());
        keep(folded_);
    }

    std::vector<std::string> take() { return std::move(texts_); }

private:
    bool foldable(std::string_view text) const
    {
        if (!shapes_.on)
            return false;
        bool digits = false;
        for (char ch : text) {
            const auto u = static_cast<unsigned char>(ch);
            if (u >= 128 || !shapes_.plain[u])
                return false;
            digits = digits || (u >= '1' && u <= '9');
        }
        return digits;
    }
    static void fold(char* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] >= '1' && p[i] <= '9')
                p[i] = '0';
    }

    void keep(std::string_view key)
    {
        const std::uint64_t h = textHash(key);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& e = slots_[i];
            if (e.text == 0) {
                texts_.emplace_back(key);
                e = {h, texts_.size()};
                if (texts_.size() * 2 > slots_.size())
                    grow();
                return;
            }
            if (e.hash == h && texts_[e.text - 1] == key)
                return;
        }
    }
    void grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& e : old) {
            if (e.text == 0)
                continue;
            std::size_t i = e.hash & mask;
            while (slots_[i].text != 0)
                i = (i + 1) & mask;
            slots_[i] = e;
        }
    }

    struct Slot {
        std::uint64_t hash = 0;
        std::size_t text = 0; // 1 + its place in texts_; 0: empty slot
    };
    const DigitShapes& shapes_;
    std::vector<Slot> slots_;
    std::vector<std::string> texts_;
    std::string folded_;
};

// What the shape of a number's or a date's edit text depends on, as a small
// number, when every character such a text can hold folds (see DigitShapes):
// then two values of one key have texts of the same shape. -1 where that
// does not hold, or for values written the general way.
class ShapeKeys {
public:
    static constexpr int kCount = 128;

    ShapeKeys(const Column& c, const DigitShapes& shapes)
    {
        if (!shapes.on)
            return;
        const auto plain = [&](const char* chars) {
            for (const char* p = chars; *p; ++p)
                if (!shapes.plain[static_cast<unsigned char>(*p)])
                    return false;
            return true;
        };
        const bool digits = plain("0123456789");
        const FieldType type = c.info.def.dataType;
        const bool fixed = c.style == ValueStyle::Currency || c.style == ValueStyle::Decimal;
        integers_ = digits && plain("-") && type != FieldType::ftBoolean && !fixed;
        currencies_ = digits && plain("-.") && type != FieldType::ftBoolean && c.style != ValueStyle::Decimal;
        if (digits && plain("-.") && type != FieldType::ftBoolean && fixed && c.style == ValueStyle::Currency)
            currencyScale_ = 10000.0;
        if (digits && c.style == ValueStyle::Decimal && plain("-.") && type != FieldType::ftBoolean
            && c.info.def.size >= 0 && c.info.def.size <= 9) {
            currencyScale_ = 1;
            for (int i = 0; i < c.info.def.size; ++i)
                currencyScale_ *= 10;
        }
        dates_ = digits && plain("/ :");
    }

    int of(Tag tag, const Slot& s) const
    {
        switch (tag) {
        case Tag::Int:
            if (!integers_)
                return -1;
            return s.i < 0 ? 64 + digitCount(0 - static_cast<std::uint64_t>(s.i)) : digitCount(std::uint64_t(s.i));
        case Tag::Real: {
            // As appendFixedText writes it on its quick way only.
            if (currencyScale_ == 0)
                return -1;
            const double scaled = s.d * currencyScale_;
            if (!(std::fabs(scaled) < 4e15))
                return -1;
            const double k = std::nearbyint(scaled);
            if (!(std::fabs(scaled - k) < 0.25))
                return -1;
            const auto whole = static_cast<std::int64_t>(k);
            const auto units = static_cast<std::uint64_t>(std::fabs(k) / currencyScale_);
            return (whole < 0 ? 64 : 0) + digitCount(units);
        }
        case Tag::Currency: {
            // Its edit text has a fixed number of decimals: the shape is the
            // sign and the count of whole digits.
            if (!currencies_)
                return -1;
            const std::uint64_t m = s.i < 0 ? 0 - static_cast<std::uint64_t>(s.i) : static_cast<std::uint64_t>(s.i);
            return (s.i < 0 ? 64 : 0) + digitCount(m / 10000);
        }
        case Tag::Date: {
            if (!dates_)
                return -1;
            const CivilDateTime t = civilFromSeconds(s.i);
            if (t.year < 1000 || t.year > 9999)
                return -1;
            const bool time = t.hour || t.minute || t.second;
            return (t.month >= 10) | (t.day >= 10) << 1 | (time ? 1 << 2 : 0) | (time && t.hour >= 10) << 3;
        }
        default: return -1;
        }
    }

private:
    static int digitCount(std::uint64_t v)
    {
        int n = 1;
        while (v >= 10) {
            v /= 10;
            ++n;
        }
        return n;
    }

    bool integers_ = false;
    bool currencies_ = false;
    double currencyScale_ = 0; // 10^decimals when fixed numbers have keys
    bool dates_ = false;
};

class ColumnTable final : public ResultTable {
public:
    ColumnTable(std::vector<Column> columns, int rows, SortOrder order)
        : columns_(std::move(columns)), rows_(rows), order_(order)
    {}

    int rowCount() const override { return rows_; }
    int columnCount() const override { return static_cast<int>(columns_.size()); }
    const ResultField& field(int column) const override { return col(column).info; }

    bool isNull(int row, int column) const override
    {
        check(row);
        return col(column).tags[row] == Tag::Null;
    }

    QVariant value(int row, int column) const override
    {
        check(row);
        const Column& c = col(column);
        const Slot& s = c.cells[row];
        switch (c.tags[row]) {
        case Tag::Null: return {};
        case Tag::Int:
            if (c.info.def.dataType == FieldType::ftBoolean)
                return QVariant(s.i != 0);
            return QVariant(static_cast<qlonglong>(s.i));
        case Tag::Real: return QVariant(s.d);
        case Tag::Currency: return QVariant(currencyToDouble(s.i));
        case Tag::Decimal: return QVariant(decimalToDouble(decimalAt(c, s)));
        case Tag::Text: return QVariant(QString::fromUtf8(c.pool.data() + s.s.offset, s.s.length));
        case Tag::Blob: return QVariant(QByteArray(c.pool.data() + s.s.offset, s.s.length));
        case Tag::Date: {
            const CivilDateTime t = civilFromSeconds(s.i);
            return QVariant(
                QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), QTimeZone::utc()));
        }
        }
        return {};
    }

    QString editText(int row, int column) const override { return text(row, column, false); }
    QString displayText(int row, int column) const override { return text(row, column, true); }
    QString canonicalText(int row, int column) const override
    {
        check(row);
        const Column& c = col(column);
        if (c.tags[row] == Tag::Date)
            return QString::fromStdString(toIsoText(civilFromSeconds(c.cells[row].i)));
        return text(row, column, false);
    }

    int compare(int a, int b, int column) const override
    {
        check(a);
        check(b);
        const Column& c = col(column);
        const Tag ta = c.tags[a], tb = c.tags[b];
        if (typeOrder(ta) != typeOrder(tb))
            return sign(typeOrder(ta), typeOrder(tb));
        const Slot& sa = c.cells[a];
        const Slot& sb = c.cells[b];
        switch (ta) {
        case Tag::Null: return 0;
        case Tag::Int:
        case Tag::Real:
        case Tag::Date:
        case Tag::Currency:
        case Tag::Decimal: {
            if (ta == tb && ta == Tag::Decimal)
                return compareDecimals(decimalAt(c, sa), decimalAt(c, sb));
            if (ta == tb)
                return ta == Tag::Real ? sign(sa.d, sb.d) : sign(sa.i, sb.i);
            if ((ta == Tag::Currency || ta == Tag::Decimal) && (tb == Tag::Currency || tb == Tag::Decimal))
                return compareDecimals(exactAt(c, a), exactAt(c, b));
            return sign(number(c, a), number(c, b));
        }
        case Tag::Text:
            return compareText(QString::fromUtf8(c.pool.data() + sa.s.offset, sa.s.length),
                               QString::fromUtf8(c.pool.data() + sb.s.offset, sb.s.length), order_);
        case Tag::Blob: {
            const std::string_view va(c.pool.data() + sa.s.offset, sa.s.length);
            const std::string_view vb(c.pool.data() + sb.s.offset, sb.s.length);
            return va.compare(vb) < 0 ? -1 : (va == vb ? 0 : 1);
        }
        }
        return 0;
    }

    std::vector<std::int32_t> ranks(int column) const override
    {
        const Column& c = col(column);
        if (!c.tags.contains(Tag::Text))
            return ResultTable::ranks(column);

        // Texts: compare each distinct text once, then rank the rows by it.
        std::unordered_map<std::string_view, std::int32_t> ids;
        std::vector<std::string_view> distinct;
        std::vector<std::int32_t> textId(rows_, -1);
        for (int r = 0; r < rows_; ++r) {
            if (c.tags[r] != Tag::Text)
                continue;
            const std::string_view v(c.pool.data() + c.cells[r].s.offset, c.cells[r].s.length);
            auto [it, added] = ids.try_emplace(v, static_cast<std::int32_t>(distinct.size()));
            if (added)
                distinct.push_back(v);
            textId[r] = it->second;
        }
        std::vector<QString> texts;
        texts.reserve(distinct.size());
        for (auto v : distinct)
            texts.push_back(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
        const std::vector<std::int32_t> textRank = rankTexts(texts, order_);

        std::vector<int> order(rows_);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const Tag ta = c.tags[a], tb = c.tags[b];
            if (ta == Tag::Text && tb == Tag::Text)
                return textRank[textId[a]] < textRank[textId[b]];
            return compare(a, b, column) < 0;
        });
        std::vector<std::int32_t> out(rows_);
        std::int32_t rank = 0;
        for (int i = 0; i < rows_; ++i) {
            if (i > 0) {
                const int a = order[i - 1], b = order[i];
                const bool same = (c.tags[a] == Tag::Text && c.tags[b] == Tag::Text)
                    ? textRank[textId[a]] == textRank[textId[b]]
                    : compare(a, b, column) == 0;
                if (!same)
                    ++rank;
            }
            out[order[i]] = rank;
        }
        return out;
    }

    std::vector<std::string> distinctEditTexts(int column, const DigitShapes& shapes) const override
    {
        const Column& c = col(column);
        ShapeSet out(shapes);
        // Texts are taken from the pool as they are, each distinct one once;
        // other values are written into one buffer, one after the other.
        // Numbers and dates whose texts consist of characters that all fold
        // are told apart by what their shape depends on (sign and number of
        // digits, one- or two-digit parts of a date), and only the first of
        // each kind is written.
        DistinctTexts texts(c.pool);
        const ShapeKeys keys(c, shapes);
        std::vector<bool> seen(ShapeKeys::kCount);
        std::string buffer;
        for (int r = 0; r < rows_; ++r) {
            const Slot& s = c.cells[r];
            switch (c.tags[r]) {
            case Tag::Null: break;
            case Tag::Text: texts.add(s.s); break;
            default: {
                const int key = keys.of(c.tags[r], s);
                if (key >= 0) {
                    if (seen[std::size_t(key)])
                        break;
                    seen[std::size_t(key)] = true;
                }
                buffer.clear();
                editChars(column, r, buffer);
                out.addOwn(buffer);
                break;
            }
            }
        }
        texts.forEach([&out](std::string_view t) { out.add(t); });
        return out.take();
    }

    StoredCell storedCell(int row, int column) const override
    {
        check(row);
        const Column& c = col(column);
        const Slot& s = c.cells[row];
        StoredCell out;
        switch (c.tags[row]) {
        case Tag::Null: break;
        case Tag::Int:
        case Tag::Currency:
            out.kind = StoredCell::Kind::Int;
            out.i = s.i;
            break;
        case Tag::Real:
            out.kind = StoredCell::Kind::Real;
            out.d = s.d;
            break;
        case Tag::Date:
            out.kind = StoredCell::Kind::Date;
            out.i = s.i;
            break;
        case Tag::Text:
        case Tag::Blob:
        case Tag::Decimal:
            out.kind = c.tags[row] == Tag::Text ? StoredCell::Kind::Text
                : c.tags[row] == Tag::Blob      ? StoredCell::Kind::Blob
                                                : StoredCell::Kind::Decimal;
            out.bytes = std::string_view(c.pool.data() + s.s.offset, s.s.length);
            break;
        }
        return out;
    }

private:
    // The edit text of a cell that is not a text, as text() makes it.
    void editChars(int column, int row, std::string& out) const
    {
        const Column& c = columns_[column];
        const Slot& s = c.cells[row];
        const FieldType type = c.info.def.dataType;
        switch (c.tags[row]) {
        case Tag::Int:
            if (type == FieldType::ftBoolean) {
                out += s.i != 0 ? "True" : "False";
            } else if (c.style == ValueStyle::Currency || c.style == ValueStyle::Decimal) {
                appendFixedText(out, static_cast<double>(s.i), decimalsFor(c, false));
            } else {
                char buf[24];
                out.append(buf, std::to_chars(buf, buf + sizeof buf, s.i).ptr);
            }
            return;
        case Tag::Real:
            if (type != FieldType::ftBoolean && (c.style == ValueStyle::Currency || c.style == ValueStyle::Decimal)) {
                appendFixedText(out, s.d, decimalsFor(c, false));
                return;
            }
            break;
        case Tag::Date: appendDateText(out, civilFromSeconds(s.i)); return;
        case Tag::Currency: out += currencyText(s.i, currencyDecimals(c, false)); return;
        default: break;
        }
        out += text(row, column, false).toUtf8().toStdString();
    }

    const Column& col(int column) const
    {
        if (column < 0 || column >= columnCount())
            throw DataError(QStringLiteral("字段序号 %1 超出范围").arg(column));
        return columns_[column];
    }
    void check(int row) const
    {
        if (row < 0 || row >= rows_)
            throw DataError(QStringLiteral("记录序号 %1 超出范围").arg(row));
    }
    static double number(const Column& c, int row)
    {
        const Slot& s = c.cells[row];
        switch (c.tags[row]) {
        case Tag::Real: return s.d;
        case Tag::Date: return static_cast<double>(s.i) / 86400.0;
        case Tag::Currency: return currencyToDouble(s.i);
        case Tag::Decimal: return decimalToDouble(decimalAt(c, s));
        default: return static_cast<double>(s.i);
        }
    }

    static Decimal decimalAt(const Column& c, const Slot& s)
    {
        return parseDecimal(std::string_view(c.pool.data() + s.s.offset, s.s.length)).value_or(Decimal{});
    }
    static Decimal exactAt(const Column& c, int row)
    {
        return c.tags[row] == Tag::Currency ? Decimal::ofCurrency(c.cells[row].i) : decimalAt(c, c.cells[row]);
    }

    QString text(int row, int column, bool display) const
    {
        check(row);
        const Column& c = col(column);
        const Slot& s = c.cells[row];
        const FieldType type = c.info.def.dataType;
        switch (c.tags[row]) {
        case Tag::Null: return {};
        case Tag::Int:
            if (type == FieldType::ftBoolean)
                return booleanText(s.i != 0);
            if (c.style == ValueStyle::Currency || c.style == ValueStyle::Decimal)
                return fixedText(static_cast<double>(s.i), decimalsFor(c, display));
            return QString::number(s.i);
        case Tag::Real:
            if (type == FieldType::ftBoolean)
                return booleanText(s.d != 0);
            switch (c.style) {
            case ValueStyle::Single: return singleText(s.d, display);
            case ValueStyle::Currency:
            case ValueStyle::Decimal: return fixedText(s.d, decimalsFor(c, display));
            default: return doubleText(s.d, display);
            }
        case Tag::Currency:
            return QString::fromStdString(
                currencyText(s.i, currencyDecimals(c, display), display ? Rounding::HalfAway : Rounding::HalfEven));
        case Tag::Decimal:
            if (c.style == ValueStyle::ComputedDecimal)
                return QString::fromStdString(decimalText(normalized(decimalAt(c, s))));
            return QString::fromStdString(fixedDecimalText(decimalAt(c, s), decimalsFor(c, display),
                                                           display ? Rounding::HalfAway : Rounding::HalfEven));
        case Tag::Text: return QString::fromUtf8(c.pool.data() + s.s.offset, s.s.length);
        case Tag::Blob:
            return display ? binaryDisplayText() : hexText(std::string_view(c.pool.data() + s.s.offset, s.s.length));
        case Tag::Date: return dateText(civilFromSeconds(s.i));
        }
        return {};
    }
    // A Currency value in a column of another style is shown as Currency.
    static int currencyDecimals(const Column& c, bool display)
    {
        return c.style == ValueStyle::Decimal ? std::max(0, c.info.def.size) : (display ? 2 : 4);
    }
    static int decimalsFor(const Column& c, bool display)
    {
        if (c.style == ValueStyle::Currency)
            return display ? 2 : 4;
        return std::max(0, c.info.def.size); // Numeric: its scale
    }

    std::vector<Column> columns_;
    int rows_;
    SortOrder order_;
};

} // namespace

std::vector<std::int32_t> ResultTable::ranks(int column) const
{
    const int n = rowCount();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b, column) < 0; });
    std::vector<std::int32_t> out(n);
    std::int32_t rank = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && compare(order[i - 1], order[i], column) != 0)
            ++rank;
        out[order[i]] = rank;
    }
    return out;
}

namespace {

class SharedRows final : public ResultTable {
public:
    explicit SharedRows(std::shared_ptr<const ResultTable> rows) : rows_(std::move(rows)) {}
    int rowCount() const override { return rows_->rowCount(); }
    int columnCount() const override { return rows_->columnCount(); }
    const ResultField& field(int column) const override { return rows_->field(column); }
    bool isNull(int row, int column) const override { return rows_->isNull(row, column); }
    QVariant value(int row, int column) const override { return rows_->value(row, column); }
    QString editText(int row, int column) const override { return rows_->editText(row, column); }
    QString displayText(int row, int column) const override { return rows_->displayText(row, column); }
    QString canonicalText(int row, int column) const override { return rows_->canonicalText(row, column); }
    int compare(int rowA, int rowB, int column) const override { return rows_->compare(rowA, rowB, column); }
    std::vector<std::int32_t> ranks(int column) const override { return rows_->ranks(column); }
    std::vector<std::string> distinctEditTexts(int column, const DigitShapes& shapes) const override
    {
        return rows_->distinctEditTexts(column, shapes);
    }
    StoredCell storedCell(int row, int column) const override { return rows_->storedCell(row, column); }

private:
    std::shared_ptr<const ResultTable> rows_;
};

} // namespace

std::unique_ptr<ResultTable> sharedRows(std::shared_ptr<const ResultTable> rows)
{
    return std::make_unique<SharedRows>(std::move(rows));
}

StoredCell ResultTable::storedCell(int row, int column) const
{
    // Without storage of its own to point into, a text or binary value is
    // not given here.
    StoredCell out;
    const QVariant v = value(row, column);
    if (!v.isValid() || v.isNull())
        return out;
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.kind = StoredCell::Kind::Int;
        out.i = v.toBool() ? -1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        out.kind = StoredCell::Kind::Int;
        out.i = v.toLongLong();
        break;
    case QMetaType::Double:
        out.kind = StoredCell::Kind::Real;
        out.d = v.toDouble();
        break;
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        out.kind = StoredCell::Kind::Date;
        out.i = dateSeconds(
            {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second()});
        break;
    }
    default: throw DataError(QStringLiteral("内部错误：此结果不能逐格复制"));
    }
    return out;
}

std::vector<std::string> ResultTable::distinctEditTexts(int column, const DigitShapes& shapes) const
{
    ShapeSet out(shapes);
    const int n = rowCount();
    for (int r = 0; r < n; ++r)
        if (!isNull(r, column))
            out.add(editText(r, column).toUtf8().toStdString());
    return out.take();
}

struct ResultBuilder::Impl {
    std::vector<Column> columns;
    std::vector<TextInterner> interners; // one per column, for its texts
    int rows = 0;
    SortOrder order = SortOrder::General;

    Column& at(int column)
    {
        if (column < 0 || column >= static_cast<int>(columns.size()))
            throw DataError(QStringLiteral("字段序号 %1 超出范围").arg(column));
        return columns[column];
    }
    void push(int column, Tag tag, Slot slot)
    {
        Column& c = at(column);
        c.tags.push_back(tag);
        c.cells.push_back(slot);
    }
    void pushBytes(int column, Tag tag, std::string_view bytes)
    {
        Column& c = at(column);
        Slot s;
        std::uint64_t hash = 0;
        TextInterner* interner = tag == Tag::Text ? &interners[std::size_t(column)] : nullptr;
        if (interner)
            if (const std::optional<Span> same = interner->find(c.pool, bytes, hash)) {
                s.s = *same;
                c.tags.push_back(tag);
                c.cells.push_back(s);
                return;
            }
        if (c.pool.size() + bytes.size() > UINT32_MAX)
            throw DataError(QStringLiteral("结果太大，无法保存在内存中"));
        s.s.offset = static_cast<std::uint32_t>(c.pool.size());
        s.s.length = static_cast<std::uint32_t>(bytes.size());
        c.pool.append(bytes);
        c.tags.push_back(tag);
        c.cells.push_back(s);
        if (interner)
            interner->add(s.s, hash);
    }
};

ResultBuilder::ResultBuilder(std::vector<ResultField> fields) : d(std::make_unique<Impl>())
{
    d->columns.resize(fields.size());
    d->interners.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        d->columns[i].info = std::move(fields[i]);
        if (d->columns[i].info.def.name.isEmpty())
            d->columns[i].info.def.name = d->columns[i].info.fieldName;
    }
}
ResultBuilder::~ResultBuilder() = default;
ResultBuilder::ResultBuilder(ResultBuilder&&) noexcept = default;
ResultBuilder& ResultBuilder::operator=(ResultBuilder&&) noexcept = default;

int ResultBuilder::columnCount() const { return static_cast<int>(d->columns.size()); }
ResultField& ResultBuilder::fieldAt(int column) { return d->at(column).info; }
void ResultBuilder::setTextOrder(SortOrder order) { d->order = order; }

void ResultBuilder::setStyle(int column, ValueStyle style) { d->at(column).style = style; }

void ResultBuilder::reserve(int rows)
{
    for (Column& c : d->columns) {
        c.tags.reserve(rows);
        c.cells.reserve(rows);
    }
}

void ResultBuilder::appendNull(int column) { d->push(column, Tag::Null, Slot{.i = 0}); }
void ResultBuilder::appendInt(int column, std::int64_t v) { d->push(column, Tag::Int, Slot{.i = v}); }
void ResultBuilder::appendReal(int column, double v)
{
    Slot s;
    s.d = v;
    d->push(column, Tag::Real, s);
}
void ResultBuilder::appendCurrency(int column, std::int64_t tenThousandths)
{
    d->push(column, Tag::Currency, Slot{.i = tenThousandths});
}
void ResultBuilder::appendDecimal(int column, std::string_view exactText)
{
    d->pushBytes(column, Tag::Decimal, exactText);
}
void ResultBuilder::appendText(int column, std::string_view utf8) { d->pushBytes(column, Tag::Text, utf8); }
void ResultBuilder::appendBlob(int column, std::string_view bytes) { d->pushBytes(column, Tag::Blob, bytes); }
void ResultBuilder::appendDate(int column, std::int64_t seconds) { d->push(column, Tag::Date, Slot{.i = seconds}); }

void ResultBuilder::textsToDates(int column)
{
    Column& c = d->at(column);
    for (std::size_t r = 0; r < c.tags.size(); ++r) {
        if (c.tags[r] != Tag::Text)
            continue;
        const auto t = fromIsoText(std::string_view(c.pool.data() + c.cells[r].s.offset, c.cells[r].s.length));
        if (t) {
            c.tags.set(r, Tag::Date);
            c.cells[r].i = dateSeconds(*t);
        }
    }
}

void ResultBuilder::endRow()
{
    ++d->rows;
    for (const Column& c : d->columns)
        if (static_cast<int>(c.tags.size()) != d->rows)
            throw DataError(QStringLiteral("内部错误：结果行的值个数不一致"));
}

void ResultBuilder::addRow(const std::vector<QVariant>& values)
{
    if (values.size() != d->columns.size())
        throw DataError(
            QStringLiteral("内部错误：结果行有 %1 个值，应为 %2 个").arg(values.size()).arg(d->columns.size()));
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        const QVariant& v = values[i];
        if (!v.isValid() || v.isNull()) {
            appendNull(i);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool: appendInt(i, v.toBool() ? -1 : 0); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
        case QMetaType::SChar:
        case QMetaType::Long: appendInt(i, v.toLongLong()); break;
        case QMetaType::ULongLong: // may not fit a 64-bit integer
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float: appendReal(i, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            appendBlob(i, std::string_view(b.constData(), static_cast<std::size_t>(b.size())));
            break;
        }
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0), QTimeZone::utc())
                                                                : v.toDateTime();
            const QDate date = dt.date();
            const QTime time = dt.time();
            appendDate(i,
                       dateSeconds({date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()}));
            break;
        }
        default: {
            const QByteArray u = v.toString().toUtf8();
            appendText(i, std::string_view(u.constData(), static_cast<std::size_t>(u.size())));
        }
        }
    }
    endRow();
}

std::unique_ptr<ResultTable> ResultBuilder::finish()
{
    for (Column& c : d->columns) {
        if (c.style == ValueStyle::Auto)
            c.style = styleFor(c.info.def);
        // No shrink_to_fit: its copy would double the peak at the end of a
        // large load for a saving of at most the last growth step.
    }
    auto table = std::make_unique<ColumnTable>(std::move(d->columns), d->rows, d->order);
    d = std::make_unique<Impl>();
    return table;
}

} // namespace sorvane::data
