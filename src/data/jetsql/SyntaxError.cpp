#include "data/jetsql/SyntaxError.h"

namespace sorvane::data::jetsql {

SyntaxError syntaxErrorAt(const QString& text, qsizetype position, const QString& expected)
{
    if (text.mid(position).trimmed().isEmpty()) {
        const QString tail = text.left(position).trimmed().right(30);
        return SyntaxError(expected.isEmpty()
                               ? QStringLiteral("SQL 语句不完整：“%1”之后缺少内容。").arg(tail)
                               : QStringLiteral("SQL 语句不完整：“%1”之后缺少“%2”。").arg(tail, expected),
                           position);
    }
    QString near = text.mid(position, 30);
    if (text.size() - position > 30)
        near += u'…';
    return SyntaxError(expected.isEmpty()
                           ? QStringLiteral("SQL 语句的语法错误，位于“%1”。").arg(near)
                           : QStringLiteral("SQL 语句的语法错误，位于“%1”（应为“%2”）。").arg(near, expected),
                       position);
}

} // namespace sorvane::data::jetsql
