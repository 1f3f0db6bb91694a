#include "data/Connection.h"

#include "data/ConnectionString.h"
#include "data/DataError.h"
#include "data/ResultTable.h"

namespace sorvane::data {

struct Connection::State {
    QString connectionString;
    bool loginPrompt = false;
    bool connected = false;
    QString fileName;
    Catalogue catalogue;
};

Connection::Connection(QObject* parent) : QObject(parent), d(std::make_unique<State>()) {}
Connection::~Connection() { close(); }

void Connection::setConnectionString(const QString& s) { d->connectionString = s; }
QString Connection::connectionString() const { return d->connectionString; }
void Connection::setLoginPrompt(bool on) { d->loginPrompt = on; }
bool Connection::loginPrompt() const { return d->loginPrompt; }
QString Connection::quoteValue(const QString& value) { return quoteConnectionValue(value); }

void Connection::open() { throw DataError(QStringLiteral("尚未实现")); }
void Connection::close() { d->connected = false; }
bool Connection::connected() const { return d->connected; }
QString Connection::fileName() const { return d->fileName; }
QStringList Connection::getTableNames(bool) const { return {}; }
QStringList Connection::getFieldNames(const QString&) const { return {}; }
const Catalogue& Connection::catalogue() const { return d->catalogue; }
std::unique_ptr<ResultTable> Connection::execute(const QString&) { throw DataError(QStringLiteral("尚未实现")); }

} // namespace sorvane::data
