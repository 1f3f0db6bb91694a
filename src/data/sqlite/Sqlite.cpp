#include "data/sqlite/Sqlite.h"

#include "data/core/DataError.h"
#include "data/sqlite/Bounds.h"

#include <QRegularExpression>

#include <algorithm>
#include <thread>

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
        // The rest of what preparing or running a SELECT on our in-memory
        // database can say; the Jet functions' own messages are Chinese.
        {R"re(^no such collation sequence: (.+)$)re", "未知的排序规则“%1”", false},
        {R"re(^too many arguments on function (.+)$)re", "函数“%1”的参数太多", true},
        {R"re(^misuse of window function (.+)\(\)$)re", "函数“%1”用错了位置。", true},
        {R"re(^DISTINCT aggregates must have exactly one argument$)re", "带 DISTINCT 的聚合函数只能有一个参数", false},
        {R"re(^HAVING clause on a non-aggregate query$)re", "HAVING 子句需要 GROUP BY 子句。", false},
        {R"re(^unrecognized token: "(.+)"$)re", "SQL 语句中有无法识别的内容“%1”", false},
        {R"re(^incomplete input$)re", "SQL 语句不完整", false},
        {R"re(^string or blob too big$)re", "文本或二进制值太长，超出了可以处理的长度", false},
        {R"re(^Expression tree is too large \(maximum depth (\d+)\)$)re", "表达式太复杂：嵌套超过 %1 层，无法执行",
         false},
        {R"re(^too many terms in compound SELECT$)re", "UNION 连接的 SELECT 太多，无法执行", false},
        {R"re(^too many columns in result set$)re", "结果的字段太多，无法执行", false},
        {R"re(^too many columns on (.+)$)re", "“%1”的字段太多，无法执行", false},
        {R"re(^at most (\d+) tables in a join$)re", "一个联接最多只能有 %1 个表", false},
        {R"re(^too many FROM clause terms, max: (\d+)$)re", "FROM 子句最多只能有 %1 个表", false},
        {R"re(^too many references to "(.+)": max \d+$)re", "对“%1”的引用太多，无法执行", false},
        {R"re(^too many SQL variables$)re", "SQL 语句中的参数太多", false},
        {R"re(^(?:\d+(?:st|nd|rd|th) )?ORDER BY term out of range - should be between 1 and (\d+)$)re",
         "ORDER BY 中的序号超出范围：应在 1 到 %1 之间", false},
        {R"re(^(?:\d+(?:st|nd|rd|th) )?GROUP BY term out of range - should be between 1 and (\d+)$)re",
         "GROUP BY 中的序号超出范围：应在 1 到 %1 之间", false},
        {R"re(^(?:\d+(?:st|nd|rd|th) )?ORDER BY term does not match any column in the result set$)re",
         "ORDER BY 中的项目不是结果中的任何字段", false},
        {R"re(^ORDER BY clause should come after .+ not before$)re", "ORDER BY 子句应放在最后", false},
        {R"re(^LIMIT clause should come after .+ not before$)re", "TOP 不能用在 UNION 的成员中", false},
        {R"re(^SELECTs to the left and right of (.+) do not have the same number of result columns$)re",
         "%1 两侧的 SELECT 查询字段个数不同", false},
        {R"re(^sub-select returns \d+ columns - expected \d+$)re", "子查询返回的字段个数不对", false},
        {R"re(^only a single result allowed for a SELECT that is part of an expression$)re",
         "用作表达式的子查询只能返回一个字段", false},
        {R"re(^row value misused$)re", "括号中的值列表用得不对", false},
        {R"re(^circular reference: (.+)$)re", "“%1”循环引用了自己", false},
        {R"re(^view (.+) is circularly defined$)re", "查询“%1”循环引用了自己", false},
        {R"re(^ON clause references tables to its right$)re", "ON 子句引用了联接右侧的表", false},
        {R"re(^datatype mismatch$)re", "数据类型不匹配", false},
        {R"re(^out of memory$)re", "内存不足，无法执行此查询", false},
        {R"re(^interrupted$)re", "查询被中断", false},
        {R"re(^database or disk is full$)re", "磁盘已满或超出了查询可用的空间", false},
        {R"re(^unable to open a temporary database file for storing temporary tables$)re", "无法创建查询所用的临时文件",
         false},
        {R"re(^disk I/O error$)re", "读写临时文件时出错", false},
        {R"re(^(?:authorization denied|not authorized)$)re", "不允许执行此操作", false},
        {R"re(^(?:attempt to write a readonly database|database is locked|database table is locked)$)re",
         "数据库不可写入", false},
        {R"re(^(?:bad parameter or other API misuse|library routine called out of sequence)$)re", "查询的内部调用出错",
         false},
        {R"re(^(?:SQL logic error|unknown error|internal logic error in SQLite)$)re", "执行查询时出错", false},
        {R"re(^(?:file is not a database|database disk image is malformed)$)re", "查询所用的内存数据库已损坏", false},
    };
    QString message = raw.trimmed();
    for (const Pattern& p : patterns) {
        const QRegularExpression re(QString::fromLatin1(p.english));
        const auto m = re.match(message);
        if (!m.hasMatch())
            continue;
        QString shown = QString::fromUtf8(p.chinese);
        if (m.lastCapturedIndex() < 1)
            return shown;
        QString name = m.captured(1);
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2);
        if (p.function && name.startsWith(QLatin1String("jet_")))
            name.remove(0, 4);
        return shown.arg(name);
    }
    // A Jet function's own message is Chinese already.
    for (const QChar c : message)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return message;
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

namespace {

Database openWith(const char* name, const char* failure)
{
    sqlite3* raw = nullptr;
    // Temporary files go through a VFS that counts them against the
    // statement's bound (Bounds.h).
    const int rc = sqlite3_open_v2(name, &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   boundedVfsName());
    Database db(raw);
    if (rc != SQLITE_OK)
        throw DataError(QString::fromUtf8(failure));
    // Names are always double-quoted identifiers here: an unknown one must
    // be an error, never silently read as a string literal.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return db;
}

} // namespace

Database openMemory() { return openWith(":memory:", "无法创建查询所用的内存数据库"); }

Database openScratch()
{
    // SQLite's private temporary database: a file it deletes on close, of
    // which a page cache of 1 MB stays in memory (the pages come back from
    // the system's file cache when read again). The pages of a load are new,
    // so its rollback journal stays small, and in memory.
    Database db = openWith("", "无法创建查询所用的临时数据库");
    // Sorts (GROUP BY, ORDER BY, DISTINCT) too big for one pass in memory
    // are shared out to helper threads.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int threads = int(std::min(8u, cores));
    const QByteArray pragmas =
        QByteArrayLiteral(
            "PRAGMA cache_size=-1000; PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; PRAGMA threads=")
        + QByteArray::number(threads);
    if (sqlite3_exec(db.get(), pragmas.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db.get());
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
