#pragma once
// A table's definition (its TDEF pages): counts, the autonumber counter, the
// usage maps, the columns. Index sections are not interpreted here; their
// bytes start at indexSectionsAt of the joined definition.
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane::jetfile {

namespace coltype {
inline constexpr int Bool = 1, Byte = 2, Int = 3, Long = 4, Currency = 5, Single = 6, Double = 7, DateTime = 8,
                     Binary = 9, Text = 10, Ole = 11, Memo = 12, Guid = 15, Numeric = 16, BigBinary = 17;

// The length of a fixed-size column of this type (a Boolean is declared one
// byte long though its value is its bit in the null mask); 0 for the types
// whose values vary in size.
int fixedLength(int type);
} // namespace coltype

struct Column {
    std::string name; // UTF-8
    int type = 0;
    int number = 0;      // col_num: its bit in the null mask, order in the catalogue
    int varIndex = 0;    // entry in a row's variable offset table
    int fixedOffset = 0; // in a row's fixed part (after the column count)
    int length = 0;      // bytes (Jet 4 text: 2 per character)
    int flags = 0;
    int extFlags = 0; // Jet 4 only
    int precision = 0;
    int scale = 0;

    bool fixed() const { return flags & 0x01; }
    bool autoLong() const { return (flags & 0x04) && type == coltype::Long; }
    bool autoGuid() const { return (flags & 0x40) && type == coltype::Guid; }
    bool compressedText() const { return extFlags & 0x01; }
    bool longValue() const { return type == coltype::Memo || type == coltype::Ole; }
};

struct TableDef {
    std::string name;
    std::uint32_t page = 0;           // first definition page
    std::vector<std::uint32_t> pages; // the chain
    std::uint32_t rowCount = 0;
    std::uint32_t autoNumber = 0; // the last value handed out
    std::uint8_t tableType = 0;
    int maxColumns = 0;
    int varColumns = 0;
    std::uint32_t logicalIndexCount = 0;
    std::uint32_t realIndexCount = 0;
    RowPointer ownedPages;
    RowPointer freeSpacePages;
    std::vector<Column> columns;          // ascending by number: the catalogue order
    std::vector<std::uint8_t> definition; // the chain's data joined
    std::size_t indexSectionsAt = 0;

    int fixedLength() const; // bytes of a row's fixed part
    const Column* find(const std::string& column) const;
};

TableDef readTableDef(PageStore& store, std::uint32_t page, int codePage);
// The data of the definition pages chained from `first`, joined (each page
// after the first without its 8-byte header); their numbers go to pages.
// Throws Damaged for a chain that loops or a page of another kind.
std::vector<std::uint8_t> joinDefinitionPages(PageStore& store, std::uint32_t first, std::vector<std::uint32_t>& pages);
void writeRowCount(PageStore& store, const TableDef& t, std::uint32_t rows);
void writeAutoNumber(PageStore& store, const TableDef& t, std::uint32_t last);

} // namespace sorvane::jetfile
