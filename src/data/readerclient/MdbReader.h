#pragma once
// Reads one .mdb file through reader processes of ours (sorvane-mdbreader):
// libmdb never runs inside the program. A reader that crashes, hangs, runs out
// of memory or writes garbage becomes a DataError with a clear message.
#include "data/core/Catalogue.h"
#include "wire/Wire.h"

#include <QString>
#include <cstdint>

namespace sorvane::data {

struct ReaderLimits {
    std::int64_t memoryBytes = std::int64_t(2) << 30; // address-space bound of a reader
    int inactivityMs = 15000;                         // a reader silent this long is killed
    int stderrCapBytes = 64 * 1024;
};

// Receives a table's rows one at a time, in the file's row order.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void row(const wire::Row& values) = 0;
};

class MdbReader {
public:
    // The password is the connection's; checked against the file's header as
    // Jet checks it (an unprotected file accepts any password).
    MdbReader(QString path, QString password, ReaderLimits limits = {});

    // Checks the file (regular, readable, a Jet 3/4 database, password) in
    // this process without libmdb, then reads the catalogue in a reader.
    // Throws DataError naming the file.
    Catalogue readCatalogue();

    // Streams the rows of one table (its name exactly as the catalogue gives
    // it) into sink, one value per column in catalogue column order.
    // Throws DataError; rows delivered before a failure stay delivered.
    void readRows(const QString& table, RowSink& sink);

    const QString& path() const { return path_; }

    // The reader executable: $SORVANE_READER_DIR/sorvane-mdbreader when set,
    // else the one beside the running program.
    static QString readerExecutable();

private:
    QString path_;
    QString password_;
    ReaderLimits limits_;
};

} // namespace sorvane::data
