#pragma once
// Reads one .mdb file through reader processes of ours (sorvane-mdbreader):
// libmdb never runs inside the program. A reader that crashes, hangs, runs out
// of memory or writes garbage becomes a DataError with a clear message.
//
// The file is checked and opened once, on first use, and every read goes
// through that open file: a path that is replaced meanwhile (cp or mv over
// it) does not mix two databases. fileChanged() tells when the path names
// another file, or the open one was changed, so the caller can read the file
// again as a whole.
#include "data/core/Catalogue.h"
#include "wire/Wire.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace sorvane::data {

class CheckedFile;

struct ReaderLimits {
    std::int64_t memoryBytes = std::int64_t(2) << 30; // address-space bound of a reader
    // A reader silent this long is killed. It says it is alive once a second
    // while it works, so this measures a hang, never a big file.
    int inactivityMs = 5000;
    // Processor time of one reader; 0: 30 s plus 1 s per 4 MiB of the file
    // (a sound file reads at some 150 MiB/s).
    int cpuSeconds = 0;
    int stderrCapBytes = 64 * 1024;
};

// Receives a table's rows one at a time, in the file's stored order.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Before the rows: the count the table's definition records (a damaged
    // table may deliver another count).
    virtual void begin(std::uint64_t recordedRows) { (void)recordedRows; }
    virtual void row(const wire::Row& values) = 0;
    // The row with the pointer that names it in the file (its data page and
    // slot); sinks that keep it override this one.
    virtual void rowAt(const wire::RowPointer& at, const wire::Row& values)
    {
        (void)at;
        row(values);
    }
};

// What one table's read found besides its rows.
struct TableRead {
    std::uint64_t rows = 0;            // rows delivered
    std::uint64_t recordedRows = 0;    // the count the table's definition records
    std::uint64_t longestValue = 0;    // bytes of its longest text or binary value
    std::int64_t longestSilenceMs = 0; // the longest the reader went without a word
    // Damage the reader read around: rows it skipped, and whatever libmdb
    // printed (it prints only about structures that do not read).
    QStringList warnings;
};

class MdbReader {
public:
    // The password is the connection's; checked against the file's header as
    // Jet checks it (an unprotected file accepts any password).
    MdbReader(QString path, QString password, ReaderLimits limits = {});
    ~MdbReader();

    // Checks the file (regular, readable, a Jet 3/4 database, password) in
    // this process without libmdb, then reads the catalogue in a reader.
    // Throws DataError naming the file.
    Catalogue readCatalogue();

    // Streams the rows of one table (its name exactly as the catalogue gives
    // it) into sink, one value per column in catalogue column order. With
    // expected, the columns the reader finds must be those (names and types
    // in order), or DataError before any row. Throws DataError; rows
    // delivered before a failure stay delivered.
    TableRead readRows(const QString& table, RowSink& sink, const std::vector<ColumnSchema>* expected = nullptr);

    // True when the path no longer names the file opened (replaced, moved,
    // removed) or that file's size or modification time changed. False
    // before the file was first opened.
    bool fileChanged() const;

    const QString& path() const { return path_; }

    // The reader executable: $SORVANE_READER_DIR/sorvane-mdbreader when set,
    // else the one beside the running program.
    static QString readerExecutable();

private:
    CheckedFile& file();
    ReaderLimits limitsFor() const;

    QString path_;
    QString password_;
    ReaderLimits limits_;
    std::unique_ptr<CheckedFile> file_;
};

} // namespace sorvane::data
