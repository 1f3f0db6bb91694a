#include "data/core/Refusals.h"

#include <QStringList>

namespace sorvane::data {

QString formReferenceRefusal(const QString& reference)
{
    return QStringLiteral("不支持带参数的查询：“%1”引用 Access 的窗体或报表，这里无法取得它的值。").arg(reference);
}

bool isFormReference(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'!');
    if (parts.size() < 3)
        return false;
    QString first = parts.first().trimmed();
    if (first.startsWith(u'[') && first.endsWith(u']'))
        first = first.mid(1, first.size() - 2);
    return first.compare(QLatin1String("Forms"), Qt::CaseInsensitive) == 0
        || first.compare(QLatin1String("Reports"), Qt::CaseInsensitive) == 0;
}

} // namespace sorvane::data
