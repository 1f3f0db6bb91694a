#pragma once
// The texts of a result's values. Edit texts are exact and re-readable (for
// copying and measuring); display texts are what a cell shows.
//
//   type        edit text                       display text
//   NULL        ""                              ""
//   Boolean     True / False                    True / False
//   Double      shortest round-trip digits      15 significant digits
//               (1.7976931348623157E+308)       (1.79769313486232E+308)
//   Single      shortest digits of the float    7 significant digits
//               (3.14, not 3.1400001049041748)
//   Currency    exactly 4 decimals (88.8888)    2 decimals (88.89)
//   Numeric     its scale's decimals            the same
//   Date/time   yyyy/M/d, plus H:mm:ss when the time is not midnight, in
//               both: the general date a user sees is the one copied
//               (a result's canonical text keeps YYYY-MM-DD HH:MM:SS)
//   Binary/OLE  upper-case hex of every byte    (二进制数据)
//   Text, Memo, GUID: the text itself in both.
// Exponents are written E+nn / E-nn, used below 1E-5 and from 1E+15 on.
#include "data/core/JetDate.h"

#include <QString>
#include <string>
#include <string_view>

namespace sorvane::data {

QString booleanText(bool value);
QString doubleText(double value, bool display);
QString singleText(double value, bool display);
QString fixedText(double value, int decimals);
QString dateText(const CivilDateTime& t);
QString hexText(std::string_view bytes);
QString binaryDisplayText();

// The same texts appended to a byte buffer (ASCII), for code that makes
// many of them and wants no string object per value.
void appendFixedText(std::string& out, double value, int decimals);
void appendDateText(std::string& out, const CivilDateTime& t);

} // namespace sorvane::data
