#include "data/JetDate.h"

#include <cmath>
#include <cstdio>

namespace sorvane::data {

namespace {
// 1899-12-30 is day 0 here; it is day -25569 from 1970-01-01.
constexpr std::int64_t kEpochShift = 25569;
} // namespace

// Years are counted from March, so the leap day falls at the end and month lengths follow one
// formula. 1900-01-01 becomes year 1899, era 4, year of era 299, day of year 306, and comes out as
// day 2.
std::int64_t daysFromCivil(int y, int m, int d)
{
    // Howard Hinnant's days_from_civil, shifted to the Jet epoch.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + kEpochShift;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468 - kEpochShift;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days counted so far, so that dividing by 365 gives the right year even on
    // a leap year's last day.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so the civil year is one higher.
    year = static_cast<int>(y + (month <= 2));
}

// Before day 0 a stored value is a negative date part with the time of day added to its magnitude.
// -1.25 is day -1 at 06:00: whole is -1, fraction 0.25, and the linear result -0.75. Flooring the
// stored value directly would give day -2 at 18:00.
double jetToLinear(double stored)
{
    if (stored >= 0)
        return stored;
    const double whole = std::ceil(stored);   // the date part, counted back
    const double fraction = whole - stored;   // the time of day, counted forward
    return whole + fraction;
}

double linearToJet(double linear)
{
    if (linear >= 0)
        return linear;
    const double whole = std::floor(linear);
    const double fraction = linear - whole;
    if (fraction == 0)
        return whole;
    // Date part whole, time forward: stored as -(|whole| + fraction).
    return whole - fraction;
}

CivilDateTime fromJetDouble(double stored)
{
    const double linear = jetToLinear(stored);
    std::int64_t days = static_cast<std::int64_t>(std::floor(linear));
    std::int64_t secs = std::llround((linear - static_cast<double>(days)) * 86400.0);
    if (secs >= 86400) {
        ++days;
        secs -= 86400;
    }
    CivilDateTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    return t;
}

double toJetDouble(const CivilDateTime& t)
{
    const double days = static_cast<double>(daysFromCivil(t.year, t.month, t.day));
    const double fraction = (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
    return linearToJet(days + fraction);
}

std::string toIsoText(const CivilDateTime& t)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d",
                  t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

std::optional<CivilDateTime> fromIsoText(const std::string& s)
{
    CivilDateTime t;
    int consumed = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &t.year, &t.month, &t.day, &consumed) != 3 || consumed != 10)
        return std::nullopt;
    if (s.size() > 10) {
        if (s[10] != ' ' && s[10] != 'T')
            return std::nullopt;
        int n = 0;
        const std::string rest = s.substr(11);
        if (std::sscanf(rest.c_str(), "%2d:%2d:%2d%n", &t.hour, &t.minute, &t.second, &n) == 3 && n == 8 && rest.size() == 8) {
        } else if (std::sscanf(rest.c_str(), "%2d:%2d%n", &t.hour, &t.minute, &n) == 2 && n == 5 && rest.size() == 5) {
            t.second = 0;
        } else {
            return std::nullopt;
        }
    }
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

} // namespace sorvane::data
