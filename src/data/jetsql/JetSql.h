#pragma once
// The Jet SQL dialect on SQLite. translate() turns one statement in Jet's
// dialect into SQLite SQL over the tables the data layer loads (one SQLite
// table per catalogue table, same names; saved queries as views).
// registerFunctions() gives a connection what that SQL calls: the Jet
// functions and aggregates, the JETTEXT collation and Jet's LIKE.
//
// Files are read-only in this build: translate() accepts SELECT statements
// only and refuses everything else with a message saying nothing is written.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct sqlite3;

namespace sorvane::data::jetsql {

struct Translation {
    QString sql;        // for SQLite
    QStringList tables; // canonical names of the catalogue objects read, each once, in order of first mention
};

// Canonical catalogue name (table or view) for a name as the statement
// writes it, matched case-insensitively; nullopt when it names none.
using TableLookup = std::function<std::optional<QString>(const QString& nameAsWritten)>;

// Throws sorvane::data::DataError with a Chinese message naming the
// offending text.
Translation translate(const QString& jetSql, const TableLookup& lookup);

// Jet functions, aggregates, the JETTEXT collation and LIKE. Also turns off
// extension loading on the connection.
void registerFunctions(sqlite3* db);

} // namespace sorvane::data::jetsql
