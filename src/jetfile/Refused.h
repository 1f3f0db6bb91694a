#pragma once
// A change the writer will not make on a sound file (a value that does not
// fit its column, a row too long for a page, an index it cannot keep): the
// message is for the user, in Chinese, and names the table and column.
#include <stdexcept>
#include <string>

namespace sorvane::jetfile {

class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace sorvane::jetfile
