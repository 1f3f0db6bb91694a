// Jet's date functions over the data layer's date text. Day numbers count
// from 1899-12-30 (a Saturday). Week days are numbered from the first day of
// the week, Sunday unless given; 0 (the system's first day) is Monday, as
// the Chinese regional settings have it.
#include "data/jetsql/DateText.h"
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace sorvane::data::jetsql {

namespace {

// The locale is built on the first call and shared afterwards. Fixing it to Chinese (China) keeps
// month and day names independent of the machine's own settings.
const QLocale& chinese()
{
    static const QLocale l(QLocale::Chinese, QLocale::China);
    return l;
}

// The date argument; NULL gives NULL; anything not a date an error.
std::optional<CivilDateTime> dateArg(sqlite3_context* ctx, sqlite3_value* v, const char* f)
{
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return std::nullopt;
    }
    auto t = dateValue(v);
    if (!t)
        resultError(ctx, typeMismatch(f));
    // When this is empty the SQL result, NULL or the error, has already been set, so callers must
    // return without setting another.
    return t;
}

// Whole-number arguments of the date functions may go well past a Long:
// they count days, months or seconds.
constexpr double kDateArgLimit = 1e12;

// First day of the week, 1 = Sunday ... 7 = Saturday.
bool firstDayArg(sqlite3_context* ctx, int argc, sqlite3_value** a, int index, const char* f, int& first)
{
    // Set before the early return so that a missing or NULL argument leaves Sunday in place.
    first = 1;
    if (argc <= index || isNull(a[index]))
        return true;
    long long v = 0;
    if (!wholeArg(ctx, a[index], f, v, kDateArgLimit))
        return false;
    // The limit given to wholeArg is far wider than a week, so the range has to be tested here,
    // before the narrowing to int.
    if (v < 0 || v > 7) {
        resultError(ctx, invalidArgument(f));
        return false;
    }
    first = v == 0 ? 2 : static_cast<int>(v);
    return true;
}

std::int64_t dayNumber(const CivilDateTime& t) { return daysFromCivil(t.year, t.month, t.day); }

// 1 = Sunday ... 7 = Saturday
int sundayWeekday(std::int64_t day) { return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1; }

int weekdayFrom(std::int64_t day, int first) { return (sundayWeekday(day) - first + 7) % 7 + 1; }

std::int64_t weekStart(std::int64_t day, int first) { return day - (weekdayFrom(day, first) - 1); }

// Works on a running count of months, so carries into other years need no special case. 2024-01-31
// plus 1 month is 2024 * 12 + 0 + 1 = 24289, which is year 2024, month 2, and the day is cut from
// 31 to 29. The time of day is kept.
CivilDateTime addMonths(const CivilDateTime& t, long long months)
{
    CivilDateTime r = t;
    const long long total = static_cast<long long>(t.year) * 12 + (t.month - 1) + months;
    // Rounds down for negative totals too, so that the month below stays within 1 to 12: a total
    // of -1 is year -1, month 12.
    r.year = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
    r.month = static_cast<int>(total - static_cast<long long>(r.year) * 12) + 1;
    // The day is cut to the month's length for years 100 to 9999; outside them it is left as it
    // was.
    if (r.year >= 100 && r.year <= 9999)
        r.day = std::min(t.day, daysInMonth(r.year, r.month));
    return r;
}

QString intervalArg(sqlite3_value* v) { return isNull(v) ? QString() : valueText(v).trimmed().toLower(); }

void today(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QDate d = QDate::currentDate();
    resultDate(ctx, CivilDateTime{d.year(), d.month(), d.day(), 0, 0, 0});
}

// A time without a date is stored on day 0, 1899-12-30.
void timeNow(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QTime t = QTime::currentTime();
    resultDate(ctx, CivilDateTime{1899, 12, 30, t.hour(), t.minute(), t.second()});
}

void now(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QDateTime n = QDateTime::currentDateTime();
    resultDate(ctx,
               CivilDateTime{n.date().year(), n.date().month(), n.date().day(), n.time().hour(), n.time().minute(),
                             n.time().second()});
}

// One body serves six SQL functions: the template argument names the field of CivilDateTime to
// return. The error text lists all six names because the body does not know which one was called.
template <int CivilDateTime::*Field>
void part(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (const auto t = dateArg(ctx, a[0], "Year/Month/Day/Hour/Minute/Second"))
        sqlite3_result_int(ctx, (*t).*Field);
}

void weekday(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    int first = 1;
    if (!firstDayArg(ctx, argc, a, 1, "Weekday", first))
        return;
    if (const auto t = dateArg(ctx, a[0], "Weekday"))
        sqlite3_result_int(ctx, weekdayFrom(dayNumber(*t), first));
}

void monthname(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    long long m = 0;
    if (!wholeArg(ctx, a[0], "MonthName", m, kDateArgLimit))
        return;
    if (m < 1 || m > 12)
        return resultError(ctx, invalidArgument("MonthName"));
    // A flag that is not a number counts as 0 and gives the full name.
    const bool abbreviate = argc > 1 && !isNull(a[1]) && number(a[1]).value_or(0) != 0;
    resultText(ctx, chinese().monthName(static_cast<int>(m), abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
}

void weekdayname(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    long long n = 0;
    if (!wholeArg(ctx, a[0], "WeekdayName", n, kDateArgLimit))
        return;
    int first = 1;
    if (!firstDayArg(ctx, argc, a, 2, "WeekdayName", first))
        return;
    if (n < 1 || n > 7)
        return resultError(ctx, invalidArgument("WeekdayName"));
    const bool abbreviate = argc > 1 && !isNull(a[1]) && number(a[1]).value_or(0) != 0;
    const int sunday = (static_cast<int>(n) - 1 + first - 1) % 7 + 1; // 1 = Sunday
    const int qtDay = sunday == 1 ? 7 : sunday - 1;                   // Qt: 1 = Monday
    resultText(ctx, chinese().dayName(qtDay, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
}

void dateadd(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const QString iv = intervalArg(a[0]);
    long long n = 0;
    if (isNull(a[1]) || isNull(a[2]))
        return sqlite3_result_null(ctx);
    // A fractional count is rounded to a whole one (half to even), as
    // documented: DateAdd("d", 1.5, d) adds 2 days.
    if (!wholeArg(ctx, a[1], "DateAdd", n, kDateArgLimit))
        return;
    const auto t = dateArg(ctx, a[2], "DateAdd");
    if (!t)
        return;
    const std::int64_t s = dateSeconds(*t);
    if (iv == u"yyyy")
        return resultDate(ctx, addMonths(*t, n * 12));
    if (iv == u"q")
        return resultDate(ctx, addMonths(*t, n * 3));
    if (iv == u"m")
        return resultDate(ctx, addMonths(*t, n));
    if (iv == u"y" || iv == u"d" || iv == u"w")
        return resultDate(ctx, civilFromSeconds(s + n * 86400));
    if (iv == u"ww")
        return resultDate(ctx, civilFromSeconds(s + n * 7 * 86400));
    if (iv == u"h")
        return resultDate(ctx, civilFromSeconds(s + n * 3600));
    if (iv == u"n")
        return resultDate(ctx, civilFromSeconds(s + n * 60));
    if (iv == u"s")
        return resultDate(ctx, civilFromSeconds(s + n));
    resultError(ctx, invalidArgument("DateAdd"));
}

long long floorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Counts the boundaries crossed for most intervals, not the time elapsed: 2023-12-31 to 2024-01-01
// is 1 "yyyy", and 09:59 to 10:01 is 1 "h". The result is negative when the second date is the
// earlier one.
void datediff(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    const QString iv = intervalArg(a[0]);
    int first = 1;
    // Checked ahead of the dates, so a week day out of range is an error even when a date is NULL.
    if (!firstDayArg(ctx, argc, a, 3, "DateDiff", first))
        return;
    if (isNull(a[1]) || isNull(a[2]))
        return sqlite3_result_null(ctx);
    const auto t1 = dateArg(ctx, a[1], "DateDiff");
    if (!t1)
        return;
    const auto t2 = dateArg(ctx, a[2], "DateDiff");
    if (!t2)
        return;
    const long long d1 = dayNumber(*t1), d2 = dayNumber(*t2);
    const long long s1 = dateSeconds(*t1), s2 = dateSeconds(*t2);
    long long r = 0;
    // "w" and "ww" differ. From Friday 2024-03-01 to Monday 2024-03-04 is 3 days, so "w" gives 0,
    // while "ww" gives 1 because a new week has begun.
    if (iv == u"yyyy")
        r = t2->year - t1->year;
    else if (iv == u"q")
        r = (t2->year * 4LL + (t2->month - 1) / 3) - (t1->year * 4LL + (t1->month - 1) / 3);
    else if (iv == u"m")
        r = (t2->year * 12LL + t2->month) - (t1->year * 12LL + t1->month);
    else if (iv == u"y" || iv == u"d")
        r = d2 - d1;
    else if (iv == u"w")
        r = (d2 - d1) / 7; // whole weeks, toward zero
    else if (iv == u"ww")
        r = (weekStart(d2, first) - weekStart(d1, first)) / 7; // first days of the week crossed
    else if (iv == u"h")
        r = floorDiv(s2, 3600) - floorDiv(s1, 3600);
    else if (iv == u"n")
        r = floorDiv(s2, 60) - floorDiv(s1, 60);
    else if (iv == u"s")
        r = s2 - s1;
    else
        return resultError(ctx, invalidArgument("DateDiff"));
    sqlite3_result_int64(ctx, r);
}

void datepart(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    const QString iv = intervalArg(a[0]);
    int first = 1;
    if (!firstDayArg(ctx, argc, a, 2, "DatePart", first))
        return;
    const auto t = dateArg(ctx, a[1], "DatePart");
    if (!t)
        return;
    const long long day = dayNumber(*t);
    long long r = 0;
    // For 2024-03-01, day 45352, with 1 January at 45292: "y" is 45352 - 45292 + 1 = 61. "ww" with
    // Sunday first compares the week starts 45347 and 45291, and 56 / 7 + 1 = 9.
    if (iv == u"yyyy")
        r = t->year;
    else if (iv == u"q")
        r = (t->month - 1) / 3 + 1;
    else if (iv == u"m")
        r = t->month;
    else if (iv == u"y")
        r = day - daysFromCivil(t->year, 1, 1) + 1;
    else if (iv == u"d")
        r = t->day;
    else if (iv == u"w")
        r = weekdayFrom(day, first);
    else if (iv == u"ww")
        // Week 1 is the week of 1 January.
        r = (weekStart(day, first) - weekStart(daysFromCivil(t->year, 1, 1), first)) / 7 + 1;
    else if (iv == u"h")
        r = t->hour;
    else if (iv == u"n")
        r = t->minute;
    else if (iv == u"s")
        r = t->second;
    else
        return resultError(ctx, invalidArgument("DatePart"));
    sqlite3_result_int64(ctx, r);
}

void dateserial(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2]))
        return sqlite3_result_null(ctx);
    long long y = 0, m = 0, d = 0;
    if (!wholeArg(ctx, a[0], "DateSerial", y, kDateArgLimit) || !wholeArg(ctx, a[1], "DateSerial", m, kDateArgLimit)
        || !wholeArg(ctx, a[2], "DateSerial", d, kDateArgLimit))
        return;
    // Two-digit years use the same window as fullYear in DateText.cpp: 29 is 2029, 30 is 1930.
    // Keep the two in step.
    if (y >= 0 && y <= 29)
        y += 2000;
    else if (y >= 30 && y <= 99)
        y += 1900;
    // Months and days beyond their range carry over, as in Jet.
    const CivilDateTime firstOfMonth = addMonths(CivilDateTime{static_cast<int>(y), 1, 1, 0, 0, 0}, m - 1);
    if (std::abs(y) > 20000)
        return resultError(ctx, overflow("DateSerial"));
    // The day is added to the first of the month as an offset, so 0 is the last day of the month
    // before. DateSerial(2024, 14, 0) reaches February 2025 and then steps back to 2025-01-31.
    const std::int64_t days = daysFromCivil(firstOfMonth.year, firstOfMonth.month, 1) + (d - 1);
    resultDate(ctx, civilFromSeconds(days * 86400));
}

// Parts out of range carry over because all are summed as seconds: TimeSerial(12, -15, 0) is 42300
// seconds, 11:45, and 25 hours is 01:00 on 1899-12-31.
void timeserial(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2]))
        return sqlite3_result_null(ctx);
    long long h = 0, m = 0, s = 0;
    if (!wholeArg(ctx, a[0], "TimeSerial", h, kDateArgLimit) || !wholeArg(ctx, a[1], "TimeSerial", m, kDateArgLimit)
        || !wholeArg(ctx, a[2], "TimeSerial", s, kDateArgLimit))
        return;
    resultDate(ctx, civilFromSeconds(h * 3600 + m * 60 + s));
}

void datevalue(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // NULL is an error here, whereas the functions built on dateArg give NULL.
    if (isNull(a[0]))
        return resultError(ctx, invalidNull("DateValue"));
    auto t = dateValue(a[0]);
    if (!t)
        return resultError(ctx, typeMismatch("DateValue"));
    t->hour = t->minute = t->second = 0;
    resultDate(ctx, *t);
}

} // namespace

// Functions with optional arguments are registered with -1, SQLite's sign for any number of
// arguments, and test argc before reading the optional ones. The three that read the clock, whose
// results differ from call to call, are the ones that pass false.
void registerDateFunctions(sqlite3* db)
{
    addScalar(db, "jet_date", 0, today, false);
    addScalar(db, "jet_time", 0, timeNow, false);
    addScalar(db, "jet_now", 0, now, false);
    addScalar(db, "jet_year", 1, part<&CivilDateTime::year>);
    addScalar(db, "jet_month", 1, part<&CivilDateTime::month>);
    addScalar(db, "jet_day", 1, part<&CivilDateTime::day>);
    addScalar(db, "jet_hour", 1, part<&CivilDateTime::hour>);
    addScalar(db, "jet_minute", 1, part<&CivilDateTime::minute>);
    addScalar(db, "jet_second", 1, part<&CivilDateTime::second>);
    addScalar(db, "jet_weekday", -1, weekday);
    addScalar(db, "jet_monthname", -1, monthname);
    addScalar(db, "jet_weekdayname", -1, weekdayname);
    addScalar(db, "jet_dateadd", 3, dateadd);
    addScalar(db, "jet_datediff", -1, datediff);
    addScalar(db, "jet_datepart", -1, datepart);
    addScalar(db, "jet_dateserial", 3, dateserial);
    addScalar(db, "jet_timeserial", 3, timeserial);
    addScalar(db, "jet_datevalue", 1, datevalue);
}

} // namespace sorvane::data::jetsql
