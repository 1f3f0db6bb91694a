#pragma once
// Carries out a statement that changes the schema (CREATE/ALTER/DROP TABLE,
// CREATE/DROP INDEX, SELECT … INTO) on the file: the statement becomes one
// schema change the writer process makes, checks and commits all at once.
// A make-table query's rows come from the connection's ordinary query path
// and go into the new table in the same commit. Afterwards the connection
// must read its catalogue again: tables and columns have changed.
#include "data/resultset/ResultTable.h"
#include "jetfile/ChangeSet.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace sorvane::data {

class WriteLock;

namespace jetsql {
struct DdlStatement;
}

struct SchemaContext {
    // Runs a SELECT in Jet's dialect and gives its whole result.
    std::function<std::unique_ptr<ResultTable>(const QString& jetSelect)> query;
};

// The change set for a parsed statement; a make-table query's rows are
// converted to the columns its result gives. Throws DataError.
jetfile::ChangeSet schemaChangeSet(const jetsql::DdlStatement& statement, const SchemaContext& context, double now);

// Returns the rows a make-table query put into its table (0 for the other
// statements). The lock must be held. Throws DataError; the file is then
// unchanged.
std::uint64_t executeSchemaChange(const SchemaContext& context, WriteLock& lock, const QString& jetSql);

// The local time as the catalogue keeps it (a Jet date).
double jetNow();

} // namespace sorvane::data
