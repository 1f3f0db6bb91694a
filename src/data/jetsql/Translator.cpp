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
#include "data/core/JetDate.h"
#include "data/core/NumberText.h"
#include "data/core/Refusals.h"
#include "data/jetsql/DateText.h"
#include "data/jetsql/FunctionMap.h"
#include "data/jetsql/JetSql.h"
#include "data/jetsql/Lexer.h"
#include "data/jetsql/Values.h"
#include "data/sqlite/Sqlite.h"

#include <QSet>

#include <utility>

namespace sorvane::data::jetsql {

using sqlite::quoteIdentifier;

namespace {

const QString kCollate = QStringLiteral(" COLLATE JETTEXT");

QString sqlString(const QString& text)
{
    QString s = text;
    s.replace(u'\'', QLatin1String("''"));
    // SQLite reads a statement only up to a NUL character: one inside a
    // literal is written as char(0) between the pieces.
    if (s.contains(QChar(0)))
        return QStringLiteral("('") + s.replace(QChar(0), QLatin1String("' || char(0) || '")) + QStringLiteral("')");
    return u'\'' + s + u'\'';
}

// A column an expression uses outside any aggregate, for the grouping rule.
struct ColumnUse {
    QString text;  // as the statement writes it
    QString table; // its qualifier, lower case; empty when there is none
    QString name;  // lower case
};

struct Expr {
    QString sql;
    bool column = false;    // a plain column reference: keeps its own name in a result
    bool condition = false; // SQLite truth (1, 0, NULL), not yet Jet's -1
    // SQLite's parser gives up on nesting that Jet takes (some 30 function
    // calls, 15 CASEs). An expression made only of literals, operators and
    // scalar functions over other values (its leaves: columns, aggregates,
    // subqueries) is "pure": tmpl is its SQL with each leaf written "?", in
    // the order of leaves, and once it nests too deep it is moved out of the
    // statement into a program of its own that jet_eval runs (offload()).
    bool pure = false;
    QString tmpl;
    QStringList leaves;
    int depth = 0;     // roughly the parser stack that sql takes
    int leafDepth = 0; // the same for its deepest leaf
    // A Currency value in Jet: a Currency column, CCur, or arithmetic and
    // aggregates over one. SQLite holds it as a double; jet_cur rounds what
    // + - * make of it to four decimals, as Jet's Currency arithmetic does.
    bool currency = false;
    std::vector<ColumnUse> free; // columns used outside any aggregate
    bool aggregate = false;      // holds an aggregate
};

// An expression where Jet needs its value: a condition's 1 becomes -1.
QString value(const Expr& e) { return e.condition ? QStringLiteral("(- ") + e.sql + u')' : e.sql; }

Expr condition(const QString& sql)
{
    Expr e;
    e.sql = sql;
    e.condition = true;
    return e;
}

Expr opaque(const QString& sql, int depth)
{
    Expr e;
    e.sql = sql;
    e.depth = depth;
    return e;
}

// Parser stack that SQLite uses per level of nesting, measured on its
// parser with some room: a call's later argument about 5.5, CASE up to 6.6.
constexpr int kCallDepth = 6;
constexpr int kCaseDepth = 7;
constexpr int kParenDepth = 2;
// Beyond this a pure expression goes out of the statement; SQLite's stack
// holds 100, and the clauses around an expression take some of it.
constexpr int kOffloadDepth = 42;

// A pure expression's program text for jet_eval: "SELECT tmpl" with the
// leaves numbered ?1, ?2, ... in order, a leaf written twice given one
// number. `args` receives the leaves' SQL, one per number.
QString program(const Expr& e, QStringList& args)
{
    QString out = QStringLiteral("SELECT ");
    qsizetype next = 0;
    const QString& t = e.tmpl;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'\'' || c == u'"') {
            // A literal or a quoted name: copied as it stands.
            const qsizetype from = i;
            for (++i; i < t.size(); ++i)
                if (t[i] == c && !(i + 1 < t.size() && t[i + 1] == c))
                    break;
                else if (t[i] == c)
                    ++i;
            out += QStringView(t).mid(from, i - from + 1);
            continue;
        }
        if (c != u'?') {
            out += c;
            continue;
        }
        const QString& leaf = e.leaves[next++];
        qsizetype n = args.indexOf(leaf);
        if (n < 0) {
            args << leaf;
            n = args.size() - 1;
        }
        // Text compares as Jet compares it whatever the leaf was.
        out += QStringLiteral("(?%1 COLLATE JETTEXT)").arg(n + 1);
    }
    return out;
}

// Builds an expression's SQL and, while every part is pure, its template.
class Build {
public:
    explicit Build(int weight) : weight_(weight) {}
    Build& text(QStringView s)
    {
        sql_ += s;
        tmpl_ += s;
        return *this;
    }
    // A part as it stands (a condition stays a condition).
    Build& part(const Expr& e)
    {
        free_.insert(free_.end(), e.free.begin(), e.free.end());
        aggregate_ = aggregate_ || e.aggregate;
        sql_ += e.sql;
        if (e.pure) {
            tmpl_ += e.tmpl;
            leaves_ += e.leaves;
            depth_ = std::max(depth_, e.depth);
            leafDepth_ = std::max(leafDepth_, e.leafDepth);
        } else {
            tmpl_ += u'?';
            leaves_ << e.sql;
            depth_ = std::max(depth_, e.depth);
            leafDepth_ = std::max(leafDepth_, e.depth);
        }
        return *this;
    }
    // A part where its value is needed.
    Build& val(const Expr& e)
    {
        if (!e.condition)
            return part(e);
        text(u"(- ");
        part(e);
        return text(u")");
    }
    Build& impure()
    {
        pure_ = false;
        return *this;
    }
    Expr done(bool isCondition = false) const;

private:
    QString sql_, tmpl_;
    QStringList leaves_;
    std::vector<ColumnUse> free_;
    bool aggregate_ = false;
    int weight_;
    int depth_ = 0, leafDepth_ = 0;
    bool pure_ = true;
};

// A pure expression nested too deep for SQLite's parser becomes one call,
// jet_eval(program, leaves...), which runs the program on the same
// connection. Its own template names the program as a leaf too, so an
// enclosing expression that goes out later calls it from its program
// instead of nesting the two texts.
Expr offload(const Expr& e)
{
    QStringList args;
    const QString prog = program(e, args);
    Expr out;
    out.condition = e.condition;
    out.pure = true;
    QString quoted = prog;
    quoted.replace(u'\'', QLatin1String("''"));
    quoted = u'\'' + quoted + u'\'';
    out.sql = QStringLiteral("jet_eval(") + quoted;
    out.tmpl = QStringLiteral("jet_eval(?");
    out.leaves << quoted;
    for (const QString& a : args) {
        out.sql += QStringLiteral(", ") + a;
        out.tmpl += QStringLiteral(", ?");
        out.leaves << a;
    }
    out.sql += u')';
    out.tmpl += u')';
    out.free = e.free;
    out.aggregate = e.aggregate;
    out.currency = e.currency;
    out.leafDepth = e.leafDepth;
    out.depth = kCallDepth + e.leafDepth;
    return out;
}

Expr Build::done(bool isCondition) const
{
    Expr e;
    e.sql = sql_;
    e.condition = isCondition;
    e.free = free_;
    e.aggregate = aggregate_;
    e.depth = depth_ + weight_;
    e.leafDepth = leafDepth_;
    if (pure_) {
        e.pure = true;
        e.tmpl = tmpl_;
        e.leaves = leaves_;
        if (e.depth > kOffloadDepth)
            return offload(e);
    }
    return e;
}

// A literal: pure, its own template.
Expr literal(const QString& sql)
{
    Expr e;
    e.sql = e.tmpl = sql;
    e.pure = true;
    return e;
}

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
        "SELECT", "FROM",    "WHERE",    "GROUP",       "ORDER", "BY",      "HAVING", "UNION", "AND",       "OR",
        "NOT",    "ON",      "JOIN",     "INNER",       "LEFT",  "RIGHT",   "OUTER",  "AS",    "IS",        "IN",
        "LIKE",   "BETWEEN", "DISTINCT", "DISTINCTROW", "TOP",   "PERCENT", "INTO",   "ASC",   "DESC",      "WITH",
        "MOD",    "ALL",     "EXISTS",   "NULL",        "XOR",   "EQV",     "IMP",    "PIVOT", "TRANSFORM",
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
    QStringList items;      // select list, translated
    QStringList itemExprs;  // the same without their AS names, for re-wrapping
    bool star = false;      // * or t.* among the items
    QString body;           // FROM ... WHERE ... GROUP BY ... HAVING ...
    qsizetype groupAt = -1; // where GROUP BY begins in body (-1: none)
    QString orderBy;        // without the keywords
};

class Parser {
public:
    Parser(const QString& src, std::vector<Token> tokens, const TableLookup& lookup,
           const std::vector<PivotValue>* pivotValues)
        : src_(src), t_(std::move(tokens)), lookup_(lookup), pivotValues_(pivotValues)
    {}

    Translation statement();

private:
    Translation crosstab();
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
    QString selectItem(Context ctx, int& exprNo, bool& star, QString& bare, std::vector<Expr>& items,
                       QStringList& names);
    QString fromList();
    QString joinedTable();
    QString tablePrimary();
    QString alias();
    QString orderList(std::vector<std::pair<Expr, QString>>* items = nullptr);
    void checkGrouping(const Core& c, const std::vector<Expr>& items, const QStringList& names,
                       const std::vector<Expr>& groups, const Expr* having,
                       const std::vector<std::pair<Expr, QString>>& order) const;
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
    const std::vector<PivotValue>* pivotValues_;
    QString pivotMatch_; // in a crosstab's value: the condition that picks one pivot value's rows
    QStringList tables_;
    QSet<QString> currencyNames_; // Currency columns of the objects the statement names, lower case
    QStringList currencyItems_;   // the top level's result columns that are Currency
    int fromTables_ = 0;          // tables and derived tables in the FROM clause being read
    int depth_ = 0;               // nesting of the parse functions that recurse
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
    static constexpr int kMaxDepth = 256;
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
    // The select list comes before FROM: gather the Currency columns of
    // every object the statement names first.
    if (lookup_)
        for (const Token& t : t_)
            if (t.kind == TokenKind::Word || t.kind == TokenKind::Name)
                if (const auto ref = lookup_(t.text))
                    for (const QString& c : ref->currencyColumns)
                        currencyNames_.insert(c.toLower());
    const Token& first = peek();
    if (first.kind == TokenKind::End || (first.isSymbol(";") && peek(1).kind == TokenKind::End))
        fail(QStringLiteral("SQL 语句为空。"));
    if (first.isWord("PARAMETERS"))
        fail(QStringLiteral("不支持带参数的查询：PARAMETERS 声明无法在此执行。"));
    if (first.isWord("TRANSFORM"))
        return crosstab();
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
    return {sql, tables_, currencyItems_, {}};
}

// TRANSFORM value SELECT rows ... GROUP BY rows PIVOT column [In (v, ...)]:
// one result column per row heading, then one per pivot value (the In
// list's, in its order, or every value in ascending order, Null as "<>"),
// each the value aggregated over its rows. Rows come in the order of their
// headings.
Translation Parser::crosstab()
{
    expectWord("TRANSFORM");
    const size_t valueAt = p_;
    expr(); // read once to find where it ends; translated per column below
    if (acceptWord("AS"))
        nameToken("别名");
    if (!peek().isWord("SELECT"))
        throw syntaxError(QStringLiteral("SELECT"));
    const Core c = core(Context::Derived);
    if (!acceptWord("PIVOT"))
        throw syntaxError(QStringLiteral("PIVOT"));
    // Below comparisons: "In" after it is the list of columns, not a test.
    const Expr pivot = concat();
    std::vector<PivotValue> listed;
    if (acceptWord("IN")) {
        expectSymbol("(");
        do {
            const Token& t = peek();
            const Expr v = concat();
            listed.push_back({v.sql, t.kind == TokenKind::String ? t.text : textOf(t, t_[p_ - 1])});
        } while (acceptSymbol(","));
        expectSymbol(")");
    }
    acceptSymbol(";");
    if (peek().kind != TokenKind::End)
        throw syntaxError();
    if (c.groupAt < 0)
        fail(QStringLiteral("交叉表查询需要 GROUP BY 子句（行标题）。"));
    const QString fromWhere = c.body.left(c.groupAt);
    if (listed.empty() && !pivotValues_) {
        Translation t;
        t.tables = tables_;
        t.pivotValuesSql = QStringLiteral("SELECT DISTINCT ") + value(pivot) + fromWhere
            + QStringLiteral(" ORDER BY 1");
        return t;
    }
    const std::vector<PivotValue>& values = listed.empty() ? *pivotValues_ : listed;
    if (values.size() + static_cast<size_t>(c.items.size()) > 2000)
        fail(QStringLiteral("交叉表查询的列太多：列标题有 %1 个不同的值。").arg(values.size()));
    QStringList items = c.items;
    const size_t end = p_;
    for (const PivotValue& v : values) {
        pivotMatch_ = v.sql.isEmpty() ? QStringLiteral("(%1) IS NULL").arg(value(pivot))
                                      : QStringLiteral("(%1) = %2").arg(value(pivot), v.sql);
        p_ = valueAt;
        const Expr cell = expr();
        // A cell without rows is empty, whatever the aggregate (Count too).
        // SQLite's names cannot hold NUL, which a pivot value's text may.
        items << QStringLiteral("(CASE WHEN max(CASE WHEN %1 THEN 1 END) = 1 THEN %2 END) AS %3")
                     .arg(pivotMatch_, value(cell), quoteIdentifier(QString(v.name).remove(QChar(0))));
        if (cell.currency)
            currencyItems_ << v.name;
    }
    pivotMatch_.clear();
    p_ = end;
    QStringList order;
    for (qsizetype i = 1; i <= c.items.size(); ++i)
        order << QString::number(i);
    QString sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + c.body;
    sql += QStringLiteral(" ORDER BY ") + (c.orderBy.isEmpty() ? order.join(QStringLiteral(", ")) : c.orderBy);
    return {sql, tables_, currencyItems_, {}};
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
    std::vector<Expr> itemExprs;
    QStringList itemNames;
    do {
        bool star = false;
        QString bare;
        c.items << selectItem(ctx, exprNo, star, bare, itemExprs, itemNames);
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
    std::vector<Expr> groups;
    if (peek().isWord("GROUP")) {
        c.groupAt = c.body.size();
        next();
        expectWord("BY");
        QStringList g;
        do {
            groups.push_back(expr());
            g << value(groups.back());
        } while (acceptSymbol(","));
        c.body += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
    }
    std::optional<Expr> having;
    if (acceptWord("HAVING")) {
        having = expr();
        c.body += QStringLiteral(" HAVING ") + having->sql;
    }
    std::vector<std::pair<Expr, QString>> order;
    if (peek().isWord("ORDER")) {
        next();
        expectWord("BY");
        c.orderBy = orderList(&order);
    }
    checkGrouping(c, itemExprs, itemNames, groups, having ? &*having : nullptr, order);
    return c;
}

// The same column, a qualifier on one side only matching any.
bool sameColumn(const ColumnUse& a, const ColumnUse& b)
{
    return a.name == b.name && (a.table.isEmpty() || b.table.isEmpty() || a.table == b.table);
}

// Whether a column of e is grouped: it is a grouped column, or e holds a
// grouped expression that uses it (Year(d) in Year(d) + 1).
bool isGrouped(const Expr& e, const ColumnUse& u, const std::vector<Expr>& groups)
{
    for (const Expr& g : groups) {
        if (g.column && !g.free.empty() && sameColumn(g.free[0], u))
            return true;
        if (!g.column && value(e).contains(value(g)))
            for (const ColumnUse& w : g.free)
                if (sameColumn(w, u))
                    return true;
    }
    return false;
}

// A column neither grouped nor aggregated where the query groups: Jet
// refuses it, naming it; SQLite would take a value of some row. `except`:
// result column names an ORDER BY may use.
void refuseUngrouped(const Expr& e, const std::vector<Expr>& groups, const QStringList& except)
{
    for (const Expr& g : groups)
        if (value(g) == value(e) || g.sql == e.sql)
            return;
    for (const ColumnUse& u : e.free)
        if (!isGrouped(e, u, groups) && !except.contains(u.name, Qt::CaseInsensitive))
            throw DataError(QStringLiteral("试图执行的查询中不包含作为合计函数一部分的特定表达式“%1”。").arg(u.text));
}

// Whether an ORDER BY term of a DISTINCT query is among its columns: the
// same expression, a column of the same name or alias, or a place (ORDER BY 2).
bool isSelected(const Expr& e, const std::vector<Expr>& items, const QStringList& names)
{
    if (e.sql.toLongLong() > 0)
        return true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (value(items[i]) == value(e))
            return true;
        if (!e.column || e.free.empty())
            continue;
        if (names.value(static_cast<qsizetype>(i)).compare(e.free[0].name, Qt::CaseInsensitive) == 0)
            return true;
        if (items[i].column && !items[i].free.empty() && sameColumn(items[i].free[0], e.free[0]))
            return true;
    }
    return false;
}

// Statements Jet refuses, which SQLite would answer with rows of its own
// choosing: a column neither grouped nor aggregated where the query groups
// (a GROUP BY, or an aggregate in its select list or HAVING), and with
// DISTINCT an ORDER BY term that is not among the selected columns.
void Parser::checkGrouping(const Core& c, const std::vector<Expr>& items, const QStringList& names,
                           const std::vector<Expr>& groups, const Expr* having,
                           const std::vector<std::pair<Expr, QString>>& order) const
{
    if (c.star)
        return;
    bool grouping = !groups.empty() || (having && having->aggregate);
    for (const Expr& e : items)
        grouping = grouping || e.aggregate;
    if (grouping) {
        for (const Expr& e : items)
            refuseUngrouped(e, groups, {});
        if (having)
            refuseUngrouped(*having, groups, {});
        for (const auto& [e, text] : order)
            refuseUngrouped(e, groups, names);
    }
    if (!c.distinct.isEmpty())
        for (const auto& [e, text] : order)
            if (!isSelected(e, items, names))
                throw DataError(QStringLiteral("ORDER BY 子句（%1）与 DISTINCT 冲突。").arg(text));
}

QString Parser::orderList(std::vector<std::pair<Expr, QString>>* items)
{
    QStringList o;
    do {
        const Token& from = peek();
        const Expr x = expr();
        if (items)
            items->emplace_back(x, textOf(from, t_[p_ - 1]));
        QString e = value(x);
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

QString Parser::selectItem(Context ctx, int& exprNo, bool& star, QString& bare, std::vector<Expr>& items,
                           QStringList& names)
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
    QString name;
    QString out = bare;
    if (acceptWord("AS")) {
        name = nameToken("别名");
        out = bare + QStringLiteral(" AS ") + quoteIdentifier(name);
    } else if (!e.column && ctx != Context::Expression) {
        // Jet names a computed column without a name Expr1000, Expr1001, ...
        name = QStringLiteral("Expr%1").arg(exprNo++);
        out = bare + QStringLiteral(" AS ") + quoteIdentifier(name);
    } else {
        name = t_[p_ - 1].text; // a column keeps its own name
    }
    if (e.currency && ctx == Context::Top)
        currencyItems_ << name;
    items.push_back(e);
    names << name;
    return out;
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
    const std::optional<TableRef> ref = lookup_ ? lookup_(t.text) : std::nullopt;
    if (!ref)
        fail(QStringLiteral("找不到输入表或查询“%1”。请确认它存在并且名称拼写正确。").arg(t.text));
    if (!tables_.contains(ref->name))
        tables_ << ref->name;
    ++fromTables_;
    // Under the catalogue name unless the statement gives its own alias.
    const QString own = alias();
    return quoteIdentifier(ref->sqlName) + (own.isEmpty() ? QStringLiteral(" AS ") + quoteIdentifier(ref->name) : own);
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
    while (acceptWord("IMP")) {
        const Expr r = eqvExpr();
        l = Build(kParenDepth * 2).text(u"((NOT ").part(l).text(u") OR ").part(r).text(u")").done(true);
    }
    return l;
}

Expr Parser::eqvExpr()
{
    Expr l = xorExpr();
    while (acceptWord("EQV")) {
        const Expr r = xorExpr();
        l = Build(kParenDepth * 2).text(u"((NOT ").part(l).text(u") = (NOT ").part(r).text(u"))").done(true);
    }
    return l;
}

Expr Parser::xorExpr()
{
    Expr l = orExpr();
    while (acceptWord("XOR")) {
        const Expr r = orExpr();
        l = Build(kParenDepth * 2).text(u"((NOT ").part(l).text(u") <> (NOT ").part(r).text(u"))").done(true);
    }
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
    Build b(kParenDepth * 2);
    b.text(u"(").part(l);
    while (acceptWord("OR")) {
        const Expr r = andExpr();
        b.text(u" OR ").part(r);
    }
    return b.text(u")").done(true);
}

Expr Parser::andExpr()
{
    Expr l = notExpr();
    if (!peek().isWord("AND"))
        return l;
    Build b(kParenDepth * 2);
    b.text(u"(").part(l);
    while (acceptWord("AND")) {
        const Expr r = notExpr();
        b.text(u" AND ").part(r);
    }
    return b.text(u")").done(true);
}

Expr Parser::notExpr()
{
    if (acceptWord("NOT")) {
        const Nested nested(depth_);
        const Expr e = notExpr();
        return Build(kParenDepth * 2).text(u"(NOT ").part(e).text(u")").done(true);
    }
    return comparison();
}

namespace {

// The binary operators that a long chain folds: how one step is written in
// SQLite SQL, and the code that names it in a jet_chain call.
struct BinaryForm {
    char code;
    const char* open;
    const char* middle;
    bool condition;
    int weight;
};

const BinaryForm kBinary[] = {
    {'+', "jet_add(", ", ", false, kCallDepth},   {'-', "jet_sub(", ", ", false, kCallDepth},
    {'*', "(", " * ", false, kParenDepth * 2},    {'/', "jet_div(", ", ", false, kCallDepth},
    {'\\', "jet_idiv(", ", ", false, kCallDepth}, {'M', "jet_mod(", ", ", false, kCallDepth},
    {'^', "jet_pow(", ", ", false, kCallDepth},   {'=', "(", " = ", true, kParenDepth * 2},
    {'#', "(", " <> ", true, kParenDepth * 2},    {'<', "(", " < ", true, kParenDepth * 2},
    {'>', "(", " > ", true, kParenDepth * 2},     {'l', "(", " <= ", true, kParenDepth * 2},
    {'g', "(", " >= ", true, kParenDepth * 2},
};

const BinaryForm& binaryForm(char code)
{
    for (const BinaryForm& f : kBinary)
        if (f.code == code)
            return f;
    return kBinary[0];
}

char comparisonCode(const Token& t)
{
    if (t.kind != TokenKind::Symbol)
        return 0;
    if (t.text == QLatin1String("="))
        return '=';
    if (t.text == QLatin1String("<>"))
        return '#';
    if (t.text == QLatin1String("<"))
        return '<';
    if (t.text == QLatin1String(">"))
        return '>';
    if (t.text == QLatin1String("<="))
        return 'l';
    if (t.text == QLatin1String(">="))
        return 'g';
    return 0;
}

// A Currency result of arithmetic, rounded to four decimals as Jet's
// Currency is (Currency times a number is Currency).
Expr currencyResult(const Expr& e)
{
    Expr r = Build(kCallDepth).text(u"jet_cur(").part(e).text(u")").done();
    r.currency = true;
    return r;
}

// + - and * keep Currency; / gives a Double, \ and Mod whole numbers.
bool keepsCurrency(char code) { return code == '+' || code == '-' || code == '*'; }

// a op b op c ... grouped from the left. A few operators nest as calls;
// more become jet_chain calls (the fold done in C++, 100 operands a call),
// since each level of nesting takes SQLite's parser stack and each operator
// its expression tree, and Jet takes chains of any length.
Expr chain(const std::vector<Expr>& operands, const QString& codes)
{
    constexpr qsizetype kNested = 8;
    if (codes.size() <= kNested) {
        Expr l = operands[0];
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const BinaryForm& f = binaryForm(static_cast<char>(codes[i].unicode()));
            const Expr& r = operands[static_cast<size_t>(i) + 1];
            const bool currency = keepsCurrency(f.code) && (l.currency || r.currency);
            l = Build(f.weight)
                    .text(QString::fromLatin1(f.open))
                    .val(l)
                    .text(QString::fromLatin1(f.middle))
                    .val(r)
                    .text(u")")
                    .done(f.condition);
            if (currency)
                l = currencyResult(l);
        }
        return l;
    }
    constexpr qsizetype kArgs = 100; // SQLite takes up to 127
    Expr l = operands[0];
    qsizetype i = 0; // operators folded so far
    while (i < codes.size()) {
        const qsizetype take = std::min(kArgs - 1, codes.size() - i);
        Build b(kCallDepth);
        b.text(QStringLiteral("jet_chain('%1', ").arg(codes.mid(i, take))).val(l);
        for (qsizetype k = 0; k < take; ++k)
            b.text(u", ").val(operands[static_cast<size_t>(i + k) + 1]);
        l = b.text(u")").done();
        i += take;
    }
    // A long chain is rounded once, at its end.
    bool currency = false;
    for (qsizetype k = 0; k < codes.size(); ++k)
        currency = currency
            || (keepsCurrency(static_cast<char>(codes[k].unicode()))
                && (operands[static_cast<size_t>(k)].currency || operands[static_cast<size_t>(k) + 1].currency));
    return currency ? currencyResult(l) : l;
}

} // namespace

Expr Parser::comparison()
{
    Expr l = concat();
    for (;;) {
        const Token& t = peek();
        if (comparisonCode(t)) {
            const bool quantifier = (peek(1).isWord("ANY") || peek(1).isWord("SOME") || peek(1).isWord("ALL"))
                && peek(2).isSymbol("(");
            if (quantifier) {
                const QString op = next().text;
                const bool any = !next().isWord("ALL");
                l = quantified(value(l), op, !any);
                continue;
            }
            std::vector<Expr> operands{l};
            QString codes;
            while (comparisonCode(peek())
                   && !((peek(1).isWord("ANY") || peek(1).isWord("SOME") || peek(1).isWord("ALL"))
                        && peek(2).isSymbol("("))) {
                codes += QLatin1Char(comparisonCode(next()));
                operands.push_back(concat());
            }
            l = chain(operands, codes);
            continue;
        }
        if (t.isWord("IS")) {
            next();
            const bool negate = acceptWord("NOT");
            expectWord("NULL");
            l = Build(kParenDepth * 2)
                    .text(u"(")
                    .val(l)
                    .text(negate ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"))
                    .done(true);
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
            l = Build(kCallDepth)
                    .text(u'(' + no + QStringLiteral("jet_like("))
                    .val(l)
                    .text(u", ")
                    .val(pattern)
                    .text(u"))")
                    .done(true);
        } else if (acceptWord("BETWEEN")) {
            // Jet takes the two bounds in either order: x Between 10 And 1
            // holds for 5, as x Between 1 And 10 does.
            const Expr lo = concat();
            expectWord("AND");
            const Expr hi = concat();
            l = Build(kParenDepth * 4)
                    .text(u'(' + no + QStringLiteral("(("))
                    .val(l)
                    .text(u" BETWEEN ")
                    .val(lo)
                    .text(u" AND ")
                    .val(hi)
                    .text(u") OR (")
                    .val(l)
                    .text(u" BETWEEN ")
                    .val(hi)
                    .text(u" AND ")
                    .val(lo)
                    .text(u")))")
                    .done(true);
        } else if (acceptWord("IN")) {
            const QString left = value(l);
            const int depth = l.depth;
            const std::vector<ColumnUse> free = l.free;
            const bool aggregate = l.aggregate;
            l = condition(u'(' + left + u' ' + no + QStringLiteral("IN ") + subqueryOrList() + u')');
            l.depth = depth + kCallDepth;
            l.free = free;
            l.aggregate = aggregate;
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
    std::vector<Expr> operands{l};
    while (acceptSymbol("&"))
        operands.push_back(additive());
    constexpr size_t kArgs = 100; // SQLite takes up to 127
    Expr call;
    for (size_t i = 0; i < operands.size();) {
        Build b(kCallDepth);
        b.text(u"jet_concat(");
        size_t room = kArgs;
        if (i > 0) {
            b.part(call);
            --room;
        }
        for (size_t k = 0; k < room && i < operands.size(); ++k, ++i) {
            if (k > 0 || i > 0)
                b.text(u", ");
            b.val(operands[i]);
        }
        call = b.text(u")").done();
    }
    return Build(kParenDepth).text(u"(").part(call).text(kCollate).text(u")").done();
}

Expr Parser::additive()
{
    std::vector<Expr> operands{modExpr()};
    QString codes;
    for (;;) {
        if (acceptSymbol("+"))
            codes += u'+';
        else if (acceptSymbol("-"))
            codes += u'-';
        else
            break;
        operands.push_back(modExpr());
    }
    return chain(operands, codes);
}

Expr Parser::modExpr()
{
    std::vector<Expr> operands{idivExpr()};
    QString codes;
    while (acceptWord("MOD")) {
        codes += u'M';
        operands.push_back(idivExpr());
    }
    return chain(operands, codes);
}

Expr Parser::idivExpr()
{
    std::vector<Expr> operands{mulExpr()};
    QString codes;
    while (acceptSymbol("\\")) {
        codes += u'\\';
        operands.push_back(mulExpr());
    }
    return chain(operands, codes);
}

Expr Parser::mulExpr()
{
    std::vector<Expr> operands{unary()};
    QString codes;
    for (;;) {
        if (acceptSymbol("*"))
            codes += u'*';
        else if (acceptSymbol("/"))
            codes += u'/';
        else
            break;
        operands.push_back(unary());
    }
    return chain(operands, codes);
}

Expr Parser::unary()
{
    if (peek().isSymbol("-") || peek().isSymbol("+")) {
        const Nested nested(depth_);
        const QString sign = next().text;
        const Expr e = unary();
        Expr r = Build(kParenDepth * 2).text(QStringLiteral("(") + sign + u' ').val(e).text(u")").done();
        r.currency = e.currency;
        return r;
    }
    return power();
}

Expr Parser::power()
{
    std::vector<Expr> operands{primary()};
    QString codes;
    while (acceptSymbol("^")) {
        codes += u'^';
        operands.push_back(powerOperand());
    }
    return chain(operands, codes);
}

Expr Parser::powerOperand()
{
    if (peek().isSymbol("-") || peek().isSymbol("+")) {
        const Nested nested(depth_);
        if (next().isSymbol("-")) {
            const Expr e = powerOperand();
            return Build(kParenDepth * 2).text(u"(- ").val(e).text(u")").done();
        }
        return powerOperand();
    }
    return primary();
}

Expr Parser::primary()
{
    const Token& t = peek();
    switch (t.kind) {
    case TokenKind::Number: next(); return literal(t.text);
    case TokenKind::String:
        next();
        // Jet compares text without regard to case, literals included.
        return literal(u'(' + sqlString(t.text) + kCollate + u')');
    case TokenKind::Date: {
        next();
        const auto d = parseDateText(t.text);
        if (!d)
            fail(QStringLiteral("SQL 语句中的日期无效：#%1#").arg(t.text));
        return literal(sqlString(isoText(*d)));
    }
    case TokenKind::Symbol:
        if (t.isSymbol("(")) {
            next();
            if (peek().isWord("SELECT")) {
                QString sub = query(Context::Expression);
                expectSymbol(")");
                // A subquery as a value gives at most one row in Jet; SQLite
                // would take the first of many.
                return opaque(QStringLiteral("(WITH jet_one(v) AS (SELECT * FROM (%1) LIMIT 2) SELECT CASE WHEN "
                                             "count(*) > 1 THEN jet_raise('此子查询最多返回一条记录。') ELSE "
                                             "min(v) END FROM jet_one)")
                                  .arg(sub),
                              kParenDepth * 6);
            }
            const Expr inner = expr();
            expectSymbol(")");
            Expr e = Build(kParenDepth).text(u"(").part(inner).text(u")").done(inner.condition);
            e.column = inner.column;
            e.currency = inner.currency;
            return e;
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
            return literal(QStringLiteral("NULL"));
        }
        if (t.isWord("TRUE") || t.isWord("YES") || t.isWord("ON")) {
            next();
            return literal(QStringLiteral("-1"));
        }
        if (t.isWord("FALSE") || t.isWord("NO") || t.isWord("OFF")) {
            next();
            return literal(QStringLiteral("0"));
        }
        if (t.isWord("EXISTS")) {
            next();
            expectSymbol("(");
            if (!peek().isWord("SELECT"))
                throw syntaxError(QStringLiteral("SELECT"));
            QString sub = query(Context::Expression);
            expectSymbol(")");
            Expr e = condition(QStringLiteral("(EXISTS (") + sub + QStringLiteral("))"));
            e.depth = kParenDepth * 4;
            return e;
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
        fail(formReferenceRefusal(textOf(first, t_[p_ - 1])));
    // A column is [field] or [table].[field]: SQLite would take a third
    // part for a database and a fourth for nothing it can read.
    if (parts.size() > 2)
        fail(QStringLiteral("名称“%1”无效：字段只能写成“表.字段”。").arg(textOf(first, t_[p_ - 1])));
    Expr column = opaque(parts.join(u'.'), 0);
    column.column = true;
    column.free.push_back(
        {textOf(first, t_[p_ - 1]), parts.size() == 2 ? first.text.toLower() : QString(), t_[p_ - 1].text.toLower()});
    column.currency = currencyNames_.contains(t_[p_ - 1].text.toLower());
    return column;
}

Expr Parser::functionCall(const Token& name)
{
    const FunctionSpec* f = findFunction(name.text);
    if (!f)
        fail(QStringLiteral("表达式中的函数“%1”未定义。").arg(name.text));
    expectSymbol("(");
    std::vector<Expr> args;
    bool countStar = false;
    if (f->kind == FunctionKind::Count && peek().isSymbol("*")) {
        next();
        countStar = true;
    } else if (!peek().isSymbol(")")) {
        do
            args.push_back(expr());
        while (acceptSymbol(","));
    }
    const Token& close = peek();
    expectSymbol(")");
    const int n = countStar ? 1 : static_cast<int>(args.size());
    const bool countOk = n >= f->minArgs && (f->maxArgs < 0 || n <= f->maxArgs)
        && !(f->kind == FunctionKind::Switch && n % 2 != 0);
    if (!countOk)
        fail(QStringLiteral("函数“%1”的参数个数不对：%2").arg(QString::fromLatin1(f->jetName), textOf(name, close)));

    // An argument where a value is needed, and one that is tested: IIf's
    // first and Switch's odd arguments.
    const auto arg = [&args](Build& b, int i) -> Build& { return b.val(args[static_cast<size_t>(i)]); };
    const auto test = [&args](Build& b, int i) -> Build& { return b.part(args[static_cast<size_t>(i)]); };
    switch (f->kind) {
    case FunctionKind::IIf: {
        Build b(kCaseDepth);
        b.text(u"(CASE WHEN ");
        test(b, 0).text(u" THEN ");
        arg(b, 1).text(u" ELSE ");
        return arg(b, 2).text(u" END)").done();
    }
    case FunctionKind::Switch: {
        Build b(kCaseDepth);
        b.text(u"(CASE");
        for (int i = 0; i < n; i += 2) {
            test(b.text(u" WHEN "), i).text(u" THEN ");
            arg(b, i + 1);
        }
        return b.text(u" END)").done();
    }
    case FunctionKind::Choose: {
        Build b(kCaseDepth);
        // The index is rounded to a whole number (half to even) first.
        b.text(u"(CASE jet_round(");
        arg(b, 0).text(u")");
        for (int i = 1; i < n; ++i)
            arg(b.text(QStringLiteral(" WHEN %1 THEN ").arg(i)), i);
        return b.text(u" END)").done();
    }
    case FunctionKind::Nz: {
        // In a query Nz without a second argument gives the empty string.
        Build b(kCallDepth);
        arg(b.text(u"coalesce("), 0).text(u", ");
        if (n == 2)
            arg(b, 1);
        else
            b.text(u"''");
        Expr e = b.text(u")").done();
        e.currency = args[0].currency && (n == 1 || args[1].currency);
        return e;
    }
    case FunctionKind::IsNull: {
        Build b(kCaseDepth);
        return arg(b.text(u"(CASE WHEN "), 0).text(u" IS NULL THEN -1 ELSE 0 END)").done();
    }
    case FunctionKind::Count:
    case FunctionKind::Aggregate:
    case FunctionKind::Scalar: break;
    }
    Build b(kCallDepth);
    if (f->textResult)
        b.text(u"(");
    b.text(QString::fromLatin1(f->sqliteName) + u'(');
    const bool pivoted = !pivotMatch_.isEmpty() && f->kind != FunctionKind::Scalar;
    // A crosstab's value aggregates only the rows of its column's pivot value.
    if (countStar)
        b.text(pivoted ? QStringLiteral("CASE WHEN %1 THEN 1 END").arg(pivotMatch_) : QStringLiteral("*"));
    for (int i = 0; i < static_cast<int>(args.size()); ++i) {
        if (i > 0)
            b.text(u", ");
        if (pivoted)
            b.text(QStringLiteral("CASE WHEN %1 THEN ").arg(pivotMatch_));
        arg(b, i);
        if (pivoted)
            b.text(u" END");
    }
    b.text(u")");
    if (f->textResult)
        b.text(kCollate + u')');
    // An aggregate is computed by the statement over its rows: never moved
    // out, it is a leaf of any expression around it.
    if (f->kind != FunctionKind::Scalar)
        b.impure();
    Expr e = b.done();
    if (f->kind != FunctionKind::Scalar) {
        // The columns inside an aggregate need no grouping.
        e.free.clear();
        e.aggregate = true;
    }
    // CCur is Currency; so are Sum, Avg, Min, Max, First, Last, Abs, Int,
    // Fix and Round of a Currency value.
    static const char* const kKeep[] = {"Sum", "Avg", "Min", "Max", "First", "Last", "Abs", "Int", "Fix", "Round"};
    bool currency = QLatin1String(f->jetName) == QLatin1String("CCur");
    if (!args.empty() && args[0].currency)
        for (const char* k : kKeep)
            currency = currency || QLatin1String(f->jetName) == QLatin1String(k);
    if (currency
        && (QLatin1String(f->jetName) == QLatin1String("Sum") || QLatin1String(f->jetName) == QLatin1String("Avg")))
        return currencyResult(e);
    e.currency = currency;
    return e;
}

} // namespace

Translation translate(const QString& jetSql, const TableLookup& lookup, const std::vector<PivotValue>* pivotValues)
{
    Parser parser(jetSql, tokenize(jetSql), lookup, pivotValues);
    return parser.statement();
}

PivotValue pivotValueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {QString(), QStringLiteral("<>")};
    case SQLITE_INTEGER: {
        const QString n = QString::number(sqlite3_value_int64(v));
        return {n, n};
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        return {QString::fromStdString(cNumber(d, std::chars_format::general, 17)), numberText(d)};
    }
    default: {
        const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                            sqlite3_value_bytes(v));
        // A date is named as the grid shows it.
        QString name = s;
        if (const auto t = s.size() == 19 ? fromIsoText(s.toStdString()) : std::nullopt) {
            name = QStringLiteral("%1/%2/%3").arg(t->year).arg(t->month).arg(t->day);
            if (t->hour || t->minute || t->second)
                name += QStringLiteral(" %1:%2:%3")
                            .arg(t->hour)
                            .arg(t->minute, 2, 10, QChar(u'0'))
                            .arg(t->second, 2, 10, QChar(u'0'));
        }
        return {sqlString(s), name};
    }
    }
}

} // namespace sorvane::data::jetsql
