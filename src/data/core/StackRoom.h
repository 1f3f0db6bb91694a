#pragma once

#include <cstddef>

namespace sorvane::data {

// Whether the calling thread's stack still has `bytes` free below the
// caller's frame. Parsers that recurse per level of nesting ask this as well
// as counting levels: how much one level takes depends on the build (far
// more under the address sanitizer) and on the thread's stack size, so a
// count alone cannot promise that the stack holds.
bool stackRoomLeft(std::size_t bytes);

} // namespace sorvane::data
