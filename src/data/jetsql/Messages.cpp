// SQLite's messages about the objects a statement names, in the words the
// user reads elsewhere in the program.
#include "data/jetsql/JetSql.h"

#include <QRegularExpression>

namespace sorvane::data::jetsql {

QString sqliteMessageToChinese(const QString& m)
{
    struct Rule {
        const char* pattern;
        const char* chinese; // %1: the object
    };
    // Each pattern is anchored at both ends, and the first that matches wins. Patterns without a
    // group still need %1 in their text: the capture is then empty and arg() simply removes the
    // marker.
    static const Rule kRules[] = {
        {R"re(^no such table: (?:main\.)?(.+)$)re", "找不到输入表或查询“%1”。请确认它存在并且名称拼写正确。"},
        {R"re(^no such column: (.+)$)re", "找不到字段“%1”：它不是任何输入表或查询的字段。"},
        {R"re(^no such function: (.+)$)re", "表达式中的函数“%1”未定义。"},
        {R"re(^ambiguous column name: (.+)$)re", "字段“%1”可能引用了 FROM 子句中的多个表。"},
        {R"re(^misuse of aggregate(?: function)?:? (.+?)\(?\)?$)re", "聚合函数“%1”用错了位置。"},
        {R"re(^(?:near "(.+)": )?syntax error$)re", "SQL 语句的语法错误，位于“%1”附近。"},
        {R"re(^aggregate functions are not allowed in the GROUP BY clause$)re", "GROUP BY 子句中不能有聚合函数。%1"},
        {R"re(^a GROUP BY clause is required before HAVING$)re", "HAVING 子句需要 GROUP BY 子句。%1"},
    };
    for (const Rule& r : kRules) {
        const QRegularExpression re(QString::fromLatin1(r.pattern));
        const auto match = re.match(m.trimmed());
        if (match.hasMatch()) {
            QString name = match.captured(1);
            // A name SQLite reports in quotes loses them, as the Chinese text adds its own.
            if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
                name = name.mid(1, name.size() - 2);
            // Users write Sum, not jet_sum, so "misuse of aggregate: jet_sum()" is reported as
            // sum.
            name.remove(QStringLiteral("jet_"));
            return QString::fromUtf8(r.chinese).arg(name);
        }
    }
    return m;
}

} // namespace sorvane::data::jetsql
