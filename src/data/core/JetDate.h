#pragma once
// Jet date values. The file stores a double: days since 1899-12-30 in its
// integer part and the time of day in its fraction; before day zero the
// integer part counts back while the fraction still counts forward
// (-1.25 is 1899-12-29 06:00). Inside SQLite a date is the text
// "YYYY-MM-DD HH:MM:SS", which sorts and compares in date order for the
// years 100 to 9999 that Access allows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::data {

struct CivilDateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// Days since 1899-12-30 (may be negative) <-> civil date, proleptic Gregorian.
std::int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(std::int64_t days, int& year, int& month, int& day);

// Seconds since 1899-12-30 00:00, linear (negative before), for a civil date
// and time, and back. Date arithmetic and the result columns both count so.
std::int64_t dateSeconds(const CivilDateTime& t);
CivilDateTime civilFromSeconds(std::int64_t seconds);

// The stored Jet double -> civil date and time, rounded to the second.
CivilDateTime fromJetDouble(double stored);
// Civil date and time -> the Jet double as Access stores it.
double toJetDouble(const CivilDateTime& t);

// Linear day number (negative dates counted straight back) used for
// arithmetic: DateAdd, DateDiff, date + n.
double jetToLinear(double stored);
double linearToJet(double linear);

// "YYYY-MM-DD HH:MM:SS"
std::string toIsoText(const CivilDateTime& t);
// The same into out, reusing its storage (loads write one per row).
void toIsoText(const CivilDateTime& t, std::string& out);
// Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS" (also with
// 'T'); nothing else.
std::optional<CivilDateTime> fromIsoText(std::string_view text);

} // namespace sorvane::data
