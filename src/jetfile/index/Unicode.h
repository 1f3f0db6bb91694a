#pragma once
// The few Unicode conversions the index code needs: names (UTF-16 in Jet 4
// definitions) and text values (UTF-8 in, code points for key encoding).
#include <string>
#include <string_view>

namespace sorvane::jetfile::index {

// A lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);
// False for bytes that are not UTF-8.
bool utf8ToCodePoints(std::string_view s, std::u32string& out);
void appendUtf8(char32_t c, std::string& out);

} // namespace sorvane::jetfile::index
