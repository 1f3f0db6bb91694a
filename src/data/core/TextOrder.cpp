// The text order: case-insensitive. Letters are compared after
// full case folding, then everything by code point, so "abc" = "ABC",
// "_" < "a", and Chinese and accented Latin fall in code-point order (a
// locale collation would be nicer but costs far more per call, and joins and
// ORDER BY call this millions of times).
//
// Speed: equal leading bytes are skipped in one pass (equal texts return at
// once, and names sharing a long prefix compare only their tails), and a
// bitmap of the BMP code points that fold at all keeps Chinese and most
// other text away from QChar::toCaseFolded.
#include "data/core/TextOrder.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace sorvane::data {

namespace {

class FoldingBits {
public:
    FoldingBits()
    {
        for (char32_t c = 0; c < 0x10000; ++c)
            if (QChar::toCaseFolded(c) != c)
                bits_[c >> 6] |= std::uint64_t(1) << (c & 63);
    }
    bool folds(char32_t c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }

private:
    std::array<std::uint64_t, 0x10000 / 64> bits_{};
};

const FoldingBits& foldingBits()
{
    static const FoldingBits bits;
    return bits;
}

inline char32_t foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

inline char32_t fold(char32_t c)
{
    if (c < 0x80)
        return foldAscii(static_cast<unsigned char>(c));
    if (c < 0x10000 && !foldingBits().folds(c))
        return c;
    return QChar::toCaseFolded(c);
}

inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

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

// Next code point of UTF-8 text; malformed bytes count as themselves.
// A byte that is not a continuation byte always starts a code point: a lead
// byte only takes the continuation bytes that follow it.
inline char32_t nextUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char c = *p;
    const std::ptrdiff_t left = end - p;
    // Chinese first: three bytes.
    if ((c & 0xF0) == 0xE0 && left >= 3 && isContinuation(p[1]) && isContinuation(p[2])) {
        const char32_t cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        p += 3;
        return cp;
    }
    ++p;
    if (c < 0x80)
        return c;
    if ((c & 0xE0) == 0xC0 && left >= 2 && isContinuation(p[0])) {
        return (char32_t(c & 0x1F) << 6) | (*p++ & 0x3F);
    }
    if (c >= 0xF0 && left >= 4 && isContinuation(p[0]) && isContinuation(p[1]) && isContinuation(p[2])) {
        const char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(p[0] & 0x3F) << 12) | (char32_t(p[1] & 0x3F) << 6)
            | (p[2] & 0x3F);
        p += 3;
        return cp;
    }
    return 0xDC00 + c;
}

inline char32_t nextUtf16(const QChar*& p, const QChar* end)
{
    const char16_t c = (p++)->unicode();
    if (QChar::isHighSurrogate(c) && p < end && p->isLowSurrogate())
        return QChar::surrogateToUcs4(c, (p++)->unicode());
    return c;
}

struct FoldedPair {
    char32_t a, b;
};

// Compares the rest of two texts by folded code point; next(pa, ea, pb, eb)
// gives the folded code points at pa and pb and moves both past them.
template <typename P, typename Next>
inline int compareFolded(P pa, P ea, P pb, P eb, Next next)
{
    while (pa < ea && pb < eb) {
        const auto [ca, cb] = next(pa, ea, pb, eb);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

} // namespace

int compareUtf8(const char* a, int na, const char* b, int nb) noexcept
{
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    int same = sameBytes(pa, pb, na < nb ? na : nb);
    if (same == na && same == nb)
        return 0;
    // Back to a code point start in both texts: the equal bytes before it
    // decode (and fold) alike, since no sequence there reaches past it.
    while (same > 0 && ((same < na && isContinuation(pa[same])) || (same < nb && isContinuation(pb[same]))))
        --same;
    using Byte = const unsigned char*;
    return compareFolded(pa + same, pa + na, pb + same, pb + nb, [](Byte& x, Byte ex, Byte& y, Byte ey) {
        if (*x < 0x80 && *y < 0x80)
            return FoldedPair{foldAscii(*x++), foldAscii(*y++)};
        return FoldedPair{fold(nextUtf8(x, ex)), fold(nextUtf8(y, ey))};
    });
}

int compareText(const QString& a, const QString& b) noexcept
{
    const qsizetype na = a.size(), nb = b.size();
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    const qsizetype shorter = na < nb ? na : nb;
    qsizetype same = 0;
    while (same < shorter && pa[same] == pb[same])
        ++same;
    if (same == na && same == nb)
        return 0;
    // A low surrogate may be the second half of the pair before it.
    while (same > 0 && ((same < na && pa[same].isLowSurrogate()) || (same < nb && pb[same].isLowSurrogate())))
        --same;
    return compareFolded(pa + same, pa + na, pb + same, pb + nb,
                         [](const QChar*& x, const QChar* ex, const QChar*& y, const QChar* ey) {
                             return FoldedPair{fold(nextUtf16(x, ex)), fold(nextUtf16(y, ey))};
                         });
}

std::vector<std::int32_t> rankTexts(const std::vector<QString>& texts)
{
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compareText(texts[a], texts[b]) < 0; });
    std::vector<std::int32_t> rank(texts.size());
    std::int32_t r = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compareText(texts[order[i - 1]], texts[order[i]]) != 0)
            ++r;
        rank[order[i]] = r;
    }
    return rank;
}

} // namespace sorvane::data
