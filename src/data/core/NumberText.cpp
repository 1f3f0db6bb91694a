#include "data/core/NumberText.h"

#include <system_error>

namespace sorvane::data {

std::string cNumber(double value, std::chars_format format, int precision)
{
    // Fixed notation of the largest double with 28 decimals fits easily.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, value, format, precision);
    if (r.ec == std::errc())
        return std::string(buf, r.ptr);
    std::string big(4096, '\0');
    r = std::to_chars(big.data(), big.data() + big.size(), value, format, precision);
    big.resize(r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - big.data()) : 0);
    return big;
}

std::optional<double> parseCNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double d = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return d;
}

} // namespace sorvane::data
