#pragma once
// A connection to one .mdb file, opened read-only from its path.
// It lists the file's tables and columns and runs SQL for Query. All libmdb
// work happens in reader processes of ours (see readerclient/MdbReader.h).
#include "data/core/Catalogue.h"
#include "data/resultset/ResultTable.h"
#include "data/sqlite/Bounds.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace sorvane::data {

// What one statement gave: the rows of a query, or the number of rows a
// statement that changes data inserted, updated or deleted.
struct StatementOutcome {
    std::unique_ptr<ResultTable> rows;
    std::optional<std::uint64_t> rowsAffected;
};

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // The text the connection shows as its connection string; whoever opens
    // it sets it. It is never parsed: open() takes the path and password.
    void setConnectionString(const QString& connectionString);
    QString connectionString() const;

    // Opens the file at path, read-only, with the database password (which
    // an unprotected file ignores). Throws DataError with a message that
    // names the file: missing, a folder, no permission, not a database,
    // damaged, wrong password, reader crashed or timed out.
    void open(const QString& path, const QString& password = {});
    void close();
    bool connected() const;
    QString fileName() const; // the path of the open connection

    // Names of the catalogue's entries of type "TABLE", "VIEW" and, when asked,
    // "SYSTEM TABLE", in catalogue order.
    QStringList getTableNames(bool systemTables = true) const;
    // Column names of a table (or view), matched without regard to case, in
    // column order. Throws DataError for an unknown name.
    QStringList getFieldNames(const QString& table) const;
    const Catalogue& catalogue() const;
    // The catalogue entry of a table or view, matched as statements match
    // names (the name as stored first, then without regard to case). Throws
    // DataError for an unknown name.
    const TableSchema& object(const QString& name) const;

    // Runs one Jet SQL statement. A query returns its whole result; INSERT,
    // UPDATE and DELETE change the file (all or nothing, through the writer
    // process) and return the number of rows they changed, and every later
    // statement reads the changed rows. The file is read again first when it
    // changed (reloadIfChanged()). Throws DataError (dialect errors name the
    // offending text; a refused change names the table, column or rule and
    // changes nothing; schema statements are refused).
    StatementOutcome run(const QString& jetSql);
    // run() for queries: the rows (nullptr after a statement that changed data).
    std::unique_ptr<ResultTable> execute(const QString& jetSql);
    // The warnings of the last statement: one per table it read that may be
    // damaged (readerclient/DamageCheck.h); its rows are the ones that could
    // be read. Empty when there is nothing to say.
    QStringList lastWarnings() const;
    // Memory, temporary disk and work a statement may take (sqlite/Bounds.h);
    // the machine's defaults unless set.
    void setStatementBounds(const sqlite::StatementBounds& bounds);
    const sqlite::StatementBounds& statementBounds() const;

    // Reads the file again as a whole (catalogue, tables, saved queries) when
    // the path no longer names the file opened, or that file's size or
    // modification time changed; true when it did. Throws DataError when the
    // file no longer opens (the next statement tries again).
    bool reloadIfChanged();
    // Reads the file again as a whole, changed or not (after writing it).
    void reload();

signals:
    // The catalogue was read again: names of tables and columns may differ.
    void reloaded();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace sorvane::data
