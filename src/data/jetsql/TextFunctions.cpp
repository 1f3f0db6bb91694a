// Jet's text functions. Positions and lengths count UTF-16 code units, as
// Jet's do. InStr, InStrRev, Replace and StrComp compare without regard to
// case unless their compare argument is 0 (binary), the way queries in a
// database compare.
#include "data/core/TextOrder.h"
#include "data/jetsql/Functions.h"
#include "data/jetsql/JetSql.h"
#include "data/jetsql/Values.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace sorvane::data::jetsql {

namespace {

// InStr, InStrRev, Replace and StrComp compare as binary without a compare
// argument (vbBinaryCompare, 0), as documented; vbTextCompare (1) and
// vbDatabaseCompare (2) ignore case.
Qt::CaseSensitivity compareArg(sqlite3_value* v)
{
    if (!v || isNull(v))
        return Qt::CaseSensitive;
    const auto d = number(v);
    return !d || *d == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

void len(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    // A character outside the BMP is a surrogate pair and counts as 2.
    sqlite3_result_int64(ctx, valueText(a[0]).size());
}

void left(sqlite3_context* ctx, int, sqlite3_value** a)
{
    long long n = 0;
    // When wholeArg returns false nothing more is set here, so whatever result it left in ctx
    // stands.
    if (!wholeArg(ctx, a[1], "Left", n))
        return;
    // The count is checked before the text, so Left(Null, -1) is an error while Left(Null, 1) is
    // Null. Right and Mid keep the same order.
    if (n < 0)
        return resultError(ctx, invalidArgument("Left"));
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, valueText(a[0]).left(n));
}

void right(sqlite3_context* ctx, int, sqlite3_value** a)
{
    long long n = 0;
    if (!wholeArg(ctx, a[1], "Right", n))
        return;
    if (n < 0)
        return resultError(ctx, invalidArgument("Right"));
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    // A count longer than the text gives the whole text, as with Left.
    resultText(ctx, valueText(a[0]).right(n));
}

void mid(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    // n = -1 is QString::mid's way of saying "to the end" and stands for an omitted length. A
    // length of -1 passed by the query is refused below, which is why that test also looks at
    // argc.
    long long start = 0, n = -1;
    if (!wholeArg(ctx, a[1], "Mid", start))
        return;
    if (argc > 2 && !wholeArg(ctx, a[2], "Mid", n))
        return;
    if (start < 1 || (argc > 2 && n < 0))
        return resultError(ctx, invalidArgument("Mid"));
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    // Jet counts from 1 and Qt from 0: Mid("abcdef", 3, 2) becomes mid(2, 2) and gives "cd".
    resultText(ctx, valueText(a[0]).mid(start - 1, n));
}

void instr(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    long long start = 1;
    int first = 0;
    // The optional start comes first, not last, so with three or more arguments the two texts move
    // up by one. A compare argument therefore needs all four.
    if (argc >= 3) {
        if (!wholeArg(ctx, a[0], "InStr", start))
            return;
        if (start < 1)
            return resultError(ctx, invalidArgument("InStr"));
        first = 1;
    }
    if (isNull(a[first]) || isNull(a[first + 1]))
        return sqlite3_result_null(ctx);
    const QString s = valueText(a[first]);
    const QString find = valueText(a[first + 1]);
    // Tested before the empty search text: in an empty text even an empty search text gives 0,
    // since start is at least 1.
    if (start > s.size())
        return sqlite3_result_int(ctx, 0);
    if (find.isEmpty())
        return sqlite3_result_int64(ctx, start);
    // InStr(3, "abcabc", "A") searches from index 2, hits index 3 and returns 4. A miss is -1 in
    // Qt, which the + 1 turns into Jet's 0.
    sqlite3_result_int64(ctx, s.indexOf(find, start - 1, compareArg(argc == 4 ? a[3] : nullptr)) + 1);
}

void instrrev(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    // -1 means start at the end of the text; it is also accepted when the query passes it. It can
    // be resolved only once the text is known.
    long long start = -1;
    if (argc >= 3 && !wholeArg(ctx, a[2], "InStrRev", start))
        return;
    if (start == 0 || start < -1)
        return resultError(ctx, invalidArgument("InStrRev"));
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(ctx);
    const QString s = valueText(a[0]);
    const QString find = valueText(a[1]);
    if (start == -1)
        start = s.size();
    if (start > s.size())
        return sqlite3_result_int(ctx, 0);
    if (find.isEmpty())
        return sqlite3_result_int64(ctx, start);
    // The match must end at or before position start.
    const qsizetype from = start - find.size();
    // lastIndexOf counts a negative from back from the end of the text, so without this test a
    // search text longer than start could match beyond it. With room, InStrRev("abcabc", "bc", 5)
    // searches back from index 3, passes over the match at 4, hits 1 and returns 2.
    if (from < 0)
        return sqlite3_result_int(ctx, 0);
    sqlite3_result_int64(ctx, s.lastIndexOf(find, from, compareArg(argc == 4 ? a[3] : nullptr)) + 1);
}

void replace(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    // A count of -1 replaces every match.
    long long start = 1, count = -1;
    if (argc >= 4 && !wholeArg(ctx, a[3], "Replace", start))
        return;
    if (argc >= 5 && !wholeArg(ctx, a[4], "Replace", count))
        return;
    if (start < 1 || count < -1)
        return resultError(ctx, invalidArgument("Replace"));
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const Qt::CaseSensitivity cs = compareArg(argc == 6 ? a[5] : nullptr);
    // Jet's Replace returns the text from start on, with the replacements.
    const QString s = valueText(a[0]).mid(start - 1);
    const QString find = valueText(a[1]);
    const QString with = valueText(a[2]);
    // An empty search text would match at pos without moving it on, and the loop below would not
    // end when count is -1.
    if (find.isEmpty() || count == 0)
        return resultText(ctx, s);
    QString out;
    qsizetype pos = 0;
    long long done = 0;
    while (count < 0 || done < count) {
        const qsizetype hit = s.indexOf(find, pos, cs);
        if (hit < 0)
            break;
        out += QStringView(s).mid(pos, hit - pos);
        out += with;
        // The search resumes after the match in s, not in out, so inserted text is not searched
        // again: Replace("aa", "a", "aa") gives "aaaa".
        pos = hit + find.size();
        ++done;
    }
    out += QStringView(s).mid(pos);
    resultText(ctx, out);
}

// Strips U+0020 alone; tabs and no-break spaces stay. The b < e and e > b bounds stop a text of
// nothing but spaces from running past its ends, leaving it empty.
template <bool Left, bool Right>
void trim(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const QString s = valueText(a[0]);
    qsizetype b = 0, e = s.size();
    if (Left)
        while (b < e && s[b] == u' ')
            ++b;
    if (Right)
        while (e > b && s[e - 1] == u' ')
            --e;
    resultText(ctx, s.mid(b, e - b));
}

template <bool Upper>
void changeCase(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const QString s = valueText(a[0]);
    // The length may change, as Qt's full case mapping turns "ß" into "SS".
    resultText(ctx, Upper ? s.toUpper() : s.toLower());
}

// Space and String refuse, before building it, a text longer than SQLite
// takes for a value (each code unit is at least one byte of UTF-8): a
// mistyped Space(2000000000) would otherwise ask for gigabytes first.
bool fitsInAValue(sqlite3_context* ctx, long long units)
{
    // A new limit of -1 makes sqlite3_limit report the current one without changing it.
    if (units <= sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1))
        return true;
    sqlite3_result_error_toobig(ctx);
    return false;
}

void space(sqlite3_context* ctx, int, sqlite3_value** a)
{
    long long n = 0;
    if (!wholeArg(ctx, a[0], "Space", n))
        return;
    if (n < 0)
        return resultError(ctx, invalidArgument("Space"));
    if (!fitsInAValue(ctx, n))
        return;
    resultText(ctx, QString(n, u' '));
}

void string(sqlite3_context* ctx, int, sqlite3_value** a)
{
    long long n = 0;
    if (!wholeArg(ctx, a[0], "String", n))
        return;
    if (n < 0)
        return resultError(ctx, invalidArgument("String"));
    if (isNull(a[1]))
        return sqlite3_result_null(ctx);
    QString unit;
    // The storage type decides, not the look of the value: String(3, "42") repeats the first
    // character and gives "444", while String(3, 42) takes a character code and gives "***".
    if (sqlite3_value_type(a[1]) == SQLITE_TEXT) {
        const QString s = text(a[1]);
        if (s.isEmpty())
            return resultError(ctx, invalidArgument("String"));
        // A leading surrogate pair is kept together, so the result then has 2 * n code units,
        // which the size check below counts.
        unit = s.left(s[0].isHighSurrogate() && s.size() > 1 ? 2 : 1);
    } else {
        long long code = 0;
        if (!wholeArg(ctx, a[1], "String", code))
            return;
        if (code < 0 || code > 0xFFFF)
            return resultError(ctx, invalidArgument("String"));
        unit = QChar(static_cast<char16_t>(code));
    }
    if (!fitsInAValue(ctx, n * unit.size()))
        return;
    resultText(ctx, unit.repeated(n));
}

void strcomp(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(ctx);
    const QString x = valueText(a[0]);
    const QString y = valueText(a[1]);
    // The two comparisons order differently, not just by case: StrComp("_", "A", 0) is 1 because
    // "A" is below "_", but without the 0 "A" folds to "a", above "_", and the result is -1.
    // compareText folds and orders as the JETTEXT collation does.
    const int c = compareArg(argc == 3 ? a[2] : nullptr) == Qt::CaseSensitive ? x.compare(y) : compareText(x, y);
    // QString::compare promises only a sign, while StrComp returns exactly -1, 0 or 1.
    sqlite3_result_int(ctx, c < 0 ? -1 : c > 0 ? 1 : 0);
}

void strreverse(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    // Reverse by code point, so a character outside the BMP stays whole.
    QList<uint> cps = valueText(a[0]).toUcs4();
    std::reverse(cps.begin(), cps.end());
    resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), cps.size()));
}

void asc(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // Null is an error here, where the other functions of one text return Null.
    if (isNull(a[0]))
        return resultError(ctx, invalidNull("Asc"));
    const QString s = valueText(a[0]);
    if (s.isEmpty())
        return resultError(ctx, invalidArgument("Asc"));
    // This is a UTF-16 code unit, so a character outside the BMP gives its high surrogate: U+1F600
    // gives 55357.
    sqlite3_result_int(ctx, s[0].unicode());
}

void chr(sqlite3_context* ctx, int, sqlite3_value** a)
{
    long long code = 0;
    if (!wholeArg(ctx, a[0], "Chr", code))
        return;
    // One code unit is the most Chr can make, so codes above 0xFFFF are refused rather than cut
    // short by the cast.
    if (code < 0 || code > 0xFFFF)
        return resultError(ctx, invalidArgument("Chr"));
    resultText(ctx, QString(QChar(static_cast<char16_t>(code))));
}

} // namespace

// An argument count of -1 lets SQLite pass any number, and the function tells its forms apart by
// argc. It reads its required arguments unchecked, relying on the translator's functionCall() to
// have checked the count. The jet_ prefix leaves SQLite's own replace and trim in place.
void registerTextFunctions(sqlite3* db)
{
    addScalar(db, "jet_len", 1, len);
    addScalar(db, "jet_left", 2, left);
    addScalar(db, "jet_right", 2, right);
    addScalar(db, "jet_mid", -1, mid);
    addScalar(db, "jet_instr", -1, instr);
    addScalar(db, "jet_instrrev", -1, instrrev);
    addScalar(db, "jet_replace", -1, replace);
    addScalar(db, "jet_trim", 1, trim<true, true>);
    addScalar(db, "jet_ltrim", 1, trim<true, false>);
    addScalar(db, "jet_rtrim", 1, trim<false, true>);
    addScalar(db, "jet_ucase", 1, changeCase<true>);
    addScalar(db, "jet_lcase", 1, changeCase<false>);
    addScalar(db, "jet_space", 1, space);
    addScalar(db, "jet_string", 2, string);
    addScalar(db, "jet_strcomp", -1, strcomp);
    addScalar(db, "jet_strreverse", 1, strreverse);
    addScalar(db, "jet_asc", 1, asc);
    addScalar(db, "jet_chr", 1, chr);
}

} // namespace sorvane::data::jetsql
