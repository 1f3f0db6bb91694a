#pragma once
// An in-memory SQLite database with the Jet functions, holding small tables
// stored as the data layer stores a file's tables: a column declared
// CURRENCY holds ten-thousandths, one declared DECIMAL keys (the translator
// is told so), and the results of Jet statements are read by their types,
// an exact number as its shortest exact text.
#include "data/jetsql/JetSql.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace sorvane::test {

using Rows = std::vector<QStringList>;

class TestDb {
public:
    TestDb();
    void exec(const QString& sql);
    // Runs SQLite SQL; each value as text, NULL as "<null>"; columns of an
    // exact type (by position) as their exact text.
    Rows sqlite(const QString& sql, QStringList* columns = nullptr,
                const std::vector<data::jetsql::ColumnType>& types = {});
    // Translates Jet SQL against this database's tables and runs it.
    Rows jet(const QString& jetSql, QStringList* columns = nullptr);
    // The value of one Jet expression.
    QString value(const QString& jetExpression);
    // The error message that running the statement gives (empty: none).
    QString error(const QString& jetSql);
    data::jetsql::Translation translate(const QString& jetSql);
    sqlite3* handle() { return db_.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close(db); }
    };
    std::unique_ptr<sqlite3, Closer> db_;
};

// Customers, Orders, [Order Details], 客户: see TestDb.cpp.
void loadSampleTables(TestDb& db);

} // namespace sorvane::test
