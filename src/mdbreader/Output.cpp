#include "mdbreader/Output.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace sorvane::mdbreader {

void Output::flush()
{
    std::string& b = enc_.buffer();
    std::size_t done = 0;
    while (done < b.size()) {
        ssize_t n = ::write(fd_, b.data() + done, b.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::_Exit(4); // the program went away; nobody to tell
        }
        done += std::size_t(n);
    }
    b.clear();
}

} // namespace sorvane::mdbreader
