#pragma once
// The system tables a schema change reads and writes: MSysObjects (one row
// per object: its definition page as Id, its container as ParentId, name,
// type, dates, owner, properties), MSysACEs (the permissions of each
// object) and MSysRelationships (one row per column pair of a relationship).
// Rows are read with their pointers, so that changes can name them.
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"
#include "jetfile/TableDef.h"
#include "wire/Wire.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::jetfile::schema {

// A table's definition and its live rows, in stored order.
struct StoredTable {
    TableDef def;
    std::vector<std::pair<RowPointer, wire::Row>> rows;

    // Position of a column in a row (catalogue order); Damaged if the table
    // has no such column.
    std::size_t at(const std::string& column) const;
};

StoredTable readStoredTable(PageStore& store, int codePage, std::uint32_t page, const std::string& name);

// MSysObjects types and the ids of the containers Jet keeps objects under.
namespace objtype {
inline constexpr int Table = 1, Container = 3, Query = 5, LinkedTable = 6, Relationship = 8, LinkedOdbc = 4;
}

struct CatalogueObject {
    RowPointer where;
    std::int64_t id = 0;
    std::int64_t parentId = 0;
    int type = 0;
    std::int64_t flags = 0;
    std::string name;
    const wire::Row* row = nullptr;

    std::uint32_t page() const { return std::uint32_t(id) & 0x00ffffff; }
    bool system() const { return (flags & 0x80000002) != 0; }
};

class SystemTables {
public:
    SystemTables(PageStore& store, int codePage);

    StoredTable objects;       // MSysObjects
    StoredTable aces;          // MSysACEs
    StoredTable relationships; // MSysRelationships

    std::vector<CatalogueObject> list() const;
    std::int64_t tablesContainer() const { return tables_; }
    std::int64_t relationshipsContainer() const { return relations_; }
    // An object under the Tables container (tables, queries, linked tables),
    // by name without regard to case.
    std::optional<CatalogueObject> inTables(const std::string& name) const;
    std::optional<CatalogueObject> table(const std::string& name) const; // type 1 only
    std::optional<CatalogueObject> byId(std::int64_t id) const;
    std::optional<CatalogueObject> relationship(const std::string& name) const;
    // The next id for an object without a definition page of its own (a
    // relationship): one more than the highest such id.
    std::int64_t nextDocumentId() const;
    // The owner a new object gets: that of the user tables, else the database's.
    wire::Value newOwner() const;
    // The permissions a new object of this type gets: those of an existing
    // object of the same type, else what its container passes on.
    std::vector<wire::Row> newPermissions(int type, std::int64_t objectId) const;
    // Rows of MSysACEs and MSysRelationships that name an object.
    std::vector<RowPointer> permissionRows(std::int64_t objectId) const;

    std::uint32_t acesPage() const { return acesPage_; }
    std::uint32_t relationshipsPage() const { return relationsPage_; }

private:
    std::int64_t tables_ = 0, relations_ = 0, database_ = 0;
    std::uint32_t acesPage_ = 0, relationsPage_ = 0;
};

} // namespace sorvane::jetfile::schema
