#include "data/Sqlite.h"

#include "data/DataError.h"
#include "data/jetsql/JetSql.h"

namespace sorvane::data::sqlite {

void fail(sqlite3* db)
{
    const QString raw = QString::fromUtf8(sqlite3_errmsg(db));
    throw DataError(jetsql::sqliteMessageToChinese(raw));
}

Database openMemory()
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK)
        throw DataError(QStringLiteral("无法创建查询所用的内存数据库"));
    return db;
}

Statement prepare(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &raw, &tail) != SQLITE_OK)
        fail(db);
    return Statement(raw);
}

void exec(sqlite3* db, const QString& sql)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db);
}

} // namespace sorvane::data::sqlite
