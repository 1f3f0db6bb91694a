#include "TestDb.h"

#include "data/core/DataError.h"
#include "data/core/ExactNumber.h"

#include <cstdio>
#include <stdexcept>

namespace sorvane::test {

TestDb::TestDb()
{
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        throw std::runtime_error("sqlite3_open");
    // Ownership passes to db_ first, so the connection is closed even if registration throws.
    // Registration has to come before any CREATE TABLE that uses JETTEXT, because SQLite rejects
    // an unknown collation there.
    db_.reset(db);
    data::jetsql::registerFunctions(db);
}

void TestDb::exec(const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db_.get(), sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied before being freed and the exception
        // carries the copy.
        const std::string m = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(m);
    }
}

Rows TestDb::sqlite(const QString& sql, QStringList* columns, const std::vector<data::jetsql::ColumnType>& types)
{
    using data::jetsql::NumberType;
    sqlite3_stmt* raw = nullptr;
    const QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(db_.get(), u.constData(), static_cast<int>(u.size()), &raw, nullptr) != SQLITE_OK)
        throw data::DataError(QString::fromUtf8(sqlite3_errmsg(db_.get())) + QStringLiteral(" IN ") + sql);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
    const int n = sqlite3_column_count(raw);
    if (columns) {
        columns->clear();
        for (int i = 0; i < n; ++i)
            *columns << QString::fromUtf8(sqlite3_column_name(raw, i));
    }
    Rows rows;
    int rc = 0;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < n; ++i) {
            const NumberType type = std::size_t(i) < types.size() ? types[std::size_t(i)].type : NumberType::Plain;
            if (type == NumberType::Currency && sqlite3_column_type(raw, i) == SQLITE_INTEGER) {
                row << QString::fromStdString(
                    data::decimalText(data::Decimal::ofCurrency(sqlite3_column_int64(raw, i))));
                continue;
            }
            if (type == NumberType::Decimal && sqlite3_column_type(raw, i) == SQLITE_BLOB) {
                const std::string key(static_cast<const char*>(sqlite3_column_blob(raw, i)),
                                      std::size_t(sqlite3_column_bytes(raw, i)));
                const auto d = data::decimalOfKey(key);
                row << (d ? QString::fromStdString(data::decimalText(*d)) : QStringLiteral("<bad key>"));
                continue;
            }
            switch (sqlite3_column_type(raw, i)) {
            case SQLITE_NULL: row << QStringLiteral("<null>"); break;
            case SQLITE_INTEGER: row << QString::number(sqlite3_column_int64(raw, i)); break;
            case SQLITE_FLOAT: row << QString::number(sqlite3_column_double(raw, i), 'g', 15); break;
            default:
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, i)),
                                         sqlite3_column_bytes(raw, i));
            }
        }
        rows.push_back(row);
    }
    if (rc != SQLITE_DONE)
        throw data::DataError(QString::fromUtf8(sqlite3_errmsg(db_.get())));
    return rows;
}

data::jetsql::Translation TestDb::translate(const QString& jetSql)
{
    auto lookup = [this](const QString& name) -> std::optional<data::jetsql::TableRef> {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db_.get(), "SELECT name FROM sqlite_master WHERE type IN ('table','view')", -1, &raw,
                           nullptr);
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
        while (sqlite3_step(raw) == SQLITE_ROW) {
            const QString n = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
            if (n.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            data::jetsql::TableRef ref{n, n};
            sqlite3_stmt* info = nullptr;
            sqlite3_prepare_v2(db_.get(), ("PRAGMA table_info(\"" + n.toStdString() + "\")").c_str(), -1, &info,
                               nullptr);
            std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> pragma(info, &sqlite3_finalize);
            while (info && sqlite3_step(info) == SQLITE_ROW) {
                const QString column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
                const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
                using data::jetsql::NumberType;
                ref.columns.push_back({column,
                                       type.startsWith(QLatin1String("CURRENCY"))      ? NumberType::Currency
                                           : type.startsWith(QLatin1String("DECIMAL")) ? NumberType::Decimal
                                                                                       : NumberType::Plain});
            }
            return ref;
        }
        return std::nullopt;
    };
    data::jetsql::Translation t = data::jetsql::translate(jetSql, lookup);
    if (t.pivotValuesSql.isEmpty())
        return t;
    // A crosstab's pivot values first, as the connection reads them.
    std::vector<data::jetsql::PivotValue> values;
    sqlite3_stmt* raw = nullptr;
    const QByteArray sql = t.pivotValuesSql.toUtf8();
    if (sqlite3_prepare_v2(db_.get(), sql.constData(), -1, &raw, nullptr) != SQLITE_OK)
        throw data::DataError(QString::fromUtf8(sqlite3_errmsg(db_.get())));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
    while (sqlite3_step(raw) == SQLITE_ROW)
        values.push_back(data::jetsql::pivotValueOf(sqlite3_column_value(raw, 0), t.pivotType));
    return data::jetsql::translate(jetSql, lookup, &values);
}

Rows TestDb::jet(const QString& jetSql, QStringList* columns)
{
    const data::jetsql::Translation t = translate(jetSql);
    return sqlite(t.sql, columns, t.columns);
}

QString TestDb::value(const QString& jetExpression)
{
    const Rows rows = jet(QStringLiteral("SELECT ") + jetExpression);
    return rows.at(0).at(0);
}

QString TestDb::error(const QString& jetSql)
{
    try {
        jet(jetSql);
    } catch (const data::DataError& e) {
        return e.message();
    }
    return {};
}

void loadSampleTables(TestDb& db)
{
    db.exec(QStringLiteral(R"(
CREATE TABLE Customers (id INTEGER, name TEXT COLLATE JETTEXT, city TEXT COLLATE JETTEXT);
INSERT INTO Customers VALUES (1, 'Alice', 'Berlin'), (2, 'bob', 'paris'), (3, 'Carol', 'Paris'),
  (4, 'dave', NULL), (5, 'Eve', '');
CREATE TABLE Orders (id INTEGER, customer_id INTEGER, amount CURRENCY INTEGER, order_date DATETIME, paid BOOLEAN);
INSERT INTO Orders VALUES
  (10, 1, 1005000, '2024-03-01 00:00:00', -1),
  (11, 1, 200000, '2024-03-05 14:30:00', 0),
  (12, 2, 3000000, '2023-12-31 23:59:59', -1),
  (13, 3, 200000, '2024-01-15 08:00:00', 0),
  (14, 9, 52500, '2024-02-29 00:00:00', -1);
CREATE TABLE "Order Details" (order_id INTEGER, product TEXT COLLATE JETTEXT, "Unit Price" CURRENCY INTEGER,
  qty INTEGER);
INSERT INTO "Order Details" VALUES (10, 'Tea', 45000, 2), (10, 'Coffee', 72500, 1), (12, 'tea', 45000, 10),
  (13, 'Milk', 12000, 3);
CREATE TABLE "客户" ("编号" INTEGER, "姓名" TEXT COLLATE JETTEXT, "城市" TEXT COLLATE JETTEXT);
INSERT INTO "客户" VALUES (1, '张三', '北京'), (2, '李四', '上海'), (3, '王五', '北京');
)"));
}

} // namespace sorvane::test
