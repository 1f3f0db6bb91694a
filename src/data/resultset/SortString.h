#pragma once
// The sort string of a data set: "NAME", "NAME DESC", "A ASC, B DESC", with
// any blanks around the parts. A name may hold blanks itself ("Unit Price
// DESC") or be written in brackets ("[Unit Price]").
#include <QString>
#include <vector>

namespace sorvane::data {

struct SortKey {
    QString name;
    bool descending = false;
};

// Empty (or blank) text gives no keys. Throws DataError for an empty part
// such as "A,,B".
std::vector<SortKey> parseSortString(const QString& text);

} // namespace sorvane::data
