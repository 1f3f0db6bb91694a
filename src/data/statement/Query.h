#pragma once
// A query on a connection: SQL text, open (runs it and keeps the whole result),
// close. It is the data set that the grid shows.
#include "data/resultset/DataSet.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace sorvane::data {

class Connection;

class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    void setConnection(Connection* connection); // not owned
    Connection* connection() const;

    void setSql(const QString& text); // also the CommandText of a data set
    QString sql() const;

    // Runs the SQL text on the connection. Throws DataError; the query then
    // stays closed. A statement that changes data leaves the query closed
    // too, with rowsAffected() set.
    void open();
    void close() override;
    // After open(): a warning for each table read that may be damaged (its
    // readable rows are in the result); empty when there is nothing to say.
    QStringList warnings() const;
    // After open(): the rows the statement inserted, updated or deleted;
    // nullopt after a query (or once closed).
    std::optional<std::uint64_t> rowsAffected() const { return rowsAffected_; }

private:
    Connection* connection_ = nullptr;
    QString sql_;
    QStringList warnings_;
    std::optional<std::uint64_t> rowsAffected_;
};

} // namespace sorvane::data
