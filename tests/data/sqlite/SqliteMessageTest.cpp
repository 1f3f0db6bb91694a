// SQLite's messages reach the user in Chinese, naming the object.
#include "data/sqlite/Sqlite.h"

#include "data/core/DataError.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using sorvane::data::sqlite::chineseMessage;

TEST(SqliteMessage, NamesTheObjectInChinese)
{
    struct Case {
        const char* raw;
        const char* shown;
    };
    const Case cases[] = {
        {"no such table: Ordres", "找不到输入表或查询“Ordres”。请确认它存在并且名称拼写正确。"},
        {"no such table: main.X", "找不到输入表或查询“X”。请确认它存在并且名称拼写正确。"},
        {"no such table: Nowhere", "找不到输入表或查询“Nowhere”。请确认它存在并且名称拼写正确。"},
        {"no such column: s.qtty", "找不到字段“s.qtty”：它不是任何输入表或查询的字段。"},
        {"no such column: c.nme", "找不到字段“c.nme”：它不是任何输入表或查询的字段。"},
        {"no such column: \"a b\"", "找不到字段“a b”：它不是任何输入表或查询的字段。"},
        {"no such function: foo", "表达式中的函数“foo”未定义。"},
        {"no such function: jet_foo", "表达式中的函数“foo”未定义。"},
        {"ambiguous column name: id", "字段“id”可能引用了 FROM 子句中的多个表。"},
        {"wrong number of arguments to function jet_left()", "函数“left”的参数个数不对"},
        {"misuse of aggregate: jet_sum()", "聚合函数“sum”用错了位置。"},
        {"misuse of aggregate function count()", "聚合函数“count”用错了位置。"},
        {"near \"FROM\": syntax error", "SQL 语句的语法错误，位于“FROM”附近。"},
        {"syntax error", "SQL 语句的语法错误。"},
        {"aggregate functions are not allowed in the GROUP BY clause", "GROUP BY 子句中不能有聚合函数。"},
        {"a GROUP BY clause is required before HAVING", "HAVING 子句需要 GROUP BY 子句。"},
        {"integer overflow", "数值超出范围"},
        {"parser stack overflow", "SQL 语句嵌套过深或条件过多，无法执行"},
        {"something else", "执行查询时出错：something else"},
        {"database is locked", "数据库不可写入"},
        {"Expression tree is too large (maximum depth 1000)", "表达式太复杂：嵌套超过 1000 层，无法执行"},
        {"too many terms in compound SELECT", "UNION 连接的 SELECT 太多，无法执行"},
        {"at most 64 tables in a join", "一个联接最多只能有 64 个表"},
        {"1st ORDER BY term out of range - should be between 1 and 2", "ORDER BY 中的序号超出范围：应在 1 到 2 之间"},
        {"SELECTs to the left and right of UNION do not have the same number of result columns",
         "UNION 两侧的 SELECT 查询字段个数不同"},
        {"sub-select returns 2 columns - expected 1", "子查询返回的字段个数不对"},
        {"string or blob too big", "文本或二进制值太长，超出了可以处理的长度"},
        {"out of memory", "内存不足，无法执行此查询"},
        {"interrupted", "查询被中断"},
        {"database or disk is full", "磁盘已满或超出了查询可用的空间"},
        {"被零除。", "被零除。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chineseMessage(QString::fromUtf8(c.raw)).toStdString(), c.shown) << c.raw;
}

// What SQLite itself says on statements that reach its limits comes out in
// Chinese, English words at most inside the quoted object.
TEST(SqliteMessage, SqlitesOwnLimitsReadInChinese)
{
    auto db = sorvane::data::sqlite::openMemory();
    sorvane::data::sqlite::exec(db.get(), QStringLiteral("CREATE TABLE t (a, b)"));
    QString deep = QStringLiteral("SELECT a");
    for (int i = 0; i < 1100; ++i)
        deep += QStringLiteral(" + a");
    QString wide = QStringLiteral("SELECT a FROM t");
    for (int i = 0; i < 600; ++i)
        wide += QStringLiteral(" UNION SELECT a FROM t");
    const QString statements[] = {
        QStringLiteral("SELECT a FROM t ORDER BY 3"),
        QStringLiteral("SELECT a FROM t UNION SELECT a, b FROM t"),
        QStringLiteral("SELECT (SELECT a, b FROM t)"),
        QStringLiteral("SELECT a FROM t WHERE a IN (SELECT a, b FROM t)"),
        wide,
        deep + QStringLiteral(" FROM t"),
    };
    for (const QString& sql : statements) {
        try {
            sorvane::data::sqlite::prepare(db.get(), sql);
            ADD_FAILURE() << "prepared: " << sql.left(60).toStdString();
        } catch (const sorvane::data::DataError& e) {
            EXPECT_FALSE(e.message().contains(QRegularExpression(QStringLiteral("[a-z]{3,}"))))
                << e.message().toStdString();
        }
    }
}
