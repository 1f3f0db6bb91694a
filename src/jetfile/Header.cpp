#include "jetfile/Header.h"

#include "jetfile/Rc4.h"
#include "jetfile/Refused.h"

#include <array>
#include <cstring>
#include <vector>

namespace sorvane::jetfile {

DatabaseHeader DatabaseHeader::parse(ConstBytes b)
{
    if (b.size() < kHeaderBytes)
        throw Damaged("file shorter than a database header");
    static const char kMagic[] = "Standard Jet DB";
    if (u32(b, 0) != 0x100 || std::memcmp(b.data() + 4, kMagic, 15) != 0)
        throw Damaged("not a Jet database");
    const std::uint8_t version = u8(b, 0x14);
    if (version > 1)
        throw Refused("此文件的格式不是 Jet 3 或 Jet 4，无法写入");
    DatabaseHeader h;
    h.format.jetVersion = version == 0 ? 3 : 4;
    h.format.pageSize = version == 0 ? 2048 : 4096;
    const std::size_t encoded = version == 0 ? 126 : 128;
    std::vector<std::uint8_t> plain(b.begin(), b.begin() + std::ptrdiff_t(0x18 + encoded));
    static const std::array<std::uint8_t, 4> kHeaderKey{0xc7, 0xda, 0x39, 0x6b};
    rc4(kHeaderKey, MutableBytes(plain).subspan(0x18, encoded));
    const ConstBytes p(plain);
    h.codePage = u16(p, 0x3c);
    h.databaseKey = u32(p, 0x3e);
    h.sortOrder = version == 0 ? u16(p, 0x3a) : u32(p, 0x6e);
    return h;
}

} // namespace sorvane::jetfile
