#include "data/sqlite/Sqlite.h"

#include "data/core/DataError.h"
#include <QRegularExpression>

namespace sorvane::data::sqlite {

QString chineseMessage(const QString& raw)
{
    // %1 is the object the message names: a name SQLite quotes loses its
    // quotes, and a function loses the jet_ of our own functions' names.
    struct Pattern {
        const char* english;
        const char* chinese;
        bool function;
    };
    static const Pattern patterns[] = {
        {R"re(^no such table: (?:main\.)?(.+)$)re", "找不到输入表或查询“%1”。请确认它存在并且名称拼写正确。", false},
        {R"re(^no such column: (.+)$)re", "找不到字段“%1”：它不是任何输入表或查询的字段。", false},
        {R"re(^no such function: (.+)$)re", "表达式中的函数“%1”未定义。", true},
        {R"re(^ambiguous column name: (.+)$)re", "字段“%1”可能引用了 FROM 子句中的多个表。", false},
        {R"re(^wrong number of arguments to function (.+)\(\)$)re", "函数“%1”的参数个数不对", true},
        {R"re(^misuse of aggregate(?: function)?:? (.+?)(?:\(\))?$)re", "聚合函数“%1”用错了位置。", true},
        {R"re(^near "(.+)": syntax error$)re", "SQL 语句的语法错误，位于“%1”附近。", false},
        {R"re(^syntax error$)re", "SQL 语句的语法错误。", false},
        {R"re(^aggregate functions are not allowed in the GROUP BY clause$)re", "GROUP BY 子句中不能有聚合函数。",
         false},
        {R"re(^a GROUP BY clause is required before HAVING$)re", "HAVING 子句需要 GROUP BY 子句。", false},
        {R"re(^(?:integer|string or blob) overflow$)re", "数值超出范围", false},
        {R"re(^parser stack overflow$)re", "SQL 语句嵌套过深或条件过多，无法执行", false},
    };
    const QString message = raw.trimmed();
    for (const Pattern& p : patterns) {
        const QRegularExpression re(QString::fromLatin1(p.english));
        const auto m = re.match(message);
        if (!m.hasMatch())
            continue;
        const QString shown = QString::fromUtf8(p.chinese);
        if (m.lastCapturedIndex() < 1)
            return shown;
        QString name = m.captured(1);
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2);
        if (p.function && name.startsWith(QLatin1String("jet_")))
            name.remove(0, 4);
        return shown.arg(name);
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
