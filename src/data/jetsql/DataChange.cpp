#include "data/jetsql/DataChange.h"

#include "data/core/DataError.h"
#include "data/jetsql/Lexer.h"

namespace sorvane::data::jetsql {

namespace {

bool isNameToken(const Token& t) { return t.kind == TokenKind::Name || t.kind == TokenKind::Word; }

bool isJoinWord(const Token& t) { return t.isWord("INNER") || t.isWord("LEFT") || t.isWord("RIGHT"); }

// Words that end a table name's alias and never are one.
bool endsAlias(const Token& t)
{
    static const char* const kWords[] = {"SET",  "WHERE", "INNER", "LEFT",   "RIGHT", "OUTER", "JOIN", "ON",
                                         "FROM", "ORDER", "GROUP", "HAVING", "UNION", "IN",    "AS"};
    if (t.kind != TokenKind::Word)
        return t.kind != TokenKind::Name;
    for (const char* w : kWords)
        if (t.isWord(w))
            return true;
    return false;
}

class Splitter {
public:
    explicit Splitter(const QString& src) : src_(src), t_(tokenize(src))
    {
        // A statement may end in one ";".
        end_ = t_.size() - 1;
        if (end_ > 0 && t_[end_ - 1].isSymbol(";"))
            --end_;
        for (std::size_t i = 0; i < end_; ++i)
            if (t_[i].isSymbol(";"))
                throw DataError(QStringLiteral("一次只能执行一条 SQL 语句：“;”之后还有“%1”。")
                                    .arg(src_.mid(t_[i].end).trimmed().left(30)));
    }

    DataChange parse()
    {
        if (at(0).isWord("INSERT"))
            return insert();
        if (at(0).isWord("UPDATE"))
            return update();
        return remove();
    }

private:
    const Token& at(std::size_t i) const { return t_[std::min(i, end_)]; }
    bool done(std::size_t i) const { return i >= end_; }

    // Source text of tokens [from, to).
    QString text(std::size_t from, std::size_t to) const
    {
        if (from >= to)
            return {};
        return src_.mid(t_[from].pos, t_[to - 1].end - t_[from].pos);
    }

    [[noreturn]] void syntax(std::size_t i, const QString& expected = {}) const
    {
        if (done(i))
            throw DataError(
                expected.isEmpty()
                    ? QStringLiteral("SQL 语句不完整：“%1”之后缺少内容。").arg(src_.trimmed().right(30))
                    : QStringLiteral("SQL 语句不完整：“%1”之后缺少“%2”。").arg(src_.trimmed().right(30), expected));
        QString near = src_.mid(t_[i].pos, 30);
        if (src_.size() - t_[i].pos > 30)
            near += u'…';
        throw DataError(expected.isEmpty()
                            ? QStringLiteral("SQL 语句的语法错误，位于“%1”。").arg(near)
                            : QStringLiteral("SQL 语句的语法错误，位于“%1”（应为“%2”）。").arg(near, expected));
    }

    // The first token at parenthesis depth 0, from i on, for which stop()
    // holds; end_ when none. Unbalanced parentheses are a syntax error.
    template <typename Stop>
    std::size_t findTop(std::size_t i, Stop stop) const
    {
        int depth = 0;
        for (; i < end_; ++i) {
            const Token& t = t_[i];
            if (depth == 0 && stop(t, i))
                return i;
            if (t.isSymbol("("))
                ++depth;
            else if (t.isSymbol(")") && --depth < 0)
                syntax(i);
        }
        if (depth != 0)
            syntax(end_, QStringLiteral(")"));
        return end_;
    }

    // Comma-separated pieces of [from, to) at depth 0.
    std::vector<std::pair<std::size_t, std::size_t>> split(std::size_t from, std::size_t to) const
    {
        std::vector<std::pair<std::size_t, std::size_t>> parts;
        std::size_t start = from;
        int depth = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (t_[i].isSymbol("("))
                ++depth;
            else if (t_[i].isSymbol(")"))
                --depth;
            else if (depth == 0 && t_[i].isSymbol(",")) {
                parts.emplace_back(start, i);
                start = i + 1;
            }
        }
        parts.emplace_back(start, to);
        for (const auto& [a, b] : parts)
            if (a >= b)
                syntax(a);
        return parts;
    }

    // A possibly qualified name in [from, to): q.c, [q].[c], q!c, c.
    void qualifiedName(std::size_t from, std::size_t to, QString& qualifier, QString& name) const
    {
        if (to == from + 1 && isNameToken(t_[from])) {
            name = t_[from].text;
            return;
        }
        if (to == from + 3 && isNameToken(t_[from]) && (t_[from + 1].isSymbol(".") || t_[from + 1].isSymbol("!"))
            && isNameToken(t_[from + 2])) {
            qualifier = t_[from].text;
            name = t_[from + 2].text;
            return;
        }
        throw DataError(QStringLiteral("“%1”不是列名。").arg(text(from, to)));
    }

    DataChange insert()
    {
        DataChange d;
        d.kind = DataChange::Kind::Insert;
        std::size_t i = 1;
        if (!at(i).isWord("INTO"))
            syntax(i, QStringLiteral("INTO"));
        ++i;
        if (!isNameToken(at(i)) || done(i))
            syntax(i, QStringLiteral("表名"));
        d.target = at(i++).text;
        if (at(i).isWord("IN"))
            throw DataError(QStringLiteral("不支持向其他数据库文件插入记录（INSERT INTO … IN）。"));
        if (at(i).isSymbol("(") && !at(i + 1).isWord("SELECT") && !at(i + 1).isSymbol("(")) {
            const std::size_t close = findTop(i + 1, [](const Token& t, std::size_t) { return t.isSymbol(")"); });
            if (done(close))
                syntax(close, QStringLiteral(")"));
            for (const auto& [a, b] : split(i + 1, close)) {
                QString qualifier, name;
                qualifiedName(a, b, qualifier, name);
                d.columns << name;
            }
            i = close + 1;
        }
        if (at(i).isWord("VALUES")) {
            ++i;
            if (!at(i).isSymbol("("))
                syntax(i, QStringLiteral("("));
            const std::size_t close = findTop(i + 1, [](const Token& t, std::size_t) { return t.isSymbol(")"); });
            if (done(close))
                syntax(close, QStringLiteral(")"));
            for (const auto& [a, b] : split(i + 1, close))
                d.values << text(a, b);
            if (!done(close + 1))
                syntax(close + 1);
            d.hasValues = true;
            return d;
        }
        if (!at(i).isWord("SELECT") && !at(i).isSymbol("("))
            syntax(i, QStringLiteral("VALUES 或 SELECT"));
        d.select = text(i, end_);
        return d;
    }

    DataChange update()
    {
        DataChange d;
        d.kind = DataChange::Kind::Update;
        std::size_t i = 1;
        if (at(i).isWord("DISTINCTROW")) {
            d.distinctRow = true;
            ++i;
        }
        const std::size_t set = findTop(i, [](const Token& t, std::size_t) { return t.isWord("SET"); });
        if (done(set))
            syntax(set, QStringLiteral("SET"));
        readSource(i, set, d);
        const std::size_t where = findTop(set + 1, [](const Token& t, std::size_t) { return t.isWord("WHERE"); });
        for (const auto& [a, b] : split(set + 1, where)) {
            std::size_t eq = a;
            while (eq < b && !t_[eq].isSymbol("="))
                ++eq;
            if (eq == b || eq + 1 == b)
                syntax(eq == b ? a : b, QStringLiteral("="));
            Assignment as;
            qualifiedName(a, eq, as.qualifier, as.column);
            as.expression = text(eq + 1, b);
            d.assignments.push_back(std::move(as));
        }
        readWhere(where, d);
        return d;
    }

    DataChange remove()
    {
        DataChange d;
        d.kind = DataChange::Kind::Delete;
        std::size_t i = 1;
        if (at(i).isWord("DISTINCTROW")) {
            d.distinctRow = true;
            ++i;
        }
        const std::size_t from = findTop(i, [](const Token& t, std::size_t) { return t.isWord("FROM"); });
        if (done(from))
            syntax(from, QStringLiteral("FROM"));
        if (from > i) {
            for (const auto& [a, b] : split(i, from)) {
                if (b == a + 1 && t_[a].isSymbol("*"))
                    continue;
                // q.* deletes from q; a column list names whole records too.
                if (b == a + 3 && isNameToken(t_[a]) && t_[a + 1].isSymbol(".") && t_[a + 2].isSymbol("*")) {
                    if (!d.deleteFrom.contains(t_[a].text, Qt::CaseInsensitive))
                        d.deleteFrom << t_[a].text;
                    continue;
                }
                QString qualifier, name;
                qualifiedName(a, b, qualifier, name);
                if (!qualifier.isEmpty() && !d.deleteFrom.contains(qualifier, Qt::CaseInsensitive))
                    d.deleteFrom << qualifier;
            }
        }
        const std::size_t where = findTop(from + 1, [](const Token& t, std::size_t) { return t.isWord("WHERE"); });
        readSource(from + 1, where, d);
        readWhere(where, d);
        return d;
    }

    void readWhere(std::size_t where, DataChange& d) const
    {
        if (done(where))
            return;
        if (done(where + 1))
            syntax(where + 1);
        d.where = text(where + 1, end_);
    }

    // The tables of a source: names at the start, after a comma, after
    // JOIN and after an opening parenthesis; each with its alias. ON
    // conditions and derived tables are skipped.
    void readSource(std::size_t from, std::size_t to, DataChange& d) const
    {
        if (from >= to)
            syntax(from, QStringLiteral("表名"));
        d.from = text(from, to);
        bool expectTable = true;
        int depth = 0;
        for (std::size_t i = from; i < to;) {
            const Token& t = t_[i];
            if (expectTable) {
                if (skipDerivedTable(i, to)) {
                    expectTable = false;
                } else if (t.isSymbol("(")) {
                    ++depth;
                    ++i;
                } else {
                    d.sources.push_back(tableName(i, to));
                    expectTable = false;
                }
            } else if (t.isSymbol(",")) {
                expectTable = true;
                ++i;
            } else if (isJoinWord(t)) {
                i = afterJoin(i);
                expectTable = true;
            } else if (t.isSymbol(")")) {
                --depth;
                ++i;
            } else if (t.isWord("ON")) {
                i = afterCondition(i + 1, to);
            } else {
                syntax(i);
            }
        }
        if (depth != 0 || d.sources.empty())
            syntax(to);
    }

    // A derived table (or parentheses around one) at i is read, never
    // changed: skips it and its alias.
    bool skipDerivedTable(std::size_t& i, std::size_t to) const
    {
        if (!t_[i].isSymbol("("))
            return false;
        std::size_t k = i + 1;
        while (k < to && t_[k].isSymbol("("))
            ++k;
        if (!t_[k].isWord("SELECT"))
            return false;
        int inner = 0;
        std::size_t j = i;
        for (; j < to; ++j) {
            if (t_[j].isSymbol("("))
                ++inner;
            else if (t_[j].isSymbol(")") && --inner == 0)
                break;
        }
        i = j + 1;
        skipAlias(i, to);
        return true;
    }

    SourceTable tableName(std::size_t& i, std::size_t to) const
    {
        if (!isNameToken(t_[i]) || endsAlias(t_[i]))
            syntax(i, QStringLiteral("表名"));
        SourceTable s;
        s.table = t_[i++].text;
        s.alias = skipAlias(i, to);
        return s;
    }

    // INNER/LEFT/RIGHT [OUTER] JOIN at i: the token after it.
    std::size_t afterJoin(std::size_t i) const
    {
        ++i;
        if (t_[i].isWord("OUTER"))
            ++i;
        if (!t_[i].isWord("JOIN"))
            syntax(i, QStringLiteral("JOIN"));
        return i + 1;
    }

    // An ON condition runs to the next join, comma or closing parenthesis
    // of the enclosing group.
    std::size_t afterCondition(std::size_t i, std::size_t to) const
    {
        int inner = 0;
        for (; i < to; ++i) {
            if (t_[i].isSymbol("(")) {
                ++inner;
            } else if (t_[i].isSymbol(")")) {
                if (inner == 0)
                    break;
                --inner;
            } else if (inner == 0 && (isJoinWord(t_[i]) || t_[i].isSymbol(","))) {
                break;
            }
        }
        return i;
    }

    // [AS] alias after a table; returns it (empty when none).
    QString skipAlias(std::size_t& i, std::size_t to) const
    {
        if (i < to && t_[i].isWord("AS")) {
            if (i + 1 >= to || !isNameToken(t_[i + 1]))
                syntax(i + 1, QStringLiteral("别名"));
            i += 2;
            return t_[i - 1].text;
        }
        if (i < to && isNameToken(t_[i]) && !endsAlias(t_[i]))
            return t_[i++].text;
        return {};
    }

    const QString& src_;
    std::vector<Token> t_;
    std::size_t end_ = 0;
};

} // namespace

bool isDataChange(const QString& jetSql)
{
    try {
        const std::vector<Token> t = tokenize(jetSql);
        return t.front().isWord("INSERT") || t.front().isWord("UPDATE") || t.front().isWord("DELETE");
    } catch (const DataError&) {
        return false;
    }
}

DataChange parseDataChange(const QString& jetSql)
{
    Splitter s(jetSql);
    return s.parse();
}

} // namespace sorvane::data::jetsql
