#pragma once
// A query on a connection: SQL text, open (runs it and keeps the whole result),
// close. It is the data set that the grid shows.
#include "data/resultset/DataSet.h"

#include <QString>
#include <QStringList>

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
    // stays closed.
    void open();
    void close() override;
    // After open(): a warning for each table read that may be damaged (its
    // readable rows are in the result); empty when there is nothing to say.
    QStringList warnings() const;

private:
    Connection* connection_ = nullptr;
    QString sql_;
    QStringList warnings_;
};

} // namespace sorvane::data
