#pragma once
// The one error of the file-format layer: a structure that does not parse
// (an offset past the page, a count that cannot be, a chain that loops).
// Callers turn it into a message that names the file and the table.
#include <stdexcept>
#include <string>

namespace sorvane::jetfile {

class Damaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace sorvane::jetfile
