// Jet SQL -> SQLite SQL. A recursive-descent parser over the tokens that
// writes SQLite text as it goes; operators follow Jet's precedence
// (^, unary -, * /, \, Mod, + -, &, comparisons, Not, And, Or) and every
// binary operation is written in parentheses so SQLite's own precedence never
// matters. Operators whose meaning differs between the two (/, \, Mod, ^, &,
// + and - on text and dates) become calls of the functions of
// registerFunctions().
#include "data/DataError.h"
#include "data/jetsql/DateText.h"
#include "data/jetsql/FunctionMap.h"
#include "data/jetsql/JetSql.h"
#include "data/jetsql/Lexer.h"

#include <utility>

namespace sorvane::data::jetsql {

QString quoteIdentifier(const QString& name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += u'"';
    for (QChar c : name) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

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
    bool column = false;   // a plain column reference: keeps its own name in a result
};

enum class Context { Top, Derived, Expression };

// Words that end an expression or a clause and are never column names.
bool isReserved(const Token& t)
{
    static const char* const kWords[] = {
        "SELECT", "FROM", "WHERE", "GROUP", "ORDER", "BY", "HAVING", "UNION", "AND", "OR", "NOT",
        "ON", "JOIN", "INNER", "LEFT", "RIGHT", "OUTER", "AS", "IS", "IN", "LIKE", "BETWEEN",
        "DISTINCT", "DISTINCTROW", "TOP", "PERCENT", "INTO", "ASC", "DESC", "WITH", "MOD", "ALL",
        "EXISTS", "NULL", "XOR", "EQV", "IMP",
    };
    if (t.kind != TokenKind::Word)
        return false;
    for (const char* w : kWords)
        if (t.isWord(w))
            return true;
    return false;
}

// Statements that change data or schema, or reach beyond the file.
bool isStatementWord(const Token& t)
{
    static const char* const kWords[] = {
        "INSERT", "UPDATE", "DELETE", "CREATE", "ALTER", "DROP", "PRAGMA", "ATTACH", "DETACH",
        "VACUUM", "REINDEX", "ANALYZE", "BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE",
        "REPLACE", "GRANT", "REVOKE", "EXEC", "EXECUTE", "PROCEDURE", "ADD", "UPSERT", "MERGE",
        "TRUNCATE", "WITH", "EXPLAIN", "SET", "LOAD", "COPY", "CALL", "COMPACT", "DECLARE",
    };
    if (t.kind != TokenKind::Word)
        return false;
    for (const char* w : kWords)
        if (t.isWord(w))
            return true;
    return false;
}

DataError readOnlyError(const QString& what)
{
    return DataError(QStringLiteral("此版本以只读方式打开数据库，不会写入更改：%1 语句未执行。").arg(what));
}

struct Core {
    QString distinct;
    QString topCount;     // empty: no TOP
    bool percent = false;
    QStringList items;    // select list, translated
    QStringList itemExprs; // the same without their AS names, for re-wrapping
    bool star = false;    // * or t.* among the items
    QString body;         // FROM ... WHERE ... GROUP BY ... HAVING ...
    QString orderBy;      // without the keywords
};

class Parser {
public:
    Parser(const QString& src, std::vector<Token> tokens, const TableLookup& lookup)
        : src_(src), t_(std::move(tokens)), lookup_(lookup) {}

    Translation statement();

private:
    const Token& peek(size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
    const Token& next() { const Token& t = t_[p_]; if (p_ + 1 < t_.size()) ++p_; return t; }
    bool acceptWord(const char* w) { if (peek().isWord(w)) { next(); return true; } return false; }
    bool acceptSymbol(const char* s) { if (peek().isSymbol(s)) { next(); return true; } return false; }
    void expectWord(const char* w) { if (!acceptWord(w)) throw syntaxError(QString::fromLatin1(w)); }
    void expectSymbol(const char* s) { if (!acceptSymbol(s)) throw syntaxError(QString::fromLatin1(s)); }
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

    const QString& src_;
    std::vector<Token> t_;
    size_t p_ = 0;
    const TableLookup& lookup_;
    QStringList tables_;
};

DataError Parser::syntaxError(const QString& expected) const
{
    const Token& t = peek();
    if (t.kind == TokenKind::End) {
        const QString tail = src_.trimmed().right(30);
        return DataError(expected.isEmpty()
                             ? QStringLiteral("SQL 语句不完整：“%1”之后缺少内容。").arg(tail)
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
    struct Member {
        QString paren;   // a parenthesised query, translated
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
    if (acceptWord("DISTINCT") || acceptWord("DISTINCTROW"))
        c.distinct = QStringLiteral("DISTINCT ");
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
    if (acceptWord("FROM"))
        c.body += QStringLiteral(" FROM ") + fromList();
    if (acceptWord("WHERE"))
        c.body += QStringLiteral(" WHERE ") + expr().sql;
    if (peek().isWord("GROUP")) {
        next();
        expectWord("BY");
        QStringList g;
        do
            g << expr().sql;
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
        QString e = expr().sql;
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
    const QString keep = c.percent
        ? QStringLiteral("(CAST(%1 AS INTEGER) + (%1 > CAST(%1 AS INTEGER)))").arg(share)
        : n;
    if (c.orderBy.isEmpty() || !c.distinct.isEmpty()) {
        // No order, or DISTINCT: no ties to keep (with DISTINCT the order
        // terms need not be columns of the distinct rows).
        if (!c.percent)
            return sql + QStringLiteral(" LIMIT ") + n;
        return sql + QStringLiteral(" LIMIT (SELECT %1 FROM (SELECT count(*) AS c FROM (SELECT ")
                         .arg(keep)
            + c.distinct + c.itemExprs.join(QStringLiteral(", ")) + c.body + QStringLiteral(")))");
    }
    // Jet's TOP keeps the rows that tie with the last one kept. rank() gives
    // tied rows one rank, so the rows ranked within the count are exactly
    // TOP's rows, and they are the first rows in this order.
    const QString ranked = QStringLiteral("SELECT rank() OVER (ORDER BY %1) AS r, count(*) OVER () AS c")
                               .arg(c.orderBy)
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
    bare = e.sql;
    if (acceptWord("AS"))
        return e.sql + QStringLiteral(" AS ") + quoteIdentifier(nameToken("别名"));
    if (!e.column && ctx != Context::Expression)
        // Jet names a computed column without a name Expr1000, Expr1001, ...
        return e.sql + QStringLiteral(" AS ") + quoteIdentifier(QStringLiteral("Expr%1").arg(exprNo++));
    return e.sql;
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
    return orExpr();
}

Expr Parser::orExpr()
{
    Expr l = andExpr();
    while (acceptWord("OR"))
        l = {u'(' + l.sql + QStringLiteral(" OR ") + andExpr().sql + u')'};
    return l;
}

Expr Parser::andExpr()
{
    Expr l = notExpr();
    while (acceptWord("AND"))
        l = {u'(' + l.sql + QStringLiteral(" AND ") + notExpr().sql + u')'};
    return l;
}

Expr Parser::notExpr()
{
    if (acceptWord("NOT"))
        return {QStringLiteral("(NOT ") + notExpr().sql + u')'};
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
            l = {u'(' + l.sql + u' ' + op + u' ' + concat().sql + u')'};
            continue;
        }
        if (t.isWord("IS")) {
            next();
            const bool negate = acceptWord("NOT");
            expectWord("NULL");
            l = {u'(' + l.sql + (negate ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"))};
            continue;
        }
        bool negate = false;
        if (t.isWord("NOT") && (peek(1).isWord("LIKE") || peek(1).isWord("BETWEEN") || peek(1).isWord("IN"))) {
            next();
            negate = true;
        }
        const QString no = negate ? QStringLiteral("NOT ") : QString();
        if (acceptWord("LIKE")) {
            const Expr pattern = concat();
            l = {u'(' + no + QStringLiteral("jet_like(") + l.sql + QStringLiteral(", ") + pattern.sql + QStringLiteral("))")};
        } else if (acceptWord("BETWEEN")) {
            const Expr lo = concat();
            expectWord("AND");
            const Expr hi = concat();
            l = {u'(' + l.sql + u' ' + no + QStringLiteral("BETWEEN ") + lo.sql + QStringLiteral(" AND ") + hi.sql + u')'};
        } else if (acceptWord("IN")) {
            l = {u'(' + l.sql + u' ' + no + QStringLiteral("IN ") + subqueryOrList() + u')'};
        } else {
            if (negate)
                throw syntaxError();
            return l;
        }
    }
}

QString Parser::subqueryOrList()
{
    expectSymbol("(");
    if (peek().isWord("SELECT")) {
        QString sub = query(Context::Expression);
        expectSymbol(")");
        return u'(' + sub + u')';
    }
    QStringList items;
    do
        items << expr().sql;
    while (acceptSymbol(","));
    expectSymbol(")");
    return u'(' + items.join(QStringLiteral(", ")) + u')';
}

Expr Parser::concat()
{
    Expr l = additive();
    while (acceptSymbol("&"))
        l = {QStringLiteral("jet_concat(") + l.sql + QStringLiteral(", ") + additive().sql + u')' + kCollate};
    return l;
}

Expr Parser::additive()
{
    Expr l = modExpr();
    for (;;) {
        if (acceptSymbol("+"))
            l = {QStringLiteral("jet_add(") + l.sql + QStringLiteral(", ") + modExpr().sql + u')'};
        else if (acceptSymbol("-"))
            l = {QStringLiteral("jet_sub(") + l.sql + QStringLiteral(", ") + modExpr().sql + u')'};
        else
            return l;
    }
}

Expr Parser::modExpr()
{
    Expr l = idivExpr();
    while (acceptWord("MOD"))
        l = {QStringLiteral("jet_mod(") + l.sql + QStringLiteral(", ") + idivExpr().sql + u')'};
    return l;
}

Expr Parser::idivExpr()
{
    Expr l = mulExpr();
    while (acceptSymbol("\\"))
        l = {QStringLiteral("jet_idiv(") + l.sql + QStringLiteral(", ") + mulExpr().sql + u')'};
    return l;
}

Expr Parser::mulExpr()
{
    Expr l = unary();
    for (;;) {
        if (acceptSymbol("*"))
            l = {u'(' + l.sql + QStringLiteral(" * ") + unary().sql + u')'};
        else if (acceptSymbol("/"))
            l = {QStringLiteral("jet_div(") + l.sql + QStringLiteral(", ") + unary().sql + u')'};
        else
            return l;
    }
}

Expr Parser::unary()
{
    if (acceptSymbol("-"))
        return {QStringLiteral("(- ") + unary().sql + u')'};
    if (acceptSymbol("+"))
        return {QStringLiteral("(+ ") + unary().sql + u')'};
    return power();
}

Expr Parser::power()
{
    Expr l = primary();
    while (acceptSymbol("^"))
        l = {QStringLiteral("jet_pow(") + l.sql + QStringLiteral(", ") + powerOperand().sql + u')'};
    return l;
}

Expr Parser::powerOperand()
{
    if (acceptSymbol("-"))
        return {QStringLiteral("(- ") + powerOperand().sql + u')'};
    if (acceptSymbol("+"))
        return powerOperand();
    return primary();
}

Expr Parser::primary()
{
    const Token& t = peek();
    switch (t.kind) {
    case TokenKind::Number:
        next();
        return {t.text};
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
            return {u'(' + e.sql + u')', e.column};
        }
        if (t.isSymbol("?"))
            fail(QStringLiteral("不支持带参数的查询：语句中有参数“?”。"));
        throw syntaxError();
    case TokenKind::End:
        throw syntaxError();
    case TokenKind::Word:
    case TokenKind::Name:
        break;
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
            return {QStringLiteral("(EXISTS (") + sub + QStringLiteral("))")};
        }
        if (peek(1).isSymbol("(")) {
            next();
            return functionCall(t);
        }
        if (isReserved(t))
            throw syntaxError();
    }
    // A column, possibly qualified: a.b, [a].[b]
    QStringList parts;
    parts << quoteIdentifier(next().text);
    while (peek().isSymbol(".") && (peek(1).kind == TokenKind::Name || peek(1).kind == TokenKind::Word)) {
        next();
        parts << quoteIdentifier(next().text);
    }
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
        do
            args << expr().sql;
        while (acceptSymbol(","));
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
    case FunctionKind::IsNull:
        return {QStringLiteral("(CASE WHEN %1 IS NULL THEN -1 ELSE 0 END)").arg(args[0])};
    case FunctionKind::Count:
    case FunctionKind::Aggregate:
    case FunctionKind::Scalar:
        break;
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
