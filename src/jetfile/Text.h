#pragma once
// Text as Jet stores it. Jet 4: UTF-16LE, or the compressed form (FF FE, then
// runs of one byte per character, a 00 switching to and from two-byte runs)
// where the column allows it. Jet 3: the file's code page.
#include "jetfile/Bytes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::jetfile {

// UTF-8 to UTF-16 code units; false for bytes that are no UTF-8.
bool utf8ToUtf16(std::string_view in, std::u16string& out);

// Jet 4 stored form. compress: the column allows the compressed form; it is
// used when every character is one byte in it.
std::vector<std::uint8_t> encodeJet4Text(const std::u16string& text, bool compress);
std::string decodeJet4Text(const std::uint8_t* p, std::size_t n);

// A name in a Jet 4 definition at `at` (a 16-bit byte count, then UTF-16LE,
// never compressed); `at` moves past it. Throws Damaged when it does not fit.
std::string readJet4Name(ConstBytes b, std::size_t& at);

class CodePageText {
public:
    explicit CodePageText(int codePage);
    ~CodePageText();
    CodePageText(const CodePageText&) = delete;
    CodePageText& operator=(const CodePageText&) = delete;

    // False when a character has no code in the code page.
    bool encode(std::string_view utf8, std::string& out);
    std::string decode(std::string_view bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sorvane::jetfile
