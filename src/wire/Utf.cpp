#include "wire/Utf.h"

namespace sorvane::wire {

namespace {

inline void put(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Pending high surrogate across calls of unit().
struct Utf16Sink {
    std::string& out;
    char16_t high = 0;
    void unit(char16_t u)
    {
        if (high) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                put(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(u) - 0xDC00), out);
                high = 0;
                return;
            }
            put(0xFFFD, out);
            high = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            high = u;
        else if (u >= 0xDC00 && u <= 0xDFFF)
            put(0xFFFD, out);
        else
            put(u, out);
    }
    void finish()
    {
        if (high)
            put(0xFFFD, out);
        high = 0;
    }
};

} // namespace

void appendUtf16AsUtf8(const char16_t* s, std::size_t n, std::string& out)
{
    Utf16Sink sink{out};
    for (std::size_t i = 0; i < n; ++i)
        sink.unit(s[i]);
    sink.finish();
}

void decodeJet4Text(const unsigned char* p, std::size_t n, std::string& out)
{
    out.clear();
    Utf16Sink sink{out};
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                sink.unit(p[i]);
                ++i;
            } else if (i + 1 < n) {
                sink.unit(char16_t(p[i] | (p[i + 1] << 8)));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        // ASCII fast path: most values in most files.
        out.reserve(n / 2);
        for (std::size_t i = 0; i + 1 < n; i += 2)
            sink.unit(char16_t(p[i] | (p[i + 1] << 8)));
    }
    sink.finish();
}

} // namespace sorvane::wire
