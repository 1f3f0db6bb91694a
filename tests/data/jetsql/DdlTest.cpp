// Jet's schema statements taken apart: a table of statements with what they
// mean, written compactly, and a table of statements that are refused with
// what the message says.
#include "data/jetsql/Ddl.h"
#include "data/core/DataError.h"

#include <gtest/gtest.h>

using namespace sorvane::data;
using namespace sorvane::data::jetsql;

namespace {

QString typeText(DdlType t)
{
    switch (t) {
    case DdlType::Bool: return "Bool";
    case DdlType::Byte: return "Byte";
    case DdlType::Integer: return "Integer";
    case DdlType::Long: return "Long";
    case DdlType::Currency: return "Currency";
    case DdlType::Single: return "Single";
    case DdlType::Double: return "Double";
    case DdlType::DateTime: return "DateTime";
    case DdlType::Binary: return "Binary";
    case DdlType::Text: return "Text";
    case DdlType::LongBinary: return "LongBinary";
    case DdlType::Memo: return "Memo";
    case DdlType::Guid: return "Guid";
    case DdlType::Decimal: return "Decimal";
    }
    return "?";
}

// One line: kind, table, then every part.
QString describe(const DdlStatement& s)
{
    static const char* kinds[] = {"create", "drop",      "add",           "dropcolumn",     "alter",
                                  "index",  "dropindex", "addconstraint", "dropconstraint", "into"};
    QStringList parts{kinds[int(s.kind)], s.table};
    for (const DdlColumn& c : s.columns) {
        QString t = c.name + " " + typeText(c.type);
        if (c.size)
            t += QString("(%1)").arg(c.size);
        if (c.type == DdlType::Decimal)
            t += QString("(%1,%2)").arg(c.precision).arg(c.scale);
        if (c.autoNumber)
            t += QString(" auto(%1,%2)").arg(c.seed).arg(c.increment);
        if (c.notNull)
            t += " notnull";
        if (c.compressed)
            t += " comp";
        if (!c.defaultValue.isEmpty())
            t += " default=" + c.defaultValue;
        parts << t;
    }
    for (const DdlIndex& i : s.indexes) {
        QStringList cols;
        for (const auto& [c, asc] : i.columns)
            cols << c + (asc ? "" : " desc");
        QString t = (i.primaryKey   ? "pk"
                         : i.unique ? "unique"
                                    : "index")
            + QString("[%1](%2)").arg(i.name, cols.join(","));
        if (i.disallowNull)
            t += " disallownull";
        if (i.ignoreNulls)
            t += " ignorenull";
        parts << t;
    }
    for (const DdlForeignKey& f : s.foreignKeys) {
        QString t = QString("fk[%1](%2)->%3(%4)")
                        .arg(f.name, f.columns.join(","), f.referencedTable, f.referencedColumns.join(","));
        if (f.cascadeUpdates)
            t += " onupdate";
        if (f.cascadeDeletes)
            t += " ondelete";
        if (f.deleteSetsNull)
            t += " setnull";
        parts << t;
    }
    if (!s.name.isEmpty())
        parts << "name=" + s.name;
    if (!s.select.isEmpty())
        parts << "select=" + s.select.simplified();
    return parts.join(" | ");
}

} // namespace

TEST(Ddl, StatementsMeanWhatJetMeans)
{
    struct Case {
        const char* sql;
        const char* meaning;
    };
    const Case cases[] = {
        {"CREATE TABLE t (id COUNTER PRIMARY KEY, name TEXT(50) NOT NULL, note MEMO)",
         "create | t | id Long auto(1,1) | name Text(50) notnull | note Memo | pk[](id)"},
        {"create table [Order Items] ([order id] long, qty short, price currency, CONSTRAINT pk PRIMARY KEY ([order "
         "id], qty))",
         "create | Order Items | order id Long | qty Integer | price Currency | pk[pk](order id,qty)"},
        {"CREATE TABLE t (a BYTE, b SMALLINT, c INT, d INTEGER, e REAL, f FLOAT, g DOUBLE PRECISION, h MONEY, "
         "i DATE, j TIME, k BIT, l YESNO, m GUID, n BINARY(16), o LONGBINARY, p OLEOBJECT, q LONGTEXT, r VARCHAR(20), "
         "s DECIMAL(10,2), u NUMERIC, v AUTOINCREMENT(100, 1), w TEXT, x CHARACTER VARYING(5))",
         "create | t | a Byte | b Integer | c Long | d Long | e Single | f Double | g Double | h Currency | i DateTime "
         "| "
         "j DateTime | k Bool | l Bool | m Guid | n Binary(16) | o LongBinary | p LongBinary | q Memo | r Text(20) | "
         "s Decimal(10,2) | u Decimal(18,0) | v Long auto(100,1) | w Text | x Text(5)"},
        {"CREATE TABLE t (name TEXT(20) WITH COMPRESSION, n LONG DEFAULT 0, d DATETIME DEFAULT Now() NOT NULL);",
         "create | t | name Text(20) comp | n Long default=0 | d DateTime notnull default=Now()"},
        {"CREATE TABLE c (id LONG CONSTRAINT pk PRIMARY KEY, parent LONG REFERENCES p (id) ON DELETE CASCADE, "
         "other LONG, CONSTRAINT fk FOREIGN KEY (other) REFERENCES p ON UPDATE CASCADE ON DELETE SET NULL, "
         "UNIQUE (other))",
         "create | c | id Long | parent Long | other Long | pk[pk](id) | unique[](other) | fk[](parent)->p(id) "
         "ondelete | "
         "fk[fk](other)->p() onupdate setnull"},
        {"ALTER TABLE t ADD COLUMN a LONG NOT NULL", "add | t | a Long notnull"},
        {"ALTER TABLE t ADD a LONG, COLUMN b TEXT(10) UNIQUE", "add | t | a Long | b Text(10) | unique[](b)"},
        {"ALTER TABLE t DROP COLUMN a", "dropcolumn | t | name=a"},
        {"alter table t drop a", "dropcolumn | t | name=a"},
        {"ALTER TABLE t ALTER COLUMN a TEXT(100)", "alter | t | a Text(100)"},
        {"ALTER TABLE t ALTER a MEMO NOT NULL", "alter | t | a Memo notnull"},
        {"ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (a, b)", "addconstraint | t | pk[pk](a,b)"},
        {"ALTER TABLE t ADD PRIMARY KEY (a)", "addconstraint | t | pk[](a)"},
        {"ALTER TABLE t ADD CONSTRAINT fk FOREIGN KEY (a) REFERENCES u (b)", "addconstraint | t | fk[fk](a)->u(b)"},
        {"ALTER TABLE t DROP CONSTRAINT fk", "dropconstraint | t | name=fk"},
        {"DROP TABLE [Order Details]", "drop | Order Details"},
        {"CREATE INDEX i ON t (a)", "index | t | index[i](a)"},
        {"CREATE UNIQUE INDEX i ON t (a DESC, b ASC) WITH IGNORE NULL", "index | t | unique[i](a desc,b) ignorenull"},
        {"CREATE INDEX pk ON t (a) WITH PRIMARY", "index | t | pk[pk](a)"},
        {"CREATE INDEX i ON t (a) WITH DISALLOW NULL", "index | t | index[i](a) disallownull"},
        {"DROP INDEX i ON t", "dropindex | t | name=i"},
        {"SELECT a, b INTO [New Table] FROM t WHERE a > 1", "into | New Table | select=SELECT a, b FROM t WHERE a > 1"},
        {"select * into copy from (select x from t) as q", "into | copy | select=select * from (select x from t) as q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_TRUE(isSchemaChange(c.sql));
        EXPECT_EQ(describe(parseDdl(c.sql)).toStdString(), c.meaning);
    }
}

TEST(Ddl, OtherStatementsAreNotSchemaChanges)
{
    for (const char* sql : {"SELECT * FROM t", "SELECT (SELECT x INTO y FROM z) FROM t", "INSERT INTO t VALUES (1)",
                            "UPDATE t SET a = 1", "SELECT a FROM t UNION SELECT b FROM u", "", "[unterminated"})
        EXPECT_FALSE(isSchemaChange(sql)) << sql;
}

TEST(Ddl, RefusedWithTheReason)
{
    struct Case {
        const char* sql;
        const char* says;
    };
    const Case cases[] = {
        {"CREATE TABLE t (a SQL_VARIANT)", "SQL_VARIANT"},
        {"CREATE TABLE t (a LONG(5))", "不带大小"},
        {"CREATE TABLE t ()", "语法错误"},
        {"CREATE TABLE t (a LONG", "缺少“)”"},
        {"CREATE TABLE t (a LONG, CHECK (a > 0))", "CHECK"},
        {"CREATE TEMPORARY TABLE t (a LONG)", "临时表"},
        {"CREATE VIEW v AS SELECT 1", "CREATE VIEW"},
        {"DROP TABLE t; DROP TABLE u", "一次只能执行一条"},
        {"SELECT a INTO b IN 'other.mdb' FROM t", "另一个数据库"},
        {"ALTER TABLE t RENAME TO u", "ADD、DROP 或 ALTER"},
        {"CREATE TABLE t (a LONG REFERENCES u ON UPDATE SET NULL)", "SET NULL"},
        {"CREATE INDEX i ON t (a) WITH SOMETHING", "DISALLOW NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            parseDdl(c.sql);
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
    }
}
