#include "data/statement/ChangeStatement.h"

#include "data/core/DataError.h"
#include "data/jetsql/DataChange.h"
#include "data/jetsql/SyntaxError.h"
#include "data/sqlite/Sqlite.h"
#include "data/statement/ColumnValues.h"
#include "data/statement/Relationships.h"
#include "data/statement/ValidationRules.h"
#include "data/tables/RowWrite.h"
#include "data/tables/TableLoad.h"
#include "data/writerclient/MdbWriter.h"
#include "data/writerclient/WriteLock.h"
#include "jetfile/Catalog.h"
#include "jetfile/Damaged.h"
#include "jetfile/FilePageStore.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace sorvane::data {

using jetsql::DataChange;

namespace {

QString q(const QString& name) { return sqlite::quoteIdentifier(name); }

// Jet text naming a column: [qualifier].[column].
QString jetName(const QString& qualifier, const QString& column)
{
    auto bracket = [](const QString& n) { return u'[' + QString(n).replace(u']', QLatin1String("]]")) + u']'; };
    return qualifier.isEmpty() ? bracket(column) : bracket(qualifier) + u'.' + bracket(column);
}

// Throws when an exception of the file layer stops the statement.
[[noreturn]] void damaged(const QString& table, const std::exception& e)
{
    throw DataError(QStringLiteral("表“%1”在文件中的结构已损坏，无法修改（%2），语句未执行")
                        .arg(table, QString::fromUtf8(e.what())));
}

// One table's share of the change.
struct TableWork {
    const TableSchema* schema = nullptr;
    std::optional<jetfile::TableDef> def;
    std::unique_ptr<jetfile::RowCodec> codec;
    std::map<std::int64_t, wire::Row> updates; // rowid -> every column's new value
    std::map<std::int64_t, wire::Row> old;     // rowid -> the row as the file holds it (updated, deleted)
    std::set<std::int64_t> deletes;
    std::map<std::int64_t, wire::Row> inserts; // temporary (negative) rowid -> the new row
    std::set<int> changedColumns;              // of the updated rows
    std::uint64_t own = 0;                     // rows the statement itself changed
};

class Change {
public:
    Change(ChangeContext& ctx, WriteLock& lock) : ctx_(ctx), lock_(lock) {}

    ChangeDone run(const QString& jetSql);

private:
    const TableSchema& table(const QString& written, bool changed);
    TableWork& work(const TableSchema& t);
    wire::Row exactRow(TableWork& w, std::int64_t rowid);
    wire::Row currentRow(TableWork& w, std::int64_t rowid);

    // Planning reads every table the statement needs into the copy and
    // translates its query; applying runs inside the savepoint and reads no
    // more tables (a load cannot run inside a savepoint).
    void planInsert(const DataChange& d);
    void planUpdate(const DataChange& d);
    void planDelete(const DataChange& d);
    void planRelated();
    void applyInsert();
    void applyUpdate();
    void applyDelete();

    struct Source {
        const TableSchema* schema;
        QString qualifier; // alias, else the canonical name
        QString alias;
    };
    struct UpdateTarget {
        const TableSchema* schema;
        std::vector<std::pair<int, int>> columns; // column index, select column
        int rowidColumn = 0;
    };
    std::vector<Source> sources(const DataChange& d);
    const Source& sourceFor(const std::vector<Source>& s, const QString& qualifier);

    wire::Value convert(const TableSchema& t, int column, const SqlValue& v);
    void putUpdate(TableWork& w, std::int64_t rowid, wire::Row row);
    void putDelete(TableWork& w, std::int64_t rowid);
    void lookingUp(const TableSchema& t, const std::vector<int>& columns);
    void cascade();
    void checkRelationships();
    void checkAutoNumbers();
    void checkRules();
    jetfile::ChangeSet changeSet();
    bool checkedInCopy(const TableSchema& t) const;
    bool related(const TableSchema& t) const;
    bool isParent(const TableSchema& t) const;
    void takeResult(const jetfile::ChangeSet& changes, const jetfile::ChangeResult& r);

    jetsql::Translation translateBuilt(const QString& select, const QStringList& pieces);
    sqlite3* db() const { return ctx_.db; }
    QString sql(const TableSchema& t) const { return ctx_.sqlName(t); }
    int jetVersion() const { return ctx_.catalogue->jetVersion; }

    ChangeContext& ctx_;
    WriteLock& lock_;
    QString statement_; // as the user wrote it
    std::unique_ptr<jetfile::FilePageStore> store_;
    std::map<std::string, std::uint32_t> fileTables_;
    int codePage_ = 0;
    std::map<QString, TableWork> work_;
    std::vector<Relationship> relationships_;
    std::int64_t nextInsert_ = -1;
    QString select_;                              // SQLite: the rows the statement changes, or the rows it inserts
    std::vector<jetsql::ColumnType> selectTypes_; // its columns' types, when known
    jetsql::NumberType selectType(int column) const
    {
        return std::size_t(column) < selectTypes_.size() ? selectTypes_[std::size_t(column)].type
                                                         : jetsql::NumberType::Plain;
    }
    std::vector<Source> sources_;
    const TableSchema* insertTable_ = nullptr;
    std::vector<int> insertColumns_;
    wire::Row insertBase_;
    std::vector<UpdateTarget> updateTargets_;
    std::vector<const TableSchema*> deleteTargets_;
    struct Pending {
        QString table;
        std::int64_t rowid;
        bool deleted;
        wire::Row before, after;
    };
    std::vector<Pending> pending_; // parent-side changes still to cascade
    std::map<std::pair<QString, std::vector<int>>, int> lookups_;
};

const TableSchema& Change::table(const QString& written, bool changed)
{
    const TableSchema* t = ctx_.find(written);
    if (!t)
        throw DataError(QStringLiteral("找不到表“%1”。请确认它存在并且名称拼写正确。").arg(written));
    if (!changed)
        return *t;
    if (t->kind == ObjectKind::View)
        throw DataError(QStringLiteral("“%1”是保存的查询：此版本只能修改表中的数据，语句未执行").arg(t->name));
    if (t->kind == ObjectKind::SystemTable)
        throw DataError(QStringLiteral("“%1”是系统表，不能修改，语句未执行").arg(t->name));
    return *t;
}

TableWork& Change::work(const TableSchema& t)
{
    auto it = work_.find(t.name);
    if (it != work_.end())
        return it->second;
    // The codec keeps a reference to the definition: both live in the map.
    TableWork& w = work_[t.name];
    w.schema = &t;
    try {
        const auto page = fileTables_.find(t.name.toStdString());
        if (page == fileTables_.end())
            throw DataError(QStringLiteral("文件中找不到表“%1”，语句未执行").arg(t.name));
        w.def = jetfile::readTableDef(*store_, page->second, codePage_);
        w.def->name = t.name.toStdString();
        if (w.def->columns.size() != t.columns.size())
            throw DataError(QStringLiteral("表“%1”的定义与读取时不同，请重新执行").arg(t.name));
        w.codec = std::make_unique<jetfile::RowCodec>(*store_, *w.def, codePage_);
    } catch (const jetfile::Damaged& e) {
        work_.erase(t.name);
        damaged(t.name, e);
    } catch (...) {
        work_.erase(t.name);
        throw;
    }
    ctx_.ensure(t.name);
    if (rowidName(t).isEmpty())
        throw DataError(QStringLiteral("表“%1”的列名占用了 SQLite 的全部行号名称，无法修改它的数据").arg(t.name));
    return w;
}

wire::Row Change::exactRow(TableWork& w, std::int64_t rowid)
{
    if (auto o = w.old.find(rowid); o != w.old.end())
        return o->second;
    try {
        const auto place = jetfile::locateRow(*store_, *w.def, jetfile::RowPointer::fromField(std::uint32_t(rowid)));
        if (!place)
            throw DataError(QStringLiteral("表“%1”中的一条记录已不在文件中，请重新执行").arg(w.schema->name));
        wire::Row row = w.codec->decode(jetfile::rowBytes(*store_, *w.def, place->data));
        // Kept where the relationship checks look at the old values.
        if (related(*w.schema))
            w.old.emplace(rowid, row);
        return row;
    } catch (const jetfile::Damaged& e) {
        damaged(w.schema->name, e);
    }
}

// The row as this change has it so far.
wire::Row Change::currentRow(TableWork& w, std::int64_t rowid)
{
    if (auto i = w.inserts.find(rowid); i != w.inserts.end())
        return i->second;
    if (auto u = w.updates.find(rowid); u != w.updates.end())
        return u->second;
    return exactRow(w, rowid);
}

wire::Value Change::convert(const TableSchema& t, int column, const SqlValue& v)
{
    const ColumnSchema& c = t.columns[std::size_t(column)];
    wire::Value out = columnValue(c, v, t.name, jetVersion());
    checkColumnRules(c, out, t.name);
    return out;
}

std::vector<Change::Source> Change::sources(const DataChange& d)
{
    std::vector<Source> out;
    for (const jetsql::SourceTable& s : d.sources) {
        const TableSchema& t = table(s.table, false);
        out.push_back({&t, s.alias.isEmpty() ? t.name : s.alias, s.alias});
    }
    return out;
}

const Change::Source& Change::sourceFor(const std::vector<Source>& s, const QString& qualifier)
{
    for (const Source& x : s)
        if (!x.alias.isEmpty() && x.alias.compare(qualifier, Qt::CaseInsensitive) == 0)
            return x;
    for (const Source& x : s)
        if (x.alias.isEmpty()
            && (x.schema->name.compare(qualifier, Qt::CaseInsensitive) == 0 || ctx_.find(qualifier) == x.schema))
            return x;
    throw DataError(QStringLiteral("语句中的“%1”不是它的 FROM 部分里的表或别名").arg(qualifier));
}

bool Change::related(const TableSchema& t) const
{
    for (const Relationship& r : relationships_)
        if (r.parent == t.name || r.child == t.name)
            return true;
    return false;
}

bool Change::isParent(const TableSchema& t) const
{
    for (const Relationship& r : relationships_)
        if (r.parent == t.name)
            return true;
    return false;
}

// Whether the checks read the table's changed rows from the copy: its
// validation rules, its relationships, its autonumbers written by hand.
bool Change::checkedInCopy(const TableSchema& t) const
{
    if (!t.validationRule.trimmed().isEmpty())
        return true;
    for (const ColumnSchema& c : t.columns)
        if (!c.validationRule.trimmed().isEmpty() || c.autoNumber)
            return true;
    return related(t);
}

void Change::putUpdate(TableWork& w, std::int64_t rowid, wire::Row row)
{
    if (rowid < 0) {
        w.inserts[rowid] = row;
    } else {
        exactRow(w, rowid);
        w.updates[rowid] = row;
    }
    putRows(db(), *w.schema, sql(*w.schema), {{rowid, std::move(row)}});
}

void Change::putDelete(TableWork& w, std::int64_t rowid)
{
    if (rowid < 0) {
        w.inserts.erase(rowid);
    } else {
        exactRow(w, rowid);
        w.updates.erase(rowid);
        w.deletes.insert(rowid);
    }
    deleteRows(db(), *w.schema, sql(*w.schema), {rowid});
}

void Change::planInsert(const DataChange& d)
{
    const TableSchema& t = table(d.target, true);
    insertTable_ = &t;
    work(t);
    const int n = int(t.columns.size());
    auto columnIndex = [&](const QString& name) {
        for (int i = 0; i < n; ++i)
            if (t.columns[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        throw DataError(QStringLiteral("INSERT INTO 语句含有未知的字段名“%1”（表“%2”中没有这一列）").arg(name, t.name));
    };
    std::vector<int> targets;
    for (const QString& c : d.columns) {
        const int i = columnIndex(c);
        if (std::find(targets.begin(), targets.end(), i) != targets.end())
            throw DataError(QStringLiteral("INSERT INTO 语句中列“%1”出现了两次").arg(c));
        targets.push_back(i);
    }

    QString select = d.select;
    if (d.hasValues) {
        select = QStringLiteral("SELECT ") + d.values.join(QStringLiteral(", "));
        const qsizetype expected = d.columns.isEmpty() ? n : d.columns.size();
        if (d.values.size() != expected)
            throw DataError(
                QStringLiteral("查询值的个数（%1）与目标字段的个数（%2）不同").arg(d.values.size()).arg(expected));
    }
    const jetsql::Translation tr = d.hasValues ? translateBuilt(select, d.values) : translateBuilt(select, {select});
    for (const QString& name : tr.tables)
        ctx_.ensure(name);
    select_ = tr.sql;
    selectTypes_ = tr.columns;
    sqlite::Statement st = sqlite::prepare(db(), tr.sql);
    const int got = sqlite3_column_count(st.get());
    if (targets.empty()) {
        if (d.hasValues) {
            for (int i = 0; i < n; ++i)
                targets.push_back(i);
        } else {
            // Without a column list Jet takes the query's columns by name.
            for (int k = 0; k < got; ++k) {
                QString name = QString::fromUtf8(sqlite3_column_name(st.get(), k));
                const int i = columnIndex(name);
                if (std::find(targets.begin(), targets.end(), i) != targets.end())
                    throw DataError(QStringLiteral("INSERT INTO 语句中列“%1”出现了两次").arg(name));
                targets.push_back(i);
            }
        }
    }
    if (int(targets.size()) != got)
        throw DataError(QStringLiteral("查询值的个数（%1）与目标字段的个数（%2）不同").arg(got).arg(targets.size()));

    // Columns the statement leaves out take their default, computed once.
    wire::Row base(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const ColumnSchema& c = t.columns[std::size_t(i)];
        if (std::find(targets.begin(), targets.end(), i) != targets.end() || c.autoNumber)
            continue;
        QString expr = c.defaultValue.trimmed();
        if (expr.startsWith(u'='))
            expr = expr.mid(1).trimmed();
        if (expr.isEmpty()) {
            base[std::size_t(i)] = columnValue(c, SqlValue{}, t.name, jetVersion());
            continue;
        }
        try {
            const jetsql::Translation dt = ctx_.translate(QStringLiteral("SELECT ") + expr);
            if (!dt.tables.isEmpty())
                throw DataError(QStringLiteral("默认值不能读取表"));
            sqlite::Statement ds = sqlite::prepare(db(), dt.sql);
            if (sqlite3_step(ds.get()) != SQLITE_ROW)
                sqlite::fail(db());
            const jetsql::NumberType type = dt.columns.empty() ? jetsql::NumberType::Plain : dt.columns.front().type;
            base[std::size_t(i)] = columnValue(c, sqlColumn(ds.get(), 0, type), t.name, jetVersion());
        } catch (const DataError& e) {
            throw DataError(QStringLiteral("无法计算表“%1”中列“%2”的默认值“%3”（%4），语句未执行")
                                .arg(t.name, c.name, c.defaultValue, e.message()));
        }
    }
    insertColumns_ = targets;
    insertBase_ = base;
}

void Change::applyInsert()
{
    const TableSchema& t = *insertTable_;
    TableWork& w = work(t);
    const int n = int(t.columns.size());
    const std::vector<int>& targets = insertColumns_;
    sqlite::Statement st = sqlite::prepare(db(), select_);
    const int got = sqlite3_column_count(st.get());
    std::vector<KeyedRow> rows;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        wire::Row row = insertBase_;
        for (int k = 0; k < got; ++k)
            row[std::size_t(targets[std::size_t(k)])] = columnValue(t.columns[std::size_t(targets[std::size_t(k)])],
                                                                    sqlColumn(st.get(), k, selectType(k)), t.name,
                                                                    jetVersion());
        for (int i = 0; i < n; ++i)
            checkColumnRules(t.columns[std::size_t(i)], row[std::size_t(i)], t.name);
        const std::int64_t id = nextInsert_--;
        w.inserts.emplace(id, row);
        rows.push_back({id, std::move(row)});
    }
    if (rc != SQLITE_DONE)
        sqlite::fail(db());
    st.reset();
    putRows(db(), t, sql(t), rows);
    w.own += rows.size();
}

void Change::planUpdate(const DataChange& d)
{
    sources_ = sources(d);
    const std::vector<Source>& src = sources_;
    std::vector<UpdateTarget>& targets = updateTargets_;
    QStringList items;
    for (const jetsql::Assignment& a : d.assignments) {
        const Source* s = nullptr;
        int col = -1;
        if (!a.qualifier.isEmpty()) {
            s = &sourceFor(src, a.qualifier);
            for (std::size_t i = 0; i < s->schema->columns.size(); ++i)
                if (s->schema->columns[i].name.compare(a.column, Qt::CaseInsensitive) == 0)
                    col = int(i);
        } else {
            for (const Source& x : src)
                for (std::size_t i = 0; i < x.schema->columns.size(); ++i)
                    if (x.schema->columns[i].name.compare(a.column, Qt::CaseInsensitive) == 0) {
                        if (s && s != &x)
                            throw DataError(QStringLiteral("列“%1”不明确：FROM 部分的多个表中都有这一列，请写上表名")
                                                .arg(a.column));
                        s = &x;
                        col = int(i);
                    }
        }
        if (!s || col < 0)
            throw DataError(QStringLiteral("找不到要更新的列“%1”").arg(jetName(a.qualifier, a.column)));
        table(s->schema->name, true);
        const ColumnSchema& c = s->schema->columns[std::size_t(col)];
        if (c.autoNumber)
            throw DataError(
                QStringLiteral("不能更新表“%1”中的自动编号列“%2”，语句未执行").arg(s->schema->name, c.name));
        auto t = std::find_if(targets.begin(), targets.end(),
                              [&](const UpdateTarget& x) { return x.schema == s->schema; });
        if (t == targets.end()) {
            targets.push_back({s->schema, {}, 0});
            t = targets.end() - 1;
        }
        for (const auto& [i, k] : t->columns)
            if (i == col)
                throw DataError(QStringLiteral("UPDATE 语句中列“%1”被赋值了两次").arg(c.name));
        t->columns.emplace_back(col, int(items.size()));
        items << u'(' + a.expression + u')';
    }
    for (UpdateTarget& t : targets) {
        t.rowidColumn = int(items.size());
        const Source& s = *std::find_if(src.begin(), src.end(), [&](const Source& x) { return x.schema == t.schema; });
        items << jetName(s.qualifier, rowidName(*t.schema));
        work(*t.schema);
    }
    QString select = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + d.from;
    if (!d.where.isEmpty())
        select += QStringLiteral(" WHERE ") + d.where;
    QStringList pieces;
    for (const jetsql::Assignment& a : d.assignments)
        pieces << a.expression;
    pieces << d.from << d.where;
    const jetsql::Translation tr = translateBuilt(select, pieces);
    for (const QString& name : tr.tables)
        ctx_.ensure(name);
    select_ = tr.sql;
    selectTypes_ = tr.columns;
}

void Change::applyUpdate()
{
    const std::vector<UpdateTarget>& targets = updateTargets_;
    // Every row first, then the changes: the values come from the rows as
    // they were, whatever order the join gives them in.
    std::vector<std::map<std::int64_t, std::vector<SqlValue>>> found(targets.size());
    {
        sqlite::Statement st = sqlite::prepare(db(), select_);
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            for (std::size_t k = 0; k < targets.size(); ++k) {
                if (sqlite3_column_type(st.get(), targets[k].rowidColumn) == SQLITE_NULL)
                    continue; // no row of this table in an outer join's row
                const std::int64_t id = sqlite3_column_int64(st.get(), targets[k].rowidColumn);
                auto [it, fresh] = found[k].try_emplace(id);
                if (!fresh)
                    continue; // a row joined more than once takes the first
                for (const auto& [col, item] : targets[k].columns)
                    it->second.push_back(sqlColumn(st.get(), item, selectType(item)));
            }
        }
        if (rc != SQLITE_DONE)
            sqlite::fail(db());
    }
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const TableSchema& t = *targets[k].schema;
        TableWork& w = work(t);
        const bool parent = isParent(t), inCopy = checkedInCopy(t);
        std::vector<RowRef> rows;
        rows.reserve(found[k].size());
        for (auto& [id, values] : found[k]) {
            wire::Row row = exactRow(w, id);
            wire::Row before = parent ? row : wire::Row{};
            for (std::size_t j = 0; j < values.size(); ++j)
                row[std::size_t(targets[k].columns[j].first)] = convert(t, targets[k].columns[j].first, values[j]);
            values.clear();
            if (parent)
                pending_.push_back({t.name, id, false, std::move(before), row});
            const auto at = w.updates.insert_or_assign(id, std::move(row)).first;
            if (inCopy)
                rows.push_back({id, &at->second});
        }
        for (const auto& [col, item] : targets[k].columns)
            w.changedColumns.insert(col);
        updateColumns(db(), t, sql(t), std::vector<int>(w.changedColumns.begin(), w.changedColumns.end()), rows);
        w.own += found[k].size();
    }
}

void Change::planDelete(const DataChange& d)
{
    sources_ = sources(d);
    const std::vector<Source>& src = sources_;
    std::vector<const Source*> targets;
    if (d.deleteFrom.isEmpty()) {
        if (src.size() != 1)
            throw DataError(QStringLiteral("请指定要删除记录的表（例如 DELETE 表.* FROM …），语句未执行"));
        targets.push_back(&src.front());
    }
    for (const QString& qualifier : d.deleteFrom)
        targets.push_back(&sourceFor(src, qualifier));
    QStringList items;
    for (const Source* s : targets) {
        table(s->schema->name, true);
        work(*s->schema);
        items << jetName(s->qualifier, rowidName(*s->schema));
    }
    QString select = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + d.from;
    if (!d.where.isEmpty())
        select += QStringLiteral(" WHERE ") + d.where;
    const jetsql::Translation tr = translateBuilt(select, {d.from, d.where});
    for (const QString& name : tr.tables)
        ctx_.ensure(name);
    select_ = tr.sql;
    for (const Source* s : targets)
        deleteTargets_.push_back(s->schema);
}

void Change::applyDelete()
{
    const std::vector<const TableSchema*>& targets = deleteTargets_;
    std::vector<std::set<std::int64_t>> found(targets.size());
    {
        sqlite::Statement st = sqlite::prepare(db(), select_);
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            for (std::size_t k = 0; k < targets.size(); ++k)
                if (sqlite3_column_type(st.get(), int(k)) != SQLITE_NULL)
                    found[k].insert(sqlite3_column_int64(st.get(), int(k)));
        if (rc != SQLITE_DONE)
            sqlite::fail(db());
    }
    for (std::size_t k = 0; k < targets.size(); ++k) {
        TableWork& w = work(*targets[k]);
        std::vector<std::int64_t> ids(found[k].begin(), found[k].end());
        for (std::int64_t id : ids) {
            if (w.deletes.count(id))
                continue;
            pending_.push_back({w.schema->name, id, true, exactRow(w, id), {}});
            w.deletes.insert(id);
            ++w.own;
        }
        deleteRows(db(), *w.schema, sql(*w.schema), ids);
    }
}

// The tables a change may reach through relationships: children that a
// cascade changes (and, through them, their children), and the other side
// of every relationship a changing table is part of, for the checks.
void Change::planRelated()
{
    std::vector<QString> queue;
    for (const auto& [name, w] : work_)
        queue.push_back(name);
    std::set<QString> seen(queue.begin(), queue.end());
    while (!queue.empty()) {
        const QString name = queue.back();
        queue.pop_back();
        for (const Relationship& r : relationships_) {
            if (r.parent == name) {
                ctx_.ensure(r.child);
                if ((r.cascadeDeletes || r.cascadeUpdates || r.nullsOnDelete) && seen.insert(r.child).second) {
                    work(*ctx_.find(r.child));
                    queue.push_back(r.child);
                }
            }
            if (r.child == name)
                ctx_.ensure(r.parent);
        }
    }
}

// The checks look rows up by key columns one key at a time; the copies have
// no indexes, so each look-up reads the whole table. After a few look-ups of
// the same columns the copy gets an index for them, inside the savepoint:
// it goes when the savepoint is rolled back. Without it (a name taken) the
// look-ups are only slower.
void Change::lookingUp(const TableSchema& t, const std::vector<int>& columns)
{
    constexpr int kLookupsBeforeIndex = 16;
    if (++lookups_[{t.name, columns}] != kLookupsBeforeIndex)
        return;
    QStringList names;
    for (int c : columns)
        names << q(t.columns[std::size_t(c)].name);
    const QString create = QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                               .arg(q(QStringLiteral("jet_change_key_%1").arg(lookups_.size())), q(sql(t)),
                                    names.join(u','));
    sqlite3_exec(db(), create.toUtf8().constData(), nullptr, nullptr, nullptr);
}

// Carries the changes of parent rows over to the rows that refer to them:
// cascades where the relationship says so, a refusal where it does not.
void Change::cascade()
{
    // The copy holds the children as changed so far: a child that already
    // took a new key through a relationship is not found again by another
    // parent whose old key that is (UPDATE … SET id = id - 1).
    std::map<std::size_t, std::set<std::int64_t>> carried;
    while (!pending_.empty()) {
        const Pending p = pending_.back();
        pending_.pop_back();
        for (std::size_t ri = 0; ri < relationships_.size(); ++ri) {
            const Relationship& r = relationships_[ri];
            if (r.parent != p.table)
                continue;
            const wire::Row oldKey = r.parentKey(p.before);
            if (r.hasNull(oldKey))
                continue;
            if (!p.deleted && r.sameKey(oldKey, r.parentKey(p.after)))
                continue;
            const TableSchema& child = *ctx_.find(r.child);
            lookingUp(child, r.childColumns);
            std::vector<std::int64_t> refs = r.referring(db(), child, sql(child), oldKey);
            std::set<std::int64_t>& moved = carried[ri];
            std::erase_if(refs, [&](std::int64_t id) { return moved.count(id) != 0; });
            if (refs.empty())
                continue;
            if (p.deleted ? !(r.cascadeDeletes || r.nullsOnDelete) : !r.cascadeUpdates)
                throw DataError(
                    p.deleted
                        ? QStringLiteral("不能删除表“%1”中的记录：表“%2”中有与它相关的记录（关系“%3”），语句未执行")
                              .arg(r.parent, r.child, r.name)
                        : QStringLiteral(
                              "不能更改表“%1”中记录的关键字段：表“%2”中有与它相关的记录（关系“%3”），语句未执行")
                              .arg(r.parent, r.child, r.name));
            TableWork& w = work(child);
            for (std::int64_t id : refs) {
                const wire::Row before = currentRow(w, id);
                if (p.deleted && r.cascadeDeletes) {
                    putDelete(w, id);
                    pending_.push_back({child.name, id, true, before, {}});
                } else if (p.deleted) {
                    wire::Row after = before;
                    r.setChildKey(after, wire::Row(r.childColumns.size()));
                    for (int c : r.childColumns)
                        checkColumnRules(child.columns[std::size_t(c)], after[std::size_t(c)], child.name);
                    w.changedColumns.insert(r.childColumns.begin(), r.childColumns.end());
                    putUpdate(w, id, after);
                    pending_.push_back({child.name, id, false, before, after});
                } else {
                    wire::Row after = before;
                    r.setChildKey(after, r.parentKey(p.after));
                    w.changedColumns.insert(r.childColumns.begin(), r.childColumns.end());
                    moved.insert(id);
                    putUpdate(w, id, after);
                    pending_.push_back({child.name, id, false, before, after});
                }
            }
        }
    }
}

// Every row that now refers to a parent needs that parent.
void Change::checkRelationships()
{
    for (const Relationship& r : relationships_) {
        auto it = work_.find(r.child);
        if (it == work_.end())
            continue;
        TableWork& w = it->second;
        const TableSchema* parent = ctx_.find(r.parent);
        auto check = [&](const wire::Row& row) {
            const wire::Row key = r.childKey(row);
            if (r.hasNull(key))
                return;
            lookingUp(*parent, r.parentColumns);
            if (!r.parentExists(db(), *parent, sql(*parent), key))
                throw DataError(QStringLiteral("表“%1”中的记录需要表“%2”中有相关记录（关系“%3”），语句未执行")
                                    .arg(r.child, r.parent, r.name));
        };
        for (const auto& [id, row] : w.inserts)
            check(row);
        for (const auto& [id, row] : w.updates) {
            const auto old = w.old.find(id);
            if (old == w.old.end() || !r.sameKey(r.childKey(old->second), r.childKey(row)))
                check(row);
        }
    }
}

// A number written by hand into an autonumber column must be free.
void Change::checkAutoNumbers()
{
    for (auto& [name, w] : work_) {
        const TableSchema& t = *w.schema;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const ColumnSchema& c = t.columns[i];
            if (!c.autoNumber || c.jetType != int(JetType::LongInteger))
                continue;
            sqlite::Statement st = sqlite::prepare(
                db(), QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(q(sql(t)), q(c.name)));
            for (const auto& [id, row] : w.inserts) {
                if (row[i].kind != wire::Kind::Int)
                    continue;
                lookingUp(t, {int(i)});
                sqlite3_bind_int64(st.get(), 1, row[i].i);
                if (sqlite3_step(st.get()) != SQLITE_ROW)
                    sqlite::fail(db());
                const auto n = sqlite3_column_int64(st.get(), 0);
                sqlite3_reset(st.get());
                if (n > 1)
                    throw DataError(QStringLiteral("表“%1”中自动编号列“%2”的值 %3 已被使用，语句未执行")
                                        .arg(t.name, c.name)
                                        .arg(row[i].i));
            }
        }
    }
}

void Change::checkRules()
{
    for (auto& [name, w] : work_) {
        if (w.inserts.empty() && w.updates.empty())
            continue;
        std::vector<std::int64_t> ids;
        for (const auto& [id, row] : w.inserts)
            ids.push_back(id);
        for (const auto& [id, row] : w.updates)
            ids.push_back(id);
        checkValidationRules(db(), *w.schema, rowidName(*w.schema), ids, ctx_.translate);
    }
}

// Takes the rows out of the work: the change set carries them from here on.
jetfile::ChangeSet Change::changeSet()
{
    jetfile::ChangeSet cs;
    for (auto& [name, w] : work_) {
        jetfile::TableChanges t;
        t.table = name.toStdString();
        for (std::int64_t id : w.deletes)
            t.deletes.push_back(jetfile::RowPointer::fromField(std::uint32_t(id)));
        t.updates.reserve(w.updates.size());
        for (auto& [id, row] : w.updates)
            t.updates.push_back({jetfile::RowPointer::fromField(std::uint32_t(id)), std::move(row)});
        // Inserted in the order the statement produced them.
        for (auto it = w.inserts.rbegin(); it != w.inserts.rend(); ++it)
            t.inserts.push_back(std::move(it->second));
        if (!t.deletes.empty() || !t.updates.empty() || !t.inserts.empty())
            cs.tables.push_back(std::move(t));
    }
    return cs;
}

// The copy takes what the file holds now: the rows deleted and updated as
// the change set gave them, the inserted ones as the writer stored them
// (autonumbers filled in), each under its name in the file.
void Change::takeResult(const jetfile::ChangeSet& changes, const jetfile::ChangeResult& r)
{
    sqlite::exec(db(), QStringLiteral("BEGIN"));
    try {
        for (const jetfile::TableChanges& t : changes.tables) {
            const TableSchema* schema = ctx_.find(QString::fromStdString(t.table));
            std::vector<std::int64_t> gone;
            for (const jetfile::RowPointer& p : t.deletes)
                gone.push_back(std::int64_t(p.field()));
            deleteRows(db(), *schema, sql(*schema), gone);
            std::vector<RowRef> updated;
            updated.reserve(t.updates.size());
            for (const jetfile::RowUpdate& u : t.updates)
                updated.push_back({std::int64_t(u.where.field()), &u.row});
            const std::set<int>& columns = work_.at(schema->name).changedColumns;
            updateColumns(db(), *schema, sql(*schema), std::vector<int>(columns.begin(), columns.end()), updated);
            std::vector<KeyedRow> rows;
            for (const jetfile::TableResult& done : r.tables)
                if (done.table == t.table)
                    for (const jetfile::RowUpdate& u : done.insertedRows)
                        rows.push_back({std::int64_t(u.where.field()), u.row});
            putRows(db(), *schema, sql(*schema), rows);
        }
        sqlite::exec(db(), QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The rows a statement changes are read by a SELECT made of pieces of the
// statement. A syntax error inside a piece is shown where it stands in the
// statement as written (what the parser expected there belongs to the SELECT,
// so it is left out); one outside every piece is the SELECT's own.
jetsql::Translation Change::translateBuilt(const QString& select, const QStringList& pieces)
{
    try {
        return ctx_.translate(select);
    } catch (const jetsql::SyntaxError& e) {
        qsizetype from = 0;
        for (const QString& piece : pieces) {
            if (piece.isEmpty())
                continue;
            const qsizetype at = select.indexOf(piece, from);
            if (at < 0)
                continue;
            from = at + piece.size();
            if (e.position() < at || e.position() > from)
                continue;
            const qsizetype written = statement_.indexOf(piece);
            if (written < 0)
                break;
            throw jetsql::syntaxErrorAt(statement_, written + (e.position() - at));
        }
        throw;
    }
}

ChangeDone Change::run(const QString& jetSql)
{
    statement_ = jetSql;
    const DataChange d = jetsql::parseDataChange(jetSql);
    try {
        store_ = std::make_unique<jetfile::FilePageStore>(lock_.fd(), false);
        codePage_ = store_->header().codePage;
        fileTables_ = jetfile::catalogTables(*store_, codePage_);
    } catch (const jetfile::Damaged&) {
        // The finding is the file layer's own, in its terms: the user is told
        // what it means for the statement.
        throw DataError(QStringLiteral("文件的结构已损坏，无法修改，语句未执行"));
    }
    if (const TableSchema* rel = ctx_.find(QStringLiteral("MSysRelationships")); rel && !rel->columns.empty()) {
        ctx_.ensure(rel->name);
        relationships_ = readRelationships(db(), *rel, sql(*rel), [this](const QString& n) { return ctx_.find(n); });
    }

    switch (d.kind) {
    case DataChange::Kind::Insert: planInsert(d); break;
    case DataChange::Kind::Update: planUpdate(d); break;
    case DataChange::Kind::Delete: planDelete(d); break;
    }
    planRelated();

    sqlite::exec(db(), QStringLiteral("SAVEPOINT jet_change"));
    std::uint64_t affected = 0;
    jetfile::ChangeSet changes;
    try {
        switch (d.kind) {
        case DataChange::Kind::Insert: applyInsert(); break;
        case DataChange::Kind::Update: applyUpdate(); break;
        case DataChange::Kind::Delete: applyDelete(); break;
        }
        cascade();
        checkRelationships();
        checkAutoNumbers();
        checkRules();
        for (const auto& [name, w] : work_)
            affected += w.own;
        changes = changeSet();
    } catch (...) {
        sqlite3_exec(db(), "ROLLBACK TO jet_change; RELEASE jet_change", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite::exec(db(), QStringLiteral("ROLLBACK TO jet_change; RELEASE jet_change"));
    ChangeDone done;
    done.rowsAffected = affected;
    if (changes.tables.empty())
        return done;
    store_.reset();
    const jetfile::ChangeResult result = MdbWriter().commit(lock_, changes);
    done.committed = true;
    try {
        takeResult(changes, result);
    } catch (const DataError&) {
        done.copyUpToDate = false;
    }
    return done;
}

} // namespace

ChangeDone executeChange(ChangeContext& context, WriteLock& lock, const QString& jetSql)
{
    Change change(context, lock);
    return change.run(jetSql);
}

} // namespace sorvane::data
