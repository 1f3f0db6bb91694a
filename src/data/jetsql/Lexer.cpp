#include "data/jetsql/Lexer.h"

#include "data/core/DataError.h"

namespace sorvane::data::jetsql {

// The kind is tested as well as the text, so [select] and 'select' are not mistaken for the
// keyword.
bool Token::isWord(const char* upper) const
{
    return kind == TokenKind::Word && text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

bool Token::isSymbol(const char* s) const { return kind == TokenKind::Symbol && text == QLatin1String(s); }

namespace {

// Jet reads numbers in ASCII digits only; other scripts' digits are no number.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c.isHighSurrogate(); }

bool isWordChar(QChar c) { return isWordStart(c) || c.isDigit() || c.isLowSurrogate() || c.isMark(); }

// Counts UTF-16 units: with 30 left the rest is quoted whole, with 31 the first 30 are followed by
// an ellipsis.
QString excerpt(const QString& sql, qsizetype from)
{
    constexpr qsizetype kMax = 30;
    QString s = sql.mid(from, kMax);
    if (sql.size() - from > kMax)
        s += u'…';
    return s;
}

} // namespace

std::vector<Token> tokenize(const QString& sql)
{
    std::vector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c == u'\'' || c == u'"') {
            t.kind = TokenKind::String;
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    throw DataError(QStringLiteral("SQL 语句中的字符串没有结束：%1").arg(excerpt(sql, i)));
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        t.text += c;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                t.text += sql[j++];
            }
            i = j;
        } else if (c == u'[') {
            t.kind = TokenKind::Name;
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    throw DataError(QStringLiteral("SQL 语句中的方括号没有闭合：%1").arg(excerpt(sql, i)));
                if (sql[j] == u']') {
                    if (j + 1 < n && sql[j + 1] == u']') {
                        t.text += u']';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                t.text += sql[j++];
            }
            // Jet names hold no control characters (and SQLite would read
            // a NUL as the end of the statement).
            for (const QChar ch : t.text)
                if (ch.unicode() < 0x20)
                    throw DataError(QStringLiteral("SQL 语句中的名称含有无效的字符：%1").arg(excerpt(sql, i)));
            if (t.text.trimmed().isEmpty())
                throw DataError(QStringLiteral("SQL 语句中有空的名称：%1").arg(sql.mid(i, j - i)));
            i = j;
        } else if (c == u'#') {
            t.kind = TokenKind::Date;
            const qsizetype close = sql.indexOf(u'#', i + 1);
            if (close < 0)
                throw DataError(QStringLiteral("SQL 语句中的日期没有结束：%1").arg(excerpt(sql, i)));
            t.text = sql.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (isAsciiDigit(c) || (c == u'.' && i + 1 < n && isAsciiDigit(sql[i + 1]))) {
            t.kind = TokenKind::Number;
            qsizetype j = i;
            while (j < n && isAsciiDigit(sql[j]))
                ++j;
            if (j < n && sql[j] == u'.') {
                ++j;
                while (j < n && isAsciiDigit(sql[j]))
                    ++j;
            }
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-'))
                    ++k;
                if (k < n && isAsciiDigit(sql[k])) {
                    while (k < n && isAsciiDigit(sql[k]))
                        ++k;
                    j = k;
                }
            }
            if (j < n && isWordChar(sql[j]))
                throw DataError(QStringLiteral("SQL 语句中的数字无效：%1").arg(excerpt(sql, i)));
            t.text = sql.mid(i, j - i);
            i = j;
        } else if (isWordStart(c)) {
            t.kind = TokenKind::Word;
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql[j]))
                ++j;
            // Left$, Mid$ ...: the string-typed spellings of the functions
            if (j < n && sql[j] == u'$')
                ++j;
            t.text = sql.mid(i, j - i);
            i = j;
        } else {
            t.kind = TokenKind::Symbol;
            if (i + 1 < n) {
                const QString two = sql.mid(i, 2);
                if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=")
                    || two == QLatin1String("!=")) {
                    t.text = two;
                    i += 2;
                    t.end = i;
                    out.push_back(t);
                    continue;
                }
            }
            t.text = QString(c);
            ++i;
        }
        t.end = i;
        out.push_back(t);
    }
    Token end;
    end.pos = end.end = n;
    out.push_back(end);
    return out;
}

} // namespace sorvane::data::jetsql
