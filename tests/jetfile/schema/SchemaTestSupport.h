#pragma once
// Helpers for the schema tests: a schema change (and rows) applied to a copy
// of a fixture the way the writer process does it, then read back by our
// reader, by mdb-export and by mdb-schema.
#include "../JetTestSupport.h"
#include "jetfile/Apply.h"
#include "jetfile/Refused.h"
#include "jetfile/index/TableIndexes.h"
#include "support/FileCopies.h"

namespace sorvane::test {

inline jetfile::ChangeResult applySchema(const QString& path, const jetfile::schema::SchemaChange& c,
                                         std::vector<jetfile::TableChanges> rows = {})
{
    jetfile::ChangeSet cs;
    cs.schema.push_back(c);
    cs.tables = std::move(rows);
    return applyToCopy(path, cs);
}

// Rows of a table as mdb-export prints them, one string each.
inline QStringList exported(const QString& path, const std::string& table)
{
    return runTool("mdb-export",
                   {"-H", "-d", "|", "-Q", "-R", "<row-end>\n", "-T", "%Y-%m-%d %H:%M:%S", "-b", "hex", path,
                    QString::fromStdString(table)})
        .split("<row-end>\n", Qt::SkipEmptyParts);
}

// The CREATE TABLE text mdb-schema prints for one table.
inline QString schemaOf(const QString& path, const std::string& table)
{
    return runTool("mdb-schema", {"-T", QString::fromStdString(table), "--no-relations", path, "access"});
}

inline QStringList tableNames(const QString& path)
{
    return runTool("mdb-tables", {"-1", path}).split('\n', Qt::SkipEmptyParts);
}

// A column of a table to be made or changed.
inline jetfile::schema::ColumnDesign col(std::string name, int type, int size = 0)
{
    jetfile::schema::ColumnDesign c;
    c.name = std::move(name);
    c.type = type;
    c.size = size;
    return c;
}

inline wire::Value intV(std::int64_t i) { return {wire::Kind::Int, i, 0, {}}; }
inline wire::Value textV(const std::string& s) { return {wire::Kind::Text, 0, 0, s}; }
inline wire::Value nullV() { return {}; }

} // namespace sorvane::test
