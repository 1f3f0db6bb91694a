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
//
// Exact numbers (see JetSql.h): each expression knows whether its value is
// Plain, Currency (ten-thousandths) or Decimal (a key). A column's type comes
// from the object it belongs to, found through the statement's scopes: the
// FROM clause of each SELECT is read before its select list, so that the
// names it brings are known there. Two values of one exact type compare as
// they are (an index on either side still serves); a number literal
// compared with one is scaled here; any other comparison converts the plain
// side with jet_bound, whose result SQLite compares exactly. Arithmetic with
// an exact operand is jet_arith, and an exact value passed to a function is
// tagged with its type (jet_tag) unless it comes straight from a function
// that tags its results.
#include "data/core/DataError.h"
#include "data/core/ExactNumber.h"
#include "data/core/JetDate.h"
#include "data/core/NumberText.h"
#include "data/core/Refusals.h"
#include "data/core/StackRoom.h"
#include "data/jetsql/DateText.h"
#include "data/jetsql/FunctionMap.h"
#include "data/jetsql/JetSql.h"
#include "data/jetsql/Lexer.h"
#include "data/jetsql/SyntaxError.h"
#include "data/jetsql/Values.h"
#include "data/sqlite/Sqlite.h"

#include <QSet>

#include <memory>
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
    // How SQLite holds the value (see JetSql.h); `tagged`: the SQL is a
    // call that marks its exact result with its type, so that it can be an
    // argument of a Jet function as it is.
    NumberType num = NumberType::Plain;
    bool tagged = false;
    QString number;              // a number literal's text, its sign included
    bool null = false;           // the literal Null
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
    out.num = e.num; // the program's value comes back without its tag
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

// ---------------------------------------------------------------- exact numbers

using NT = NumberType;

bool isExact(const Expr& e) { return e.num != NT::Plain; }
char typeCode(NT t) { return t == NT::Currency ? 'C' : t == NT::Decimal ? 'D' : 'P'; }
// The wider of two exact types: Decimal holds every Currency value.
NT wider(NT a, NT b)
{
    return (a == NT::Decimal || b == NT::Decimal)  ? NT::Decimal
        : (a == NT::Currency || b == NT::Currency) ? NT::Currency
                                                   : NT::Plain;
}

Expr typed(Expr e, NT type, bool tagged)
{
    e.num = type;
    e.tagged = tagged && type != NT::Plain;
    return e;
}

// f('code', e): a Jet function of one value with a code of its own.
Expr codeCall(const char* f, const QString& code, const Expr& e)
{
    return Build(kCallDepth)
        .text(QString::fromLatin1(f) + QStringLiteral("('") + code + QStringLiteral("', "))
        .val(e)
        .text(u")")
        .done();
}

// An expression as an argument of a Jet function: an exact value carries
// its type to the function.
Expr argument(const Expr& e)
{
    if (!isExact(e) || e.tagged)
        return e;
    return typed(codeCall("jet_tag", QString(QChar::fromLatin1(typeCode(e.num))), e), e.num, true);
}

// The value as a plain number (a double), where exact and other values
// meet in one column.
Expr plainValue(const Expr& e)
{
    if (!isExact(e))
        return e;
    return codeCall("jet_plain", QString(QChar::fromLatin1(typeCode(e.num))), e);
}

// The value in another exact type, for comparing or joining with it: e
// (Plain, Currency or Decimal) as `to`; mode 'e' gives the value itself
// when it is one of that type and else one that equals none, 'f' and 'c'
// the greatest below or least above it (Currency only).
Expr bound(const Expr& e, char mode, NT to)
{
    const QString code = QString(QChar::fromLatin1(mode)) + QChar::fromLatin1(typeCode(to))
        + QChar::fromLatin1(typeCode(e.num));
    return typed(codeCall("jet_bound", code, e), to, false);
}

bool isIntegerLiteral(const Expr& e)
{
    if (e.number.isEmpty())
        return false;
    for (QChar c : e.number)
        if (!c.isDigit() && c != u'-' && c != u'+')
            return false;
    return true;
}

QString hexBlob(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s = QStringLiteral("X'");
    for (unsigned char b : bytes) {
        s += QChar::fromLatin1(digits[b >> 4]);
        s += QChar::fromLatin1(digits[b & 15]);
    }
    return s + u'\'';
}

// A number literal × 10^scale, rounded as told; beyond a 64-bit integer
// `outside` is -1 or 1. False when the literal's text is no number.
bool scaledLiteral(const QString& number, Rounding rounding, std::int64_t& value, int& outside, bool& exact)
{
    const auto key = numberTextKey(number.toStdString());
    if (!key)
        return false;
    outside = 0;
    // The literal's exact value with four more decimals, from its digits.
    const auto d = parseDecimal(number.toStdString());
    if (!d) { // beyond Decimal's range: beyond Currency's too
        outside = number.trimmed().startsWith(u'-') ? -1 : 1;
        exact = false;
        return true;
    }
    const auto floorValue = roundedDecimal(*d, 4, Rounding::Floor);
    const auto r = roundedDecimal(*d, 4, rounding);
    exact = floorValue && compareDecimals(*floorValue, *d) == 0;
    const auto units = r ? currencyOfDecimal(*r) : std::nullopt;
    if (!units) {
        outside = d->negative ? -1 : 1;
        return true;
    }
    value = *units;
    return true;
}

// A literal of the exact type `to` with the literal's value; nullopt when it
// has none there (a fraction of a ten-thousandth, beyond the range).
std::optional<Expr> exactLiteral(const Expr& lit, NT to)
{
    if (lit.null)
        return lit;
    if (lit.number.isEmpty())
        return std::nullopt;
    if (to == NT::Decimal) {
        const auto d = parseDecimal(lit.number.toStdString());
        if (!d)
            return std::nullopt;
        return typed(literal(hexBlob(decimalKey(*d))), NT::Decimal, false);
    }
    std::int64_t v = 0;
    int outside = 0;
    bool exact = false;
    if (!scaledLiteral(lit.number, Rounding::HalfEven, v, outside, exact) || outside || !exact)
        return std::nullopt;
    return typed(literal(QString::number(v)), NT::Currency, false);
}

// A number literal that a double cannot hold to its last digit (more than
// 15 significant ones) as the whole value of a result column is a Decimal,
// so that it is shown, and stored by INSERT and UPDATE, as written.
Expr longLiteral(const Expr& e)
{
    if (e.number.isEmpty() || isExact(e))
        return e;
    const auto d = parseDecimal(e.number.toStdString());
    if (!d)
        return e;
    int digits = 0;
    for (UInt128 c = normalized(*d).coefficient; c != 0; c /= 10)
        ++digits;
    if (digits <= 15)
        return e;
    Expr out = typed(literal(hexBlob(decimalKey(*d))), NT::Decimal, false);
    out.number = e.number;
    return out;
}

// The type several values that meet in one column (IIf's branches, Nz,
// a union's members) are given: one exact type when every value has it
// (Null and whole-number literals taken along), else Plain.
NT commonType(const std::vector<const Expr*>& values)
{
    NT t = NT::Plain;
    bool any = false;
    for (const Expr* e : values) {
        if (e->null || (!isExact(*e) && isIntegerLiteral(*e)))
            continue;
        if (!isExact(*e))
            return NT::Plain;
        t = any ? wider(t, e->num) : e->num;
        any = true;
    }
    if (!any)
        return NT::Plain;
    for (const Expr* e : values)
        if (!isExact(*e) && !e->null && !exactLiteral(*e, t))
            return NT::Plain;
    return t;
}

// A value in the common type `to`.
Expr converted(const Expr& e, NT to)
{
    if (e.num == to || e.null)
        return e;
    if (to == NT::Plain)
        return plainValue(e);
    if (!isExact(e))
        return exactLiteral(e, to).value_or(e);
    return bound(e, 'e', to); // Currency into Decimal
}

enum class Context { Top, Derived, Expression };

namespace {
// l op r for one operator code of a chain (see kBinary below).
Expr binary(const Expr& l, char code, const Expr& r);
} // namespace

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

// What a FROM clause brings into a SELECT: each table, saved query or
// derived table under the name the statement reaches it by, with its
// columns when known. Scopes nest: a subquery sees the outer query's names.
struct Source {
    QString qualifier; // its alias, else its canonical name
    std::vector<ColumnType> columns;
    bool known = false; // columns is all of them
};

struct Scope {
    std::vector<Source> sources;
    std::vector<ColumnType> items; // the select list's names, for WHERE, ORDER BY and HAVING
    const Scope* outer = nullptr;
};

// The columns a query gives, with their types.
struct Columns {
    std::vector<ColumnType> list;
    bool known = true;
};

struct QueryOut {
    QString sql;
    Columns columns;
};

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
    QString rankOrder;      // the same for a window's ORDER BY: a column's place as its expression
    // Per item of the select list: its value (empty sql for a star) and the
    // name it gives its column.
    std::vector<Expr> values;
    QStringList names;
    Columns columns; // the columns it gives, stars expanded
    std::shared_ptr<Scope> scope;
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
    SyntaxError syntaxError(const QString& expected = {}) const;
    QString textOf(const Token& from, const Token& to) const { return src_.mid(from.pos, to.end - from.pos); }

    QueryOut query(Context ctx);
    Core core(Context ctx);
    QString emitCore(const Core& c, Context ctx);
    QString selectItem(Context ctx, int& exprNo, bool& star, QString& bare, Core& c);
    QString fromList();
    QString joinedTable();
    QString tablePrimary();
    QString alias(QString* name = nullptr);
    std::optional<size_t> fromAhead() const;
    NT columnType(const QString& qualifier, const QString& column) const;
    QString orderList(std::vector<std::pair<Expr, QString>>* items = nullptr, QStringList* directions = nullptr);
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
    [[gnu::noinline]] Expr comparisonRest(Expr l);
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
    // The parts of primary() and functionCall() that do not recurse, apart:
    // each level of nesting then takes only the recursing frames' stack.
    [[gnu::noinline]] Expr call(const FunctionSpec* f, const Token& name, const Token& close, std::vector<Expr>& args,
                                bool countStar);
    [[gnu::noinline]] Expr columnReference();
    QString subqueryOrList(const Expr& left, const QString& no);
    QueryOut subquery();
    Expr quantified(const Expr& left, const QString& op, bool all);

    const QString& src_;
    std::vector<Token> t_;
    size_t p_ = 0;
    const TableLookup& lookup_;
    const std::vector<PivotValue>* pivotValues_;
    QString pivotMatch_; // in a crosstab's value: the condition that picks one pivot value's rows
    QStringList tables_;
    Scope* scope_ = nullptr; // of the SELECT being read
    int fromTables_ = 0;     // tables and derived tables in the FROM clause being read
    int depth_ = 0;          // nesting of the parse functions that recurse
};

// Makes a scope the current one for as long as it lives.
class InScope {
public:
    InScope(Scope*& current, Scope* scope) : current_(current), saved_(current) { current_ = scope; }
    ~InScope() { current_ = saved_; }
    InScope(const InScope&) = delete;
    InScope& operator=(const InScope&) = delete;

private:
    Scope*& current_;
    Scope* saved_;
};

// Parentheses, function arguments, subqueries, Not and signs each recurse
// into the parser. A statement nested deep enough would run the stack out
// long before SQLite could refuse it, so nesting stops at a depth no query
// that SQLite runs comes near.
class Nested {
public:
    explicit Nested(int& depth) : depth_(depth)
    {
        if (++depth_ > kMaxDepth || !stackRoomLeft(kStackReserve)) {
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
    // Room kept for the rest of one level, the error's unwinding and SQLite.
    static constexpr std::size_t kStackReserve = 512 * 1024;
    int& depth_;
};

SyntaxError Parser::syntaxError(const QString& expected) const
{
    const Token& t = peek();
    return syntaxErrorAt(src_, t.kind == TokenKind::End ? src_.size() : t.pos, expected);
}

Translation Parser::statement()
{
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

    const QueryOut out = query(Context::Top);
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
    Translation t;
    t.sql = out.sql;
    t.tables = tables_;
    if (out.columns.known)
        t.columns = out.columns.list;
    return t;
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
    // The value and the pivot column read the names of the SELECT's FROM.
    const InScope within(scope_, c.scope.get());
    if (!acceptWord("PIVOT"))
        throw syntaxError(QStringLiteral("PIVOT"));
    // Below comparisons: "In" after it is the list of columns, not a test.
    const Expr pivot = concat();
    std::vector<PivotValue> listed;
    std::vector<Expr> listedValues;
    if (acceptWord("IN")) {
        expectSymbol("(");
        do {
            const Token& t = peek();
            const Expr v = concat();
            listed.push_back({v.sql, t.kind == TokenKind::String ? t.text : textOf(t, t_[p_ - 1])});
            listedValues.push_back(v);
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
        t.pivotType = pivot.num;
        return t;
    }
    const std::vector<PivotValue>& values = listed.empty() ? *pivotValues_ : listed;
    if (values.size() + static_cast<size_t>(c.items.size()) > 2000)
        fail(QStringLiteral("交叉表查询的列太多：列标题有 %1 个不同的值。").arg(values.size()));
    QStringList items = c.items;
    std::vector<ColumnType> columns = c.columns.list;
    const size_t end = p_;
    for (size_t k = 0; k < values.size(); ++k) {
        const PivotValue& v = values[k];
        // A listed value is compared as any value; one read from the pivot
        // column is a literal of the pivot's own type.
        Expr other = listed.empty() ? typed(literal(v.sql), pivot.num, false) : listedValues[k];
        pivotMatch_ = v.sql.isEmpty() ? QStringLiteral("(%1) IS NULL").arg(value(pivot))
                                      : binary(pivot, '=', other).sql;
        p_ = valueAt;
        const Expr cell = expr();
        // A cell without rows is empty, whatever the aggregate (Count too).
        // SQLite's names cannot hold NUL, which a pivot value's text may.
        items << QStringLiteral("(CASE WHEN max(CASE WHEN %1 THEN 1 END) = 1 THEN %2 END) AS %3")
                     .arg(pivotMatch_, value(cell), quoteIdentifier(QString(v.name).remove(QChar(0))));
        columns.push_back({v.name, cell.num});
    }
    pivotMatch_.clear();
    p_ = end;
    QStringList order;
    for (qsizetype i = 1; i <= c.items.size(); ++i)
        order << QString::number(i);
    QString sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + c.body;
    sql += QStringLiteral(" ORDER BY ") + (c.orderBy.isEmpty() ? order.join(QStringLiteral(", ")) : c.orderBy);
    Translation t;
    t.sql = sql;
    t.tables = tables_;
    if (c.columns.known)
        t.columns = columns;
    return t;
}

// member (UNION [ALL] member)* ; the ORDER BY after the last member orders
// the whole union, as in Jet.
QueryOut Parser::query(Context ctx)
{
    const Nested nested(depth_);
    struct Member {
        std::optional<QueryOut> paren; // a parenthesised query, translated
        Core core;
        const Columns& columns() const { return paren ? paren->columns : core.columns; }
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
    if (members.size() == 1) {
        Member& m = members.front();
        if (m.paren)
            return *m.paren;
        return {emitCore(m.core, ctx), m.core.columns};
    }

    // The members' columns meet in one column each: one type for all, the
    // members whose values differ converted to it.
    Columns out = members.front().columns();
    bool comparable = true;
    for (const Member& m : members)
        comparable = comparable && m.columns().known && m.columns().list.size() == out.list.size();
    out.known = comparable;
    if (comparable) {
        for (size_t i = 0; i < out.list.size(); ++i) {
            std::vector<Expr> shown;
            for (const Member& m : members)
                shown.push_back(!m.paren && !m.core.star ? m.core.values[i]
                                                         : typed(Expr{}, m.columns().list[i].type, false));
            std::vector<const Expr*> all;
            for (const Expr& e : shown)
                all.push_back(&e);
            out.list[i].type = commonType(all);
        }
        for (Member& m : members) {
            const std::vector<ColumnType>& own = m.columns().list;
            bool differs = false;
            for (size_t i = 0; i < own.size(); ++i)
                differs = differs || own[i].type != out.list[i].type;
            if (!differs)
                continue;
            if (m.paren) {
                QStringList items;
                for (size_t i = 0; i < own.size(); ++i) {
                    const QString name = quoteIdentifier(own[i].name);
                    items << value(converted(typed(opaque(name, 0), own[i].type, false), out.list[i].type))
                            + QStringLiteral(" AS ") + name;
                }
                m.paren->sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM (")
                    + m.paren->sql + u')';
            } else if (!m.core.star) {
                Core& c = m.core;
                for (size_t i = 0; i < own.size(); ++i) {
                    if (own[i].type == out.list[i].type)
                        continue;
                    const QString conv = value(converted(c.values[i], out.list[i].type));
                    c.itemExprs[qsizetype(i)] = conv;
                    c.items[qsizetype(i)] = conv + QStringLiteral(" AS ") + quoteIdentifier(c.names[qsizetype(i)]);
                }
            }
        }
    }

    QString order;
    if (!members.back().paren)
        order = std::exchange(members.back().core.orderBy, QString());
    QString sql;
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        if (i > 0)
            sql += ops[static_cast<qsizetype>(i - 1)];
        // In a union SQLite takes neither LIMIT nor ORDER BY on a member.
        if (m.paren)
            sql += QStringLiteral("SELECT * FROM (") + m.paren->sql + u')';
        else if (!m.core.topCount.isEmpty() || !m.core.orderBy.isEmpty())
            sql += QStringLiteral("SELECT * FROM (") + emitCore(m.core, Context::Derived) + u')';
        else
            sql += emitCore(m.core, ctx);
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return {sql, out};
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
    // The FROM clause first, for the names its tables bring into the select
    // list; then the select list; then on after FROM.
    c.scope = std::make_shared<Scope>();
    c.scope->outer = scope_;
    const InScope within(scope_, c.scope.get());
    const size_t itemsAt = p_;
    QString from;
    size_t fromEnd = 0;
    int fromTables = 0;
    if (const auto at = fromAhead()) {
        p_ = *at + 1;
        const int outer = std::exchange(fromTables_, 0);
        from = fromList();
        fromTables = fromTables_;
        fromTables_ = outer;
        fromEnd = p_;
        p_ = itemsAt;
    }
    int exprNo = 1000;
    do {
        bool star = false;
        QString bare;
        c.items << selectItem(ctx, exprNo, star, bare, c);
        c.itemExprs << bare;
        c.star = c.star || star;
    } while (acceptSymbol(","));
    for (qsizetype i = 0; i < c.names.size(); ++i)
        if (!c.values[size_t(i)].sql.isEmpty())
            c.scope->items.push_back({c.names[i], c.values[size_t(i)].num});
    if (peek().isWord("INTO"))
        throw readOnlyError(QStringLiteral("SELECT … INTO"));
    if (fromEnd && peek().isWord("FROM")) {
        p_ = fromEnd;
        c.body += QStringLiteral(" FROM ") + from;
        // DISTINCTROW drops rows that repeat a record of the tables the columns
        // come from, once for each row of the other tables they joined. With
        // one table there are none, and Jet ignores it: equal rows of
        // different records stay. Over a join it is taken as DISTINCT.
        if (distinctRow && fromTables > 1)
            c.distinct = QStringLiteral("DISTINCT ");
    } else if (peek().isWord("FROM")) {
        throw syntaxError();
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
        QStringList directions;
        c.orderBy = orderList(&order, &directions);
        // ORDER BY 2 names the second column; in a window's ORDER BY a
        // number is only a number.
        QStringList rank;
        for (size_t k = 0; k < order.size(); ++k) {
            const Expr& e = order[k].first;
            const long long place = isIntegerLiteral(e) ? e.number.toLongLong() : 0;
            const bool column = !c.star && place >= 1 && place <= c.itemExprs.size();
            rank << (column ? c.itemExprs[qsizetype(place - 1)] : value(e)) + directions[qsizetype(k)];
        }
        c.rankOrder = rank.join(QStringLiteral(", "));
    }
    checkGrouping(c, c.values, c.names, groups, having ? &*having : nullptr, order);
    return c;
}

// Where the FROM of the SELECT being read begins: the first FROM outside
// parentheses before the SELECT ends.
std::optional<size_t> Parser::fromAhead() const
{
    int depth = 0;
    for (size_t i = p_; i < t_.size(); ++i) {
        const Token& t = t_[i];
        if (t.kind == TokenKind::End)
            return std::nullopt;
        if (t.isSymbol("(")) {
            ++depth;
        } else if (t.isSymbol(")")) {
            if (depth == 0)
                return std::nullopt;
            --depth;
        } else if (depth == 0) {
            if (t.isWord("FROM"))
                return i;
            if (t.isSymbol(";") || t.isWord("UNION") || t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("HAVING")
                || t.isWord("ORDER") || t.isWord("PIVOT"))
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// A column's type: the first object in the nearest scope that has it.
NT Parser::columnType(const QString& qualifier, const QString& column) const
{
    const auto typeIn = [&](const Source& src, NT& out) {
        for (const ColumnType& c : src.columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
                out = c.type;
                return true;
            }
        return false;
    };
    for (const Scope* s = scope_; s; s = s->outer) {
        NT t = NT::Plain;
        if (!qualifier.isEmpty()) {
            for (const Source& src : s->sources)
                if (src.qualifier.compare(qualifier, Qt::CaseInsensitive) == 0)
                    return typeIn(src, t) ? t : NT::Plain;
            continue;
        }
        for (const Source& src : s->sources)
            if (typeIn(src, t))
                return t;
        for (const ColumnType& item : s->items)
            if (item.name.compare(column, Qt::CaseInsensitive) == 0)
                return item.type;
    }
    return NT::Plain;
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

QString Parser::orderList(std::vector<std::pair<Expr, QString>>* items, QStringList* directions)
{
    QStringList o;
    do {
        const Token& from = peek();
        const Expr x = expr();
        if (items)
            items->emplace_back(x, textOf(from, t_[p_ - 1]));
        QString e = value(x);
        QString direction;
        if (acceptWord("DESC"))
            direction = QStringLiteral(" DESC");
        else
            acceptWord("ASC");
        if (directions)
            *directions << direction;
        o << e + direction;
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
    const QString ranked =
        QStringLiteral("SELECT rank() OVER (ORDER BY %1) AS r, count(*) OVER () AS c").arg(c.rankOrder) + c.body;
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
        + QStringLiteral(", rank() OVER (ORDER BY %1) AS r, count(*) OVER () AS c").arg(c.rankOrder) + c.body
        + QStringLiteral(") WHERE r <= %1 ORDER BY r").arg(keep);
}

QString Parser::selectItem(Context ctx, int& exprNo, bool& star, QString& bare, Core& c)
{
    // A star gives the columns of every source of the FROM clause, or of one.
    const auto starOf = [&](const QString* qualifier) {
        star = true;
        c.values.emplace_back();
        c.names << bare;
        bool found = false;
        for (const Source& src : scope_->sources) {
            if (qualifier && src.qualifier.compare(*qualifier, Qt::CaseInsensitive) != 0)
                continue;
            found = true;
            c.columns.known = c.columns.known && src.known;
            c.columns.list.insert(c.columns.list.end(), src.columns.begin(), src.columns.end());
        }
        c.columns.known = c.columns.known && found;
    };
    if (acceptSymbol("*")) {
        bare = QStringLiteral("*");
        starOf(nullptr);
        return bare;
    }
    // t.* : a qualified star
    if ((peek().kind == TokenKind::Word || peek().kind == TokenKind::Name) && !isReserved(peek())
        && peek(1).isSymbol(".") && peek(2).isSymbol("*")) {
        const QString q = next().text;
        next();
        next();
        bare = quoteIdentifier(q) + QStringLiteral(".*");
        starOf(&q);
        return bare;
    }
    const Expr e = longLiteral(expr());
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
    c.values.push_back(e);
    c.names << name;
    c.columns.list.push_back({name, e.num});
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
                const QueryOut derived = query(Context::Derived);
                expectSymbol(")");
                sql = u'(' + derived.sql + u')';
                ++fromTables_;
                QString name;
                const QString as = alias(&name);
                if (scope_)
                    scope_->sources.push_back({name, derived.columns.list, derived.columns.known});
                return sql + as;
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
    QString name;
    const QString own = alias(&name);
    if (scope_)
        scope_->sources.push_back({own.isEmpty() ? ref->name : name, ref->columns, !ref->columns.empty()});
    return quoteIdentifier(ref->sqlName) + (own.isEmpty() ? QStringLiteral(" AS ") + quoteIdentifier(ref->name) : own);
}

QString Parser::alias(QString* name)
{
    QString n;
    if (acceptWord("AS")) {
        n = nameToken("别名");
    } else {
        const Token& t = peek();
        if (t.kind != TokenKind::Name && (t.kind != TokenKind::Word || isReserved(t)))
            return {};
        n = next().text;
    }
    if (name)
        *name = n;
    return QStringLiteral(" AS ") + quoteIdentifier(n);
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

bool isComparisonCode(char code) { return binaryForm(code).condition; }

// a op b as b op' a.
char flipped(char code)
{
    switch (code) {
    case '<': return '>';
    case '>': return '<';
    case 'l': return 'g';
    case 'g': return 'l';
    default: return code;
    }
}

Expr nativeComparison(const Expr& l, char code, const Expr& r)
{
    const BinaryForm& f = binaryForm(code);
    return Build(f.weight)
        .text(QString::fromLatin1(f.open))
        .val(l)
        .text(QString::fromLatin1(f.middle))
        .val(r)
        .text(u")")
        .done(true);
}

// True where x is not Null (x = x), or never true (x <> x): what comparing
// with a literal gives that no value of x's type reaches.
Expr always(const Expr& x, bool holds) { return nativeComparison(x, holds ? '=' : '#', x); }

// x op literal for a Currency x: the literal scaled to ten-thousandths,
// rounded the way that keeps the comparison exact.
Expr currencyWithLiteral(const Expr& x, char code, const Expr& lit)
{
    // x < v  ⇔ x < ceil(v);  x <= v ⇔ x <= floor(v);  x > v ⇔ x > floor(v);
    // x >= v ⇔ x >= ceil(v); = and <> hold only for a v with four decimals.
    const bool up = code == '<' || code == 'g';
    std::int64_t v = 0;
    int outside = 0;
    bool exact = false;
    if (!scaledLiteral(lit.number, up ? Rounding::Ceiling : Rounding::Floor, v, outside, exact))
        return nativeComparison(x, code, lit);
    if (code == '=' || code == '#') {
        if (outside || !exact)
            return always(x, code == '#');
        return nativeComparison(x, code, typed(literal(QString::number(v)), NT::Currency, false));
    }
    if (outside) {
        const bool below = code == '<' || code == 'l';
        return always(x, below == (outside > 0));
    }
    return nativeComparison(x, code, typed(literal(QString::number(v)), NT::Currency, false));
}

// l op r where either side is exact.
Expr exactComparison(const Expr& l, char code, const Expr& r)
{
    if (l.num == r.num)
        return nativeComparison(l, code, r);
    if (isExact(l) && isExact(r)) // Currency with Decimal: as Decimals
        return nativeComparison(converted(l, NT::Decimal), code, converted(r, NT::Decimal));
    const bool left = isExact(l);
    const Expr& x = left ? l : r; // the exact side
    const Expr& y = left ? r : l;
    const char op = left ? code : flipped(code);
    Expr test;
    if (y.null) {
        test = nativeComparison(x, op, y);
    } else if (!y.number.isEmpty() && x.num == NT::Currency) {
        test = currencyWithLiteral(x, op, y);
    } else if (!y.number.isEmpty()) {
        const auto key = numberTextKey(y.number.toStdString());
        test = key ? nativeComparison(x, op, typed(literal(hexBlob(*key)), NT::Decimal, false))
                   : nativeComparison(x, op, y);
    } else if (x.num == NT::Currency) {
        const char mode = (op == '=' || op == '#') ? 'e' : (op == '<' || op == 'g') ? 'c' : 'f';
        test = nativeComparison(x, op, bound(y, mode, NT::Currency));
    } else {
        test = nativeComparison(x, op, bound(y, 'e', NT::Decimal));
    }
    return test;
}

// One step of a chain: l op r.
Expr binary(const Expr& l, char code, const Expr& r)
{
    const BinaryForm& f = binaryForm(code);
    if (isComparisonCode(code) && (isExact(l) || isExact(r)))
        return exactComparison(l, code, r);
    if (!isExact(l) && !isExact(r))
        return Build(f.weight)
            .text(QString::fromLatin1(f.open))
            .val(l)
            .text(QString::fromLatin1(f.middle))
            .val(r)
            .text(u")")
            .done(f.condition);
    // + - and * keep the exact type (Decimal over Currency), / gives a
    // Decimal from a Decimal and else a Double, \ Mod and ^ plain numbers.
    NT result = NT::Plain;
    if (code == '+' || code == '-' || code == '*')
        result = wider(l.num, r.num);
    else if (code == '/' && (l.num == NT::Decimal || r.num == NT::Decimal))
        result = NT::Decimal;
    const QString ops = QString(QChar::fromLatin1(code)) + QChar::fromLatin1(typeCode(l.num))
        + QChar::fromLatin1(typeCode(r.num));
    Expr e = Build(kCallDepth)
                 .text(QStringLiteral("jet_arith('") + ops + QStringLiteral("', "))
                 .val(l)
                 .text(u", ")
                 .val(r)
                 .text(u")")
                 .done();
    return typed(e, result, true);
}

// a op b op c ... grouped from the left. A few operators nest as calls;
// more become jet_chain calls (the fold done in C++, 100 operands a call),
// since each level of nesting takes SQLite's parser stack and each operator
// its expression tree, and Jet takes chains of any length. A chain with an
// exact operand nests (deep ones move out into programs, see offload()).
Expr chain(const std::vector<Expr>& operands, const QString& codes)
{
    constexpr qsizetype kNested = 8;
    bool exact = false;
    for (const Expr& e : operands)
        exact = exact || isExact(e);
    if (codes.size() <= kNested || exact) {
        Expr l = operands[0];
        for (qsizetype i = 0; i < codes.size(); ++i)
            l = binary(l, static_cast<char>(codes[i].unicode()), operands[static_cast<size_t>(i) + 1]);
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
    return l;
}

} // namespace

// The parts of comparison() that do not recurse, apart (see call()).
[[gnu::noinline]] Expr nullTest(const Expr& l, bool negate)
{
    return Build(kParenDepth * 2)
        .text(u"(")
        .val(l)
        .text(negate ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"))
        .done(true);
}

[[gnu::noinline]] Expr likeTest(const Expr& l, const QString& no, const Expr& pattern)
{
    return Build(kCallDepth)
        .text(u'(' + no + QStringLiteral("jet_like("))
        .val(argument(l))
        .text(u", ")
        .val(argument(pattern))
        .text(u"))")
        .done(true);
}

// Jet takes the two bounds in either order: x Between 10 And 1 holds for 5,
// as x Between 1 And 10 does.
[[gnu::noinline]] Expr betweenTest(const Expr& l, const QString& no, const Expr& lo, const Expr& hi)
{
    if (isExact(l) || isExact(lo) || isExact(hi))
        return Build(kParenDepth * 4)
            .text(u'(' + no + QStringLiteral("(("))
            .part(binary(l, 'g', lo))
            .text(u" AND ")
            .part(binary(l, 'l', hi))
            .text(u") OR (")
            .part(binary(l, 'g', hi))
            .text(u" AND ")
            .part(binary(l, 'l', lo))
            .text(u")))")
            .done(true);
    return Build(kParenDepth * 4)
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
}

// A value followed by no comparison returns from a small frame: nested
// values (parentheses, calls) recurse through here.
Expr Parser::comparison()
{
    Expr l = concat();
    const Token& t = peek();
    if (!comparisonCode(t) && !t.isWord("IS") && !t.isWord("NOT") && !t.isWord("LIKE") && !t.isWord("BETWEEN")
        && !t.isWord("IN"))
        return l;
    return comparisonRest(std::move(l));
}

Expr Parser::comparisonRest(Expr l)
{
    for (;;) {
        const Token& t = peek();
        if (comparisonCode(t)) {
            const bool quantifier = (peek(1).isWord("ANY") || peek(1).isWord("SOME") || peek(1).isWord("ALL"))
                && peek(2).isSymbol("(");
            if (quantifier) {
                const QString op = next().text;
                const bool any = !next().isWord("ALL");
                l = quantified(l, op, !any);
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
            l = nullTest(l, negate);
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
            l = likeTest(l, no, pattern);
        } else if (acceptWord("BETWEEN")) {
            const Expr lo = concat();
            expectWord("AND");
            const Expr hi = concat();
            l = betweenTest(l, no, lo, hi);
        } else if (acceptWord("IN")) {
            const int depth = l.depth;
            const std::vector<ColumnUse> free = l.free;
            const bool aggregate = l.aggregate;
            l = condition(u'(' + subqueryOrList(l, no) + u')');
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

// The left side of an IN and what it is compared with, in one type: an
// exact left side takes each item in its own type, a plain one plain values.
// Gives "left [NOT ]IN (...)".
QString Parser::subqueryOrList(const Expr& left, const QString& no)
{
    if (peek().isSymbol("(") && peek(1).isWord("SELECT")) {
        const QueryOut sub = subquery();
        const NT inner = sub.columns.known && !sub.columns.list.empty() ? sub.columns.list.front().type : NT::Plain;
        Expr l = left;
        if (left.num != inner)
            l = inner == NT::Plain ? plainValue(left) : bound(left, 'e', inner);
        return value(l) + u' ' + no + QStringLiteral("IN ") + sub.sql;
    }
    expectSymbol("(");
    QStringList items;
    do {
        const Expr item = expr();
        Expr v = item;
        if (isExact(left) && item.num != left.num && !item.null) {
            if (item.number.isEmpty())
                v = bound(item, 'e', left.num);
            else if (const auto lit = exactLiteral(item, left.num))
                v = *lit;
            else if (left.num == NT::Decimal)
                v = literal(hexBlob(numberTextKey(item.number.toStdString()).value_or(std::string())));
            else
                v = literal(QStringLiteral("0.5")); // a value no Currency has
        } else if (!isExact(left) && isExact(item)) {
            v = plainValue(item);
        }
        items << value(v);
    } while (acceptSymbol(","));
    expectSymbol(")");
    return value(left) + u' ' + no + QStringLiteral("IN (") + items.join(QStringLiteral(", ")) + u')';
}

// ( SELECT ... ), translated, in its parentheses.
QueryOut Parser::subquery()
{
    expectSymbol("(");
    if (!peek().isWord("SELECT") && !peek().isSymbol("("))
        throw syntaxError(QStringLiteral("SELECT"));
    QueryOut sub = query(Context::Expression);
    expectSymbol(")");
    sub.sql = u'(' + sub.sql + u')';
    return sub;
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
Expr Parser::quantified(const Expr& left, const QString& op, bool all)
{
    const QueryOut q = subquery();
    const QString& sub = q.sql;
    const NT inner = q.columns.known && !q.columns.list.empty() ? q.columns.list.front().type : NT::Plain;
    if ((op == QLatin1String("=") && !all) || (op == QLatin1String("<>") && all)) {
        Expr l = left;
        if (left.num != inner)
            l = inner == NT::Plain ? plainValue(left) : bound(left, 'e', inner);
        return condition(u'(' + value(l) + (all ? QStringLiteral(" NOT IN ") : QStringLiteral(" IN ")) + sub + u')');
    }
    const auto of = [&sub](const char* aggregate) {
        return QStringLiteral("(WITH jet_quantified(v) AS %1 SELECT %2 FROM jet_quantified)")
            .arg(sub, QLatin1String(aggregate));
    };
    const auto extreme = [&](const char* aggregate) {
        return typed(opaque(of(aggregate), kParenDepth * 6), inner, false);
    };
    const bool greater = op.startsWith(u'>');
    Token t;
    t.kind = TokenKind::Symbol;
    t.text = op;
    const char code = comparisonCode(t);
    QString test; // True when some row passes (ANY) or every row passes (ALL), Nulls aside
    if (op == QLatin1String("="))
        test = QStringLiteral("(%1 AND %2)")
                   .arg(binary(left, '=', extreme("min(v)")).sql, binary(left, '=', extreme("max(v)")).sql);
    else if (op == QLatin1String("<>"))
        test = QStringLiteral("(%1 OR %2)")
                   .arg(binary(left, '#', extreme("min(v)")).sql, binary(left, '#', extreme("max(v)")).sql);
    else
        test = binary(left, code, extreme(greater == all ? "max(v)" : "min(v)")).sql;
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
            b.val(argument(operands[i]));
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

// +e or -e.
[[gnu::noinline]] Expr withSign(const QString& sign, const Expr& e)
{
    if (isExact(e)) {
        if (sign == u"+")
            return e;
        return typed(codeCall("jet_arith", QStringLiteral("n") + QChar::fromLatin1(typeCode(e.num)), e), e.num, true);
    }
    Expr r = Build(kParenDepth * 2).text(QStringLiteral("(") + sign + u' ').val(e).text(u")").done();
    if (!e.number.isEmpty())
        r.number = sign == u"+" ? e.number : e.number.startsWith(u'-') ? e.number.mid(1) : u'-' + e.number;
    return r;
}

Expr Parser::unary()
{
    if (peek().isSymbol("-") || peek().isSymbol("+")) {
        const Nested nested(depth_);
        const QString sign = next().text;
        return withSign(sign, unary());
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

// A subquery as a value gives at most one row in Jet; SQLite would take the
// first of many.
[[gnu::noinline]] Expr oneRowValue(const QueryOut& sub)
{
    const NT type = sub.columns.known && !sub.columns.list.empty() ? sub.columns.list.front().type : NT::Plain;
    return typed(opaque(QStringLiteral("(WITH jet_one(v) AS (SELECT * FROM (%1) LIMIT 2) SELECT CASE WHEN "
                                       "count(*) > 1 THEN jet_raise('此子查询最多返回一条记录。') ELSE "
                                       "min(v) END FROM jet_one)")
                            .arg(sub.sql),
                        kParenDepth * 6),
                 type, false);
}

[[gnu::noinline]] Expr existsOf(const QueryOut& sub)
{
    Expr e = condition(QStringLiteral("(EXISTS (") + sub.sql + QStringLiteral("))"));
    e.depth = kParenDepth * 4;
    return e;
}

Expr Parser::primary()
{
    const Token& t = peek();
    switch (t.kind) {
    case TokenKind::Number: {
        next();
        Expr e = literal(t.text);
        e.number = t.text;
        return e;
    }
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
                const QueryOut sub = query(Context::Expression);
                expectSymbol(")");
                return oneRowValue(sub);
            }
            const Expr inner = expr();
            expectSymbol(")");
            Expr e = Build(kParenDepth).text(u"(").part(inner).text(u")").done(inner.condition);
            e.column = inner.column;
            e.num = inner.num;
            e.tagged = inner.tagged;
            e.number = inner.number;
            e.null = inner.null;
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
            Expr e = literal(QStringLiteral("NULL"));
            e.null = true;
            return e;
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
            const QueryOut sub = query(Context::Expression);
            expectSymbol(")");
            return existsOf(sub);
        }
        if (peek(1).isSymbol("(")) {
            next();
            return functionCall(t);
        }
        if (isReserved(t))
            throw syntaxError();
    }
    return columnReference();
}

// A column, possibly qualified: a.b, [a].[b], and Jet's a!b
Expr Parser::columnReference()
{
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
    column.num = columnType(parts.size() == 2 ? first.text : QString(), t_[p_ - 1].text);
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
    return call(f, name, close, args, countStar);
}

Expr Parser::call(const FunctionSpec* f, const Token& name, const Token& close, std::vector<Expr>& args, bool countStar)
{
    const int n = countStar ? 1 : static_cast<int>(args.size());
    const bool countOk = n >= f->minArgs && (f->maxArgs < 0 || n <= f->maxArgs)
        && !(f->kind == FunctionKind::Switch && n % 2 != 0);
    if (!countOk)
        fail(QStringLiteral("函数“%1”的参数个数不对：%2").arg(QString::fromLatin1(f->jetName), textOf(name, close)));
    const QLatin1String jetName(f->jetName);

    // The values that meet in a result (IIf's branches, Switch's values,
    // Nz's two) take one type.
    const auto common = [&args](std::vector<int> which) {
        std::vector<const Expr*> values;
        for (int i : which)
            values.push_back(&args[static_cast<size_t>(i)]);
        return commonType(values);
    };
    // An argument where a value is needed, in the given type, and one that
    // is tested: IIf's first and Switch's odd arguments.
    const auto arg = [&args](Build& b, int i, NT type) -> Build& {
        return b.val(converted(args[static_cast<size_t>(i)], type));
    };
    const auto test = [&args](Build& b, int i) -> Build& { return b.part(args[static_cast<size_t>(i)]); };
    switch (f->kind) {
    case FunctionKind::IIf: {
        const NT type = common({1, 2});
        Build b(kCaseDepth);
        b.text(u"(CASE WHEN ");
        test(b, 0).text(u" THEN ");
        arg(b, 1, type).text(u" ELSE ");
        return typed(arg(b, 2, type).text(u" END)").done(), type, false);
    }
    case FunctionKind::Switch: {
        std::vector<int> results;
        for (int i = 1; i < n; i += 2)
            results.push_back(i);
        const NT type = common(results);
        Build b(kCaseDepth);
        b.text(u"(CASE");
        for (int i = 0; i < n; i += 2) {
            test(b.text(u" WHEN "), i).text(u" THEN ");
            arg(b, i + 1, type);
        }
        return typed(b.text(u" END)").done(), type, false);
    }
    case FunctionKind::Choose: {
        std::vector<int> results;
        for (int i = 1; i < n; ++i)
            results.push_back(i);
        const NT type = common(results);
        Build b(kCaseDepth);
        // The index is rounded to a whole number (half to even) first.
        b.text(u"(CASE jet_round(");
        arg(b, 0, NT::Plain).text(u")");
        for (int i = 1; i < n; ++i)
            arg(b.text(QStringLiteral(" WHEN %1 THEN ").arg(i)), i, type);
        return typed(b.text(u" END)").done(), type, false);
    }
    case FunctionKind::Nz: {
        // In a query Nz without a second argument gives the empty string.
        const NT type = n == 2 ? common({0, 1}) : NT::Plain;
        Build b(kCallDepth);
        arg(b.text(u"coalesce("), 0, type).text(u", ");
        if (n == 2)
            arg(b, 1, type);
        else
            b.text(u"''");
        return typed(b.text(u")").done(), type, false);
    }
    case FunctionKind::IsNull: {
        Build b(kCaseDepth);
        return b.text(u"(CASE WHEN ").val(args[0]).text(u" IS NULL THEN -1 ELSE 0 END)").done();
    }
    case FunctionKind::Count:
    case FunctionKind::Aggregate:
    case FunctionKind::Scalar: break;
    }

    // What the call gives: CCur a Currency, CDec a Decimal; Abs, Int, Fix,
    // Round and CVar the type of their value; the aggregates that pick or
    // add up values (Sum, Avg, Min, Max, First, Last) the type of what they
    // read. Sum and Avg of an exact type have aggregates of their own, which
    // read the stored values; Min, Max, First and Last take them as they
    // are; every other function gets its exact arguments tagged.
    const NT first = args.empty() ? NT::Plain : args[0].num;
    NT result = NT::Plain;
    bool tagged = false;
    QString sqliteName = QString::fromLatin1(f->sqliteName);
    bool raw = false; // the argument as stored, untagged
    if (jetName == QLatin1String("CCur") || jetName == QLatin1String("CDec")) {
        result = jetName == QLatin1String("CCur") ? NT::Currency : NT::Decimal;
        tagged = true;
    } else if (jetName == QLatin1String("Abs") || jetName == QLatin1String("Int") || jetName == QLatin1String("Fix")
               || jetName == QLatin1String("Round")) {
        result = first;
        tagged = true;
    } else if (jetName == QLatin1String("CVar")) {
        result = first;
        raw = true;
    } else if ((jetName == QLatin1String("Sum") || jetName == QLatin1String("Avg")) && first != NT::Plain) {
        result = first;
        raw = true;
        sqliteName += first == NT::Currency ? u'c' : u'd';
    } else if (jetName == QLatin1String("Min") || jetName == QLatin1String("Max") || jetName == QLatin1String("First")
               || jetName == QLatin1String("Last")) {
        result = first;
        raw = true;
    }

    Build b(kCallDepth);
    if (f->textResult)
        b.text(u"(");
    b.text(sqliteName + u'(');
    const bool pivoted = !pivotMatch_.isEmpty() && f->kind != FunctionKind::Scalar;
    // A crosstab's value aggregates only the rows of its column's pivot value.
    if (countStar)
        b.text(pivoted ? QStringLiteral("CASE WHEN %1 THEN 1 END").arg(pivotMatch_) : QStringLiteral("*"));
    for (int i = 0; i < static_cast<int>(args.size()); ++i) {
        if (i > 0)
            b.text(u", ");
        if (pivoted)
            b.text(QStringLiteral("CASE WHEN %1 THEN ").arg(pivotMatch_));
        const Expr& a = args[static_cast<size_t>(i)];
        b.val(raw || f->kind == FunctionKind::Count ? a : argument(a));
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
    return typed(e, result, tagged);
}

} // namespace

Translation translate(const QString& jetSql, const TableLookup& lookup, const std::vector<PivotValue>* pivotValues)
{
    Parser parser(jetSql, tokenize(jetSql), lookup, pivotValues);
    return parser.statement();
}

PivotValue pivotValueOf(sqlite3_value* v, NumberType type)
{
    // An exact pivot value: the literal as SQLite holds it, the name its text.
    if (type == NumberType::Currency && sqlite3_value_type(v) == SQLITE_INTEGER) {
        const std::int64_t units = sqlite3_value_int64(v);
        return {QString::number(units), QString::fromStdString(decimalText(Decimal::ofCurrency(units)))};
    }
    if (type == NumberType::Decimal && sqlite3_value_type(v) == SQLITE_BLOB) {
        const std::string key(static_cast<const char*>(sqlite3_value_blob(v)), std::size_t(sqlite3_value_bytes(v)));
        const auto d = decimalOfKey(key);
        return {hexBlob(key), d ? QString::fromStdString(decimalText(*d)) : QString()};
    }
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
