#pragma once
// Reading dates written as text: #date# literals and the text that CDate,
// DateValue and the date functions take. Dates inside SQLite are
// "YYYY-MM-DD HH:MM:SS" (data/core/JetDate.h).
#include "data/core/JetDate.h"

#include <QString>
#include <optional>

namespace sorvane::data::jetsql {

// yyyy-mm-dd, yyyy/m/d, m/d/yyyy, m/d/yy, m-d-yyyy, each with an optional
// time h:mm[:ss] [AM|PM]; a time alone is on 1899-12-30. Two-digit years
// 00-29 are 2000-2029, 30-99 are 1930-1999, as Jet reads them.
std::optional<CivilDateTime> parseDateText(const QString& text);

bool isValidCivil(const CivilDateTime& t);
int daysInMonth(int year, int month);

QString isoText(const CivilDateTime& t);

} // namespace sorvane::data::jetsql
