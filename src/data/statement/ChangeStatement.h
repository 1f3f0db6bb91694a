#pragma once
// Carries out INSERT, UPDATE and DELETE on the file. The rows a statement
// changes are worked out on the connection's SQLite copy, inside a
// savepoint that is always rolled back: the new values converted to their
// columns' types, the column rules, defaults, validation rules, autonumbers
// and enforced relationships (cascades included) checked there. What
// passes becomes one change set that the writer process commits to the file
// all at once; then the copy takes exactly what the file now holds.
#include "data/core/Catalogue.h"
#include "data/jetsql/JetSql.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <sqlite3.h>

namespace sorvane::data {

class WriteLock;

// What the statement needs of its connection.
struct ChangeContext {
    sqlite3* db = nullptr;
    const Catalogue* catalogue = nullptr;
    // The catalogue entry for a name as a statement writes it; nullptr when none.
    std::function<const TableSchema*(const QString&)> find;
    // Makes sure a table's rows (or a view and the rows under it) are in the copy.
    std::function<void(const QString&)> ensure;
    std::function<jetsql::Translation(const QString&)> translate;
    // The SQLite table that holds a catalogue table's copy (its rowid is the
    // row's pointer in the file).
    std::function<QString(const TableSchema&)> sqlName;
};

struct ChangeDone {
    // Rows the statement inserted, updated or deleted (rows a cascade
    // changed are not counted, as Jet counts).
    std::uint64_t rowsAffected = 0;
    bool committed = false;   // the file changed (false when no row did)
    bool copyUpToDate = true; // the copy holds what the file now holds
};

// The lock must be held since before the copy was last checked against the
// file. Throws DataError; the file and the copy are then unchanged.
ChangeDone executeChange(ChangeContext& context, WriteLock& lock, const QString& jetSql);

} // namespace sorvane::data
