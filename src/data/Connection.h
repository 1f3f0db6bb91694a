#pragma once
// A connection to one .mdb file, opened read-only from a connection string.
// It lists the file's tables and columns and runs SQL for Query. All libmdb
// work happens in reader processes of ours (see reader/MdbReader.h).
#include "data/Catalogue.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace sorvane::data {

class ResultTable;

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // "Provider=...;Password=...;Data Source=...;Persist Security Info=True".
    // Values may be quoted with double quotes ("" inside stands for one "),
    // so that a ';' or '=' in a path or password cannot set another attribute.
    void setConnectionString(const QString& connectionString);
    QString connectionString() const;
    void setLoginPrompt(bool on); // kept for its callers; no prompt is ever shown
    bool loginPrompt() const;

    // Quotes one connection-string value: "value" with any " doubled.
    static QString quoteValue(const QString& value);

    // Opens the file named by Data Source. Throws DataError with a message
    // that names the file: missing, a folder, no permission, not a database,
    // damaged, wrong password, reader crashed or timed out.
    void open();
    void close();
    bool connected() const;
    QString fileName() const; // the Data Source of the open connection

    // Names of the catalogue's entries of type "TABLE", "VIEW" and, when asked,
    // "SYSTEM TABLE", in catalogue order.
    QStringList getTableNames(bool systemTables = true) const;
    // Column names of a table (or view), matched without regard to case, in
    // column order. Throws DataError for an unknown name.
    QStringList getFieldNames(const QString& table) const;
    const Catalogue& catalogue() const;

    // Runs one Jet SQL statement and returns its whole result. Throws
    // DataError (dialect errors name the offending text; statements that
    // would change data are refused, since nothing is written back).
    std::unique_ptr<ResultTable> execute(const QString& jetSql);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace sorvane::data
