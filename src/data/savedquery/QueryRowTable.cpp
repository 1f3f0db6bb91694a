#include "data/savedquery/QueryRowTable.h"

#include "data/core/DataError.h"

namespace sorvane::data::savedquery {
namespace {

int columnIndex(const QStringList& names, const char* name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    throw DataError(QStringLiteral("系统表 MSysQueries 缺少列 %1，无法读取保存的查询。").arg(QLatin1String(name)));
}

QString text(const wire::Value& v)
{
    // Any other kind, null included, gives a null QString; the bytes are read as UTF-8.
    return v.kind == wire::Kind::Text ? QString::fromUtf8(v.bytes.data(), qsizetype(v.bytes.size())) : QString();
}

bool isInteger(const wire::Value& v) { return v.kind == wire::Kind::Int || v.kind == wire::Kind::Bool; }

} // namespace

QueryRowTable::QueryRowTable(const QStringList& columnNames)
    : objectId_(columnIndex(columnNames, "ObjectId")), attribute_(columnIndex(columnNames, "Attribute")),
      order_(columnIndex(columnNames, "Order")), name1_(columnIndex(columnNames, "Name1")),
      name2_(columnIndex(columnNames, "Name2")), expression_(columnIndex(columnNames, "Expression")),
      flag_(columnIndex(columnNames, "Flag")), width_(int(columnNames.size()))
{}

void QueryRowTable::add(const wire::Row& values)
{
    if (int(values.size()) != width_)
        throw DataError(
            QStringLiteral("系统表 MSysQueries 的一行有 %1 个值，应为 %2 个。").arg(values.size()).arg(width_));
    const wire::Value& id = values[objectId_];
    const wire::Value& attribute = values[attribute_];
    if (!isInteger(id) || !isInteger(attribute))
        return; // a row that belongs to no query, or to no part of one
    QueryRow r;
    r.attribute = int(attribute.i);
    r.name1 = text(values[name1_]);
    r.name2 = text(values[name2_]);
    r.expression = text(values[expression_]);
    const wire::Value& flag = values[flag_];
    r.flagNull = !isInteger(flag);
    r.flag = r.flagNull ? 0 : int(flag.i);
    const wire::Value& order = values[order_];
    if (order.kind == wire::Kind::Binary)
        r.order = QByteArray(order.bytes.data(), qsizetype(order.bytes.size()));
    rows_[int(id.i)].push_back(std::move(r));
}

const std::vector<QueryRow>& QueryRowTable::rowsOf(int objectId) const
{
    // Static, so the reference returned for an unknown id stays valid. A reference to a found list
    // survives later add calls, but adding to that same query may move its elements.
    static const std::vector<QueryRow> none;
    const auto it = rows_.find(objectId);
    return it == rows_.end() ? none : it->second;
}

} // namespace sorvane::data::savedquery
