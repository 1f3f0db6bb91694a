#pragma once
// Single- and double-byte Windows code pages to UTF-8 (Jet 3 text).
#include <memory>
#include <string>
#include <string_view>

namespace sorvane::wire {

class CodePageDecoder {
public:
    // Code page 0 or one iconv does not know falls back to 1252, the
    // default of Western Jet 3 files.
    explicit CodePageDecoder(int codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Bytes that do not decode become U+FFFD; nothing is dropped silently.
    void decode(std::string_view in, std::string& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sorvane::wire
