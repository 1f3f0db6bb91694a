// The text order: ICU's collation for the file's sort order at secondary
// strength, so case is ignored and accents count only after the letters
// themselves ("pate" < "Pâté" < "pates"). Joins and ORDER BY call this
// millions of times: text that is all ASCII on both sides is compared from a
// table of the collation's own weights for the ASCII characters (each is one
// weight or ignorable, and no ASCII sequence contracts), and equal leading
// bytes are skipped first there.
#include "data/core/TextOrder.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace sorvane::data {

namespace {

class Collation {
public:
    explicit Collation(const char* locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        coll_ = ucol_open(locale, &status);
        if (U_FAILURE(status) || !coll_) {
            status = U_ZERO_ERROR;
            coll_ = ucol_open("", &status);
        }
        if (coll_)
            ucol_setStrength(coll_, UCOL_SECONDARY);
        learnAscii();
    }
    ~Collation()
    {
        if (coll_)
            ucol_close(coll_);
    }
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;

    int utf8(const char* a, int na, const char* b, int nb) const noexcept
    {
        if (!coll_)
            return bytes(a, na, b, nb);
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(coll_, a, na, b, nb, &status);
        if (U_FAILURE(status))
            return bytes(a, na, b, nb);
        return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }
    int utf16(const QChar* a, qsizetype na, const QChar* b, qsizetype nb) const noexcept
    {
        if (!coll_ || na > INT32_MAX || nb > INT32_MAX)
            return 0;
        const UCollationResult r = ucol_strcoll(coll_, reinterpret_cast<const UChar*>(a), static_cast<int32_t>(na),
                                                reinterpret_cast<const UChar*>(b), static_cast<int32_t>(nb));
        return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }
    // The collation weight of an ASCII character; 0 when it is ignorable.
    std::uint8_t weight(unsigned c) const { return weight_[c & 0x7F]; }

private:
    static int bytes(const char* a, int na, const char* b, int nb)
    {
        const int c = std::memcmp(a, b, static_cast<std::size_t>(std::min(na, nb)));
        return c != 0 ? (c < 0 ? -1 : 1) : (na < nb ? -1 : na > nb ? 1 : 0);
    }

    // Ranks the 127 ASCII characters by the collation itself.
    void learnAscii()
    {
        std::array<char, 128> chars{};
        std::vector<char> kept;
        for (int c = 1; c < 128; ++c) {
            chars[c] = static_cast<char>(c);
            if (utf8(&chars[c], 1, "", 0) != 0)
                kept.push_back(static_cast<char>(c));
        }
        std::stable_sort(kept.begin(), kept.end(), [this](char x, char y) { return utf8(&x, 1, &y, 1) < 0; });
        std::uint8_t w = 0;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i == 0 || utf8(&kept[i - 1], 1, &kept[i], 1) != 0)
                ++w;
            weight_[static_cast<unsigned char>(kept[i])] = w;
        }
    }

    UCollator* coll_ = nullptr;
    std::array<std::uint8_t, 128> weight_{};
};

struct Collations {
    Collation general{"en_US"};
    Collation pinyin{"zh"};
    Collation stroke{"zh@collation=stroke"};
};

// Opened once, before main: comparisons then need no guard.
const Collations kCollations;

const Collations& collations() { return kCollations; }

inline const Collation& collation(SortOrder order)
{
    const Collations& all = collations();
    switch (order) {
    case SortOrder::ChinesePinyin: return all.pinyin;
    case SortOrder::ChineseStroke: return all.stroke;
    case SortOrder::General: break;
    }
    return all.general;
}

// Length of the equal leading bytes, eight at a time.
inline int sameBytes(const unsigned char* a, const unsigned char* b, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little)
                return i + std::countr_zero(x ^ y) / 8;
            break;
        }
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The fast path's key of one character: the collation's weight of an ASCII
// character (0: ignorable), or for General a Chinese character of the main
// block (U+4E00 to U+9FA5), which the collation orders by code point after
// every Latin letter. kOther: anything else, for the collation itself.
constexpr std::uint32_t kOther = 0xFFFFFFFF;

inline std::uint32_t key(const Collation& c, bool han, std::uint32_t cp)
{
    if (cp < 0x80)
        return c.weight(cp);
    if (han && cp >= 0x4E00 && cp <= 0x9FA5)
        return 0x10000 + cp;
    return kOther;
}

// Next code point of UTF-8 text at p (moved past it); malformed: kOther.
[[gnu::always_inline]] inline std::uint32_t nextUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char c = *p;
    if (c < 0x80) {
        ++p;
        return c;
    }
    if ((c & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        const std::uint32_t cp = (std::uint32_t(c & 0x0F) << 12) | (std::uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        p += 3;
        return cp;
    }
    ++p;
    return kOther;
}

struct Utf8Reader {
    [[gnu::always_inline]] std::uint32_t operator()(const unsigned char*& p, const unsigned char* end) const
    {
        return nextUtf8(p, end);
    }
};

struct Utf16Reader {
    [[gnu::always_inline]] std::uint32_t operator()(const char16_t*& p, const char16_t*) const { return *p++; }
};

// Compares two texts by the keys of their characters up to the first
// difference; sets simple false, and gives nothing meaningful, when a
// character before it has no key.
template <typename Char, typename Next>
int compareSimple(const Collation& c, bool han, const Char* a, const Char* ea, const Char* b, const Char* eb,
                  bool& simple, Next next)
{
    for (;;) {
        std::uint32_t ka = 0, kb = 0;
        while (a < ea && (ka = key(c, han, next(a, ea))) == 0) {}
        while (b < eb && (kb = key(c, han, next(b, eb))) == 0) {}
        if (ka == kOther || kb == kOther) {
            simple = false;
            return 0;
        }
        // A first difference between letters of different weight decides:
        // what follows (accents, other scripts) counts only after it, and no
        // ASCII character or Chinese character begins a contraction.
        if (ka != kb)
            return ka < kb ? -1 : 1;
        if (ka == 0)
            return 0; // both ran out
    }
}

} // namespace

SortOrder sortOrderOfLocale(int lcid)
{
    switch (lcid) {
    case 2052: return SortOrder::ChinesePinyin;    // Chinese (PRC)
    case 0x20804: return SortOrder::ChineseStroke; // Chinese (PRC), stroke count
    default: return SortOrder::General;
    }
}

namespace {

// A Chinese character of the main block as UTF-8 at p (three bytes, which
// the caller has); its code point, or 0.
[[gnu::always_inline]] inline std::uint32_t hanAt(const unsigned char* p)
{
    // The bytes as whole words from the start: read byte by byte, the
    // compiler kept one on the stack and read it back wider, a stall on
    // every call.
    const std::uint32_t b0 = p[0], b1 = p[1], b2 = p[2];
    if (b0 < 0xE4 || b0 > 0xE9 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80)
        return 0;
    const std::uint32_t cp = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
    return cp >= 0x4E00 && cp <= 0x9FA5 ? cp : 0;
}

// The comparison decided by the first character that differs, when both
// characters have keys of their own that differ and the character before
// them has a key: -1 or 1; 0 when that does not hold (the caller then
// compares as usual). Most comparisons of a join or a GROUP BY end here.
[[gnu::always_inline]] inline int firstDifference(const Collation& c, bool han, const unsigned char* pa, int na,
                                                  const unsigned char* pb, int nb, int same)
{
    if (same >= na || same >= nb)
        return 0;
    if (same > 0) {
        const unsigned char before = pa[same - 1];
        const bool keyed = before < 0x80 || (han && same >= 3 && hanAt(pa + same - 3) != 0);
        if (!keyed)
            return 0;
    }
    const unsigned char x = pa[same], y = pb[same];
    if (x < 0x80 && y < 0x80) {
        const std::uint8_t wx = c.weight(x), wy = c.weight(y);
        if (wx == 0 || wy == 0 || wx == wy)
            return 0;
        return wx < wy ? -1 : 1;
    }
    if (!han)
        return 0;
    // In the General order a Chinese character comes after every ASCII one
    // that is not ignorable, and Chinese characters follow their code
    // points, which order as their UTF-8 does.
    const std::uint32_t cx = x >= 0x80 && same + 3 <= na ? hanAt(pa + same) : 0;
    const std::uint32_t cy = y >= 0x80 && same + 3 <= nb ? hanAt(pb + same) : 0;
    if (cx && cy)
        return cx < cy ? -1 : 1;
    if (cx && y < 0x80 && c.weight(y) != 0)
        return 1;
    if (cy && x < 0x80 && c.weight(x) != 0)
        return -1;
    return 0;
}

} // namespace

int compareUtf8(const char* a, int na, const char* b, int nb, SortOrder order) noexcept
{
    const Collation& c = collation(order);
    const bool han = order == SortOrder::General;
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    int same = sameBytes(pa, pb, na < nb ? na : nb);
    if (same == na && same == nb)
        return 0;
    // Equal leading characters weigh alike in both texts, so the comparison
    // may start after them, at a character's start (Chinese characters often
    // share their first bytes), provided the character before it has a key
    // (it then joins nothing that follows it); the rest of both texts must
    // have keys too, or the collation compares them whole.
    while (same > 0 && ((same < na && (pa[same] & 0xC0) == 0x80) || (same < nb && (pb[same] & 0xC0) == 0x80)))
        --same;
    if (const int r = firstDifference(c, han, pa, na, pb, nb, same))
        return r;
    bool simple = true;
    if (same > 0) {
        const unsigned char* before = pa + same - 1;
        if (*before >= 0x80) {
            before = same >= 3 ? pa + same - 3 : pa;
            simple = key(c, han, nextUtf8(before, pa + same)) != kOther && before == pa + same;
        }
    }
    if (simple) {
        const int r = compareSimple(c, han, pa + same, pa + na, pb + same, pb + nb, simple, Utf8Reader{});
        if (simple)
            return r;
    }
    return c.utf8(a, na, b, nb);
}

int compareText(const QString& a, const QString& b, SortOrder order) noexcept
{
    const Collation& c = collation(order);
    const bool han = order == SortOrder::General;
    const qsizetype na = a.size(), nb = b.size();
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype shorter = na < nb ? na : nb;
    qsizetype same = 0;
    while (same < shorter && pa[same] == pb[same])
        ++same;
    if (same == na && same == nb)
        return 0;
    // As for UTF-8: the tails alone decide when the character before them
    // has a key.
    bool simple = same == 0 || key(c, han, pa[same - 1]) != kOther;
    if (simple) {
        const int r = compareSimple(c, han, pa + same, pa + na, pb + same, pb + nb, simple, Utf16Reader{});
        if (simple)
            return r;
    }
    return c.utf16(a.constData(), na, b.constData(), nb);
}

std::vector<std::int32_t> rankTexts(const std::vector<QString>& texts, SortOrder order)
{
    std::vector<int> sorted(texts.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return compareText(texts[a], texts[b], order) < 0; });
    std::vector<std::int32_t> rank(texts.size());
    std::int32_t r = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && compareText(texts[sorted[i - 1]], texts[sorted[i]], order) != 0)
            ++r;
        rank[sorted[i]] = r;
    }
    return rank;
}

} // namespace sorvane::data
