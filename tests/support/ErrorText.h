#pragma once
// The message of the DataError an action ends with, for tests of the layers
// that link the data core.
#include "data/core/DataError.h"

#include <functional>
#include <string>

namespace sorvane::test {

// The message, or "<no error>" when the action ends without one.
inline std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const data::DataError& e) {
        return e.message().toStdString();
    }
    return "<no error>";
}

} // namespace sorvane::test
