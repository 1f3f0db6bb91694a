#include "wire/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <string>

namespace sorvane::wire {

struct CodePageDecoder::Impl {
    iconv_t cd = iconv_t(-1);
    ~Impl()
    {
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

CodePageDecoder::CodePageDecoder(int codePage) : impl_(std::make_unique<Impl>())
{
    const std::string names[] = {
        "CP" + std::to_string(codePage),
        "WINDOWS-" + std::to_string(codePage),
        codePage == 936 ? "GBK" : "",
        "CP1252",
    };
    for (const std::string& n : names) {
        if (n.empty() || codePage <= 0)
            continue;
        impl_->cd = iconv_open("UTF-8", n.c_str());
        if (impl_->cd != iconv_t(-1))
            return;
    }
    impl_->cd = iconv_open("UTF-8", "CP1252");
}

CodePageDecoder::~CodePageDecoder() = default;

void CodePageDecoder::decode(std::string_view in, std::string& out)
{
    out.clear();
    if (in.empty())
        return;
    if (impl_->cd == iconv_t(-1)) { // no iconv at all: Latin-1 keeps the bytes readable
        for (unsigned char c : in) {
            if (c < 0x80) {
                out.push_back(char(c));
            } else {
                out.push_back(char(0xC0 | (c >> 6)));
                out.push_back(char(0x80 | (c & 0x3F)));
            }
        }
        return;
    }
    iconv(impl_->cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 4 + 8);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(impl_->cd, &src, &srcLeft, &dst, &dstLeft) != std::size_t(-1))
            break;
        if (errno == E2BIG) {
            std::size_t used = std::size_t(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: one undecodable byte becomes U+FFFD.
        if (dstLeft < 3) {
            std::size_t used = std::size_t(dst - out.data());
            out.resize(out.size() + 16);
            dst = out.data() + used;
            dstLeft = out.size() - used;
        }
        *dst++ = char(0xEF);
        *dst++ = char(0xBF);
        *dst++ = char(0xBD);
        dstLeft -= 3;
        ++src;
        --srcLeft;
    }
    out.resize(std::size_t(dst - out.data()));
}

} // namespace sorvane::wire
