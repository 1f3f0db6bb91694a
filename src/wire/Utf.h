#pragma once
// UTF-16 to UTF-8 with surrogate pairs joined, so characters outside the BMP
// (𠮷, 😀) survive; a lone surrogate becomes U+FFFD.
#include <cstddef>
#include <string>

namespace sorvane::wire {

void appendUtf16AsUtf8(const char16_t* s, std::size_t n, std::string& out);
inline std::string utf16ToUtf8(const char16_t* s, std::size_t n)
{
    std::string out;
    appendUtf16AsUtf8(s, n, out);
    return out;
}

// Jet 4 text as stored: UTF-16LE, or the "compressed" form that starts with
// FF FE and switches between one-byte (Latin-1) and two-byte runs at each 00.
void decodeJet4Text(const unsigned char* p, std::size_t n, std::string& out);

} // namespace sorvane::wire
