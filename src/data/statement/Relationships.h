#pragma once
// Enforced relationships of a file (MSysRelationships rows whose grbit does
// not say "not enforced"): a child table's columns refer to a parent table's
// key. Checked and cascaded on the connection's SQLite copy.
#include "data/core/Catalogue.h"
#include "wire/Wire.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace sorvane::data {

struct Relationship {
    QString name;
    QString parent, child;                        // canonical table names
    std::vector<int> parentColumns, childColumns; // column indexes, in the relationship's order
    bool cascadeUpdates = false;
    bool cascadeDeletes = false;
    bool nullsOnDelete = false; // a deleted parent sets the children's keys to Null

    wire::Row parentKey(const wire::Row& row) const { return pick(row, parentColumns); }
    wire::Row childKey(const wire::Row& row) const { return pick(row, childColumns); }
    void setChildKey(wire::Row& row, const wire::Row& key) const;
    // Jet checks no key with a Null in it.
    static bool hasNull(const wire::Row& key);
    static bool sameKey(const wire::Row& a, const wire::Row& b);

    // Rowids of the child's rows that refer to the key, in the copy as it is now.
    // sqlName: the SQLite table of the table's copy.
    std::vector<std::int64_t> referring(sqlite3* db, const TableSchema& child, const QString& sqlName,
                                        const wire::Row& key) const;
    bool parentExists(sqlite3* db, const TableSchema& parent, const QString& sqlName, const wire::Row& key) const;

private:
    static wire::Row pick(const wire::Row& row, const std::vector<int>& columns);
};

// grbit bits of MSysRelationships.
inline constexpr std::int64_t kRelationNotEnforced = 0x2;
inline constexpr std::int64_t kRelationCascadeUpdates = 0x100;
inline constexpr std::int64_t kRelationCascadeDeletes = 0x1000;
inline constexpr std::int64_t kRelationNullsOnDelete = 0x2000;

// The enforced relationships between tables of the catalogue, from the copy
// of MSysRelationships. find gives the catalogue entry of a table name.
std::vector<Relationship> readRelationships(sqlite3* db, const TableSchema& relationships, const QString& sqlName,
                                            const std::function<const TableSchema*(const QString&)>& find);

} // namespace sorvane::data
