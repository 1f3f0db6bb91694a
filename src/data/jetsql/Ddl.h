#pragma once
// Jet's statements that change the schema, taken apart into plain data:
//
//   CREATE TABLE t (c type [(size)] [NOT NULL] [WITH COMPRESSION] [DEFAULT v]
//                   [CONSTRAINT n] [PRIMARY KEY | UNIQUE | REFERENCES t2 [(c2)] …], …
//                   [, CONSTRAINT n {PRIMARY KEY (…) | UNIQUE (…) | FOREIGN KEY (…) REFERENCES t2 [(…)]
//                                    [ON UPDATE CASCADE] [ON DELETE {CASCADE | SET NULL}]}])
//   ALTER TABLE t ADD [COLUMN] c type …[, …] | ADD CONSTRAINT … | DROP [COLUMN] c
//               | DROP CONSTRAINT n | ALTER [COLUMN] c type …
//   DROP TABLE t
//   CREATE [UNIQUE] INDEX i ON t (c [ASC | DESC], …) [WITH {PRIMARY | DISALLOW NULL | IGNORE NULL}]
//   DROP INDEX i ON t
//   SELECT … INTO t FROM …          (make-table: the SELECT runs as any other)
//
// with Jet's type names and their synonyms. Names stay as written; the
// writer finds them in the file without regard to case.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

namespace sorvane::data::jetsql {

// Jet's column type codes, as the file stores them.
enum class DdlType {
    Bool = 1,
    Byte = 2,
    Integer = 3,
    Long = 4,
    Currency = 5,
    Single = 6,
    Double = 7,
    DateTime = 8,
    Binary = 9,
    Text = 10,
    LongBinary = 11,
    Memo = 12,
    Guid = 15,
    Decimal = 16,
};

struct DdlColumn {
    QString name;
    DdlType type = DdlType::Text;
    int size = 0; // Text, Binary: as written; 0 when none was
    int precision = 18, scale = 0;
    bool autoNumber = false; // COUNTER, AUTOINCREMENT
    int seed = 1, increment = 1;
    bool notNull = false;
    bool compressed = false;
    QString defaultValue; // Jet text as written; empty when none
};

struct DdlIndex {
    QString name;                        // empty when the statement gives none
    QList<QPair<QString, bool>> columns; // column, ascending
    bool primaryKey = false, unique = false, ignoreNulls = false, disallowNull = false;
};

struct DdlForeignKey {
    QString name;
    QStringList columns;
    QString referencedTable;
    QStringList referencedColumns; // empty: the referenced table's primary key
    bool cascadeUpdates = false, cascadeDeletes = false, deleteSetsNull = false;
};

struct DdlStatement {
    enum class Kind {
        CreateTable,
        DropTable,
        AddColumns,
        DropColumn,
        AlterColumn,
        CreateIndex,
        DropIndex,
        AddConstraint,
        DropConstraint,
        SelectInto,
    };
    Kind kind = Kind::CreateTable;
    QString table; // the table that is made or changed, as written
    std::vector<DdlColumn> columns;
    std::vector<DdlIndex> indexes;
    std::vector<DdlForeignKey> foreignKeys;
    QString name;   // DROP COLUMN / DROP INDEX / DROP CONSTRAINT: what goes
    QString select; // SELECT … INTO: the query without its INTO part, Jet text
};

// True for CREATE, ALTER and DROP, and for a SELECT with an INTO.
bool isSchemaChange(const QString& jetSql);

// Throws DataError with a Chinese message naming the offending text.
DdlStatement parseDdl(const QString& jetSql);

} // namespace sorvane::data::jetsql
