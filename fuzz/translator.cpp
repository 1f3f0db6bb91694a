// libFuzzer target: any text as a Jet statement. Translating it may refuse it
// with a DataError, never crash; what it writes must be one read-only SQLite
// statement, and running that (a bounded number of steps, on small tables)
// may fail with an error but never crash.
#include "data/core/DataError.h"
#include "data/jetsql/JetSql.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace {

using sorvane::data::jetsql::translate;

int& steps()
{
    static int n = 0;
    return n;
}

sqlite3* database()
{
    static sqlite3* db = [] {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sorvane::data::jetsql::registerFunctions(raw);
        sqlite3_exec(raw, R"(
CREATE TABLE Customers (id INTEGER, name TEXT COLLATE JETTEXT, city TEXT COLLATE JETTEXT);
INSERT INTO Customers VALUES (1, 'Alice', 'Berlin'), (2, 'bob', NULL), (3, '张三', '');
CREATE TABLE Orders (id INTEGER, customer_id INTEGER, amount CURRENCY, order_date DATETIME, paid BOOLEAN);
INSERT INTO Orders VALUES (10, 1, 100.5, '2024-03-01 00:00:00', -1), (11, 2, 20, '2024-03-05 14:30:00', 0);
CREATE TABLE "Order Details" (order_id INTEGER, product TEXT COLLATE JETTEXT, qty INTEGER);
INSERT INTO "Order Details" VALUES (10, 'Tea', 2), (11, NULL, 1);
)",
                     nullptr, nullptr, nullptr);
        // A statement's work and memory stay small, whatever it asks for.
        sqlite3_progress_handler(
            raw, 1000, [](void* n) { return ++*static_cast<int*>(n) > 200 ? 1 : 0; }, &steps());
        sqlite3_hard_heap_limit64(256 << 20);
        return raw;
    }();
    return db;
}

std::optional<sorvane::data::jetsql::TableRef> lookup(const QString& name)
{
    for (const char* t : {"Customers", "Orders", "Order Details"})
        if (name.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return sorvane::data::jetsql::TableRef{QString::fromLatin1(t), QString::fromLatin1(t)};
    return std::nullopt;
}

[[noreturn]] void fault(const char* what, const QString& sql)
{
    std::fprintf(stderr, "%s:\n%s\n", what, sql.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString jet = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString sql;
    sqlite3* db = database();
    try {
        sorvane::data::jetsql::Translation tr = translate(jet, lookup);
        if (!tr.pivotValuesSql.isEmpty()) {
            // A crosstab without its In list: its pivot values come first, as
            // the connection reads them, then the statement is written again.
            std::vector<sorvane::data::jetsql::PivotValue> values;
            sqlite3_stmt* pv = nullptr;
            const QByteArray pvText = tr.pivotValuesSql.toUtf8();
            if (sqlite3_prepare_v2(db, pvText.constData(), static_cast<int>(pvText.size()), &pv, nullptr)
                != SQLITE_OK) {
                const char* message = sqlite3_errmsg(db);
                if (std::strncmp(message, "near \"", 6) == 0 || std::strncmp(message, "unrecognized token", 18) == 0)
                    fault(message, jet + QStringLiteral("\n->\n") + tr.pivotValuesSql);
                return 0;
            }
            steps() = 0;
            for (int row = 0; row < 100 && sqlite3_step(pv) == SQLITE_ROW; ++row)
                values.push_back(sorvane::data::jetsql::pivotValueOf(sqlite3_column_value(pv, 0)));
            sqlite3_finalize(pv);
            tr = translate(jet, lookup, &values);
        }
        sql = tr.sql;
    } catch (const sorvane::data::DataError& e) {
        if (e.message().isEmpty())
            fault("refused without a message", jet);
        return 0;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, &tail) != SQLITE_OK) {
        // What the translator writes is well-formed SQL: a syntax error here
        // is the translator's fault, not the user's.
        const char* message = sqlite3_errmsg(db);
        if (std::strncmp(message, "near \"", 6) == 0 || std::strncmp(message, "unrecognized token", 18) == 0)
            fault(message, jet + QStringLiteral("\n->\n") + sql);
        return 0;
    }
    if (!st)
        fault("translated to no statement", jet);
    while (tail && *tail == ' ')
        ++tail;
    if ((tail && *tail) || !sqlite3_stmt_readonly(st)) {
        sqlite3_finalize(st);
        fault("translated to more than one read-only statement", jet);
    }
    steps() = 0;
    for (int row = 0; row < 1000 && sqlite3_step(st) == SQLITE_ROW; ++row) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
    }
    sqlite3_finalize(st);
    return 0;
}
