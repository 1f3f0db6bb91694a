// SQLite's messages reach the user in Chinese, naming the object.
#include "data/sqlite/Sqlite.h"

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
        {"database is locked", "执行查询时出错：database is locked"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chineseMessage(QString::fromUtf8(c.raw)).toStdString(), c.shown) << c.raw;
}
