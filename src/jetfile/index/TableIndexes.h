#pragma once
// The indexes of one table, kept as the writer changes its rows: the index
// side of IndexUpkeep. Every real index of the table is an IndexTree; a
// change is checked against all of them (unique keys, keys that can be
// written, NULLs where an index disallows them) before any page changes.
#include "jetfile/IndexUpkeep.h"
#include "jetfile/TableDef.h"
#include "jetfile/index/IndexDefinition.h"
#include "jetfile/index/IndexKey.h"

#include <map>
#include <vector>

namespace sorvane::jetfile::index {

// The index sections of a definition that readTableDef has read.
IndexSections readIndexSections(const TableDef& table, const Format& format, int codePage);

// Key columns of a real index in its column order, with their types and the
// sort order of text columns (read from the column blocks of the definition).
std::vector<KeyColumn> keyColumnsOf(const TableDef& table, const RealIndex& index, const Format& format);

// Positions in TableDef::columns (the order of a wire::Row) of the index's columns.
std::vector<std::size_t> valuePositions(const TableDef& table, const RealIndex& index);

class JetIndexUpkeep : public IndexUpkeep {
public:
    // codePage: the database's, for Jet 3 index names and text values.
    explicit JetIndexUpkeep(int codePage) : codePage_(codePage) {}
    // addOwnedPage is not used: index pages are recorded in the index's own
    // usage map, where Access keeps them.
    std::unique_ptr<TableIndexes> open(PageStore& store, const TableDef& table,
                                       const std::function<void(std::uint32_t)>& addOwnedPage) override;

    // Rows given to the indexes by apply(), per table definition page: the
    // verification compares their keys with the entries (the entries of
    // other rows are covered by the structural check).
    using Placed = std::vector<std::pair<RowPointer, wire::Row>>;
    // What apply() did to a table's indexes, per table definition page.
    enum class Applied { Not, Nothing, Changed };

private:
    int codePage_;
    std::map<std::uint32_t, Placed> placed_;
    std::map<std::uint32_t, Applied> applied_;
};

} // namespace sorvane::jetfile::index
