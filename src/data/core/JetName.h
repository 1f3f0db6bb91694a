#pragma once
// A name as a Jet delimited identifier: [name], with a closing bracket
// doubled, so blanks, reserved words and any "]" stay inside the one name.
#include <QString>

namespace sorvane::data {

inline QString bracketedName(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

} // namespace sorvane::data
