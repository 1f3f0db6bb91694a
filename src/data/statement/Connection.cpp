#include "data/statement/Connection.h"

#include "data/core/DataError.h"
#include "data/jetsql/DataChange.h"
#include "data/jetsql/Ddl.h"
#include "data/jetsql/JetSql.h"
#include "data/readerclient/DamageCheck.h"
#include "data/readerclient/MdbReader.h"
#include "data/resultset/ResultTable.h"
#include "data/savedquery/QueryRowTable.h"
#include "data/savedquery/SavedQuery.h"
#include "data/sqlite/Bounds.h"
#include "data/sqlite/Sqlite.h"
#include "data/statement/ChangeStatement.h"
#include "data/statement/SchemaStatement.h"
#include "data/statement/SqlResult.h"
#include "data/tables/TableLoad.h"
#include "data/writerclient/WriteLock.h"

#include <QSet>

#include <map>
#include <optional>

// Tables reach SQLite on first use: every catalogue table exists as an empty
// SQLite table from the first statement on, and the rows of a table are
// copied in from the reader when a statement first reads it. Real tables
// (not virtual ones) let SQLite build automatic indexes for joins. Saved
// queries become views when first needed; a view needs only the empty tables,
// so listing its columns reads no rows, and the rows of the tables under it
// come in when a statement reads it. Everything stays cached until close, or
// until the file changes: before each statement the connection asks whether
// the path still names the file it opened, unchanged, and reads the file
// again as a whole (catalogue included) when it does not.

namespace sorvane::data {

namespace {

// The names SQLite gives a view's columns: a name that repeats one before
// it (without regard to case) becomes name:1, name:2, … (a ":digits" it
// already ends in is replaced), as "SELECT * FROM view" shows them.
QStringList viewColumnNames(const QStringList& names)
{
    QStringList out;
    QSet<QString> seen;
    for (QString n : names) {
        if (seen.contains(n.toLower())) {
            qsizetype base = n.size();
            qsizetype j = base - 1;
            while (j > 0 && n[j].isDigit())
                --j;
            if (j >= 0 && n[j] == u':')
                base = j;
            const QString stem = n.left(base);
            int count = 0;
            do
                n = stem + u':' + QString::number(++count);
            while (seen.contains(n.toLower()));
        }
        seen.insert(n.toLower());
        out << n;
    }
    return out;
}

} // namespace

struct Connection::State {
    QString connectionString;
    bool connected = false;
    QString fileName;
    QString password;
    Catalogue catalogue;
    std::unique_ptr<MdbReader> reader;
    bool stale = false; // the file changed and reading it again failed: read again first
    sqlite::Database db;
    QSet<QString> loaded; // tables with their rows
    // The rows of the whole table the last statement read, as `select *`
    // gives them: that statement run again answers at once. Any other
    // statement lets them go (the result shown keeps its own share).
    struct Image {
        QString table;
        std::shared_ptr<const ResultTable> rows;
    };
    std::optional<Image> image;
    std::map<QString, QString> wholeTableSql; // each table's `select *`, as translated
    std::map<QString, QString> countSql;      // each table's `select count(*)`, as translated
    // A table whose copy is still being made from its image; the database
    // is used only once it is done (see database()).
    struct Pending {
        QString table;
        std::unique_ptr<BackgroundLoad> load;
    };
    std::optional<Pending> pending;

    // Waits for a copy still being made. One that failed leaves its table
    // to be read again when a statement next needs it.
    void settle()
    {
        if (!pending)
            return;
        Pending p = std::move(*pending);
        pending.reset();
        try {
            p.load->finish();
            loaded.insert(p.table);
        } catch (const DataError&) {}
    }
    std::map<QString, QString> damage;    // tables loaded with a warning, and the warning
    std::map<QString, QString> badTables; // tables SQLite did not take, with the reason
    QStringList warnings;                 // of the last statement
    sqlite::StatementBounds bounds = sqlite::defaultBounds();
    std::int64_t longestValue = 0;        // of the tables loaded
    std::map<QString, QStringList> views; // views created, with the tables they read (also through other views)
    std::map<QString, std::vector<jetsql::ColumnType>> viewTypes; // the columns of each view created
    QSet<QString> viewsBeingMade;                                 // views whose statements are being translated
    std::map<QString, QString> viewErrors;                        // views that cannot be rebuilt, with the reason
    std::optional<savedquery::QueryRowTable> queryRows;
    // Columns of saved queries, for listing them (see columnsOf).
    sqlite::Database schemaDb;
    std::map<QString, QStringList> viewColumns;
    std::map<QString, QString> viewColumnErrors;
    // SQLite's name of each catalogue object: t<n> for tables, v<n> for
    // saved queries, n its place in the catalogue. Jet allows names SQLite
    // keeps for itself (sqlite_…), and names never reach SQLite's schema.
    QHash<QString, QString> sqlNames;
    QHash<QString, const TableSchema*> bySqlName;

    void nameObjects()
    {
        sqlNames.clear();
        bySqlName.clear();
        for (std::size_t i = 0; i < catalogue.objects.size(); ++i) {
            const TableSchema& t = catalogue.objects[i];
            const QString sql = (t.kind == ObjectKind::View ? u'v' : u't') + QString::number(i);
            sqlNames.insert(t.name, sql);
            bySqlName.insert(sql, &t);
        }
    }
    QString sqlName(const TableSchema& t) const { return sqlNames.value(t.name); }

    const TableSchema* find(const QString& name) const
    {
        for (const TableSchema& t : catalogue.objects)
            if (t.name == name)
                return &t;
        for (const TableSchema& t : catalogue.objects)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        // The tree's upper-cased name of "Straße" is "STRASSE": full
        // upper-casing on both sides finds it.
        const QString upper = name.toUpper();
        for (const TableSchema& t : catalogue.objects)
            if (t.name.toUpper() == upper)
                return &t;
        return nullptr;
    }

    void requireOpen() const
    {
        if (!connected)
            throw DataError(QStringLiteral("数据库连接未打开"));
    }

    sqlite3* database()
    {
        settle();
        if (!db) {
            sqlite::Database fresh = sqlite::openScratch();
            jetsql::registerFunctions(fresh.get(), sortOrderOfLocale(catalogue.sortOrder));
            // A table whose definition SQLite refuses (a damaged one that
            // repeats a column name) fails the statements that read it, not
            // every statement.
            for (const TableSchema& t : catalogue.objects) {
                if (t.kind == ObjectKind::View)
                    continue;
                try {
                    createTable(fresh.get(), t, sqlName(t));
                } catch (const DataError& e) {
                    badTables[t.name] = QStringLiteral("表“%1”的定义已损坏，无法读取：%2").arg(t.name, e.message());
                }
            }
            db = std::move(fresh);
        }
        return db.get();
    }

    // What the translator is told of the object a statement names.
    std::optional<jetsql::TableRef> lookup(const QString& written)
    {
        const TableSchema* t = find(written);
        if (!t)
            return std::nullopt;
        jetsql::TableRef ref{t->name, sqlName(*t)};
        ref.columns = columnTypesOf(*t);
        return ref;
    }

    jetsql::Translation translate(const QString& sql)
    {
        return jetsql::translate(sql, [this](const QString& written) { return lookup(written); });
    }

    // A statement translated; a crosstab without an In list first reads its
    // pivot values (which needs the rows of what it reads).
    jetsql::Translation translateAll(const QString& sql)
    {
        jetsql::Translation tr = translate(sql);
        if (tr.pivotValuesSql.isEmpty())
            return tr;
        for (const QString& name : tr.tables)
            ensure(name);
        std::vector<jetsql::PivotValue> values;
        sqlite::Statement st = sqlite::prepare(database(), tr.pivotValuesSql);
        sqlite::StatementGuard guard(database(), bounds);
        int rc = 0;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            values.push_back(jetsql::pivotValueOf(sqlite3_column_value(st.get(), 0), tr.pivotType));
        if (rc != SQLITE_DONE)
            sqlite::fail(database());
        return jetsql::translate(
            sql, [this](const QString& written) { return lookup(written); }, &values);
    }

    // A table's columns with their types (Currency and Numeric exact); a
    // saved query's as its translation gives them, so its view is made
    // first (one that cannot be made has none here; running it reports why).
    std::vector<jetsql::ColumnType> columnTypesOf(const TableSchema& t)
    {
        if (t.kind == ObjectKind::View) {
            if (!viewTypes.count(t.name) && !viewErrors.count(t.name) && !viewsBeingMade.contains(t.name)) {
                try {
                    QStringList stack;
                    createView(t, stack);
                } catch (const DataError&) {}
            }
            const auto v = viewTypes.find(t.name);
            return v == viewTypes.end() ? std::vector<jetsql::ColumnType>() : v->second;
        }
        std::vector<jetsql::ColumnType> out;
        for (const ColumnSchema& c : t.columns)
            out.push_back({c.name,
                           c.jetType == static_cast<int>(JetType::Currency)      ? jetsql::NumberType::Currency
                               : c.jetType == static_cast<int>(JetType::Numeric) ? jetsql::NumberType::Decimal
                                                                                 : jetsql::NumberType::Plain});
        return out;
    }

    const TableSchema& require(const QString& name) const
    {
        const TableSchema* t = find(name);
        if (!t)
            throw DataError(QStringLiteral("找不到表或查询“%1”").arg(name));
        return *t;
    }

    // What a statement reading this table or view needs: the view, and the
    // rows of every table it reads. Returns those tables.
    QStringList ensure(const QString& name, TableImage* image = nullptr)
    {
        const TableSchema& t = require(name);
        if (t.kind != ObjectKind::View) {
            loadTable(t, image);
            return {t.name};
        }
        QStringList stack;
        QStringList tables = createView(t, stack);
        for (const QString& table : tables)
            loadTable(require(table));
        return tables;
    }

    // With an image, the rows go into the image first and from there into
    // the copy, which is made meanwhile (pending); an image that gives up
    // has the table loaded as usual.
    void loadTable(const TableSchema& table, TableImage* image = nullptr)
    {
        if (const auto bad = badTables.find(table.name); bad != badTables.end())
            throw DataError(bad->second);
        sqlite3* db = database(); // first: a copy being made is done then
        if (loaded.contains(table.name))
            return;
        try {
            TableRead read;
            if (image) {
                read = readImage(*reader, table, *image);
                if (std::shared_ptr<const ResultTable> rows = image->rows())
                    pending = Pending{
                        table.name,
                        std::make_unique<BackgroundLoad>(db, table, sqlName(table), rows, image->takeRowids())};
            }
            if (!pending)
                read = loadRows(db, *reader, table, sqlName(table));
            longestValue = std::max(longestValue, std::int64_t(read.longestValue));
            if (const auto w = damageWarning(table.name, table.kind, read))
                damage[table.name] = *w;
        } catch (const DataError&) {
            if (reader->fileChanged())
                stale = true;
            throw;
        }
        if (!pending)
            loaded.insert(table.name);
    }

    // The catalogue and the SQLite copy read again from the file at the path.
    void reload()
    {
        stale = true;
        pending.reset();
        image.reset();
        wholeTableSql.clear();
        countSql.clear();
        db.reset();
        loaded.clear();
        damage.clear();
        badTables.clear();
        longestValue = 0;
        schemaDb.reset();
        viewColumns.clear();
        viewColumnErrors.clear();
        views.clear();
        viewTypes.clear();
        viewErrors.clear();
        queryRows.reset();
        catalogue = {};
        auto fresh = std::make_unique<MdbReader>(fileName, password);
        catalogue = fresh->readCatalogue();
        nameObjects();
        reader = std::move(fresh);
        stale = false;
    }

    // The table a statement reads whole, as `select * from [table]` does
    // (the same statement once translated); nullptr for any other.
    const TableSchema* wholeTableOf(const jetsql::Translation& tr)
    {
        if (tr.tables.size() != 1 || !tr.pivotValuesSql.isEmpty())
            return nullptr;
        const TableSchema* t = find(tr.tables.front());
        if (!t || t->kind == ObjectKind::View || t->columns.empty() || badTables.count(t->name))
            return nullptr;
        auto it = wholeTableSql.find(t->name);
        if (it == wholeTableSql.end())
            it = wholeTableSql.emplace(t->name, translate(QStringLiteral("select * from [%1]").arg(t->name)).sql).first;
        return tr.sql == it->second ? t : nullptr;
    }

    // The table a statement only counts the rows of, as `select count(*)
    // from [table]` does; nullptr for any other.
    const TableSchema* countedTableOf(const jetsql::Translation& tr)
    {
        if (tr.tables.size() != 1 || !tr.pivotValuesSql.isEmpty())
            return nullptr;
        const TableSchema* t = find(tr.tables.front());
        if (!t || t->kind == ObjectKind::View || t->columns.empty() || badTables.count(t->name))
            return nullptr;
        auto it = countSql.find(t->name);
        if (it == countSql.end())
            it = countSql.emplace(t->name, translate(QStringLiteral("select count(*) from [%1]").arg(t->name)).sql)
                     .first;
        return tr.sql == it->second ? t : nullptr;
    }

    // The answer to such a statement for a table of `rows` rows, as SQLite
    // gives it: the statement's column name, the count typed as SQLite's
    // count. Made on a database of its own, so that a copy still being made
    // is not waited for.
    std::unique_ptr<ResultTable> countResult(const jetsql::Translation& tr, int rows)
    {
        QString name;
        if (tr.columns.size() == 1) {
            name = tr.columns.front().name;
        } else {
            const sqlite::Statement counting = sqlite::prepare(schema(), tr.sql);
            name = QString::fromUtf8(sqlite3_column_name(counting.get(), 0));
        }
        const sqlite::Database db = sqlite::openMemory();
        const sqlite::Statement st = sqlite::prepare(
            db.get(), QStringLiteral("SELECT ?1 AS %1").arg(sqlite::quoteIdentifier(name)));
        if (sqlite3_bind_int64(st.get(), 1, rows) != SQLITE_OK)
            sqlite::fail(db.get());
        return runToResult(
            db.get(), st.get(), [](const QString&) -> const TableSchema* { return nullptr; }, nullptr, tr.columns,
            sortOrderOfLocale(catalogue.sortOrder));
    }

    // After our own commit the path names a new file, and the copies of
    // the tables that changed already hold what it holds: only the reader
    // moves to the new file (its catalogue is the same).
    void adoptCommittedFile()
    {
        auto fresh = std::make_unique<MdbReader>(fileName, password);
        fresh->readCatalogue();
        reader = std::move(fresh);
    }

    // Creates the view (and the views it reads) without reading any rows;
    // returns the tables it reads.
    const QStringList& createView(const TableSchema& view, QStringList& viewStack)
    {
        if (const auto v = views.find(view.name); v != views.end())
            return v->second;
        if (const auto e = viewErrors.find(view.name); e != viewErrors.end())
            throw DataError(e->second);
        if (viewStack.contains(view.name))
            throw DataError(QStringLiteral("保存的查询“%1”引用了它自己").arg(view.name));
        struct Making {
            QSet<QString>& set;
            QString name;
            ~Making() { set.remove(name); }
        } making{viewsBeingMade, view.name};
        viewsBeingMade.insert(view.name);
        try {
            const QString jet = savedquery::rebuildSql(view.name, rowsOf(view));
            const jetsql::Translation tr = translateAll(jet);
            QStringList tables;
            viewStack << view.name;
            for (const QString& name : tr.tables) {
                const TableSchema& used = require(name);
                if (used.kind == ObjectKind::View)
                    tables << createView(used, viewStack);
                else
                    tables << used.name;
            }
            viewStack.removeLast();
            sqlite::exec(database(),
                         QStringLiteral("CREATE VIEW %1 AS %2").arg(sqlite::quoteIdentifier(sqlName(view)), tr.sql));
            // Named as SQLite names the view's columns.
            std::vector<jetsql::ColumnType> types = tr.columns;
            QStringList names;
            for (const jetsql::ColumnType& c : types)
                names << c.name;
            names = viewColumnNames(names);
            for (std::size_t i = 0; i < types.size(); ++i)
                types[i].name = names[qsizetype(i)];
            viewTypes[view.name] = std::move(types);
            tables.removeDuplicates();
            return views.emplace(view.name, std::move(tables)).first->second;
        } catch (const DataError& e) {
            // Say which saved query failed when the message does not already.
            const QString named = e.message().contains(QStringLiteral("“%1”").arg(view.name))
                ? e.message()
                : QStringLiteral("保存的查询“%1”：%2").arg(view.name, e.message());
            viewErrors[view.name] = named;
            throw DataError(named);
        }
    }

    // Empty copies of the file's tables, and a table for each saved query
    // listed so far with that query's columns.
    sqlite3* schema()
    {
        if (!schemaDb) {
            sqlite::Database fresh = sqlite::openMemory();
            jetsql::registerFunctions(fresh.get());
            for (const TableSchema& t : catalogue.objects) {
                if (t.kind == ObjectKind::View)
                    continue;
                try {
                    createTable(fresh.get(), t, sqlName(t));
                } catch (const DataError&) {
                    // a damaged table: the queries over it list no columns
                }
            }
            schemaDb = std::move(fresh);
        }
        return schemaDb.get();
    }

    // The columns of a saved query, worked out once per query, the queries it
    // reads first: its statement is prepared over empty tables that stand for
    // the tables and the queries it reads. Preparing over the real views
    // would expand every query below it again for each query, which made a
    // chain of a thousand saved queries take half a minute to open.
    const QStringList& columnsOf(const TableSchema& view, QStringList& viewStack)
    {
        if (const auto v = viewColumns.find(view.name); v != viewColumns.end())
            return v->second;
        if (const auto e = viewColumnErrors.find(view.name); e != viewColumnErrors.end())
            throw DataError(e->second);
        if (viewStack.contains(view.name))
            throw DataError(QStringLiteral("保存的查询“%1”引用了它自己").arg(view.name));
        try {
            const jetsql::Translation tr = translateAll(savedquery::rebuildSql(view.name, rowsOf(view)));
            viewStack << view.name;
            for (const QString& name : tr.tables)
                if (const TableSchema& used = require(name); used.kind == ObjectKind::View)
                    columnsOf(used, viewStack);
            viewStack.removeLast();
            sqlite::Statement st = sqlite::prepare(schema(), tr.sql);
            QStringList names;
            for (int i = 0; i < sqlite3_column_count(st.get()); ++i)
                names << QString::fromUtf8(sqlite3_column_name(st.get(), i));
            names = viewColumnNames(names);
            QStringList quoted;
            for (const QString& n : names)
                quoted << sqlite::quoteIdentifier(n);
            sqlite::exec(schema(),
                         QStringLiteral("CREATE TABLE %1 (%2)")
                             .arg(sqlite::quoteIdentifier(sqlName(view)), quoted.join(QStringLiteral(", "))));
            return viewColumns.emplace(view.name, std::move(names)).first->second;
        } catch (const DataError& e) {
            viewColumnErrors[view.name] = e.message();
            throw;
        }
    }

    const std::vector<savedquery::QueryRow>& rowsOf(const TableSchema& view)
    {
        if (!queryRows) {
            const TableSchema* sys = find(QStringLiteral("MSysQueries"));
            if (!sys)
                throw DataError(QStringLiteral("无法读取保存的查询“%1”：文件中没有 MSysQueries").arg(view.name));
            QStringList names;
            for (const ColumnSchema& c : sys->columns)
                names << c.name;
            savedquery::QueryRowTable table(names);
            struct Sink final : RowSink {
                savedquery::QueryRowTable& t;
                explicit Sink(savedquery::QueryRowTable& table) : t(table) {}
                void row(const wire::Row& values) override { t.add(values); }
            } sink(table);
            reader->readRows(sys->name, sink, &sys->columns);
            queryRows.emplace(std::move(table));
        }
        return queryRows->rowsOf(view.objectId);
    }
};

Connection::Connection(QObject* parent) : QObject(parent), d(std::make_unique<State>()) {}
Connection::~Connection() { close(); }

void Connection::setConnectionString(const QString& s) { d->connectionString = s; }
QString Connection::connectionString() const { return d->connectionString; }

void Connection::open(const QString& path, const QString& password)
{
    close();
    if (path.isEmpty())
        throw DataError(QStringLiteral("没有指定数据库文件"));
    auto reader = std::make_unique<MdbReader>(path, password);
    Catalogue catalogue = reader->readCatalogue();
    d->reader = std::move(reader);
    d->catalogue = std::move(catalogue);
    d->nameObjects();
    d->fileName = path;
    d->password = password;
    d->connected = true;
}

bool Connection::reloadIfChanged()
{
    d->requireOpen();
    if (!d->stale && !d->reader->fileChanged())
        return false;
    reload();
    return true;
}

void Connection::reload()
{
    d->requireOpen();
    d->reload();
    emit reloaded();
}

QStringList Connection::lastWarnings() const { return d->warnings; }

void Connection::setStatementBounds(const sqlite::StatementBounds& bounds) { d->bounds = bounds; }
const sqlite::StatementBounds& Connection::statementBounds() const { return d->bounds; }

void Connection::close()
{
    d->pending.reset(); // before its database
    d->db.reset();
    d->reader.reset();
    d->stale = false;
    d->image.reset();
    d->wholeTableSql.clear();
    d->countSql.clear();
    d->loaded.clear();
    d->damage.clear();
    d->badTables.clear();
    d->warnings.clear();
    d->longestValue = 0;
    d->schemaDb.reset();
    d->viewColumns.clear();
    d->viewColumnErrors.clear();
    d->password.clear();
    d->views.clear();
    d->viewTypes.clear();
    d->viewErrors.clear();
    d->queryRows.reset();
    d->catalogue = {};
    d->sqlNames.clear();
    d->bySqlName.clear();
    d->fileName.clear();
    d->connected = false;
}

bool Connection::connected() const { return d->connected; }
QString Connection::fileName() const { return d->fileName; }
const Catalogue& Connection::catalogue() const { return d->catalogue; }

const TableSchema& Connection::object(const QString& name) const
{
    d->requireOpen();
    return d->require(name);
}

QStringList Connection::getTableNames(bool systemTables) const
{
    d->requireOpen();
    QStringList names;
    for (const TableSchema& t : d->catalogue.objects)
        if (t.kind != ObjectKind::SystemTable || systemTables)
            names << t.name;
    return names;
}

QStringList Connection::getFieldNames(const QString& table) const
{
    d->requireOpen();
    const TableSchema* t = &d->require(table);
    QStringList names;
    if (t->kind != ObjectKind::View) {
        for (const ColumnSchema& c : t->columns)
            names << c.name;
        return names;
    }
    // A view's columns are those of its statement. One that cannot be
    // rebuilt lists none; running it reports why.
    try {
        QStringList stack;
        return d->columnsOf(*t, stack);
    } catch (const DataError&) {
        return {};
    }
}

std::unique_ptr<ResultTable> Connection::execute(const QString& jetSql) { return run(jetSql).rows; }

StatementOutcome Connection::run(const QString& jetSql)
{
    d->requireOpen();
    d->warnings.clear();
    if (jetsql::isSchemaChange(jetSql)) {
        WriteLock lock(d->fileName);
        reloadIfChanged();
        SchemaContext ctx;
        ctx.query = [this](const QString& select) { return run(select).rows; };
        StatementOutcome out;
        out.rowsAffected = executeSchemaChange(ctx, lock, jetSql);
        reload(); // tables and columns have changed: the catalogue is read again
        return out;
    }
    if (jetsql::isDataChange(jetSql)) {
        d->image.reset(); // the copy is about to change
        // The lock comes first: from the check of the file to the rename of
        // the changed copy, nobody of ours writes it.
        WriteLock lock(d->fileName);
        reloadIfChanged();
        ChangeContext ctx;
        ctx.db = d->database();
        ctx.catalogue = &d->catalogue;
        ctx.find = [this](const QString& n) { return d->find(n); };
        ctx.ensure = [this](const QString& n) { d->ensure(n); };
        ctx.translate = [this](const QString& sql) { return d->translate(sql); };
        ctx.sqlName = [this](const TableSchema& t) { return d->sqlName(t); };
        const ChangeDone done = executeChange(ctx, lock, jetSql);
        // The change is in the file now, whatever follows: a copy that
        // cannot follow it, or a file that does not open again, is read
        // again as a whole before the next statement.
        if (done.committed) {
            try {
                if (done.copyUpToDate)
                    d->adoptCommittedFile();
                else
                    d->stale = true;
            } catch (const DataError&) {
                d->stale = true;
            }
        }
        StatementOutcome out;
        out.rowsAffected = done.rowsAffected;
        return out;
    }
    reloadIfChanged();
    const jetsql::Translation tr = d->translateAll(jetSql);
    // A whole table: its rows as they load are the result, or the rows kept
    // from the last time (without waiting for its copy); any other statement
    // lets those go. Counting a whole table's rows is answered from them
    // too, so that the count does not wait for the copy.
    const TableSchema* whole = d->wholeTableOf(tr);
    const TableSchema* counted = d->countedTableOf(tr); // never also whole
    const TableSchema* imaged = whole ? whole : counted;
    if (!imaged || (d->image && d->image->table != imaged->name))
        d->image.reset();
    std::optional<TableImage> image;
    if (imaged && !d->image && !d->loaded.contains(imaged->name))
        image.emplace(*imaged, d->bounds.memoryBytes, sortOrderOfLocale(d->catalogue.sortOrder));
    if (!d->image) {
        for (const QString& name : tr.tables)
            d->ensure(name, image ? &*image : nullptr);
        if (image)
            if (std::shared_ptr<const ResultTable> rows = image->rows())
                d->image = State::Image{imaged->name, std::move(rows)};
    }
    if (d->image) {
        if (const auto w = d->damage.find(imaged->name); w != d->damage.end())
            d->warnings << w->second;
        StatementOutcome out;
        out.rows = counted ? d->countResult(tr, d->image->rows->rowCount()) : sharedRows(d->image->rows);
        return out;
    }
    sqlite3* db = d->database();
    QStringList read;
    for (const QString& name : tr.tables)
        read << d->ensure(name);
    for (const QString& table : read)
        if (const auto w = d->damage.find(table); w != d->damage.end() && !d->warnings.contains(w->second))
            d->warnings << w->second;
    sqlite::Statement st = sqlite::prepare(db, tr.sql);
    if (!sqlite3_stmt_readonly(st.get()))
        throw DataError(QStringLiteral("此版本不会把更改写回数据库文件：该语句会修改数据或结构，未执行"));
    sqlite::StatementBounds bounds = d->bounds;
    bounds.valueBytes = std::max(bounds.valueBytes, sqlite::valueBoundFor(d->longestValue));
    sqlite::StatementGuard guard(db, bounds);
    StatementOutcome out;
    out.rows = runToResult(
        db, st.get(), [this](const QString& sqlTable) { return d->bySqlName.value(sqlTable, nullptr); }, &guard,
        tr.columns, sortOrderOfLocale(d->catalogue.sortOrder));
    if (whole) {
        d->image = State::Image{whole->name, std::move(out.rows)};
        out.rows = sharedRows(d->image->rows);
    }
    return out;
}

} // namespace sorvane::data
