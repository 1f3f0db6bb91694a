#include "data/core/NativePath.h"

namespace sorvane::data {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Length of the well-formed UTF-8 sequence at p (n bytes left), 0 if none.
int sequenceLength(const unsigned char* p, qsizetype n)
{
    const unsigned char b = p[0];
    int len = 0;
    char32_t min = 0;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    char32_t c = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

QString pathFromNative(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype at = 0; at < n;) {
        const int len = sequenceLength(p + at, n - at);
        if (len == 0) {
            out += QChar(char16_t(kEscapeBase + p[at]));
            ++at;
        } else {
            out += QString::fromUtf8(reinterpret_cast<const char*>(p + at), len);
            at += len;
        }
    }
    return out;
}

QByteArray nativePath(const QString& path)
{
    QByteArray out;
    out.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype at = 0; at < n; ++at) {
        const char16_t u = path[at].unicode();
        if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            out += char(u - kEscapeBase);
        } else if (QChar::isHighSurrogate(u) && at + 1 < n && QChar::isLowSurrogate(path[at + 1].unicode())) {
            out += QString(path.constData() + at, 2).toUtf8();
            ++at;
        } else {
            out += QString(QChar(u)).toUtf8();
        }
    }
    return out;
}

} // namespace sorvane::data
