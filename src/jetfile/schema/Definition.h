#pragma once
// A table definition (its TDEF) as stored, every byte kept: the header, the
// per-index counters, the column blocks and their names, the real and logical
// index entries and the logical names, and the usage maps of long-value
// columns that close it. Schema changes read and set the fields they need
// through the accessors; the bytes nobody knows a meaning for go back as
// they were read, so a definition read and written again is unchanged.
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::jetfile::schema {

inline constexpr std::uint8_t kFixedColumn = 0x01, kUpdatableColumn = 0x02, kAutoLongColumn = 0x04,
                              kAutoGuidColumn = 0x40;
inline constexpr std::uint8_t kCompressedText = 0x01; // Jet 4 extended column flag
inline constexpr std::uint8_t kUserTable = 0x4e, kSystemTable = 0x53;

// One column block (18 bytes in Jet 3, 25 in Jet 4) and the column's name.
struct ColumnBlock {
    bool jet3 = false;
    std::vector<std::uint8_t> raw;
    std::string name; // UTF-8

    static ColumnBlock blank(const Format& f);

    int type() const;
    void setType(int v);
    int number() const;
    void setNumber(int v);
    int varIndex() const;
    void setVarIndex(int v);
    int columnId() const;
    void setColumnId(int v);
    int flags() const;
    void setFlags(int v);
    int extFlags() const; // 0 in Jet 3, which has no such byte
    void setExtFlags(int v);
    int fixedOffset() const;
    void setFixedOffset(int v);
    int length() const;
    void setLength(int v);
    int precision() const;
    int scale() const;
    void setPrecisionScale(int precision, int scale);
    // Text sort order: Jet 4 lcid and version, Jet 3 lcid (and the code page
    // in the misc field).
    std::uint16_t sortLcid() const;
    std::uint8_t sortVersion() const;
    void setSortOrder(std::uint16_t lcid, std::uint8_t version);
    void setCodePage(std::uint16_t codePage); // Jet 3 text columns

    bool fixed() const { return flags() & kFixedColumn; }
};

// One real index entry (39 / 52 bytes) and its counters (8 / 12 bytes).
struct RealIndexBlock {
    bool jet3 = false;
    std::vector<std::uint8_t> counters;
    std::vector<std::uint8_t> raw;

    static RealIndexBlock blank(const Format& f);

    std::vector<std::pair<int, bool>> columns() const; // col_num, ascending
    void setColumns(const std::vector<std::pair<int, bool>>& columns);
    std::uint32_t usageMap() const; // row pointer field
    void setUsageMap(std::uint32_t v);
    std::uint32_t rootPage() const;
    void setRootPage(std::uint32_t v);
    std::uint8_t flags() const;
    void setFlags(std::uint8_t v);
};

// One logical index entry (20 / 28 bytes) and its name.
struct LogicalIndexBlock {
    bool jet3 = false;
    std::vector<std::uint8_t> raw;
    std::string name; // UTF-8

    static LogicalIndexBlock blank(const Format& f);

    int number() const;
    void setNumber(int v);
    int realIndex() const;
    void setRealIndex(int v);
    std::uint8_t relatedTableType() const;
    std::int32_t relatedIndex() const;
    std::uint32_t relatedTablePage() const;
    std::uint8_t cascadeUpdates() const;
    std::uint8_t cascadeDeletes() const;
    void setRelation(std::uint8_t tableType, std::int32_t index, std::uint32_t tablePage, std::uint8_t updates,
                     std::uint8_t deletes);
    std::uint8_t indexType() const; // 0 normal, 1 primary key, 2 foreign key
    void setIndexType(std::uint8_t v);
};

// The used and free-space page maps of one long-value column's pages.
struct LongValueMaps {
    int column = 0;                   // col_num
    std::uint32_t used = 0, free = 0; // row pointer fields
};

class Definition {
public:
    // Throws Damaged for a definition that does not parse.
    static Definition read(PageStore& store, std::uint32_t firstPage, int codePage);
    // The header of a new, empty user table; tag copied from a definition
    // of the same file (Jet 4 repeats it in every block).
    static Definition blank(const Format& f, std::uint32_t tag);

    // The definition's bytes, header included, as one run (pages not split
    // yet). Throws Refused for a Jet 3 name the code page cannot hold.
    std::vector<std::uint8_t> bytes(int codePage) const;

    Format format;
    std::vector<std::uint32_t> pages; // the chain it was read from; empty for a new one
    std::vector<std::uint8_t> header; // 43 / 63 bytes; counts are written from the lists
    std::vector<ColumnBlock> columns; // in stored order
    std::vector<RealIndexBlock> realIndexes;
    std::vector<LogicalIndexBlock> logicalIndexes;
    std::vector<LongValueMaps> longValueMaps;

    std::uint32_t tag() const; // Jet 4 structure tag; 0 for Jet 3
    std::uint32_t rowCount() const;
    void setRowCount(std::uint32_t v);
    std::uint32_t autoNumber() const;
    void setAutoNumber(std::uint32_t v);
    std::uint8_t tableType() const;
    int maxColumns() const;
    void setMaxColumns(int v);
    int varColumns() const;
    void setVarColumns(int v);
    std::uint32_t ownedPages() const; // row pointer fields
    void setOwnedPages(std::uint32_t v);
    std::uint32_t freePages() const;
    void setFreePages(std::uint32_t v);

    const ColumnBlock* column(int number) const;
    ColumnBlock* column(int number);
    const ColumnBlock* columnNamed(const std::string& name) const; // case-insensitive (ASCII)
};

// Writes a definition's bytes over its chain of pages: the first page holds
// the first page-size bytes, each further page eight bytes of page header
// and the next piece. Pages are added from the store when the definition has
// grown and given back when it has shrunk; chain receives the pages used.
void storeDefinition(PageStore& store, std::vector<std::uint32_t>& chain, const std::vector<std::uint8_t>& bytes);

// Names compared as Jet compares object names: without regard to ASCII case.
bool sameName(const std::string& a, const std::string& b);

} // namespace sorvane::jetfile::schema
