#pragma once
// Numbers to text and back in the C locale's form whatever the machine's
// locale is: the C library's printf and strtod follow LC_NUMERIC, which Qt
// takes from the environment, so under a German locale they would write and
// read a decimal comma.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::data {

// What printf writes for %.*f (fixed), %.*e (scientific) and %.*g (general)
// with that precision, in the C locale.
std::string cNumber(double value, std::chars_format format, int precision);

// A whole text read as a double in the C locale's form (digits, one point,
// an exponent); nullopt when it is not exactly that.
std::optional<double> parseCNumber(std::string_view text);

} // namespace sorvane::data
