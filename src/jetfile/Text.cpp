#include "jetfile/Text.h"

#include "jetfile/index/Unicode.h"
#include "wire/CodePage.h"
#include "wire/Utf.h"

#include <cerrno>
#include <iconv.h>

namespace sorvane::jetfile {

bool utf8ToUtf16(std::string_view in, std::u16string& out)
{
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        std::uint32_t cp;
        std::size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xe0) == 0xc0) {
            cp = c & 0x1f;
            len = 2;
        } else if ((c & 0xf0) == 0xe0) {
            cp = c & 0x0f;
            len = 3;
        } else if ((c & 0xf8) == 0xf0) {
            cp = c & 0x07;
            len = 4;
        } else
            return false;
        if (i + len > in.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(in[i + k]);
            if ((d & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xd800 + (cp >> 10)));
            out.push_back(char16_t(0xdc00 + (cp & 0x3ff)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return true;
}

std::vector<std::uint8_t> encodeJet4Text(const std::u16string& text, bool compress)
{
    std::vector<std::uint8_t> out;
    bool oneByte = compress && !text.empty();
    for (char16_t c : text)
        oneByte = oneByte && c != 0 && c < 0x100;
    if (oneByte) {
        out.reserve(text.size() + 2);
        out.push_back(0xff);
        out.push_back(0xfe);
        for (char16_t c : text)
            out.push_back(std::uint8_t(c));
        return out;
    }
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(std::uint8_t(c));
        out.push_back(std::uint8_t(c >> 8));
    }
    return out;
}

std::string decodeJet4Text(const std::uint8_t* p, std::size_t n)
{
    std::string out;
    wire::decodeJet4Text(p, n, out);
    return out;
}

struct CodePageText::Impl {
    iconv_t to = iconv_t(-1);
    std::unique_ptr<wire::CodePageDecoder> from;
    ~Impl()
    {
        if (to != iconv_t(-1))
            iconv_close(to);
    }
};

CodePageText::CodePageText(int codePage) : impl_(std::make_unique<Impl>())
{
    const std::string name = codePage > 0 ? "CP" + std::to_string(codePage) : "CP1252";
    impl_->to = iconv_open(name.c_str(), "UTF-8");
    if (impl_->to == iconv_t(-1))
        impl_->to = iconv_open("CP1252", "UTF-8");
    impl_->from = std::make_unique<wire::CodePageDecoder>(codePage);
}

CodePageText::~CodePageText() = default;

bool CodePageText::encode(std::string_view utf8, std::string& out)
{
    out.clear();
    if (impl_->to == iconv_t(-1))
        return false;
    iconv(impl_->to, nullptr, nullptr, nullptr, nullptr);
    std::string buf(utf8.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(utf8.data());
    std::size_t srcLeft = utf8.size();
    char* dst = buf.data();
    std::size_t dstLeft = buf.size();
    if (iconv(impl_->to, &src, &srcLeft, &dst, &dstLeft) == std::size_t(-1))
        return false;
    if (iconv(impl_->to, nullptr, nullptr, &dst, &dstLeft) == std::size_t(-1))
        return false;
    out.assign(buf.data(), buf.size() - dstLeft);
    return true;
}

std::string CodePageText::decode(std::string_view bytes)
{
    std::string out;
    impl_->from->decode(bytes, out);
    return out;
}

std::string readJet4Name(ConstBytes b, std::size_t& at)
{
    const std::size_t n = u16(b, at);
    requireRange(b, at + 2, n);
    if (n % 2)
        throw Damaged("odd length of a UTF-16 name");
    std::u16string units(n / 2, u'\0');
    for (std::size_t i = 0; i < n / 2; ++i)
        units[i] = char16_t(u16(b, at + 2 + 2 * i));
    at += 2 + n;
    return index::utf16ToUtf8(units);
}

} // namespace sorvane::jetfile
