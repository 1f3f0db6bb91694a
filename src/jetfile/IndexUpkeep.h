#pragma once
// How applying a change keeps a table's indexes: the writer hands over, once
// per table, every row that leaves a place and every row that takes one (an
// update is both: old values at the old place, new values at the new one).
// The index code checks unique keys for all of them before it changes a page.
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"
#include "jetfile/TableDef.h"
#include "wire/Wire.h"

#include <functional>
#include <memory>
#include <vector>

namespace sorvane::jetfile {

struct PlacedRow {
    RowPointer where;
    const wire::Row* row; // catalogue order
};

class TableIndexes {
public:
    virtual ~TableIndexes() = default;
    // Column numbers that any index of the table keys on.
    virtual std::vector<int> keyColumns() const = 0;
    // Throws Refused (unique key, a key it cannot encode) before changing
    // anything.
    virtual void apply(const std::vector<PlacedRow>& removed, const std::vector<PlacedRow>& added) = 0;
    // Walks every changed index in key order and checks it against the rows;
    // throws Damaged when an index is out of order or incomplete.
    virtual void verify(PageStore& store) = 0;
};

class IndexUpkeep {
public:
    virtual ~IndexUpkeep() = default;
    // nullptr for a table without indexes. addOwnedPage registers a page in
    // the table's map of owned pages, for index code that needs it.
    virtual std::unique_ptr<TableIndexes> open(PageStore& store, const TableDef& table,
                                               const std::function<void(std::uint32_t)>& addOwnedPage) = 0;
};

// Until the index code is wired in: knows which columns the indexes key on
// and refuses every change that would alter an index.
class RefusingIndexUpkeep : public IndexUpkeep {
public:
    std::unique_ptr<TableIndexes> open(PageStore& store, const TableDef& table,
                                       const std::function<void(std::uint32_t)>& addOwnedPage) override;
};

} // namespace sorvane::jetfile
