#pragma once
// The record stream on stdout, written in large blocks.
#include "wire/Wire.h"

namespace sorvane::mdbreader {

class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    wire::Encoder& enc() { return enc_; }
    // Writes once enough has gathered (call after each record).
    void maybeFlush()
    {
        if (enc_.size() >= kBlock)
            flush();
    }
    void flush();

private:
    static constexpr std::size_t kBlock = 256 * 1024;
    int fd_;
    wire::Encoder enc_;
};

} // namespace sorvane::mdbreader
