#include "mdbreader/Output.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace sorvane::mdbreader {

namespace {

// The coarse clock costs a few nanoseconds: cheap enough to ask per page.
std::int64_t nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

Output::Output(int fd) : fd_(fd), lastWriteMs_(nowMs()) {}

void Output::alive()
{
    // A record half written cannot go out; rows are decoded before they are
    // written, so this only holds off the rare call made inside one.
    if (enc_.recordOpen() || nowMs() - lastWriteMs_ < kQuietMs)
        return;
    if (enc_.size() == 0)
        enc_.progress();
    flush();
}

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
    lastWriteMs_ = nowMs();
}

} // namespace sorvane::mdbreader
