#include "grid/GridRules.h"

namespace sorvane::grid {

GridOptions defaultGridOptions()
{
    return GridOption::dgEditing | GridOption::dgTitles | GridOption::dgIndicator | GridOption::dgColumnResize
        | GridOption::dgColLines | GridOption::dgRowLines | GridOption::dgTabs | GridOption::dgConfirmDelete
        | GridOption::dgCancelOnExit;
}

QString withoutSortMark(const QString& caption)
{
    if (caption.startsWith(AscendingMark) || caption.startsWith(DescendingMark))
        return caption.mid(1);
    return caption;
}

SortEdit titleClickSort(const QString& currentSort, const QString& key)
{
    const auto contains = [](const QString& s, const QString& part) {
        return !part.isEmpty() && s.indexOf(part, 0, Qt::CaseSensitive) >= 0;
    };
    // Repeated clicks on name run like this: an empty sort gives name with ▲, then name DESC with
    // ▼, then DESC is cut out, which leaves a trailing blank and ▲ again. A key not found in the
    // string replaces the whole sort.
    if (currentSort.isEmpty() || !contains(currentSort, key))
        return {key, AscendingMark};
    static const QString desc = QStringLiteral("DESC");
    const qsizetype at = currentSort.indexOf(desc, 0, Qt::CaseSensitive);
    if (at >= 0) {
        QString s = currentSort;
        s.remove(at, desc.size());
        return {s, AscendingMark};
    }
    return {currentSort + QStringLiteral(" DESC"), DescendingMark};
}

QString cutAtNul(const QString& text)
{
    const qsizetype at = text.indexOf(QChar(0));
    return at < 0 ? text : text.left(at);
}

QString copyText(const QStringList& values)
{
    QString out;
    for (const QString& v : values) {
        out += v;
        out += QStringLiteral("\r\n");
    }
    return cutAtNul(out);
}

QString copyRowsText(const QStringList& captions, const std::vector<QStringList>& rows)
{
    if (rows.empty())
        return {};
    QString out;
    for (const QString& c : captions) {
        out += c;
        out += QLatin1Char('\t');
    }
    // Captions A, B and one row 1, 2 give A TAB B TAB CR 1 TAB 2 TAB CR.
    out += QLatin1Char('\r');
    for (const QStringList& row : rows) {
        for (const QString& v : row) {
            out += v;
            out += QLatin1Char('\t');
        }
        out += QLatin1Char('\r');
    }
    return cutAtNul(out);
}

QStringView trimControls(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    // The result is a view into the caller's characters, which must outlive it; text of blanks
    // alone gives an empty view.
    return text.sliced(b, e - b);
}

int freezeCount(int configuredFixedCols, int currentRawColumn)
{
    return configuredFixedCols > 0 ? configuredFixedCols : currentRawColumn;
}

} // namespace sorvane::grid
