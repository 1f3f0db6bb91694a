/*
 * Brings SQL text to a common form, so that two spellings of one query compare equal.
 */
#include "QueryRows.h"

#include <QRegularExpression>

namespace sorvane::data::savedquery::test {

QString normalizedSql(const QString& sql)
{
    QString s = sql.simplified();
    // [order_id] loses its brackets; [Order Details] keeps them because of the blank.
    static const QRegularExpression plainBracketed(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)\\]"));
    s.replace(plainBracketed, QStringLiteral("\\1"));
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    return s.trimmed();
}

} // namespace sorvane::data::savedquery::test
