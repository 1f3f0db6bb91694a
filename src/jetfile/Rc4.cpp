#include "jetfile/Rc4.h"

#include <array>
#include <utility>

namespace sorvane::jetfile {

void rc4(ConstBytes key, MutableBytes data)
{
    if (key.empty())
        return;
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = std::uint8_t(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = std::uint8_t(j + s[i] + key[std::size_t(i) % key.size()]);
        std::swap(s[i], s[j]);
    }
    std::uint8_t a = 0, b = 0;
    for (std::uint8_t& c : data) {
        a = std::uint8_t(a + 1);
        b = std::uint8_t(b + s[a]);
        std::swap(s[a], s[b]);
        c ^= s[std::uint8_t(s[a] + s[b])];
    }
}

} // namespace sorvane::jetfile
