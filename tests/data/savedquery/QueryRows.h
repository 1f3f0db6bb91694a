#pragma once
// Writing MSysQueries rows compactly in tests.
#include "data/savedquery/SavedQuery.h"

#include <optional>

namespace sorvane::data::savedquery::test {

inline QueryRow row(int attribute, const char* name1 = "", const char* name2 = "", const char* expression = "",
                    std::optional<int> flag = std::nullopt)
{
    QueryRow r;
    r.attribute = attribute;
    r.name1 = QString::fromUtf8(name1);
    r.name2 = QString::fromUtf8(name2);
    r.expression = QString::fromUtf8(expression);
    r.flag = flag.value_or(0);
    r.flagNull = !flag.has_value();
    return r;
}

// A select query's frame: start, type 1, flags, then the given rows, end.
inline std::vector<QueryRow> selectQuery(int flags, std::vector<QueryRow> body, const char* top = "")
{
    std::vector<QueryRow> rows{row(0, "", "", "", 0), row(1, "", "", "", 1), row(3, top, "", "", flags)};
    rows.insert(rows.end(), body.begin(), body.end());
    rows.push_back(row(255));
    return rows;
}

// Collapses blanks and drops the brackets around plain names and a final
// semicolon, so that SQL written by hand compares with the rebuilt text.
QString normalizedSql(const QString& sql);

} // namespace sorvane::data::savedquery::test
