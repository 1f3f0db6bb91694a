#include "data/jetsql/FunctionMap.h"

#include <iterator>

namespace sorvane::data::jetsql {

namespace {
using K = FunctionKind;

constexpr FunctionSpec kFunctions[] = {
    {"IIf", "", 3, 3, K::IIf, false},
    {"Switch", "", 2, -1, K::Switch, false},
    {"Choose", "", 2, -1, K::Choose, false},
    {"Nz", "", 1, 2, K::Nz, false},
    {"IsNull", "", 1, 1, K::IsNull, false},
    {"IsNumeric", "jet_isnumeric", 1, 1, K::Scalar, false},
    {"IsDate", "jet_isdate", 1, 1, K::Scalar, false},

    {"Len", "jet_len", 1, 1, K::Scalar, false},
    {"Left", "jet_left", 2, 2, K::Scalar, true},
    {"Right", "jet_right", 2, 2, K::Scalar, true},
    {"Mid", "jet_mid", 2, 3, K::Scalar, true},
    {"InStr", "jet_instr", 2, 4, K::Scalar, false},
    {"InStrRev", "jet_instrrev", 2, 4, K::Scalar, false},
    {"Replace", "jet_replace", 3, 6, K::Scalar, true},
    {"Trim", "jet_trim", 1, 1, K::Scalar, true},
    {"LTrim", "jet_ltrim", 1, 1, K::Scalar, true},
    {"RTrim", "jet_rtrim", 1, 1, K::Scalar, true},
    {"UCase", "jet_ucase", 1, 1, K::Scalar, true},
    {"LCase", "jet_lcase", 1, 1, K::Scalar, true},
    {"Space", "jet_space", 1, 1, K::Scalar, true},
    {"String", "jet_string", 2, 2, K::Scalar, true},
    {"StrComp", "jet_strcomp", 2, 3, K::Scalar, false},
    {"StrReverse", "jet_strreverse", 1, 1, K::Scalar, true},
    {"Asc", "jet_asc", 1, 1, K::Scalar, false},
    {"Chr", "jet_chr", 1, 1, K::Scalar, true},
    {"Format", "jet_format", 1, 2, K::Scalar, true},
    {"StrConv", "jet_strconv", 2, 3, K::Scalar, true},
    {"ChrW", "jet_chrw", 1, 1, K::Scalar, true},
    {"AscW", "jet_ascw", 1, 1, K::Scalar, false},
    {"Hex", "jet_hex", 1, 1, K::Scalar, true},
    {"Oct", "jet_oct", 1, 1, K::Scalar, true},

    {"Val", "jet_val", 1, 1, K::Scalar, false},
    {"Str", "jet_str", 1, 1, K::Scalar, true},
    {"CStr", "jet_cstr", 1, 1, K::Scalar, true},
    {"CInt", "jet_cint", 1, 1, K::Scalar, false},
    {"CLng", "jet_clng", 1, 1, K::Scalar, false},
    {"CByte", "jet_cbyte", 1, 1, K::Scalar, false},
    {"CDbl", "jet_cdbl", 1, 1, K::Scalar, false},
    {"CSng", "jet_csng", 1, 1, K::Scalar, false},
    {"CCur", "jet_ccur", 1, 1, K::Scalar, false},
    {"CDec", "jet_cdec", 1, 1, K::Scalar, false},
    {"CDate", "jet_cdate", 1, 1, K::Scalar, false},
    {"CBool", "jet_cbool", 1, 1, K::Scalar, false},
    {"CVDate", "jet_cdate", 1, 1, K::Scalar, false},
    {"CVar", "jet_cvar", 1, 1, K::Scalar, false},

    {"Date", "jet_date", 0, 0, K::Scalar, false},
    {"Time", "jet_time", 0, 0, K::Scalar, false},
    {"Now", "jet_now", 0, 0, K::Scalar, false},
    {"Year", "jet_year", 1, 1, K::Scalar, false},
    {"Month", "jet_month", 1, 1, K::Scalar, false},
    {"Day", "jet_day", 1, 1, K::Scalar, false},
    {"Hour", "jet_hour", 1, 1, K::Scalar, false},
    {"Minute", "jet_minute", 1, 1, K::Scalar, false},
    {"Second", "jet_second", 1, 1, K::Scalar, false},
    {"Weekday", "jet_weekday", 1, 2, K::Scalar, false},
    {"MonthName", "jet_monthname", 1, 2, K::Scalar, true},
    {"WeekdayName", "jet_weekdayname", 1, 3, K::Scalar, true},
    {"DateAdd", "jet_dateadd", 3, 3, K::Scalar, false},
    {"DateDiff", "jet_datediff", 3, 5, K::Scalar, false},
    {"DatePart", "jet_datepart", 2, 4, K::Scalar, false},
    {"DateSerial", "jet_dateserial", 3, 3, K::Scalar, false},
    {"DateValue", "jet_datevalue", 1, 1, K::Scalar, false},
    {"TimeSerial", "jet_timeserial", 3, 3, K::Scalar, false},
    {"TimeValue", "jet_timevalue", 1, 1, K::Scalar, false},

    {"Abs", "jet_abs", 1, 1, K::Scalar, false},
    {"Int", "jet_int", 1, 1, K::Scalar, false},
    {"Fix", "jet_fix", 1, 1, K::Scalar, false},
    {"Round", "jet_round", 1, 2, K::Scalar, false},
    {"Sgn", "jet_sgn", 1, 1, K::Scalar, false},
    {"Sqr", "jet_sqr", 1, 1, K::Scalar, false},
    {"Exp", "jet_exp", 1, 1, K::Scalar, false},
    {"Log", "jet_log", 1, 1, K::Scalar, false},
    {"Rnd", "jet_rnd", 0, 1, K::Scalar, false},
    {"Atn", "jet_atn", 1, 1, K::Scalar, false},
    {"Sin", "jet_sin", 1, 1, K::Scalar, false},
    {"Cos", "jet_cos", 1, 1, K::Scalar, false},
    {"Tan", "jet_tan", 1, 1, K::Scalar, false},

    {"Count", "count", 1, 1, K::Count, false},
    {"Sum", "jet_sum", 1, 1, K::Aggregate, false},
    {"Avg", "jet_avg", 1, 1, K::Aggregate, false},
    {"Min", "min", 1, 1, K::Aggregate, false},
    {"Max", "max", 1, 1, K::Aggregate, false},
    {"First", "jet_first", 1, 1, K::Aggregate, false},
    {"Last", "jet_last", 1, 1, K::Aggregate, false},
    {"StDev", "jet_stdev", 1, 1, K::Aggregate, false},
    {"StDevP", "jet_stdevp", 1, 1, K::Aggregate, false},
    {"Var", "jet_var", 1, 1, K::Aggregate, false},
    {"VarP", "jet_varp", 1, 1, K::Aggregate, false},
};

} // namespace

const FunctionSpec* findFunction(const QString& name)
{
    // Works on a copy because the suffix is cut off. Only one $ goes: "Left$" becomes "Left",
    // while "Left$$" becomes "Left$" and finds nothing. The cut applies to any name, so "Abs$"
    // finds Abs too.
    QString bare = name;
    if (bare.endsWith(u'$'))
        bare.chop(1);
    // The whole name must match, so "LEFT" finds Left but "Lef" does not. The loop variable has to
    // stay a reference, since its address is returned.
    for (const FunctionSpec& f : kFunctions)
        if (bare.compare(QLatin1String(f.jetName), Qt::CaseInsensitive) == 0)
            return &f;
    // Null is the only sign of an unknown name, so test the result before using it.
    return nullptr;
}

} // namespace sorvane::data::jetsql
