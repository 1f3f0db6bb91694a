#include "data/jetsql/Ddl.h"

#include "data/core/DataError.h"
#include "data/jetsql/Lexer.h"
#include "data/jetsql/SyntaxError.h"

#include <utility>

namespace sorvane::data::jetsql {

namespace {

struct TypeName {
    const char* word;
    DdlType type;
    bool counter;
};

// Jet's type names and the synonyms its SQL takes for them.
const TypeName kTypes[] = {
    {"TEXT", DdlType::Text, false},
    {"VARCHAR", DdlType::Text, false},
    {"CHAR", DdlType::Text, false},
    {"CHARACTER", DdlType::Text, false},
    {"STRING", DdlType::Text, false},
    {"ALPHANUMERIC", DdlType::Text, false},
    {"NCHAR", DdlType::Text, false},
    {"NVARCHAR", DdlType::Text, false},
    {"MEMO", DdlType::Memo, false},
    {"LONGTEXT", DdlType::Memo, false},
    {"LONGCHAR", DdlType::Memo, false},
    {"NOTE", DdlType::Memo, false},
    {"NTEXT", DdlType::Memo, false},
    {"BYTE", DdlType::Byte, false},
    {"TINYINT", DdlType::Byte, false},
    {"INTEGER1", DdlType::Byte, false},
    {"SHORT", DdlType::Integer, false},
    {"SMALLINT", DdlType::Integer, false},
    {"INTEGER2", DdlType::Integer, false},
    {"LONG", DdlType::Long, false},
    {"INT", DdlType::Long, false},
    {"INTEGER", DdlType::Long, false},
    {"INTEGER4", DdlType::Long, false},
    {"COUNTER", DdlType::Long, true},
    {"AUTOINCREMENT", DdlType::Long, true},
    {"IDENTITY", DdlType::Long, true},
    {"SINGLE", DdlType::Single, false},
    {"REAL", DdlType::Single, false},
    {"FLOAT4", DdlType::Single, false},
    {"IEEESINGLE", DdlType::Single, false},
    {"DOUBLE", DdlType::Double, false},
    {"FLOAT", DdlType::Double, false},
    {"FLOAT8", DdlType::Double, false},
    {"IEEEDOUBLE", DdlType::Double, false},
    {"NUMBER", DdlType::Double, false},
    {"CURRENCY", DdlType::Currency, false},
    {"MONEY", DdlType::Currency, false},
    {"DATETIME", DdlType::DateTime, false},
    {"DATE", DdlType::DateTime, false},
    {"TIME", DdlType::DateTime, false},
    {"TIMESTAMP", DdlType::DateTime, false},
    {"YESNO", DdlType::Bool, false},
    {"BIT", DdlType::Bool, false},
    {"LOGICAL", DdlType::Bool, false},
    {"LOGICAL1", DdlType::Bool, false},
    {"BOOLEAN", DdlType::Bool, false},
    {"GUID", DdlType::Guid, false},
    {"UNIQUEIDENTIFIER", DdlType::Guid, false},
    {"BINARY", DdlType::Binary, false},
    {"VARBINARY", DdlType::Binary, false},
    {"LONGBINARY", DdlType::LongBinary, false},
    {"OLEOBJECT", DdlType::LongBinary, false},
    {"GENERAL", DdlType::LongBinary, false},
    {"IMAGE", DdlType::LongBinary, false},
    {"DECIMAL", DdlType::Decimal, false},
    {"NUMERIC", DdlType::Decimal, false},
    {"DEC", DdlType::Decimal, false},
};

class DdlParser {
public:
    DdlParser(const QString& src, std::vector<Token> tokens) : src_(src), t_(std::move(tokens)) {}

    DdlStatement statement();

private:
    const Token& peek(std::size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
    const Token& next()
    {
        const Token& t = t_[p_];
        if (p_ + 1 < t_.size())
            ++p_;
        return t;
    }
    bool acceptWord(const char* w)
    {
        if (!peek().isWord(w))
            return false;
        next();
        return true;
    }
    bool acceptSymbol(const char* s)
    {
        if (!peek().isSymbol(s))
            return false;
        next();
        return true;
    }
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            throw syntaxError(QString::fromLatin1(w));
    }
    void expectSymbol(const char* s)
    {
        if (!acceptSymbol(s))
            throw syntaxError(QString::fromLatin1(s));
    }
    SyntaxError syntaxError(const QString& expected = {}) const;
    void end();

    QString name(const QString& what);
    QStringList nameList(const QString& what);
    int number(const QString& what);
    DdlColumn column();
    void columnConstraints(DdlStatement& s, DdlColumn& c);
    bool tableConstraint(DdlStatement& s);
    void references(DdlForeignKey& fk);
    DdlStatement createTable();
    DdlStatement createIndex(bool unique);
    DdlStatement alterTable();
    DdlStatement selectInto();

    const QString& src_;
    std::vector<Token> t_;
    std::size_t p_ = 0;
};

SyntaxError DdlParser::syntaxError(const QString& expected) const
{
    const Token& t = peek();
    return syntaxErrorAt(src_, t.kind == TokenKind::End ? src_.size() : t.pos, expected);
}

void DdlParser::end()
{
    acceptSymbol(";");
    if (peek().kind != TokenKind::End)
        throw DataError(
            QStringLiteral("一次只能执行一条 SQL 语句：“%1”处还有内容。").arg(src_.mid(peek().pos).trimmed().left(30)));
}

QString DdlParser::name(const QString& what)
{
    const Token& t = peek();
    if (t.kind != TokenKind::Word && t.kind != TokenKind::Name)
        throw syntaxError(what);
    next();
    if (t.text.trimmed().isEmpty())
        throw DataError(QStringLiteral("%1不能为空。").arg(what));
    return t.text;
}

QStringList DdlParser::nameList(const QString& what)
{
    expectSymbol("(");
    QStringList out;
    do
        out << name(what);
    while (acceptSymbol(","));
    expectSymbol(")");
    return out;
}

int DdlParser::number(const QString& what)
{
    const Token& t = peek();
    bool ok = false;
    const int v = t.text.toInt(&ok);
    if (t.kind != TokenKind::Number || !ok)
        throw syntaxError(what);
    next();
    return v;
}

DdlColumn DdlParser::column()
{
    DdlColumn c;
    c.name = name(QStringLiteral("字段名"));
    const Token& typeToken = peek();
    const TypeName* type = nullptr;
    if (typeToken.kind == TokenKind::Word)
        for (const TypeName& n : kTypes)
            if (typeToken.isWord(n.word))
                type = &n;
    if (!type)
        throw typeToken.kind == TokenKind::End
            ? syntaxError(QStringLiteral("数据类型"))
            : DataError(QStringLiteral("字段“%1”的数据类型“%2”不是 Jet 的类型。").arg(c.name, typeToken.text));
    next();
    c.type = type->type;
    c.autoNumber = type->counter;
    // DOUBLE PRECISION, CHARACTER VARYING, BINARY VARYING are one type each.
    if (typeToken.isWord("DOUBLE"))
        acceptWord("PRECISION");
    if (typeToken.isWord("CHARACTER") || typeToken.isWord("BINARY") || typeToken.isWord("CHAR"))
        acceptWord("VARYING");
    if (acceptSymbol("(")) {
        if (c.autoNumber) {
            c.seed = number(QStringLiteral("起始值"));
            if (acceptSymbol(","))
                c.increment = number(QStringLiteral("增量"));
        } else if (c.type == DdlType::Decimal) {
            c.precision = number(QStringLiteral("精度"));
            c.scale = acceptSymbol(",") ? number(QStringLiteral("小数位数")) : 0;
        } else if (c.type == DdlType::Text || c.type == DdlType::Binary) {
            c.size = number(QStringLiteral("字段大小"));
        } else {
            throw DataError(QStringLiteral("字段“%1”的类型“%2”不带大小。").arg(c.name, typeToken.text));
        }
        expectSymbol(")");
    }
    return c;
}

void DdlParser::references(DdlForeignKey& fk)
{
    fk.referencedTable = name(QStringLiteral("被引用的表名"));
    if (peek().isSymbol("("))
        fk.referencedColumns = nameList(QStringLiteral("被引用的字段名"));
    while (acceptWord("ON")) {
        if (acceptWord("UPDATE")) {
            if (acceptWord("CASCADE"))
                fk.cascadeUpdates = true;
            else if (acceptWord("SET")) {
                expectWord("NULL");
                throw DataError(QStringLiteral("Jet 不支持 ON UPDATE SET NULL。"));
            } else if (acceptWord("NO")) {
                expectWord("ACTION");
            } else
                throw syntaxError(QStringLiteral("CASCADE"));
        } else if (acceptWord("DELETE")) {
            if (acceptWord("CASCADE"))
                fk.cascadeDeletes = true;
            else if (acceptWord("SET")) {
                expectWord("NULL");
                fk.deleteSetsNull = true;
            } else if (acceptWord("NO")) {
                expectWord("ACTION");
            } else
                throw syntaxError(QStringLiteral("CASCADE"));
        } else {
            throw syntaxError(QStringLiteral("UPDATE"));
        }
    }
}

// What may follow a column's type: NOT NULL, WITH COMPRESSION, DEFAULT and
// single-column constraints, in any order.
void DdlParser::columnConstraints(DdlStatement& s, DdlColumn& c)
{
    for (;;) {
        QString constraintName;
        if (acceptWord("CONSTRAINT"))
            constraintName = name(QStringLiteral("约束名"));
        if (peek().isWord("NOT") && peek(1).isWord("NULL")) {
            next();
            next();
            c.notNull = true;
        } else if (acceptWord("NULL")) {
        } else if (acceptWord("WITH")) {
            if (!acceptWord("COMPRESSION") && !acceptWord("COMP"))
                throw syntaxError(QStringLiteral("COMPRESSION"));
            c.compressed = true;
        } else if (acceptWord("DEFAULT")) {
            const std::size_t from = p_;
            int depth = 0;
            while (peek().kind != TokenKind::End) {
                const Token& t = peek();
                if (depth == 0
                    && (t.isSymbol(",") || t.isSymbol(")") || t.isSymbol(";") || t.isWord("NOT")
                        || t.isWord("CONSTRAINT") || t.isWord("PRIMARY") || t.isWord("UNIQUE") || t.isWord("REFERENCES")
                        || t.isWord("WITH")))
                    break;
                if (t.isSymbol("("))
                    ++depth;
                if (t.isSymbol(")"))
                    --depth;
                next();
            }
            if (p_ == from)
                throw syntaxError(QStringLiteral("默认值"));
            c.defaultValue = src_.mid(t_[from].pos, t_[p_ - 1].end - t_[from].pos).trimmed();
        } else if (peek().isWord("PRIMARY")) {
            next();
            expectWord("KEY");
            DdlIndex i;
            i.name = constraintName;
            i.primaryKey = true;
            i.columns = {{c.name, true}};
            s.indexes.push_back(i);
        } else if (acceptWord("UNIQUE")) {
            DdlIndex i;
            i.name = constraintName;
            i.unique = true;
            i.columns = {{c.name, true}};
            s.indexes.push_back(i);
        } else if (acceptWord("REFERENCES")) {
            DdlForeignKey fk;
            fk.name = constraintName;
            fk.columns = {c.name};
            references(fk);
            s.foreignKeys.push_back(fk);
        } else if (acceptWord("CHECK")) {
            throw DataError(QStringLiteral("此版本不支持 CHECK 约束。"));
        } else {
            if (!constraintName.isEmpty())
                throw syntaxError(QStringLiteral("PRIMARY KEY"));
            return;
        }
    }
}

// CONSTRAINT n PRIMARY KEY (…) | UNIQUE (…) | FOREIGN KEY (…) REFERENCES …;
// false when what follows is no table constraint.
bool DdlParser::tableConstraint(DdlStatement& s)
{
    QString constraintName;
    const std::size_t start = p_;
    if (acceptWord("CONSTRAINT"))
        constraintName = name(QStringLiteral("约束名"));
    if (peek().isWord("PRIMARY") && peek(1).isWord("KEY")) {
        next();
        next();
        DdlIndex i;
        i.name = constraintName;
        i.primaryKey = true;
        for (const QString& c : nameList(QStringLiteral("字段名")))
            i.columns.push_back({c, true});
        s.indexes.push_back(i);
        return true;
    }
    if (acceptWord("UNIQUE")) {
        DdlIndex i;
        i.name = constraintName;
        i.unique = true;
        for (const QString& c : nameList(QStringLiteral("字段名")))
            i.columns.push_back({c, true});
        s.indexes.push_back(i);
        return true;
    }
    if (peek().isWord("FOREIGN") && peek(1).isWord("KEY")) {
        next();
        next();
        DdlForeignKey fk;
        fk.name = constraintName;
        if (acceptWord("NO"))
            expectWord("INDEX");
        fk.columns = nameList(QStringLiteral("字段名"));
        expectWord("REFERENCES");
        references(fk);
        s.foreignKeys.push_back(fk);
        return true;
    }
    if (peek().isWord("CHECK"))
        throw DataError(QStringLiteral("此版本不支持 CHECK 约束。"));
    if (!constraintName.isEmpty())
        throw syntaxError(QStringLiteral("PRIMARY KEY、UNIQUE 或 FOREIGN KEY"));
    p_ = start;
    return false;
}

DdlStatement DdlParser::createTable()
{
    DdlStatement s;
    s.kind = DdlStatement::Kind::CreateTable;
    s.table = name(QStringLiteral("表名"));
    expectSymbol("(");
    do {
        if (tableConstraint(s))
            continue;
        DdlColumn c = column();
        columnConstraints(s, c);
        s.columns.push_back(c);
    } while (acceptSymbol(","));
    expectSymbol(")");
    end();
    if (s.columns.empty())
        throw DataError(QStringLiteral("表“%1”至少要有一个字段。").arg(s.table));
    return s;
}

DdlStatement DdlParser::createIndex(bool unique)
{
    DdlStatement s;
    s.kind = DdlStatement::Kind::CreateIndex;
    DdlIndex i;
    i.unique = unique;
    i.name = name(QStringLiteral("索引名"));
    expectWord("ON");
    s.table = name(QStringLiteral("表名"));
    expectSymbol("(");
    do {
        const QString c = name(QStringLiteral("字段名"));
        bool ascending = true;
        if (acceptWord("DESC"))
            ascending = false;
        else
            acceptWord("ASC");
        i.columns.push_back({c, ascending});
    } while (acceptSymbol(","));
    expectSymbol(")");
    if (acceptWord("WITH")) {
        do {
            if (acceptWord("PRIMARY"))
                i.primaryKey = true;
            else if (acceptWord("DISALLOW")) {
                expectWord("NULL");
                i.disallowNull = true;
            } else if (acceptWord("IGNORE")) {
                expectWord("NULL");
                i.ignoreNulls = true;
            } else
                throw syntaxError(QStringLiteral("PRIMARY、DISALLOW NULL 或 IGNORE NULL"));
        } while (acceptWord("AND") || peek().isWord("PRIMARY") || peek().isWord("DISALLOW") || peek().isWord("IGNORE"));
    }
    end();
    s.indexes.push_back(i);
    return s;
}

DdlStatement DdlParser::alterTable()
{
    DdlStatement s;
    s.table = name(QStringLiteral("表名"));
    if (acceptWord("ADD")) {
        if (peek().isWord("CONSTRAINT") || (peek().isWord("PRIMARY") && peek(1).isWord("KEY"))
            || (peek().isWord("FOREIGN") && peek(1).isWord("KEY")) || peek().isWord("UNIQUE")) {
            s.kind = DdlStatement::Kind::AddConstraint;
            if (!tableConstraint(s))
                throw syntaxError(QStringLiteral("约束"));
            end();
            return s;
        }
        s.kind = DdlStatement::Kind::AddColumns;
        do {
            acceptWord("COLUMN");
            DdlColumn c = column();
            columnConstraints(s, c);
            s.columns.push_back(c);
        } while (acceptSymbol(","));
        end();
        return s;
    }
    if (acceptWord("DROP")) {
        if (acceptWord("CONSTRAINT")) {
            s.kind = DdlStatement::Kind::DropConstraint;
            s.name = name(QStringLiteral("约束名"));
        } else {
            acceptWord("COLUMN");
            s.kind = DdlStatement::Kind::DropColumn;
            s.name = name(QStringLiteral("字段名"));
        }
        end();
        return s;
    }
    if (acceptWord("ALTER")) {
        acceptWord("COLUMN");
        s.kind = DdlStatement::Kind::AlterColumn;
        DdlColumn c = column();
        columnConstraints(s, c);
        if (!s.indexes.empty() || !s.foreignKeys.empty())
            throw DataError(QStringLiteral("ALTER COLUMN 不能同时建立约束，请用 ALTER TABLE … ADD CONSTRAINT。"));
        s.columns.push_back(c);
        end();
        return s;
    }
    throw syntaxError(QStringLiteral("ADD、DROP 或 ALTER"));
}

// SELECT … INTO t [IN 'file'] FROM …: the INTO part is cut out at the top
// level of the first SELECT; the rest is an ordinary query.
DdlStatement DdlParser::selectInto()
{
    int depth = 0;
    for (std::size_t i = 0; i < t_.size(); ++i) {
        const Token& t = t_[i];
        if (t.isSymbol("("))
            ++depth;
        else if (t.isSymbol(")"))
            --depth;
        else if (depth == 0 && (t.isWord("FROM") || t.isWord("UNION")))
            break;
        else if (depth == 0 && t.isWord("INTO")) {
            p_ = i + 1;
            DdlStatement s;
            s.kind = DdlStatement::Kind::SelectInto;
            s.table = name(QStringLiteral("新表的名称"));
            if (peek().isWord("IN"))
                throw DataError(QStringLiteral("SELECT … INTO … IN 会写入另一个数据库，此版本只写入打开的文件。"));
            s.select = src_.left(t.pos) + u' ' + src_.mid(peek().pos);
            return s;
        }
    }
    throw DataError(QStringLiteral("SELECT 语句中没有 INTO。"));
}

DdlStatement DdlParser::statement()
{
    if (peek().isWord("SELECT") || peek().isSymbol("("))
        return selectInto();
    if (acceptWord("CREATE")) {
        if (acceptWord("TABLE"))
            return createTable();
        if (acceptWord("UNIQUE")) {
            expectWord("INDEX");
            return createIndex(true);
        }
        if (acceptWord("INDEX"))
            return createIndex(false);
        if (peek().isWord("TEMPORARY"))
            throw DataError(QStringLiteral("此版本不支持临时表（CREATE TEMPORARY TABLE）。"));
        if (peek().isWord("VIEW") || peek().isWord("PROCEDURE") || peek().isWord("USER") || peek().isWord("GROUP"))
            throw DataError(QStringLiteral("此版本不支持 CREATE %1。").arg(peek().text.toUpper()));
        throw syntaxError(QStringLiteral("TABLE 或 INDEX"));
    }
    if (acceptWord("DROP")) {
        DdlStatement s;
        if (acceptWord("TABLE")) {
            s.kind = DdlStatement::Kind::DropTable;
            s.table = name(QStringLiteral("表名"));
        } else if (acceptWord("INDEX")) {
            s.kind = DdlStatement::Kind::DropIndex;
            s.name = name(QStringLiteral("索引名"));
            expectWord("ON");
            s.table = name(QStringLiteral("表名"));
        } else if (peek().isWord("VIEW") || peek().isWord("PROCEDURE") || peek().isWord("USER")
                   || peek().isWord("GROUP")) {
            throw DataError(QStringLiteral("此版本不支持 DROP %1。").arg(peek().text.toUpper()));
        } else {
            throw syntaxError(QStringLiteral("TABLE 或 INDEX"));
        }
        end();
        return s;
    }
    if (acceptWord("ALTER")) {
        if (!acceptWord("TABLE")) {
            if (peek().kind == TokenKind::Word)
                throw DataError(QStringLiteral("此版本不支持 ALTER %1。").arg(peek().text.toUpper()));
            throw syntaxError(QStringLiteral("TABLE"));
        }
        return alterTable();
    }
    throw syntaxError(QStringLiteral("CREATE、ALTER、DROP 或 SELECT … INTO"));
}

} // namespace

bool isSchemaChange(const QString& jetSql)
{
    std::vector<Token> tokens;
    try {
        tokens = tokenize(jetSql);
    } catch (const DataError&) {
        return false; // the translator reports it
    }
    if (tokens.empty())
        return false;
    const Token& first = tokens.front();
    if (first.isWord("CREATE") || first.isWord("ALTER") || first.isWord("DROP"))
        return true;
    if (!first.isWord("SELECT") && !first.isSymbol("("))
        return false;
    int depth = 0;
    for (const Token& t : tokens) {
        if (t.isSymbol("("))
            ++depth;
        else if (t.isSymbol(")"))
            --depth;
        else if (depth == 0 && (t.isWord("FROM") || t.isWord("UNION")))
            return false;
        else if (depth == 0 && t.isWord("INTO"))
            return true;
    }
    return false;
}

DdlStatement parseDdl(const QString& jetSql)
{
    DdlParser p(jetSql, tokenize(jetSql));
    return p.statement();
}

} // namespace sorvane::data::jetsql
