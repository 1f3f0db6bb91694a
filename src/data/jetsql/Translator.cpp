// Jet SQL -> SQLite SQL. A recursive-descent parser over the tokens that
// writes SQLite text as it goes; operators follow Jet's precedence
// (^, unary -, * /, \, Mod, + -, &, comparisons, Not, And, Or, Xor, Eqv,
// Imp) and every
// binary operation is written in parentheses so SQLite's own precedence never
// matters. Operators whose meaning differs between the two (/, \, Mod, ^, &,
// + and - on text and dates) become calls of the functions of
// registerFunctions().
//
// Conditions (comparisons, Not, And, Or, Is Null, Between, In, Like, Exists,
// Any/All) stay in SQLite's own form where they are tested (WHERE, ON,
// HAVING, IIf), so that SQLite can use indexes; where one is a value it
// becomes Jet's -1 for True.
#include "data/core/DataError.h"
#include "data/jetsql/DateText.h"
#include "data/jetsql/FunctionMap.h"
#include "data/jetsql/JetSql.h"
#include "data/jetsql/Lexer.h"
#include "data/sqlite/Sqlite.h"

#include <utility>

namespace sorvane::data::jetsql {

using sqlite::quoteIdentifier;

namespace {

const QString kCollate = QStringLiteral(" COLLATE JETTEXT");

QString sqlString(const QString& text)
{
    QString s = text;
    s.replace(u'\'', QLatin1String("''"));
    return u'\'' + s + u'\'';
}

struct Expr {
    QString sql;
    bool column = false;    // a plain column reference: keeps its own name in a result
    bool condition = false; // SQLite truth (1, 0, NULL), not yet Jet's -1
};

// An expression where Jet needs its value: a condition's 1 becomes -1.
QString value(const Expr& e) { return e.condition ? QStringLiteral("(- ") + e.sql + u')' : e.sql; }

Expr condition(const QString& sql) { return {sql, false, true}; }

enum class Context { Top, Derived, Expression };

// A word token that is one of these words.
template <std::size_t N>
bool isOneOf(const Token& t, const char* const (&words)[N])
{
    if (t.kind != TokenKind::Word)
        return false;
    for (const char* w : words)
        if (t.isWord(w))
            return true;
    return false;
}

// Words that end an expression or a clause and are never column names.
bool isReserved(const Token& t)
{
    static const char* const kWords[] = {
        "SELECT", "FROM",    "WHERE",    "GROUP",       "ORDER", "BY",      "HAVING", "UNION", "AND",  "OR",
        "NOT",    "ON",      "JOIN",     "INNER",       "LEFT",  "RIGHT",   "OUTER",  "AS",    "IS",   "IN",
        "LIKE",   "BETWEEN", "DISTINCT", "DISTINCTROW", "TOP",   "PERCENT", "INTO",   "ASC",   "DESC", "WITH",
        "MOD",    "ALL",     "EXISTS",   "NULL",        "XOR",   "EQV",     "IMP",
    };
    return isOneOf(t, kWords);
}

// Statements that change data or schema, or reach beyond the file.
bool isStatementWord(const Token& t)
{
    static const char* const kWords[] = {
        "INSERT", "UPDATE",  "DELETE",  "CREATE",  "ALTER",     "DROP",     "PRAGMA",    "ATTACH",  "DETACH",
        "VACUUM", "REINDEX", "ANALYZE", "BEGIN",   "COMMIT",    "ROLLBACK", "SAVEPOINT", "RELEASE", "REPLACE",
        "GRANT",  "REVOKE",  "EXEC",    "EXECUTE", "PROCEDURE", "ADD",      "UPSERT",    "MERGE",   "TRUNCATE",
        "WITH",   "EXPLAIN", "SET",     "LOAD",    "COPY",      "CALL",     "COMPACT",   "DECLARE",
    };
    return isOneOf(t, kWords);
}

DataError readOnlyError(const QString& what)
{
    return DataError(QStringLiteral("此版本以只读方式打开数据库，不会写入更改：%1 语句未执行。").arg(what));
}

struct Core {
    QString distinct;
    QString topCount; // empty: no TOP
    bool percent = false;
    QStringList items;     // select list, translated
    QStringList itemExprs; // the same without their AS names, for re-wrapping
    bool star = false;     // * or t.* among the items
    QString body;          // FROM ... WHERE ... GROUP BY ... HAVING ...
    QString orderBy;       // without the keywords
};

class Parser {
public:
    Parser(const QString& src, std::vector<Token> tokens, const TableLookup& lookup)
        : src_(src), t_(std::move(tokens)), lookup_(lookup)
    {}

    Translation statement();

private:
    const Token& peek(size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
    const Token& next()
    {
        const Token& t = t_[p_];
        if (p_ + 1 < t_.size())
            ++p_;
        return t;
    }
    bool acceptWord(const char* w)
    {
        if (peek().isWord(w)) {
            next();
            return true;
        }
        return false;
    }
    bool acceptSymbol(const char* s)
    {
        if (peek().isSymbol(s)) {
            next();
            return true;
        }
        return false;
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
    [[noreturn]] void fail(const QString& message) { throw DataError(message); }
    DataError syntaxError(const QString& expected = {}) const;
    QString textOf(const Token& from, const Token& to) const { return src_.mid(from.pos, to.end - from.pos); }

    QString query(Context ctx);
    Core core(Context ctx);
    QString emitCore(const Core& c, Context ctx);
    QString selectItem(Context ctx, int& exprNo, bool& star, QString& bare);
    QString fromList();
    QString joinedTable();
    QString tablePrimary();
    QString alias();
    QString orderList();
    QString nameToken(const char* what);

    Expr expr();
    QString valueExpr() { return value(expr()); }
    Expr impExpr();
    Expr eqvExpr();
    Expr xorExpr();
    Expr orExpr();
    Expr andExpr();
    Expr notExpr();
    Expr comparison();
    Expr concat();
    Expr additive();
    Expr modExpr();
    Expr idivExpr();
    Expr mulExpr();
    Expr unary();
    Expr power();
    Expr powerOperand();
    Expr primary();
    Expr functionCall(const Token& name);
    QString subqueryOrList();
    QString subquery();
    Expr quantified(const QString& left, const QString& op, bool all);

    const QString& src_;
    std::vector<Token> t_;
    size_t p_ = 0;
    const TableLookup& lookup_;
    QStringList tables_;
    int fromTables_ = 0; // tables and derived tables in the FROM clause being read
    int depth_ = 0;      // nesting of the parse functions that recurse
};

// Parentheses, function arguments, subqueries, Not and signs each recurse
// into the parser. A statement nested deep enough would run the stack out
// long before SQLite could refuse it, so nesting stops at a depth no query
// that SQLite runs comes near.
class Nested {
public:
    explicit Nested(int& depth) : depth_(depth)
    {
        if (++depth_ > kMaxDepth) {
            --depth_;
            throw DataError(
                QStringLiteral("SQL 语句嵌套太深：括号、函数调用、子查询等最多嵌套 %1 层。").arg(kMaxDepth));
        }
    }
    ~Nested() { --depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

private:
    static constexpr int kMaxDepth = 200;
    int& depth_;
};

DataError Parser::syntaxError(const QString& expected) const
{
    const Token& t = peek();
    if (t.kind == TokenKind::End) {
        const QString tail = src_.trimmed().right(30);
        return DataError(expected.isEmpty() ? QStringLiteral("SQL 语句不完整：“%1”之后缺少内容。").arg(tail)
                                            : QStringLiteral("SQL 语句不完整：“%1”之后缺少“%2”。").arg(tail, expected));
    }
    QString near = src_.mid(t.pos, 30);
    if (src_.size() - t.pos > 30)
        near += u'…';
    return DataError(expected.isEmpty()
                         ? QStringLiteral("SQL 语句的语法错误，位于“%1”。").arg(near)
                         : QStringLiteral("SQL 语句的语法错误，位于“%1”（应为“%2”）。").arg(near, expected));
}

Translation Parser::statement()
{
    const Token& first = peek();
    if (first.kind == TokenKind::End || (first.isSymbol(";") && peek(1).kind == TokenKind::End))
        fail(QStringLiteral("SQL 语句为空。"));
    if (first.isWord("PARAMETERS"))
        fail(QStringLiteral("不支持带参数的查询：PARAMETERS 声明无法在此执行。"));
    if (first.isWord("TRANSFORM"))
        fail(QStringLiteral("不支持交叉表查询：TRANSFORM 语句无法在此执行。"));
    if (isStatementWord(first))
        throw readOnlyError(first.text.toUpper());
    if (!first.isWord("SELECT") && !first.isSymbol("("))
        fail(QStringLiteral("无效的 SQL 语句：只能执行 SELECT 查询，而语句以“%1”开头。").arg(first.text));

    QString sql = query(Context::Top);
    if (acceptWord("WITH")) {
        // Jet's owner-access option changes permissions only; reading is the same.
        expectWord("OWNERACCESS");
        expectWord("OPTION");
    }
    if (acceptSymbol(";")) {
        if (peek().kind != TokenKind::End)
            fail(QStringLiteral("一次只能执行一条 SQL 语句：“;”之后还有“%1”。")
                     .arg(src_.mid(peek().pos).trimmed().left(30)));
    }
    if (peek().kind != TokenKind::End)
        throw syntaxError();
    return {sql, tables_};
}

// member (UNION [ALL] member)* ; the ORDER BY after the last member orders
// the whole union, as in Jet.
QString Parser::query(Context ctx)
{
    const Nested nested(depth_);
    struct Member {
        QString paren; // a parenthesised query, translated
        Core core;
    };
    std::vector<Member> members;
    QStringList ops;
    for (;;) {
        Member m;
        if (acceptSymbol("(")) {
            m.paren = query(ctx == Context::Top ? Context::Derived : ctx);
            expectSymbol(")");
        } else if (peek().isWord("SELECT")) {
            m.core = core(ctx);
        } else {
            throw syntaxError(QStringLiteral("SELECT"));
        }
        members.push_back(std::move(m));
        if (!acceptWord("UNION"))
            break;
        ops << (acceptWord("ALL") ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION "));
    }
    if (members.size() == 1)
        return members.front().paren.isEmpty() ? emitCore(members.front().core, ctx) : members.front().paren;

    QString order;
    if (members.back().paren.isEmpty())
        order = std::exchange(members.back().core.orderBy, QString());
    QString sql;
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        if (i > 0)
            sql += ops[static_cast<qsizetype>(i - 1)];
        // In a union SQLite takes neither LIMIT nor ORDER BY on a member.
        if (!m.paren.isEmpty())
            sql += QStringLiteral("SELECT * FROM (") + m.paren + u')';
        else if (!m.core.topCount.isEmpty() || !m.core.orderBy.isEmpty())
            sql += QStringLiteral("SELECT * FROM (") + emitCore(m.core, Context::Derived) + u')';
        else
            sql += emitCore(m.core, ctx);
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

Core Parser::core(Context ctx)
{
    Core c;
    expectWord("SELECT");
    bool distinctRow = false;
    if (acceptWord("DISTINCT"))
        c.distinct = QStringLiteral("DISTINCT ");
    else if (acceptWord("DISTINCTROW"))
        distinctRow = true;
    else
        acceptWord("ALL");
    if (acceptWord("TOP")) {
        const Token& n = next();
        bool ok = false;
        const double v = n.text.toDouble(&ok);
        if (n.kind != TokenKind::Number || !ok)
            fail(QStringLiteral("TOP 之后应为一个数字，而不是“%1”。").arg(n.text));
        c.percent = acceptWord("PERCENT");
        if (v <= 0 || (c.percent && v > 100) || (!c.percent && n.text.contains(u'.')))
            fail(QStringLiteral("TOP %1 中的数字无效。").arg(n.text));
        c.topCount = n.text;
    }
    int exprNo = 1000;
    do {
        bool star = false;
        QString bare;
        c.items << selectItem(ctx, exprNo, star, bare);
        c.itemExprs << bare;
        c.star = c.star || star;
    } while (acceptSymbol(","));
    if (peek().isWord("INTO"))
        throw readOnlyError(QStringLiteral("SELECT … INTO"));
    if (acceptWord("FROM")) {
        const int outer = std::exchange(fromTables_, 0);
        c.body += QStringLiteral(" FROM ") + fromList();
        // DISTINCTROW drops rows that repeat a record of the tables the columns
        // come from, once for each row of the other tables they joined. With
        // one table there are none, and Jet ignores it: equal rows of
        // different records stay. Over a join it is taken as DISTINCT.
        if (distinctRow && fromTables_ > 1)
            c.distinct = QStringLiteral("DISTINCT ");
        fromTables_ = outer;
    }
    if (acceptWord("WHERE"))
        c.body += QStringLiteral(" WHERE ") + expr().sql;
    if (peek().isWord("GROUP")) {
        next();
        expectWord("BY");
        QStringList g;
        do
            g << valueExpr();
        while (acceptSymbol(","));
        c.body += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
    }
    if (acceptWord("HAVING"))
        c.body += QStringLiteral(" HAVING ") + expr().sql;
    if (peek().isWord("ORDER")) {
        next();
        expectWord("BY");
        c.orderBy = orderList();
    }
    return c;
}

QString Parser::orderList()
{
    QStringList o;
    do {
        QString e = valueExpr();
        if (acceptWord("DESC"))
            e += QStringLiteral(" DESC");
        else
            acceptWord("ASC");
        o << e;
    } while (acceptSymbol(","));
    return o.join(QStringLiteral(", "));
}

QString Parser::emitCore(const Core& c, Context ctx)
{
    QString sql = QStringLiteral("SELECT ") + c.distinct + c.items.join(QStringLiteral(", ")) + c.body;
    if (!c.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + c.orderBy;
    if (c.topCount.isEmpty())
        return sql;

    const QString n = c.topCount;
    // Rows that TOP keeps: the first n, or n percent rounded up.
    const QString share = QStringLiteral("(c * %1 / 100.0)").arg(n);
    const QString keep = c.percent ? QStringLiteral("(CAST(%1 AS INTEGER) + (%1 > CAST(%1 AS INTEGER)))").arg(share)
                                   : n;
    if (c.orderBy.isEmpty() || !c.distinct.isEmpty()) {
        // No order, or DISTINCT: no ties to keep (with DISTINCT the order
        // terms need not be columns of the distinct rows).
        if (!c.percent)
            return sql + QStringLiteral(" LIMIT ") + n;
        return sql + QStringLiteral(" LIMIT (SELECT %1 FROM (SELECT count(*) AS c FROM (SELECT ").arg(keep) + c.distinct
            + c.itemExprs.join(QStringLiteral(", ")) + c.body + QStringLiteral(")))");
    }
    // Jet's TOP keeps the rows that tie with the last one kept. rank() gives
    // tied rows one rank, so the rows ranked within the count are exactly
    // TOP's rows, and they are the first rows in this order.
    const QString ranked = QStringLiteral("SELECT rank() OVER (ORDER BY %1) AS r, count(*) OVER () AS c").arg(c.orderBy)
        + c.body;
    if (ctx != Context::Expression)
        return sql + QStringLiteral(" LIMIT (SELECT count(*) FROM (%1) WHERE r <= %2)").arg(ranked, keep);
    // A subquery in an expression may refer to the outer row, which a LIMIT
    // cannot; filter on the rank inside instead.
    if (c.star)
        return sql + QStringLiteral(" LIMIT ") + (c.percent ? QStringLiteral("-1") : n);
    QStringList inner, outer;
    for (qsizetype i = 0; i < c.itemExprs.size(); ++i) {
        const QString name = QStringLiteral("\"jet_c%1\"").arg(i + 1);
        inner << c.itemExprs[i] + QStringLiteral(" AS ") + name;
        outer << name;
    }
    return QStringLiteral("SELECT ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" FROM (SELECT ")
        + inner.join(QStringLiteral(", "))
        + QStringLiteral(", rank() OVER (ORDER BY %1) AS r, count(*) OVER () AS c").arg(c.orderBy) + c.body
        + QStringLiteral(") WHERE r <= %1 ORDER BY r").arg(keep);
}

QString Parser::selectItem(Context ctx, int& exprNo, bool& star, QString& bare)
{
    if (acceptSymbol("*")) {
        star = true;
        bare = QStringLiteral("*");
        return bare;
    }
    // t.* : a qualified star
    if ((peek().kind == TokenKind::Word || peek().kind == TokenKind::Name) && !isReserved(peek())
        && peek(1).isSymbol(".") && peek(2).isSymbol("*")) {
        const QString q = next().text;
        next();
        next();
        star = true;
        bare = quoteIdentifier(q) + QStringLiteral(".*");
        return bare;
    }
    const Expr e = expr();
    bare = value(e);
    if (acceptWord("AS"))
        return bare + QStringLiteral(" AS ") + quoteIdentifier(nameToken("别名"));
    if (!e.column && ctx != Context::Expression)
        // Jet names a computed column without a name Expr1000, Expr1001, ...
        return bare + QStringLiteral(" AS ") + quoteIdentifier(QStringLiteral("Expr%1").arg(exprNo++));
    return bare;
}

QString Parser::nameToken(const char* what)
{
    const Token& t = peek();
    if (t.kind == TokenKind::Name || (t.kind == TokenKind::Word && !isReserved(t)))
        return next().text;
    throw syntaxError(QString::fromUtf8(what));
}

QString Parser::fromList()
{
    QStringList parts;
    do
        parts << joinedTable();
    while (acceptSymbol(","));
    return parts.join(QStringLiteral(", "));
}

QString Parser::joinedTable()
{
    QString sql = tablePrimary();
    for (;;) {
        QString op;
        if (acceptWord("INNER"))
            op = QStringLiteral(" INNER JOIN ");
        else if (acceptWord("LEFT"))
            op = QStringLiteral(" LEFT JOIN ");
        else if (acceptWord("RIGHT"))
            op = QStringLiteral(" RIGHT JOIN ");
        else
            break;
        if (op != QLatin1String(" INNER JOIN "))
            acceptWord("OUTER");
        expectWord("JOIN");
        const QString right = tablePrimary();
        expectWord("ON");
        sql += op + right + QStringLiteral(" ON ") + expr().sql;
    }
    return sql;
}

QString Parser::tablePrimary()
{
    const Nested nested(depth_);
    if (acceptSymbol("(")) {
        QString sql;
        if (peek().isWord("SELECT") || peek().isSymbol("(")) {
            // A derived table, or a parenthesised join whose first part is
            // itself parenthesised.
            const size_t start = p_;
            bool isQuery = peek().isWord("SELECT");
            if (!isQuery) {
                // Look through the opening parentheses for SELECT.
                size_t k = 0;
                while (peek(k).isSymbol("("))
                    ++k;
                isQuery = peek(k).isWord("SELECT");
            }
            if (isQuery) {
                sql = u'(' + query(Context::Derived);
                expectSymbol(")");
                sql += u')';
                ++fromTables_;
                return sql + alias();
            }
            p_ = start;
        }
        sql = u'(' + joinedTable();
        expectSymbol(")");
        return sql + u')';
    }
    const Token& t = peek();
    if (t.kind != TokenKind::Name && (t.kind != TokenKind::Word || isReserved(t)))
        throw syntaxError(QStringLiteral("表名"));
    next();
    const std::optional<QString> canonical = lookup_ ? lookup_(t.text) : std::nullopt;
    if (!canonical)
        fail(QStringLiteral("找不到输入表或查询“%1”。请确认它存在并且名称拼写正确。").arg(t.text));
    if (!tables_.contains(*canonical))
        tables_ << *canonical;
    ++fromTables_;
    return quoteIdentifier(*canonical) + alias();
}

QString Parser::alias()
{
    if (acceptWord("AS"))
        return QStringLiteral(" AS ") + quoteIdentifier(nameToken("别名"));
    const Token& t = peek();
    if (t.kind == TokenKind::Name || (t.kind == TokenKind::Word && !isReserved(t)))
        return QStringLiteral(" AS ") + quoteIdentifier(next().text);
    return {};
}

Expr Parser::expr()
{
    const Nested nested(depth_);
    return impExpr();
}

// The logical operators take any nonzero value as True, as SQLite does, and
// keep Jet's three-valued logic: a Imp b is (Not a) Or b; Xor and Eqv are
// Null when either side is.
Expr Parser::impExpr()
{
    Expr l = eqvExpr();
    while (acceptWord("IMP"))
        l = condition(QStringLiteral("((NOT ") + l.sql + QStringLiteral(") OR ") + eqvExpr().sql + u')');
    return l;
}

Expr Parser::eqvExpr()
{
    Expr l = xorExpr();
    while (acceptWord("EQV"))
        l = condition(QStringLiteral("((NOT ") + l.sql + QStringLiteral(") = (NOT ") + xorExpr().sql
                      + QStringLiteral("))"));
    return l;
}

Expr Parser::xorExpr()
{
    Expr l = orExpr();
    while (acceptWord("XOR"))
        l = condition(QStringLiteral("((NOT ") + l.sql + QStringLiteral(") <> (NOT ") + orExpr().sql
                      + QStringLiteral("))"));
    return l;
}

// A chain of Or (or of And) is written as one parenthesised chain: SQLite
// groups it from the left just as Jet does, and a WHERE of a hundred
// conditions does not nest a hundred parentheses deep (past SQLite's
// parser stack).
Expr Parser::orExpr()
{
    Expr l = andExpr();
    if (!peek().isWord("OR"))
        return l;
    QString sql = u'(' + l.sql;
    while (acceptWord("OR"))
        sql += QStringLiteral(" OR ") + andExpr().sql;
    return condition(sql + u')');
}

Expr Parser::andExpr()
{
    Expr l = notExpr();
    if (!peek().isWord("AND"))
        return l;
    QString sql = u'(' + l.sql;
    while (acceptWord("AND"))
        sql += QStringLiteral(" AND ") + notExpr().sql;
    return condition(sql + u')');
}

Expr Parser::notExpr()
{
    if (acceptWord("NOT")) {
        const Nested nested(depth_);
        return condition(QStringLiteral("(NOT ") + notExpr().sql + u')');
    }
    return comparison();
}

Expr Parser::comparison()
{
    Expr l = concat();
    for (;;) {
        const Token& t = peek();
        if (t.kind == TokenKind::Symbol
            && (t.text == QLatin1String("=") || t.text == QLatin1String("<>") || t.text == QLatin1String("<")
                || t.text == QLatin1String(">") || t.text == QLatin1String("<=") || t.text == QLatin1String(">="))) {
            const QString op = next().text;
            const bool any = peek().isWord("ANY") || peek().isWord("SOME");
            if ((any || peek().isWord("ALL")) && peek(1).isSymbol("(")) {
                next();
                l = quantified(value(l), op, !any);
                continue;
            }
            l = condition(u'(' + value(l) + u' ' + op + u' ' + value(concat()) + u')');
            continue;
        }
        if (t.isWord("IS")) {
            next();
            const bool negate = acceptWord("NOT");
            expectWord("NULL");
            l = condition(u'(' + value(l) + (negate ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)")));
            continue;
        }
        bool negate = false;
        if (t.isWord("NOT") && (peek(1).isWord("LIKE") || peek(1).isWord("BETWEEN") || peek(1).isWord("IN"))) {
            next();
            negate = true;
        }
        const QString no = negate ? QStringLiteral("NOT ") : QString();
        if (acceptWord("LIKE")) {
            const QString pattern = value(concat());
            l = condition(u'(' + no + QStringLiteral("jet_like(") + value(l) + QStringLiteral(", ") + pattern
                          + QStringLiteral("))"));
        } else if (acceptWord("BETWEEN")) {
            const QString lo = value(concat());
            expectWord("AND");
            const QString hi = value(concat());
            l = condition(u'(' + value(l) + u' ' + no + QStringLiteral("BETWEEN ") + lo + QStringLiteral(" AND ") + hi
                          + u')');
        } else if (acceptWord("IN")) {
            const QString left = value(l);
            l = condition(u'(' + left + u' ' + no + QStringLiteral("IN ") + subqueryOrList() + u')');
        } else {
            if (negate)
                throw syntaxError();
            return l;
        }
    }
}

QString Parser::subqueryOrList()
{
    if (peek().isSymbol("(") && peek(1).isWord("SELECT"))
        return subquery();
    expectSymbol("(");
    QStringList items;
    do
        items << valueExpr();
    while (acceptSymbol(","));
    expectSymbol(")");
    return u'(' + items.join(QStringLiteral(", ")) + u')';
}

// ( SELECT ... ), translated, in its parentheses.
QString Parser::subquery()
{
    expectSymbol("(");
    if (!peek().isWord("SELECT") && !peek().isSymbol("("))
        throw syntaxError(QStringLiteral("SELECT"));
    QString sub = query(Context::Expression);
    expectSymbol(")");
    return u'(' + sub + u')';
}

// left op ANY (subquery) and left op ALL (subquery), which SQLite lacks. As in
// SQL, ANY is True when the comparison holds for some row, False when it
// fails for every row (or there are none), else Null; ALL the other way
// round. = ANY is IN and <> ALL is NOT IN, which SQLite can use indexes for.
// The others compare with the subquery's least or greatest value: the
// subquery does not see the left side, so SQLite runs it once rather than
// once per row (and an aggregate such as HAVING Sum(x) > ALL (...) stays in
// its own query). The column list of jet_quantified names the subquery's one
// column whatever it is called.
Expr Parser::quantified(const QString& left, const QString& op, bool all)
{
    const QString sub = subquery();
    if (op == QLatin1String("=") && !all)
        return condition(u'(' + left + QStringLiteral(" IN ") + sub + u')');
    if (op == QLatin1String("<>") && all)
        return condition(u'(' + left + QStringLiteral(" NOT IN ") + sub + u')');
    const auto of = [&sub](const char* aggregate) {
        return QStringLiteral("(WITH jet_quantified(v) AS %1 SELECT %2 FROM jet_quantified)")
            .arg(sub, QLatin1String(aggregate));
    };
    const bool greater = op.startsWith(u'>');
    QString test; // True when some row passes (ANY) or every row passes (ALL), Nulls aside
    if (op == QLatin1String("="))
        test = QStringLiteral("(%1 = %2 AND %1 = %3)").arg(left, of("min(v)"), of("max(v)"));
    else if (op == QLatin1String("<>"))
        test = QStringLiteral("(%1 <> %2 OR %1 <> %3)").arg(left, of("min(v)"), of("max(v)"));
    else
        test = QStringLiteral("(%1 %2 %3)").arg(left, op, of(greater == all ? "max(v)" : "min(v)"));
    const QString rows = of("count(*)"), values = of("count(v)");
    return condition(
        all ? QStringLiteral("(CASE WHEN %1 = 0 THEN 1 WHEN %2 = 0 THEN 0 WHEN %2 = 1 AND %3 = %1 THEN 1 END)")
                  .arg(rows, test, values)
            : QStringLiteral("(CASE WHEN %2 = 1 THEN 1 WHEN %1 = 0 THEN 0 WHEN %2 = 0 AND %3 = %1 THEN 0 END)")
                  .arg(rows, test, values));
}

// A chain of & is one call of jet_concat with all its operands (a call
// nested inside another for each & would soon be deeper than SQLite's
// parser stack), spread over calls of at most 100 arguments.
Expr Parser::concat()
{
    Expr l = additive();
    if (!peek().isSymbol("&"))
        return l;
    QStringList operands{value(l)};
    while (acceptSymbol("&"))
        operands << value(additive());
    constexpr qsizetype kArgs = 100; // SQLite takes up to 127
    QString call = QStringLiteral("jet_concat(") + operands.mid(0, kArgs).join(QStringLiteral(", ")) + u')';
    for (qsizetype i = kArgs; i < operands.size(); i += kArgs - 1)
        call = QStringLiteral("jet_concat(") + call + QStringLiteral(", ")
            + operands.mid(i, kArgs - 1).join(QStringLiteral(", ")) + u')';
    return {call + kCollate};
}

Expr Parser::additive()
{
    Expr l = modExpr();
    for (;;) {
        if (acceptSymbol("+"))
            l = {QStringLiteral("jet_add(") + value(l) + QStringLiteral(", ") + value(modExpr()) + u')'};
        else if (acceptSymbol("-"))
            l = {QStringLiteral("jet_sub(") + value(l) + QStringLiteral(", ") + value(modExpr()) + u')'};
        else
            return l;
    }
}

Expr Parser::modExpr()
{
    Expr l = idivExpr();
    while (acceptWord("MOD"))
        l = {QStringLiteral("jet_mod(") + value(l) + QStringLiteral(", ") + value(idivExpr()) + u')'};
    return l;
}

Expr Parser::idivExpr()
{
    Expr l = mulExpr();
    while (acceptSymbol("\\"))
        l = {QStringLiteral("jet_idiv(") + value(l) + QStringLiteral(", ") + value(mulExpr()) + u')'};
    return l;
}

Expr Parser::mulExpr()
{
    Expr l = unary();
    for (;;) {
        if (acceptSymbol("*"))
            l = {u'(' + value(l) + QStringLiteral(" * ") + value(unary()) + u')'};
        else if (acceptSymbol("/"))
            l = {QStringLiteral("jet_div(") + value(l) + QStringLiteral(", ") + value(unary()) + u')'};
        else
            return l;
    }
}

Expr Parser::unary()
{
    if (peek().isSymbol("-") || peek().isSymbol("+")) {
        const Nested nested(depth_);
        const QString sign = next().text;
        return {QStringLiteral("(") + sign + u' ' + value(unary()) + u')'};
    }
    return power();
}

Expr Parser::power()
{
    Expr l = primary();
    while (acceptSymbol("^"))
        l = {QStringLiteral("jet_pow(") + value(l) + QStringLiteral(", ") + value(powerOperand()) + u')'};
    return l;
}

Expr Parser::powerOperand()
{
    if (peek().isSymbol("-") || peek().isSymbol("+")) {
        const Nested nested(depth_);
        if (next().isSymbol("-"))
            return {QStringLiteral("(- ") + value(powerOperand()) + u')'};
        return powerOperand();
    }
    return primary();
}

Expr Parser::primary()
{
    const Token& t = peek();
    switch (t.kind) {
    case TokenKind::Number: next(); return {t.text};
    case TokenKind::String:
        next();
        // Jet compares text without regard to case, literals included.
        return {u'(' + sqlString(t.text) + kCollate + u')'};
    case TokenKind::Date: {
        next();
        const auto d = parseDateText(t.text);
        if (!d)
            fail(QStringLiteral("SQL 语句中的日期无效：#%1#").arg(t.text));
        return {sqlString(isoText(*d))};
    }
    case TokenKind::Symbol:
        if (t.isSymbol("(")) {
            next();
            if (peek().isWord("SELECT")) {
                QString sub = query(Context::Expression);
                expectSymbol(")");
                return {u'(' + sub + u')'};
            }
            Expr e = expr();
            expectSymbol(")");
            return {u'(' + e.sql + u')', e.column, e.condition};
        }
        if (t.isSymbol("?"))
            fail(QStringLiteral("不支持带参数的查询：语句中有参数“?”。"));
        throw syntaxError();
    case TokenKind::End: throw syntaxError();
    case TokenKind::Word:
    case TokenKind::Name: break;
    }

    if (t.kind == TokenKind::Word) {
        if (t.isWord("NULL")) {
            next();
            return {QStringLiteral("NULL")};
        }
        if (t.isWord("TRUE") || t.isWord("YES") || t.isWord("ON")) {
            next();
            return {QStringLiteral("-1")};
        }
        if (t.isWord("FALSE") || t.isWord("NO") || t.isWord("OFF")) {
            next();
            return {QStringLiteral("0")};
        }
        if (t.isWord("EXISTS")) {
            next();
            expectSymbol("(");
            if (!peek().isWord("SELECT"))
                throw syntaxError(QStringLiteral("SELECT"));
            QString sub = query(Context::Expression);
            expectSymbol(")");
            return condition(QStringLiteral("(EXISTS (") + sub + QStringLiteral("))"));
        }
        if (peek(1).isSymbol("(")) {
            next();
            return functionCall(t);
        }
        if (isReserved(t))
            throw syntaxError();
    }
    // A column, possibly qualified: a.b, [a].[b], and Jet's a!b
    const Token& first = next();
    QStringList parts;
    parts << quoteIdentifier(first.text);
    bool bang = false;
    while ((peek().isSymbol(".") || peek().isSymbol("!"))
           && (peek(1).kind == TokenKind::Name || peek(1).kind == TokenKind::Word)) {
        if (next().isSymbol("!"))
            bang = true;
        parts << quoteIdentifier(next().text);
    }
    // Forms!Orders!OrderID is a value of an open Access form: without Access
    // it is a parameter that nobody can supply.
    if (bang && parts.size() > 2
        && (first.text.compare(QLatin1String("Forms"), Qt::CaseInsensitive) == 0
            || first.text.compare(QLatin1String("Reports"), Qt::CaseInsensitive) == 0))
        fail(QStringLiteral("不支持带参数的查询：“%1”引用 Access 的窗体或报表，这里无法取得它的值。")
                 .arg(textOf(first, t_[p_ - 1])));
    return {parts.join(u'.'), true};
}

Expr Parser::functionCall(const Token& name)
{
    const FunctionSpec* f = findFunction(name.text);
    if (!f)
        fail(QStringLiteral("表达式中的函数“%1”未定义。").arg(name.text));
    expectSymbol("(");
    QStringList args;
    if (f->kind == FunctionKind::Count && peek().isSymbol("*")) {
        next();
        args << QStringLiteral("*");
    } else if (!peek().isSymbol(")")) {
        do {
            // IIf's first and Switch's odd arguments are tested, not valued.
            const qsizetype i = args.size();
            const bool tested = (f->kind == FunctionKind::IIf && i == 0)
                || (f->kind == FunctionKind::Switch && i % 2 == 0);
            const Expr e = expr();
            args << (tested ? e.sql : value(e));
        } while (acceptSymbol(","));
    }
    const Token& close = peek();
    expectSymbol(")");
    const int n = static_cast<int>(args.size());
    const bool countOk = n >= f->minArgs && (f->maxArgs < 0 || n <= f->maxArgs)
        && !(f->kind == FunctionKind::Switch && n % 2 != 0);
    if (!countOk)
        fail(QStringLiteral("函数“%1”的参数个数不对：%2").arg(QString::fromLatin1(f->jetName), textOf(name, close)));

    switch (f->kind) {
    case FunctionKind::IIf:
        return {QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(args[0], args[1], args[2])};
    case FunctionKind::Switch: {
        QString s = QStringLiteral("(CASE");
        for (int i = 0; i < n; i += 2)
            s += QStringLiteral(" WHEN %1 THEN %2").arg(args[i], args[i + 1]);
        return {s + QStringLiteral(" END)")};
    }
    case FunctionKind::Choose: {
        QString s = QStringLiteral("(CASE jet_fix(%1)").arg(args[0]);
        for (int i = 1; i < n; ++i)
            s += QStringLiteral(" WHEN %1 THEN %2").arg(i).arg(args[i]);
        return {s + QStringLiteral(" END)")};
    }
    case FunctionKind::Nz:
        // In a query Nz without a second argument gives the empty string.
        return {QStringLiteral("coalesce(%1, %2)").arg(args[0], n == 2 ? args[1] : QStringLiteral("''"))};
    case FunctionKind::IsNull: return {QStringLiteral("(CASE WHEN %1 IS NULL THEN -1 ELSE 0 END)").arg(args[0])};
    case FunctionKind::Count:
    case FunctionKind::Aggregate:
    case FunctionKind::Scalar: break;
    }
    QString sql = QString::fromLatin1(f->sqliteName) + u'(' + args.join(QStringLiteral(", ")) + u')';
    if (f->textResult)
        sql = u'(' + sql + kCollate + u')';
    return {sql};
}

} // namespace

Translation translate(const QString& jetSql, const TableLookup& lookup)
{
    Parser parser(jetSql, tokenize(jetSql), lookup);
    return parser.statement();
}

} // namespace sorvane::data::jetsql
