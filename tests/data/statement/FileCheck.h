#pragma once
// Reads a changed file back through three readers that share no code — ours
// (the reader process), mdb-export and the npm package mdb-reader — and the
// file-format library, and checks that they agree on every row of a table,
// that the table definition's row count and autonumber counter fit the
// rows, and that every index of the table holds exactly its rows, in order.
#include "jetfile/index/IndexTestSupport.h"

#include <QString>
#include <string>
#include <vector>

namespace sorvane::data {
class Connection;
}

namespace sorvane::test {

struct TableFacts {
    std::size_t rows = 0;
    std::uint32_t recordedRows = 0; // the definition's row count
    std::uint32_t autoNumber = 0;   // the definition's counter
};

// Adds a test failure for every disagreement; returns what it found.
TableFacts checkTable(const QString& path, const std::string& table);

// The rows of a query through a connection: '|' between cells, ';' between
// rows, NULL as "<NULL>"; "error: " and the message when the query fails.
std::string rowsOf(data::Connection& c, const QString& sql);

} // namespace sorvane::test
