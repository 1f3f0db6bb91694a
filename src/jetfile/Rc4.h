#pragma once
// RC4, the stream cipher Jet uses for its header and, with the database key,
// for every other page. Encoding and decoding are the same operation.
#include "jetfile/Bytes.h"

namespace sorvane::jetfile {

void rc4(ConstBytes key, MutableBytes data);

} // namespace sorvane::jetfile
