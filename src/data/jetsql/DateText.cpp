#include "data/jetsql/DateText.h"

#include <QRegularExpression>

namespace sorvane::data::jetsql {

// The month must be 1 or more. Century years are leap years when divisible by 400: February has 28
// days in 1900 and 29 in 2000.
int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[(month - 1) % 12];
}

bool isValidCivil(const CivilDateTime& t)
{
    return t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1
        && t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59
        && t.second >= 0 && t.second <= 59;
}

QString isoText(const CivilDateTime& t) { return QString::fromStdString(toIsoText(t)); }

namespace {

// The number of digits decides, not the value: "24" is 2024, but "0024" stays 24 and is later
// refused as below year 100.
int fullYear(const QString& digits)
{
    const int y = digits.toInt();
    if (digits.size() <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

// Reads four groups starting at `first`: hour, minute, second and AM/PM mark. A missing time
// leaves t as it is and counts as success.
bool applyTime(const QRegularExpressionMatch& m, int first, CivilDateTime& t)
{
    if (!m.hasCaptured(first))
        return true;
    t.hour = m.captured(first).toInt();
    t.minute = m.captured(first + 1).toInt();
    t.second = m.hasCaptured(first + 2) ? m.captured(first + 2).toInt() : 0;
    const QString ampm = m.captured(first + 3).toUpper();
    if (!ampm.isEmpty()) {
        // With a mark the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes
        // 13. Without one, isValidCivil checks the hour.
        if (t.hour < 1 || t.hour > 12)
            return false;
        if (ampm.startsWith(u'A'))
            t.hour = t.hour == 12 ? 0 : t.hour;
        else
            t.hour = t.hour == 12 ? 12 : t.hour + 12;
    }
    return true;
}

} // namespace

std::optional<CivilDateTime> parseDateText(const QString& text)
{
    const QString s = text.trimmed();
    if (auto iso = fromIsoText(s.toStdString()); iso && isValidCivil(*iso))
        return iso;

#define SORVANE_TIME R"((?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*(AM|PM|A|P)?))"
    // The \2 demands the same separator twice, so 2024-3/1 does not match. The separator is itself
    // a group, which puts the time at groups 5 to 8; in timeRe it is at 1 to 4. applyTime's
    // `first` must follow any change to the groups.
    static const QRegularExpression dateRe(
        QStringLiteral(R"(^(\d{1,4})([/\-])(\d{1,2})\2(\d{1,4})(?:\s+)" SORVANE_TIME R"()?$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression timeRe(QStringLiteral("^" SORVANE_TIME "$"),
                                           QRegularExpression::CaseInsensitiveOption);
#undef SORVANE_TIME

    CivilDateTime t;
    if (const auto m = dateRe.match(s); m.hasMatch()) {
        // Three or four leading digits mean year first; otherwise the order is month, day, year,
        // so 3/1/24 is 2024-03-01.
        if (m.captured(1).size() >= 3) {
            t.year = m.captured(1).toInt();
            t.month = m.captured(3).toInt();
            t.day = m.captured(4).toInt();
            if (m.captured(4).size() > 2)
                return std::nullopt;
        } else {
            if (m.captured(4).size() == 3)
                return std::nullopt;
            t.month = m.captured(1).toInt();
            t.day = m.captured(3).toInt();
            t.year = fullYear(m.captured(4));
        }
        if (!applyTime(m, 5, t))
            return std::nullopt;
    } else if (const auto m2 = timeRe.match(s); m2.hasMatch()) {
        // Sets just the time; year, month and day keep the defaults of CivilDateTime.
        if (!applyTime(m2, 1, t))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!isValidCivil(t))
        return std::nullopt;
    return t;
}

} // namespace sorvane::data::jetsql
