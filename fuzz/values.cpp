// The reader's value decoders on any bytes: Numeric, GUID, Jet 4 and code
// page text, the Jet header, and long values over rows made from the input.
// None may crash, and a long value never holds more bytes than its rows do.
#include "mdbreader/decode/Decode.h"
#include "wire/CodePage.h"
#include "wire/JetHeader.h"
#include "wire/StoredValue.h"
#include "wire/Utf.h"

#include <cstdlib>
#include <cstring>
#include <map>

using namespace sorvane;

namespace {

// After the 12-byte field: rows as pointer (4 bytes), length (1 byte), bytes.
void longValue(const std::uint8_t* p, std::size_t n)
{
    const std::size_t fieldSize = std::min<std::size_t>(n, 12 + (n > 12 ? p[12] % 32 : 0));
    std::map<std::uint32_t, std::string> rows;
    std::size_t total = 0;
    for (std::size_t at = fieldSize; at + 5 <= n;) {
        std::uint32_t ptr;
        std::memcpy(&ptr, p + at, 4);
        const std::size_t len = std::min<std::size_t>(p[at + 4], n - at - 5);
        rows[ptr].assign(reinterpret_cast<const char*>(p + at + 5), len);
        at += 5 + len;
    }
    for (const auto& r : rows)
        total += r.second.size();
    std::string out;
    try {
        mdbreader::readLongValue(
            p, fieldSize,
            [&](std::uint32_t pgRow, std::size_t& size) -> const unsigned char* {
                const auto it = rows.find(pgRow);
                if (it == rows.end())
                    return nullptr;
                size = it->second.size();
                return reinterpret_cast<const unsigned char*>(it->second.data());
            },
            out);
    } catch (const mdbreader::DamagedValue&) {
        return;
    }
    if (out.size() > total + fieldSize)
        std::abort(); // bytes from nowhere: a loop read twice
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t* p = data + 1;
    const std::size_t n = size - 1;
    std::string out;
    switch (data[0] % 6) {
    case 0:
        if (n >= 18)
            out = wire::numericText(p, int(p[17]) - 8);
        break;
    case 1:
        if (n >= 16)
            out = wire::guidText(p);
        break;
    case 2: wire::decodeJet4Text(p, n, out); break;
    case 3:
        if (n >= 2) {
            static const int pages[] = {0, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257};
            wire::CodePageDecoder dec(pages[p[0] % std::size(pages)]);
            dec.decode(std::string_view(reinterpret_cast<const char*>(p + 1), n - 1), out);
        }
        break;
    case 4: (void)wire::parseJetHeader(p, n); break;
    case 5: longValue(p, n); break;
    }
    return 0;
}
