#pragma once
// Where the shared .mdb fixtures and the built executables are, so that no
// test hard-codes a machine path.
#include <QString>

#include "support/QtPrinters.h"

namespace sorvane::test {

// Absolute path of a file under the shared fixtures folder, e.g.
// fixture("schema-edge.mdb") or fixture("real/nwind.mdb").
// The folder is $SORVANE_FIXTURES when set, else ../shared/fixtures beside
// the source tree. A missing file fails the calling test.
QString fixture(const QString& relative);

// The folder that holds the built executables (sorvane, sorvane-mdbreader).
QString binDir();

// A file of the source tree, e.g. sourcePath("tests/tools/mdb-reader/dump.mjs").
QString sourcePath(const QString& relative);

} // namespace sorvane::test
