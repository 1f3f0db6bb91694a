#include "data/resultset/SortString.h"

#include "data/core/DataError.h"

#include <QRegularExpression>

namespace sorvane::data {

std::vector<SortKey> parseSortString(const QString& text)
{
    std::vector<SortKey> keys;
    if (text.trimmed().isEmpty())
        return keys;
    for (const QString& rawPart : text.split(u',')) {
        QString part = rawPart.trimmed();
        if (part.isEmpty())
            throw DataError(QStringLiteral("排序字符串“%1”中缺少字段名").arg(text));
        SortKey key;
        const qsizetype blank = part.lastIndexOf(QRegularExpression(QStringLiteral("\\s")));
        if (blank > 0) {
            const QString word = part.mid(blank + 1);
            if (word.compare(u"DESC", Qt::CaseInsensitive) == 0 || word.compare(u"ASC", Qt::CaseInsensitive) == 0) {
                key.descending = word.compare(u"DESC", Qt::CaseInsensitive) == 0;
                part = part.left(blank).trimmed();
            }
        }
        if (part.size() >= 2 && part.startsWith(u'[') && part.endsWith(u']'))
            part = part.mid(1, part.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
        key.name = part;
        keys.push_back(key);
    }
    return keys;
}

} // namespace sorvane::data
