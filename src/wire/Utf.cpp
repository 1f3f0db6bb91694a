#include "wire/Utf.h"

namespace sorvane::wire {

namespace {

// Writes UTF-8 into a buffer sized for the worst case beforehand (three
// bytes per UTF-16 unit, four per pair), so that no byte goes through a
// check of the string's capacity: the reader decodes every text of every
// row here.
class Utf8Writer {
public:
    explicit Utf8Writer(char* p) : p_(p) {}

    void unit(char16_t u)
    {
        if (u < 0x80 && !high_) [[likely]] {
            *p_++ = char(u);
            return;
        }
        if (high_) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                put(0x10000 + ((char32_t(high_) - 0xD800) << 10) + (char32_t(u) - 0xDC00));
                high_ = 0;
                return;
            }
            put(0xFFFD);
            high_ = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            high_ = u;
        else if (u >= 0xDC00 && u <= 0xDFFF)
            put(0xFFFD);
        else
            put(u);
    }
    // An ASCII unit with no high surrogate waiting.
    bool ascii(char16_t u) const { return u < 0x80 && !high_; }
    void byte(char c) { *p_++ = c; }
    char* finish()
    {
        if (high_)
            put(0xFFFD);
        high_ = 0;
        return p_;
    }

private:
    void put(char32_t c)
    {
        if (c < 0x80) {
            *p_++ = char(c);
        } else if (c < 0x800) {
            *p_++ = char(0xC0 | (c >> 6));
            *p_++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *p_++ = char(0xE0 | (c >> 12));
            *p_++ = char(0x80 | ((c >> 6) & 0x3F));
            *p_++ = char(0x80 | (c & 0x3F));
        } else {
            *p_++ = char(0xF0 | (c >> 18));
            *p_++ = char(0x80 | ((c >> 12) & 0x3F));
            *p_++ = char(0x80 | ((c >> 6) & 0x3F));
            *p_++ = char(0x80 | (c & 0x3F));
        }
    }

    char* p_;
    char16_t high_ = 0;
};

} // namespace

void appendUtf16AsUtf8(const char16_t* s, std::size_t n, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + 3 * n);
    Utf8Writer w(out.data() + start);
    for (std::size_t i = 0; i < n; ++i)
        w.unit(s[i]);
    out.resize(std::size_t(w.finish() - out.data()));
}

void decodeJet4Text(const unsigned char* p, std::size_t n, std::string& out)
{
    // At most three bytes for each unit of two bytes, and two for each
    // one-byte character of the compressed form.
    out.resize(2 * n + 3);
    Utf8Writer w(out.data());
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                if (p[i] < 0x80 && w.ascii(p[i]))
                    w.byte(char(p[i]));
                else
                    w.unit(p[i]);
                ++i;
            } else if (i + 1 < n) {
                w.unit(char16_t(p[i] | (p[i + 1] << 8)));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i + 1 < n; i += 2)
            w.unit(char16_t(p[i] | (p[i + 1] << 8)));
    }
    out.resize(std::size_t(w.finish() - out.data()));
}

} // namespace sorvane::wire
