// LIKE as Jet SQL takes it: % any run of characters, _ one character,
// [abc], [a-z] and [!abc] one character of (or not of) a list; everything
// else stands for itself; letters match without regard to case. A pattern
// is compiled once per statement (SQLite keeps it as the argument's
// auxiliary data).
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <QChar>
#include <QList>
#include <memory>
#include <vector>

namespace sorvane::data::jetsql {

namespace {

char32_t fold(char32_t c) { return QChar::toCaseFolded(c); }

struct Element {
    enum Kind { Any, One, Set, Literal } kind = Literal;
    char32_t c = 0;
    bool negate = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool matches(char32_t x) const
    {
        switch (kind) {
        case One: return true;
        case Literal: return x == c;
        case Set: {
            bool in = false;
            for (const auto& [lo, hi] : ranges)
                in = in || (x >= lo && x <= hi);
            return in != negate;
        }
        case Any: break;
        }
        return false;
    }
};

struct Pattern {
    std::vector<Element> elements;
};

std::vector<char32_t> folded(const QString& s)
{
    std::vector<char32_t> out;
    out.reserve(static_cast<size_t>(s.size()));
    for (char32_t c : s.toUcs4())
        out.push_back(fold(c));
    return out;
}

// nullptr when the pattern is malformed (an unclosed [).
Pattern* compile(const QString& text)
{
    auto p = std::make_unique<Pattern>();
    const std::vector<char32_t> s = folded(text);
    for (size_t i = 0; i < s.size(); ++i) {
        Element e;
        if (s[i] == U'%') {
            e.kind = Element::Any;
            if (!p->elements.empty() && p->elements.back().kind == Element::Any)
                continue;
        } else if (s[i] == U'_') {
            e.kind = Element::One;
        } else if (s[i] == U'[') {
            size_t j = i + 1;
            e.kind = Element::Set;
            if (j < s.size() && s[j] == U'!') {
                e.negate = true;
                ++j;
            }
            const size_t first = j;
            while (j < s.size() && (s[j] != U']' || j == first))
                ++j;
            if (j >= s.size())
                return nullptr;
            for (size_t k = first; k < j; ++k) {
                if (k + 2 < j && s[k + 1] == U'-') {
                    e.ranges.emplace_back(s[k], s[k + 2]);
                    k += 2;
                } else {
                    e.ranges.emplace_back(s[k], s[k]);
                }
            }
            // [] on its own is the empty string in Jet: matches nothing here
            i = j;
        } else {
            e.c = s[i];
        }
        p->elements.push_back(std::move(e));
    }
    return p.release();
}

bool match(const Pattern& p, const std::vector<char32_t>& s)
{
    // Wildcard matching with one backtrack point per %: the other elements
    // each take exactly one character.
    const auto& el = p.elements;
    size_t pi = 0, si = 0;
    size_t starP = SIZE_MAX, starS = 0;
    while (si < s.size()) {
        if (pi < el.size() && el[pi].kind == Element::Any) {
            starP = pi++;
            starS = si;
        } else if (pi < el.size() && el[pi].matches(s[si])) {
            ++pi;
            ++si;
        } else if (starP != SIZE_MAX) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < el.size() && el[pi].kind == Element::Any)
        ++pi;
    return pi == el.size();
}

void deletePattern(void* p) { delete static_cast<Pattern*>(p); }

// jet_like is a condition like SQLite's own comparisons (1 or 0; the
// translator makes it -1 where it is a value); SQLite's LIKE gives Jet's -1.
void likeWith(sqlite3_context* ctx, sqlite3_value* value, sqlite3_value* pattern, int patternArg, int trueValue)
{
    const auto result = [&](bool matched) { sqlite3_result_int(ctx, matched ? trueValue : 0); };
    if (isNull(value) || isNull(pattern)) {
        sqlite3_result_null(ctx);
        return;
    }
    auto* p = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, patternArg));
    if (!p) {
        const QString text = valueText(pattern);
        p = compile(text);
        if (!p) {
            resultError(ctx, QStringLiteral("LIKE 的模式字符串无效：“%1”").arg(text));
            return;
        }
        sqlite3_set_auxdata(ctx, patternArg, p, deletePattern);
        p = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, patternArg));
        if (!p) {
            // SQLite gave the pattern back at once (not a constant): compile per row.
            std::unique_ptr<Pattern> once(compile(text));
            result(match(*once, folded(valueText(value))));
            return;
        }
    }
    result(match(*p, folded(valueText(value))));
}

// jet_like(value, pattern)
void jetLike(sqlite3_context* ctx, int, sqlite3_value** a) { likeWith(ctx, a[0], a[1], 1, 1); }

// SQLite's own LIKE calls like(pattern, value): the same rules there.
void sqliteLike(sqlite3_context* ctx, int, sqlite3_value** a) { likeWith(ctx, a[1], a[0], 0, -1); }

} // namespace

void registerLike(sqlite3* db)
{
    addScalar(db, "jet_like", 2, jetLike);
    addScalar(db, "like", 2, sqliteLike);
}

} // namespace sorvane::data::jetsql
