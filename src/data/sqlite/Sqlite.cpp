#include "data/sqlite/Sqlite.h"

#include "data/core/DataError.h"
#include <QRegularExpression>

namespace sorvane::data::sqlite {

QString chineseMessage(const QString& raw)
{
    struct Pattern {
        const char* english;
        const char* chinese;
    };
    static const Pattern patterns[] = {
        {"^no such table: (?:main\\.)?(.+)$", "找不到表或查询“%1”"},
        {"^no such column: (.+)$", "找不到字段“%1”"},
        {"^no such function: (.+)$", "未知的函数“%1”"},
        {"^ambiguous column name: (.+)$", "字段名“%1”不明确：它属于多个表"},
        {"^wrong number of arguments to function (.+)\\(\\)$", "函数“%1”的参数个数不对"},
        {"^misuse of aggregate(?: function)?:? (.+)\\(\\)$", "聚合函数“%1”用得不对"},
        {"^near \"(.+)\": syntax error$", "SQL 语法错误，位于“%1”附近"},
        {"^(?:integer|string or blob) overflow$", "数值超出范围"},
        {"^parser stack overflow$", "SQL 语句嵌套过深或条件过多，无法执行"},
    };
    for (const Pattern& p : patterns) {
        const QRegularExpression re(QString::fromLatin1(p.english));
        const auto m = re.match(raw);
        if (m.hasMatch()) {
            const QString shown = QString::fromUtf8(p.chinese);
            return m.lastCapturedIndex() >= 1 ? shown.arg(m.captured(1)) : shown;
        }
    }
    return QStringLiteral("执行查询时出错：%1").arg(raw);
}

QString quoteIdentifier(const QString& name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += u'"';
    for (QChar c : name) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

void fail(sqlite3* db) { throw DataError(chineseMessage(QString::fromUtf8(sqlite3_errmsg(db)))); }

Database openMemory()
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    Database db(raw);
    if (rc != SQLITE_OK)
        throw DataError(QStringLiteral("无法创建查询所用的内存数据库"));
    // Names are always double-quoted identifiers here: an unknown one must
    // be an error, never silently read as a string literal.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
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
