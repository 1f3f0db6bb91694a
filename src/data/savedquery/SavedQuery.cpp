#include "data/savedquery/SavedQuery.h"

#include "data/core/Refusals.h"
#include "data/savedquery/FromClause.h"
#include "data/savedquery/JetText.h"

#include <QStringList>

#include <algorithm>

namespace sorvane::data::savedquery {
namespace {

// MSysQueries attributes.
enum Attribute {
    StartRow = 0,
    TypeRow = 1,
    ParameterRow = 2,
    FlagsRow = 3,
    TargetRow = 4, // destination of make-table and append queries
    TableRow = 5,
    ColumnRow = 6,
    JoinRow = 7,
    WhereRow = 8,
    GroupByRow = 9,
    HavingRow = 10,
    OrderByRow = 11,
    EndRow = 255,
};

// Attribute 1's Flag: the query's type.
enum QueryType {
    SelectType = 1,
    MakeTableType = 2,
    AppendType = 3,
    UpdateType = 4,
    DeleteType = 5,
    CrosstabType = 6,
    DdlType = 7,
    PassThroughType = 8,
    UnionType = 9,
};

// Attribute 3's Flag.
enum SelectFlags {
    // The values are bits that combine: 0x32 is Distinct, Top and Percent together.
    AllColumns = 0x01,
    Distinct = 0x02,
    OwnerAccess = 0x04,
    DistinctRow = 0x08,
    Top = 0x10,
    Percent = 0x20,
};

// Returns null when no row matches; later rows of the same attribute are ignored. The pointer
// refers into rows, so it is valid only while that vector is unchanged.
const QueryRow* firstRow(const std::vector<QueryRow>& rows, int attribute)
{
    for (const QueryRow& r : rows)
        if (r.attribute == attribute)
            return &r;
    return nullptr;
}

// The rows of one attribute. They are kept in stored order unless the Order
// column says otherwise.
std::vector<const QueryRow*> rowsOf(const std::vector<QueryRow>& rows, int attribute)
{
    std::vector<const QueryRow*> out;
    for (const QueryRow& r : rows)
        if (r.attribute == attribute)
            out.push_back(&r);
    // One filled Order value is enough to sort all the rows. Keys compare byte by byte, so 00 02
    // comes before 01 00, rows with an empty key go first, and the stable sort leaves equal keys
    // in stored order.
    const bool ordered = std::any_of(out.begin(), out.end(), [](const QueryRow* r) { return !r->order.isEmpty(); });
    if (ordered)
        std::stable_sort(out.begin(), out.end(),
                         [](const QueryRow* a, const QueryRow* b) { return a->order < b->order; });
    return out;
}

// A missing type row or a null Flag is an error here, whereas classify() answers Other for the
// same rows without throwing.
int queryType(const QString& queryName, const std::vector<QueryRow>& rows)
{
    const QueryRow* type = firstRow(rows, TypeRow);
    if (!type || type->flagNull)
        throwBadDefinition(queryName, QStringLiteral("缺少查询类型。"));
    return type->flag;
}

// A missing row or a null Flag means that no option is set, which is not an error.
int selectFlags(const std::vector<QueryRow>& rows)
{
    const QueryRow* flags = firstRow(rows, FlagsRow);
    return flags && !flags->flagNull ? flags->flag : 0;
}

QString requiredExpression(const QString& queryName, const QueryRow& row, const QString& what)
{
    QString text = row.expression.trimmed();
    if (text.isEmpty())
        throwBadDefinition(queryName, QStringLiteral("%1是空的。").arg(what));
    return text;
}

// ORDER BY from attribute 11 (Name1 "D" means descending); empty when there is none.
QString orderByClause(const QString& queryName, const std::vector<QueryRow>& rows)
{
    QStringList items;
    for (const QueryRow* r : rowsOf(rows, OrderByRow)) {
        QString item = requiredExpression(queryName, *r, QStringLiteral("排序表达式"));
        if (r->name1.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
            item += QStringLiteral(" DESC");
        items << item;
    }
    // The leading blank lets callers append the result directly: [a] with Name1 "D" and [b]
    // without it give " ORDER BY [a] DESC, [b]".
    return items.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
}

// The expressions of one attribute's rows, in order; none may be empty.
QStringList expressionsOf(const QString& queryName, const std::vector<QueryRow>& rows, int attribute,
                          const QString& what)
{
    QStringList items;
    for (const QueryRow* r : rowsOf(rows, attribute))
        items << requiredExpression(queryName, *r, what);
    return items;
}

// WHERE and HAVING are one row each; more than one is ANDed, each in parentheses.
QString conditionOf(const QString& queryName, const std::vector<QueryRow>& rows, int attribute, const QString& what)
{
    QStringList items = expressionsOf(queryName, rows, attribute, what);
    if (items.size() <= 1)
        return items.isEmpty() ? QString() : items.front();
    for (QString& item : items)
        item = QLatin1Char('(') + item + QLatin1Char(')');
    return items.join(QStringLiteral(" AND "));
}

// Refuses the query rather than silently dropping a part that the calling builder does not write.
// StartRow and EndRow are on both builders' lists but add nothing to the SQL.
void rejectUnknownAttributes(const QString& queryName, const std::vector<QueryRow>& rows,
                             std::initializer_list<int> known)
{
    for (const QueryRow& r : rows)
        if (std::find(known.begin(), known.end(), r.attribute) == known.end())
            throwBadDefinition(queryName, QStringLiteral("含有无法识别的部分（属性 %1）。").arg(r.attribute));
}

// A crosstab query is a select query whose output rows carry a role in
// their Flag: 0 the TRANSFORM value, 1 the PIVOT column (its In list, if
// any, written after it), 2 a row heading; its grouping row for the pivot
// (Flag 1) is PIVOT's, not GROUP BY's.
enum CrosstabRole { ValueRole = 0, PivotRole = 1, RowHeadingRole = 2 };

QString rebuildSelect(const QString& queryName, const std::vector<QueryRow>& rows, bool crosstab = false)
{
    rejectUnknownAttributes(queryName, rows,
                            {StartRow, TypeRow, FlagsRow, TableRow, ColumnRow, JoinRow, WhereRow, GroupByRow, HavingRow,
                             OrderByRow, EndRow});
    const int flags = selectFlags(rows);

    QString sql = QStringLiteral("SELECT ");
    if (flags & Distinct)
        sql += QStringLiteral("DISTINCT ");
    else if (flags & DistinctRow)
        sql += QStringLiteral("DISTINCTROW ");
    if (flags & Top) {
        const QueryRow* flagsRow = firstRow(rows, FlagsRow);
        const QString n = flagsRow->name1.trimmed();
        bool ok = false;
        const qlonglong count = n.toLongLong(&ok);
        if (!ok || count <= 0)
            throwBadDefinition(queryName, QStringLiteral("TOP 的数目“%1”无效。").arg(n));
        sql += QStringLiteral("TOP %1 ").arg(count);
        if (flags & Percent)
            sql += QStringLiteral("PERCENT ");
    }

    QStringList columns;
    QString transform, pivot;
    if (flags & AllColumns)
        columns << QStringLiteral("*");
    for (const QueryRow* r : rowsOf(rows, ColumnRow)) {
        QString column = requiredExpression(queryName, *r, QStringLiteral("输出列的表达式"));
        if (crosstab && !r->flagNull && r->flag == PivotRole) {
            pivot = column;
            continue;
        }
        if (!r->name1.isEmpty())
            column += QStringLiteral(" AS ") + bracketed(r->name1);
        if (crosstab && !r->flagNull && r->flag == ValueRole)
            transform = column;
        else
            columns << column;
    }
    if (crosstab && (transform.isEmpty() || pivot.isEmpty()))
        throwBadDefinition(queryName, QStringLiteral("交叉表查询缺少值或列标题。"));
    if (crosstab)
        sql = QStringLiteral("TRANSFORM ") + transform + u' ' + sql;
    if (columns.isEmpty())
        throwBadDefinition(queryName, QStringLiteral("没有输出列。"));
    sql += columns.join(QStringLiteral(", "));

    std::vector<FromTable> tables;
    for (const QueryRow* r : rowsOf(rows, TableRow)) {
        FromTable t;
        if (!r->name1.isEmpty()) {
            if (!r->expression.trimmed().isEmpty())
                // A table of another database file: that file is not ours to open.
                throwBadDefinition(queryName, QStringLiteral("表“%1”来自另一个数据库文件。").arg(r->name1));
            t.source = bracketed(r->name1);
            t.name = r->name1;
            if (!r->name2.isEmpty() && r->name2 != r->name1) {
                t.source += QStringLiteral(" AS ") + bracketed(r->name2);
                t.name = r->name2;
            }
        } else {
            const QString subquery = r->expression.trimmed();
            if (subquery.isEmpty() || r->name2.isEmpty())
                throwBadDefinition(queryName, QStringLiteral("有一个没有名称的表。"));
            t.source = QLatin1Char('(') + subquery + QStringLiteral(") AS ") + bracketed(r->name2);
            t.name = r->name2;
        }
        tables.push_back(t);
    }
    std::vector<FromJoin> joins;
    for (const QueryRow* r : rowsOf(rows, JoinRow))
        joins.push_back({r->name1, r->name2, r->expression.trimmed(), r->flagNull ? 0 : r->flag});
    sql += QStringLiteral(" FROM ") + buildFromClause(queryName, tables, joins);

    const QString where = conditionOf(queryName, rows, WhereRow, QStringLiteral("WHERE 条件"));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    QStringList groups;
    for (const QueryRow* r : rowsOf(rows, GroupByRow))
        if (!(crosstab && !r->flagNull && r->flag == PivotRole))
            groups << requiredExpression(queryName, *r, QStringLiteral("分组表达式"));
    const QString groupBy = groups.join(QStringLiteral(", "));
    if (!groupBy.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + groupBy;
    const QString having = conditionOf(queryName, rows, HavingRow, QStringLiteral("HAVING 条件"));
    if (!having.isEmpty())
        sql += QStringLiteral(" HAVING ") + having;
    sql += orderByClause(queryName, rows);
    if (crosstab)
        sql += QStringLiteral(" PIVOT ") + pivot;
    if (flags & OwnerAccess)
        sql += QStringLiteral(" WITH OWNERACCESS OPTION");
    return sql;
}

// A union keeps each of its parts whole, as SQL text, in the Expression of a
// table row; only the ORDER BY is stored apart.
QString rebuildUnion(const QString& queryName, const std::vector<QueryRow>& rows)
{
    rejectUnknownAttributes(queryName, rows, {StartRow, TypeRow, FlagsRow, TableRow, OrderByRow, EndRow});
    QStringList parts;
    for (const QueryRow* r : rowsOf(rows, TableRow)) {
        QString part = requiredExpression(queryName, *r, QStringLiteral("联合查询的一部分"));
        // A semicolon left inside the joined text would end the statement early. Trimming after
        // each cut handles "SELECT 1; ;", which becomes "SELECT 1;" and then "SELECT 1".
        while (part.endsWith(QLatin1Char(';')))
            part = part.chopped(1).trimmed();
        parts << part;
    }
    if (parts.size() < 2)
        throwBadDefinition(queryName, QStringLiteral("联合查询少于两个部分。"));
    // Without the distinct flag the union keeps duplicate rows.
    const QString glue = (selectFlags(rows) & Distinct) ? QStringLiteral(" UNION ") : QStringLiteral(" UNION ALL ");
    // The ORDER BY follows the last part and so sorts the whole union.
    return parts.join(glue) + orderByClause(queryName, rows);
}

// rebuildSql() calls this only for the kind Action, whose five types each have their own text, so
// the default is just a fallback.
QString describeAction(int type)
{
    switch (type) {
    case MakeTableType: return QStringLiteral("生成表查询");
    case AppendType: return QStringLiteral("追加查询");
    case UpdateType: return QStringLiteral("更新查询");
    case DeleteType: return QStringLiteral("删除查询");
    case DdlType: return QStringLiteral("数据定义查询");
    default: return QStringLiteral("操作查询");
    }
}

} // namespace

QueryKind classify(const std::vector<QueryRow>& rows)
{
    const QueryRow* type = firstRow(rows, TypeRow);
    if (!type || type->flagNull)
        return QueryKind::Other;
    switch (type->flag) {
    case SelectType:
    case UnionType: return firstRow(rows, ParameterRow) ? QueryKind::Parameters : QueryKind::Select;
    case CrosstabType: return QueryKind::Crosstab;
    case MakeTableType:
    case AppendType:
    case UpdateType:
    case DeleteType:
    case DdlType: return QueryKind::Action;
    default: return QueryKind::Other;
    }
}

QString rebuildSql(const QString& queryName, const std::vector<QueryRow>& rows)
{
    const int type = queryType(queryName, rows);
    switch (classify(rows)) {
    case QueryKind::Select: return type == UnionType ? rebuildUnion(queryName, rows) : rebuildSelect(queryName, rows);
    case QueryKind::Parameters: {
        QStringList names;
        for (const QueryRow* r : rowsOf(rows, ParameterRow)) {
            // A parameter that names an Access form is refused in the same
            // words as such a reference typed into a statement.
            if (isFormReference(r->name1))
                throw DataError(formReferenceRefusal(r->name1));
            names << r->name1;
        }
        throw DataError(QStringLiteral("保存的查询“%1”是参数查询（参数：%2），运行时需要输入参数值，无法从中查询。")
                            .arg(queryName, names.join(QStringLiteral("，"))));
    }
    case QueryKind::Crosstab: return rebuildSelect(queryName, rows, true);
    case QueryKind::Action:
        throw DataError(
            QStringLiteral("保存的查询“%1”是%2，不返回记录，无法从中查询。").arg(queryName, describeAction(type)));
    case QueryKind::Other: break;
    }
    if (type == PassThroughType)
        throw DataError(
            QStringLiteral("保存的查询“%1”是传递查询（SQL 直接发送到外部服务器），无法从中查询。").arg(queryName));
    throw DataError(QStringLiteral("保存的查询“%1”的类型（%2）不受支持，无法从中查询。").arg(queryName).arg(type));
}

} // namespace sorvane::data::savedquery
