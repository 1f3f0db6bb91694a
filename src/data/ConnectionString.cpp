#include "data/ConnectionString.h"

#include "data/DataError.h"

namespace sorvane::data {

std::vector<ConnectionAttribute> parseConnectionString(const QString& text)
{
    std::vector<ConnectionAttribute> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semi = text.indexOf(u';', i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without '=' (or an empty part between ';;') sets nothing.
            if (!text.mid(i, (semi < 0 ? n : semi) - i).trimmed().isEmpty())
                throw DataError(QStringLiteral("连接字符串无效：“%1”缺少“=”")
                                    .arg(text.mid(i, (semi < 0 ? n : semi) - i).trimmed()));
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        ConnectionAttribute a;
        a.name = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i].isSpace() && text[i] != u';')
            ++i;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i++];
            QString value;
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw DataError(QStringLiteral("连接字符串无效：属性“%1”的引号没有结束").arg(a.name));
            while (i < n && text[i].isSpace())
                ++i;
            if (i < n && text[i] != u';')
                throw DataError(QStringLiteral("连接字符串无效：属性“%1”的引号后有多余的文字").arg(a.name));
            a.value = value;
            ++i;
        } else {
            const qsizetype end = semi < 0 ? n : semi;
            a.value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        out.push_back(a);
    }
    return out;
}

QString connectionAttribute(const std::vector<ConnectionAttribute>& attributes, const QString& name, bool* found)
{
    for (const auto& a : attributes)
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return a.value;
        }
    if (found)
        *found = false;
    return {};
}

QString quoteConnectionValue(const QString& value)
{
    QString v = value;
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

} // namespace sorvane::data
