#include "data/statement/ValidationRules.h"

#include "data/core/DataError.h"
#include "data/jetsql/Lexer.h"
#include "data/sqlite/Sqlite.h"

namespace sorvane::data {

namespace {

QString bracket(const QString& n) { return u'[' + QString(n).replace(u']', QLatin1String("]]")) + u']'; }

bool isComparison(const jetsql::Token& t)
{
    for (const char* s : {"=", "<>", "<", ">", "<=", ">=", "!="})
        if (t.isSymbol(s))
            return true;
    return t.isWord("BETWEEN") || t.isWord("IN") || t.isWord("LIKE") || t.isWord("IS");
}

bool isLiteral(const jetsql::Token& t)
{
    return t.kind == jetsql::TokenKind::String || t.kind == jetsql::TokenKind::Number
        || t.kind == jetsql::TokenKind::Date;
}

} // namespace

QString columnCondition(const QString& column, const QString& rule)
{
    using jetsql::Token;
    const std::vector<Token> t = jetsql::tokenize(rule);
    const std::size_t end = t.size() - 1;
    // Operands between the top-level And/Or (Between's And belongs to it).
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::vector<QString> joins;
    std::size_t start = 0;
    int depth = 0;
    bool between = false;
    for (std::size_t i = 0; i < end; ++i) {
        if (t[i].isSymbol("("))
            ++depth;
        else if (t[i].isSymbol(")"))
            --depth;
        else if (depth == 0 && t[i].isWord("BETWEEN"))
            between = true;
        else if (depth == 0 && t[i].isWord("AND") && between)
            between = false;
        else if (depth == 0 && (t[i].isWord("AND") || t[i].isWord("OR"))) {
            parts.emplace_back(start, i);
            joins.push_back(t[i].text);
            start = i + 1;
        }
    }
    parts.emplace_back(start, end);
    const QString col = bracket(column);
    QString out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const auto [a, b] = parts[k];
        if (k > 0)
            out += u' ' + joins[k - 1] + u' ';
        if (a >= b)
            continue;
        const QString text = rule.mid(t[a].pos, t[b - 1].end - t[a].pos);
        if (isComparison(t[a]) || (t[a].isWord("NOT") && a + 1 < b && isComparison(t[a + 1])))
            out += col + u' ' + text;
        else if (b == a + 1 && isLiteral(t[a]))
            out += col + QStringLiteral(" = ") + text;
        else if (t[a].isWord("NOT") && b == a + 2 && isLiteral(t[a + 1]))
            out += QStringLiteral("Not ") + col + QStringLiteral(" = ")
                + rule.mid(t[a + 1].pos, t[a + 1].end - t[a + 1].pos);
        else
            out += text;
    }
    return out;
}

void checkValidationRules(sqlite3* db, const TableSchema& table, const QString& rowidName,
                          const std::vector<std::int64_t>& ids,
                          const std::function<jetsql::Translation(const QString&)>& translate)
{
    struct Rule {
        const ColumnSchema* column; // nullptr: the table's rule
        QString rule, text, condition;
    };
    std::vector<Rule> rules;
    for (const ColumnSchema& c : table.columns)
        if (!c.validationRule.trimmed().isEmpty())
            rules.push_back({&c, c.validationRule, c.validationText, {}});
    if (!table.validationRule.trimmed().isEmpty())
        rules.push_back({nullptr, table.validationRule, table.validationText, {}});
    if (rules.empty() || ids.empty())
        return;

    sqlite::exec(db, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS jet_changed (id INTEGER PRIMARY KEY)"));
    sqlite::exec(db, QStringLiteral("DELETE FROM temp.jet_changed"));
    {
        sqlite::Statement ins = sqlite::prepare(db,
                                                QStringLiteral("INSERT OR IGNORE INTO temp.jet_changed VALUES (?)"));
        for (std::int64_t id : ids) {
            sqlite3_bind_int64(ins.get(), 1, id);
            if (sqlite3_step(ins.get()) != SQLITE_DONE)
                sqlite::fail(db);
            sqlite3_reset(ins.get());
        }
    }
    for (const Rule& r : rules) {
        const QString where = r.column ? columnCondition(r.column->name, r.rule) : r.rule;
        const QString what = r.column ? QStringLiteral("表“%1”中列“%2”").arg(table.name, r.column->name)
                                      : QStringLiteral("表“%1”").arg(table.name);
        bool broken = false;
        try {
            const jetsql::Translation tr = translate(QStringLiteral("SELECT %1.%2 AS [jet_row] FROM %1 WHERE NOT (%3)")
                                                         .arg(bracket(table.name), bracket(rowidName), where));
            sqlite::Statement st = sqlite::prepare(
                db,
                QStringLiteral("SELECT 1 FROM (%1) WHERE jet_row IN (SELECT id FROM temp.jet_changed) LIMIT 1")
                    .arg(tr.sql));
            const int rc = sqlite3_step(st.get());
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                sqlite::fail(db);
            broken = rc == SQLITE_ROW;
        } catch (const DataError& e) {
            throw DataError(
                QStringLiteral("无法检查%1的有效性规则“%2”（%3），语句未执行").arg(what, r.rule, e.message()));
        }
        if (broken) {
            if (!r.text.trimmed().isEmpty())
                throw DataError(QStringLiteral("%1：%2（有效性规则“%3”），语句未执行").arg(what, r.text, r.rule));
            throw DataError(QStringLiteral("一个或多个值违反了为%1设置的有效性规则“%2”，语句未执行").arg(what, r.rule));
        }
    }
}

} // namespace sorvane::data
