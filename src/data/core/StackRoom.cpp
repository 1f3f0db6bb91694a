#include "data/core/StackRoom.h"

#include <cstdint>

#include <pthread.h>

namespace sorvane::data {

namespace {

// The lowest usable address of this thread's stack, or 0 when unknown.
// Asking the thread library reads the process's memory map for the main
// thread, so it is asked once per thread.
std::uintptr_t stackLowEnd()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    return known ? reinterpret_cast<std::uintptr_t>(low) : 0;
}

} // namespace

bool stackRoomLeft(std::size_t bytes)
{
    thread_local const std::uintptr_t low = stackLowEnd();
    if (low == 0)
        return true;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return here > low && here - low > bytes;
}

} // namespace sorvane::data
