// The provider's text order: case-insensitive. Letters are compared after
// full case folding, then everything by code point, so "abc" = "ABC",
// "_" < "a", and Chinese and accented Latin fall in code-point order (a
// locale collation would be nicer but costs far more per call, and joins and
// ORDER BY call this millions of times). Plain ASCII never leaves the fast
// path.
#include "data/jetsql/JetSql.h"
#include "data/jetsql/TextOrder.h"

#include <QChar>

namespace sorvane::data::jetsql {

namespace {

inline char32_t foldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

inline char32_t fold(char32_t c)
{
    return c < 0x80 ? foldAscii(static_cast<unsigned char>(c)) : QChar::toCaseFolded(c);
}

// Next code point of UTF-8 text; malformed bytes count as themselves.
inline char32_t nextUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    if (extra == 0 || end - p < extra)
        return 0xDC00 + c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xDC00 + c;
    }
    for (int i = 0; i < extra; ++i)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

inline char32_t nextUtf16(const QChar*& p, const QChar* end)
{
    const char16_t c = (p++)->unicode();
    if (QChar::isHighSurrogate(c) && p < end && p->isLowSurrogate())
        return QChar::surrogateToUcs4(c, (p++)->unicode());
    return c;
}

} // namespace

int compareUtf8(const char* a, int na, const char* b, int nb)
{
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    const auto ea = pa + na;
    const auto eb = pb + nb;
    while (pa < ea && pb < eb) {
        if (*pa < 0x80 && *pb < 0x80) {
            const char32_t ca = foldAscii(*pa++);
            const char32_t cb = foldAscii(*pb++);
            if (ca != cb)
                return ca < cb ? -1 : 1;
            continue;
        }
        const char32_t ca = fold(nextUtf8(pa, ea));
        const char32_t cb = fold(nextUtf8(pb, eb));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

int compareText(const QString& a, const QString& b)
{
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    const QChar* ea = pa + a.size();
    const QChar* eb = pb + b.size();
    while (pa < ea && pb < eb) {
        const char32_t ca = fold(nextUtf16(pa, ea));
        const char32_t cb = fold(nextUtf16(pb, eb));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

} // namespace sorvane::data::jetsql
