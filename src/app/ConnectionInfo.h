#pragma once
// One loaded database: its open connection, its path, its tables with their
// columns, and the sorted completion vocabulary of table names, column names
// and SQL keywords. Built completely by the constructor; read again only when
// a statement changed the file's tables or columns (ReadNames).
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace sorvane::data {
class Connection;
}
namespace sorvane::dialogs {
class Dialogs;
}
class TSQLKeyWords;

class TFieldInfo {
public:
    QString FieldName; // upper-cased
};

class TTableInfo {
public:
    QString TableName; // upper-cased: the tree's text and a word of the vocabulary
    std::vector<TFieldInfo> Fields;
    QString StoredName; // as the file stores it: the name the data layer is handed
};

class TConnectionInfo {
public:
    // Opens FileName and reads its catalogue. On failure shows
    // "数据库连接失败", CR LF and the reason through dialogs, then rethrows
    // the same DataError; nothing of the failed load survives.
    TConnectionInfo(const QString& FileName, const TSQLKeyWords& keywords, sorvane::dialogs::Dialogs& dialogs);
    ~TConnectionInfo();
    TConnectionInfo(const TConnectionInfo&) = delete;
    TConnectionInfo& operator=(const TConnectionInfo&) = delete;

    std::unique_ptr<sorvane::data::Connection> Connection; // open, shared by the windows on it
    QString FileName;                                      // the path exactly as given
    std::vector<TTableInfo> Tables;                        // in the connection's catalogue order
    QStringList WordList;                                  // sorted by the locale's case-insensitive collation

    // The connection string the connection shows for a file: the fixed text
    // around the path, the path quoted (any " doubled) so that it reads as one
    // value. The password never appears in it: the connection is opened with
    // the path and the SORVANE_DB_PASSWORD setting directly.
    static QString connectionStringFor(const QString& fileName);

    // Reads Tables and WordList again from the connection's catalogue, after a
    // statement created, altered or dropped a table. Throws DataError; the
    // names are then as they were.
    void ReadNames(const TSQLKeyWords& keywords);
};

// Upper-casing and comparison of names, by the user's locale.
QString upperName(const QString& name);
// <0, 0, >0 by the user's locale, case ignored.
int compareNames(const QString& a, const QString& b);
