#include "data/core/JetDate.h"

#include <cmath>
#include <cstdio>

namespace sorvane::data {

namespace {
// 1899-12-30 is day 0 here; it is day -25569 from 1970-01-01.
constexpr std::int64_t kEpochShift = 25569;
} // namespace

std::int64_t daysFromCivil(int y, int m, int d)
{
    // Howard Hinnant's days_from_civil, shifted to the Jet epoch.
    y -= m <= 2;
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
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

double jetToLinear(double stored)
{
    if (stored >= 0)
        return stored;
    const double whole = std::ceil(stored); // the date part, counted back
    const double fraction = whole - stored; // the time of day, counted forward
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

namespace {
// The civil date of a day number and the time of a second of that day
// (0..86399).
CivilDateTime civilAt(std::int64_t days, std::int64_t secondOfDay)
{
    CivilDateTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return t;
}
} // namespace

std::int64_t dateSeconds(const CivilDateTime& t)
{
    return daysFromCivil(t.year, t.month, t.day) * 86400 + std::int64_t(t.hour) * 3600 + std::int64_t(t.minute) * 60
        + t.second;
}

CivilDateTime civilFromSeconds(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return civilAt(days, rest);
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
    return civilAt(days, secs);
}

double toJetDouble(const CivilDateTime& t)
{
    const double days = static_cast<double>(daysFromCivil(t.year, t.month, t.day));
    const double fraction = (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
    return linearToJet(days + fraction);
}

// Both directions by hand: they run for every date of every loaded row, and
// stdio's formatting and scanning were the larger part of a table's load.
namespace {
void put(char*& p, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    p += digits;
}

bool digitsAt(std::string_view s, std::size_t at, int count, int& out)
{
    if (at + static_cast<std::size_t>(count) > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char c = s[at + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}
} // namespace

std::string toIsoText(const CivilDateTime& t)
{
    std::string out;
    toIsoText(t, out);
    return out;
}

void toIsoText(const CivilDateTime& t, std::string& out)
{
    if (t.year < 0 || t.year > 9999) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
        out.assign(buf);
        return;
    }
    out.resize(19);
    char* p = out.data();
    put(p, t.year, 4);
    *p++ = '-';
    put(p, t.month, 2);
    *p++ = '-';
    put(p, t.day, 2);
    *p++ = ' ';
    put(p, t.hour, 2);
    *p++ = ':';
    put(p, t.minute, 2);
    *p++ = ':';
    put(p, t.second, 2);
}

std::optional<CivilDateTime> fromIsoText(std::string_view s)
{
    CivilDateTime t;
    if (!(digitsAt(s, 0, 4, t.year) && s.size() >= 10 && s[4] == '-' && digitsAt(s, 5, 2, t.month) && s[7] == '-'
          && digitsAt(s, 8, 2, t.day)))
        return std::nullopt;
    if (s.size() > 10) {
        if (s[10] != ' ' && s[10] != 'T')
            return std::nullopt;
        if (!(s.size() == 16 || s.size() == 19) || !digitsAt(s, 11, 2, t.hour) || s[13] != ':'
            || !digitsAt(s, 14, 2, t.minute))
            return std::nullopt;
        t.second = 0;
        if (s.size() == 19 && (s[16] != ':' || !digitsAt(s, 17, 2, t.second)))
            return std::nullopt;
    }
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

} // namespace sorvane::data
