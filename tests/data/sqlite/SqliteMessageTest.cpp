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
        {"no such table: Ordres", "找不到表或查询“Ordres”"},
        {"no such table: main.X", "找不到表或查询“X”"},
        {"no such column: s.qtty", "找不到字段“s.qtty”"},
        {"no such function: foo", "未知的函数“foo”"},
        {"ambiguous column name: id", "字段名“id”不明确：它属于多个表"},
        {"near \"FROM\": syntax error", "SQL 语法错误，位于“FROM”附近"},
        {"parser stack overflow", "SQL 语句嵌套过深或条件过多，无法执行"},
        {"something else", "执行查询时出错：something else"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chineseMessage(QString::fromUtf8(c.raw)).toStdString(), c.shown) << c.raw;
}
