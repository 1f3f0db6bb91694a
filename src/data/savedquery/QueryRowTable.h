#pragma once
// The MSysQueries table as the reader sends it, grouped into the rows of
// each saved query. Columns are found by name: Jet 3 files lack LvExtra.
#include "data/savedquery/SavedQuery.h"
#include "wire/Wire.h"

#include <QStringList>

#include <map>

namespace sorvane::data::savedquery {

class QueryRowTable {
public:
    // columnNames: MSysQueries' columns in catalogue order. Throws DataError
    // when one of ObjectId, Attribute, Order, Name1, Name2, Expression, Flag is missing.
    explicit QueryRowTable(const QStringList& columnNames);

    // One MSysQueries row, one value per column in catalogue order.
    void add(const wire::Row& values);

    // The rows whose ObjectId is objectId, in stored order; empty if none.
    const std::vector<QueryRow>& rowsOf(int objectId) const;

private:
    int objectId_ = -1, attribute_ = -1, order_ = -1, name1_ = -1, name2_ = -1, expression_ = -1, flag_ = -1;
    int width_ = 0;
    std::map<int, std::vector<QueryRow>> rows_;
};

} // namespace sorvane::data::savedquery
