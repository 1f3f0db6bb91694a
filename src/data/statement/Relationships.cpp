#include "data/statement/Relationships.h"

#include "data/sqlite/Sqlite.h"
#include "data/tables/RowWrite.h"
#include "data/tables/TableLoad.h"

#include <QStringList>
#include <map>

namespace sorvane::data {

namespace {

QString q(const QString& name) { return sqlite::quoteIdentifier(name); }

int columnIndex(const TableSchema& t, const QString& name)
{
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// WHERE c1 = ? AND c2 = ? over the given columns, with the key bound.
sqlite::Statement keyQuery(sqlite3* db, const QString& head, const TableSchema& t, const QString& sqlName,
                           const std::vector<int>& columns, const wire::Row& key, wire::Row& bound)
{
    QStringList tests;
    for (int c : columns)
        tests << q(t.columns[std::size_t(c)].name) + QStringLiteral(" = ?");
    sqlite::Statement st = sqlite::prepare(
        db, head.arg(q(sqlName)) + QStringLiteral(" WHERE ") + tests.join(QStringLiteral(" AND ")));
    bound.resize(key.size());
    for (std::size_t i = 0; i < key.size(); ++i) {
        copyForBinding(key[i], bound[i]);
        if (bindValue(st.get(), int(i) + 1, bound[i]) != SQLITE_OK)
            sqlite::fail(db);
    }
    return st;
}

} // namespace

wire::Row Relationship::pick(const wire::Row& row, const std::vector<int>& columns)
{
    wire::Row key;
    for (int c : columns)
        key.push_back(row[std::size_t(c)]);
    return key;
}

void Relationship::setChildKey(wire::Row& row, const wire::Row& key) const
{
    for (std::size_t i = 0; i < childColumns.size(); ++i)
        row[std::size_t(childColumns[i])] = key[i];
}

bool Relationship::hasNull(const wire::Row& key)
{
    for (const wire::Value& v : key)
        if (v.kind == wire::Kind::Null)
            return true;
    return false;
}

bool Relationship::sameKey(const wire::Row& a, const wire::Row& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].i != b[i].i || a[i].d != b[i].d || a[i].bytes != b[i].bytes)
            return false;
    return true;
}

std::vector<std::int64_t> Relationship::referring(sqlite3* db, const TableSchema& child, const QString& sqlName,
                                                  const wire::Row& key) const
{
    wire::Row bound;
    sqlite::Statement st = keyQuery(db, QStringLiteral("SELECT %1 FROM %2").arg(rowidName(child), QStringLiteral("%1")),
                                    child, sqlName, childColumns, key, bound);
    std::vector<std::int64_t> ids;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(st.get(), 0));
    if (rc != SQLITE_DONE)
        sqlite::fail(db);
    return ids;
}

bool Relationship::parentExists(sqlite3* db, const TableSchema& parent, const QString& sqlName,
                                const wire::Row& key) const
{
    wire::Row bound;
    sqlite::Statement st = keyQuery(db, QStringLiteral("SELECT 1 FROM %1"), parent, sqlName, parentColumns, key, bound);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        sqlite::fail(db);
    return rc == SQLITE_ROW;
}

std::vector<Relationship> readRelationships(sqlite3* db, const TableSchema& relationships, const QString& sqlName,
                                            const std::function<const TableSchema*(const QString&)>& find)
{
    for (const char* c :
         {"szRelationship", "grbit", "icolumn", "szObject", "szColumn", "szReferencedObject", "szReferencedColumn"})
        if (columnIndex(relationships, QString::fromLatin1(c)) < 0)
            return {};
    sqlite::Statement st = sqlite::prepare(
        db,
        QStringLiteral("SELECT szRelationship, grbit, szObject, szColumn, szReferencedObject, szReferencedColumn "
                       "FROM %1 ORDER BY szRelationship, icolumn")
            .arg(q(sqlName)));
    std::map<QString, Relationship> byName;
    std::map<QString, bool> usable;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        auto text = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), i)));
        };
        const QString name = text(0);
        const std::int64_t grbit = sqlite3_column_int64(st.get(), 1);
        if (grbit & kRelationNotEnforced)
            continue;
        const TableSchema* child = find(text(2));
        const TableSchema* parent = find(text(4));
        auto [it, fresh] = usable.try_emplace(name, true);
        if (!child || !parent || child->kind == ObjectKind::View || parent->kind == ObjectKind::View) {
            it->second = false;
            continue;
        }
        const int c = columnIndex(*child, text(3)), p = columnIndex(*parent, text(5));
        if (c < 0 || p < 0) {
            it->second = false;
            continue;
        }
        Relationship& r = byName[name];
        r.name = name;
        r.child = child->name;
        r.parent = parent->name;
        r.childColumns.push_back(c);
        r.parentColumns.push_back(p);
        r.cascadeUpdates = grbit & kRelationCascadeUpdates;
        r.cascadeDeletes = grbit & kRelationCascadeDeletes;
        r.nullsOnDelete = grbit & kRelationNullsOnDelete;
    }
    if (rc != SQLITE_DONE)
        sqlite::fail(db);
    std::vector<Relationship> out;
    for (auto& [name, r] : byName)
        if (usable[name])
            out.push_back(std::move(r));
    return out;
}

} // namespace sorvane::data
