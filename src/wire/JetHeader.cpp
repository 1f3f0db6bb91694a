#include "wire/JetHeader.h"

#include "wire/CodePage.h"
#include "wire/Utf.h"

#include <cstdint>
#include <cstring>

namespace sorvane::wire {

namespace {

// The header from 0x18 on is RC4-scrambled with a fixed key.
void rc4(const unsigned char* key, std::size_t keyLen, unsigned char* data, std::size_t n)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[std::size_t(i) % keyLen]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 0xff];
    }
}

} // namespace

std::optional<JetHeader> parseJetHeader(const unsigned char* data, std::size_t n)
{
    if (n < kJetHeaderBytes)
        return std::nullopt;
    if (std::memcmp(data + 4, "Standard Jet DB", 16) != 0 && std::memcmp(data + 4, "Standard ACE DB", 16) != 0)
        return std::nullopt;
    unsigned char h[kJetHeaderBytes];
    std::memcpy(h, data, kJetHeaderBytes);
    static const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    rc4(key, 4, h + 0x18, 128);

    JetHeader hd;
    hd.version = data[0x14];
    hd.codePage = h[0x3C] | (h[0x3D] << 8);
    const std::size_t sortAt = hd.jet3() ? 0x3A : 0x6E;
    hd.sortOrder = h[sortAt] | (h[sortAt + 1] << 8);
    if (hd.jet3()) {
        // 20 bytes in the file's code page, no mask.
        std::size_t len = 0;
        while (len < 20 && h[0x42 + len] != 0)
            ++len;
        CodePageDecoder(hd.codePage)
            .decode(std::string_view(reinterpret_cast<const char*>(h + 0x42), len), hd.password);
    } else {
        // 40 bytes of UCS-2, masked with the creation date (0x72) as int32.
        double created;
        std::memcpy(&created, h + 0x72, 8);
        std::int32_t m = 0;
        if (created == created && created > -2147483648.0 && created < 2147483648.0)
            m = std::int32_t(created);
        unsigned char mask[4];
        std::memcpy(mask, &m, 4);
        std::u16string pw;
        for (int k = 0; k < 40; k += 2) {
            char16_t c = char16_t((h[0x42 + k] ^ mask[k % 4]) | ((h[0x43 + k] ^ mask[(k + 1) % 4]) << 8));
            if (c == 0)
                break;
            pw.push_back(c);
        }
        hd.password = utf16ToUtf8(pw.data(), pw.size());
    }
    return hd;
}

} // namespace sorvane::wire
