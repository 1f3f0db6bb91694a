#pragma once
// The record stream on its own descriptor, written in large blocks. A reader
// that works without having anything to send says so once a second (a
// Progress record), so the program can tell a slow file from a hung reader.
#include "wire/Wire.h"

#include <cstdint>

namespace sorvane::mdbreader {

class Output {
public:
    explicit Output(int fd);
    wire::Encoder& enc() { return enc_; }
    // Writes once enough has gathered (call after each record).
    void maybeFlush()
    {
        if (enc_.size() >= kBlock)
            flush();
        else
            alive();
    }
    void flush();
    // Call while working: after a second without writing, sends what has
    // gathered, or a Progress record when nothing has.
    void alive();

private:
    static constexpr std::size_t kBlock = std::size_t(256) * 1024;
    static constexpr std::int64_t kQuietMs = 1000;
    int fd_;
    std::int64_t lastWriteMs_;
    wire::Encoder enc_;
};

} // namespace sorvane::mdbreader
