#pragma once
// Carries a change set out on a database file through a writer process of
// ours (sorvane-mdbwriter): a damaged file cannot crash or hang the program
// while it is written. The writer changes a copy beside the file, verifies
// it and renames it over the original, so the file is either all old or all
// new, whatever happens. Every failure is one DataError naming the file.
#include "data/writerclient/WriteLock.h"
#include "jetfile/ChangeSet.h"

#include <QString>
#include <cstdint>

namespace sorvane::data {

struct WriterLimits {
    std::int64_t memoryBytes = std::int64_t(4) << 30; // address-space bound of the writer
    int inactivityMs = 120000;                        // a writer silent this long is killed
};

class MdbWriter {
public:
    explicit MdbWriter(WriterLimits limits = {}) : limits_(limits) {}

    // The lock must be held since the rows were read. After a commit the
    // lock's descriptor names the old file: take a new lock for the next one.
    jetfile::ChangeResult commit(const WriteLock& lock, const jetfile::ChangeSet& changes);

    // $SORVANE_READER_DIR/sorvane-mdbwriter when set, else beside the program.
    static QString writerExecutable();

private:
    WriterLimits limits_;
};

} // namespace sorvane::data
