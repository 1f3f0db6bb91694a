#include "data/statement/Query.h"

#include "data/core/DataError.h"
#include "data/resultset/ResultTable.h"
#include "data/statement/Connection.h"

namespace sorvane::data {

Query::Query(QObject* parent) : DataSet(parent) {}
Query::~Query() = default;

void Query::setConnection(Connection* connection) { connection_ = connection; }
Connection* Query::connection() const { return connection_; }
void Query::setSql(const QString& text) { sql_ = text; }
QString Query::sql() const { return sql_; }

void Query::open()
{
    close();
    if (!connection_)
        throw DataError(QStringLiteral("查询没有连接到数据库"));
    if (!connection_->connected())
        throw DataError(QStringLiteral("数据库连接未打开"));
    StatementOutcome out = connection_->run(sql_);
    if (out.rows)
        openResult(std::move(out.rows));
    rowsAffected_ = out.rowsAffected;
    warnings_ = connection_->lastWarnings();
}

void Query::close()
{
    warnings_.clear();
    rowsAffected_.reset();
    DataSet::close();
}

QStringList Query::warnings() const { return warnings_; }

} // namespace sorvane::data
