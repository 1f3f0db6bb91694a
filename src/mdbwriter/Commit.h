#pragma once
// One commit of the writer process, step by step: copy the original into the
// temporary file beside it, apply the change set, write and fsync the copy,
// read back what changed, report, rename the copy over the original, fsync
// the folder. Until the rename the original is untouched; the rename swaps
// the whole file at once, so a reader sees the old file or the new one.
#include "jetfile/ChangeSet.h"

#include <functional>
#include <string>

namespace sorvane::mdbwriter {

struct CommitFiles {
    int original = -1;  // the checked, locked file the program read
    int temporary = -1; // the empty file created beside it
    std::string path;   // the original's path
    std::string temporaryPath;
};

// Steps by name, in order; a test may stop the process at any of them.
inline constexpr const char* kSteps[] = {"read",   "copy",   "apply",  "flush",   "fsync",
                                         "verify", "report", "rename", "syncdir", "done"};

// Calls step(name) at the start of each step; prepared receives the result
// once the copy is verified, before the rename. Throws jetfile::Damaged,
// jetfile::Refused, std::system_error.
void commit(const CommitFiles& files, const jetfile::ChangeSet& changes, const std::function<void(const char*)>& step,
            const std::function<void(const jetfile::ChangeResult&)>& prepared);

} // namespace sorvane::mdbwriter
