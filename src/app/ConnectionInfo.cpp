#include "app/ConnectionInfo.h"

#include "dialogs/ErrorBoundary.h"

#include "app/sqlKeywords.h"
#include "data/core/DataError.h"
#include "data/statement/Connection.h"
#include "dialogs/Dialogs.h"
#include "dialogs/WaitCursor.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <exception>

namespace {

const QCollator& nameCollator()
{
    // Built once: making a collator is costly, comparing with one is not.
    static const QCollator collator = [] {
        QCollator c(QLocale::system());
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// The names gathered so far, kept in collation order beside the word list
// (which stays in reading order until its one sort), so that the test for a
// name that compares equal is a binary search: a file with thousands of
// columns loads without a quadratic scan.
class NameSet {
public:
    // Adds the name unless an equal one is there; true when added.
    bool insert(const QString& name)
    {
        const auto at = std::lower_bound(names_.begin(), names_.end(), name,
                                         [](const QString& a, const QString& b) { return compareNames(a, b) < 0; });
        if (at != names_.end() && compareNames(*at, name) == 0)
            return false;
        names_.insert(at, name);
        return true;
    }

private:
    std::vector<QString> names_;
};

} // namespace

// Unicode's upper-casing, the same on every machine: a to z always become A
// to Z (a Turkish locale would make "i" a dotted capital İ, and the name
// would then match no name of the file).
QString upperName(const QString& name) { return name.toUpper(); }

int compareNames(const QString& a, const QString& b) { return nameCollator().compare(a, b); }

QString TConnectionInfo::connectionStringFor(const QString& fileName)
{
    QString quoted = fileName;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=\"") + quoted
        + QStringLiteral("\";Persist Security Info=True");
}

TConnectionInfo::TConnectionInfo(const QString& fileName, const TSQLKeyWords& keywords,
                                 sorvane::dialogs::Dialogs& dialogs)
    : Connection(std::make_unique<sorvane::data::Connection>()), FileName(fileName)
{
    Connection->setConnectionString(connectionStringFor(fileName));
    try {
        // Reading every name of a big file takes a while; the cursor says so.
        // The wait ends before the failure box below.
        const sorvane::dialogs::WaitCursor wait;
        // The database password is a setting (empty by default); it goes to
        // the password check alone and is never logged or shown.
        Connection->open(fileName, qEnvironmentVariable("SORVANE_DB_PASSWORD"));

        ReadNames(keywords);
    } catch (const std::exception& e) {
        // Nothing of a failed load survives: the connection (and its reader)
        // is closed before the error goes on.
        Connection->close();
        dialogs.information(QStringLiteral("数据库连接失败\r\n") + sorvane::dialogs::failureText(e));
        throw;
    }
}

TConnectionInfo::~TConnectionInfo() = default;

void TConnectionInfo::ReadNames(const TSQLKeyWords& keywords)
{
    std::vector<TTableInfo> tables;
    QStringList words;
    NameSet seen;
    const QStringList tableNames = Connection->getTableNames(true);
    for (const QString& name : tableNames) {
        const QString upper = upperName(name);
        if (seen.insert(upper))
            words.append(upper);
        TTableInfo table;
        table.TableName = upper;
        table.StoredName = name;
        const QStringList columns = Connection->getFieldNames(name);
        for (const QString& column : columns) {
            TFieldInfo field;
            field.FieldName = upperName(column);
            if (seen.insert(field.FieldName))
                words.append(field.FieldName);
            table.Fields.push_back(std::move(field));
        }
        tables.push_back(std::move(table));
    }

    // Keywords go in without a test, so a keyword that is also a name is listed twice.
    words.append(keywords.KeyWords);
    std::stable_sort(words.begin(), words.end(),
                     [](const QString& a, const QString& b) { return compareNames(a, b) < 0; });
    Tables = std::move(tables);
    WordList = std::move(words);
}
