#pragma once
// A table's indexes as its definition (TDEF) describes them, as plain data.
//
// Jet keeps two lists. A real index is the B-tree itself: up to ten columns
// with their order, the root page, flags, its own usage map. A logical index
// is what users see by name (an index, the primary key, one side of an
// enforced relationship); several logical indexes may share one real index.
#include "jetfile/Bytes.h"
#include "jetfile/PageStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::jetfile::index {

struct IndexColumn {
    int columnNumber = 0; // the column's col_num (its bit in the null mask)
    bool ascending = true;
};

namespace indexflag {
inline constexpr std::uint8_t Unique = 0x01, IgnoreNulls = 0x02, Required = 0x08;
}

struct RealIndex {
    int number = 0;                   // position in the real index list
    std::vector<IndexColumn> columns; // 1 to 10, in key order
    std::uint32_t usageMap = 0;       // row pointer field (page << 8 | row) of its page map
    std::uint32_t rootPage = 0;
    std::uint8_t flags = 0; // raw; see indexflag
    // The two per-index counters kept right after the TDEF header. Jet keeps
    // them loosely (they are not row counts one can rely on); kept as read.
    std::uint32_t counter1 = 0;
    std::uint32_t counter2 = 0;
    std::size_t countersAt = 0;   // offset of counter1 in the definition
    std::size_t definitionAt = 0; // offset of this entry in the definition

    bool unique() const { return flags & indexflag::Unique; }
    bool ignoreNulls() const { return flags & indexflag::IgnoreNulls; }
    bool required() const { return flags & indexflag::Required; }
};

enum class LogicalIndexType : std::uint8_t { Normal = 0, PrimaryKey = 1, ForeignKey = 2 };

struct LogicalIndex {
    std::string name;  // UTF-8
    int number = 0;    // index_num (not always in list order)
    int realIndex = 0; // which real index holds its entries
    LogicalIndexType type = LogicalIndexType::Normal;
    // Foreign keys only (type ForeignKey); other indexes carry -1 / 0 / 4 here.
    std::uint8_t relatedTableType = 0; // 1: this table is the referenced one, 2: the referencing one
    std::int32_t relatedIndex = -1;    // index_num of the other side's logical index
    std::uint32_t relatedTablePage = 0;
    std::uint8_t cascadeUpdates = 0; // 1: updates cascade
    std::uint8_t cascadeDeletes = 0; // 1: deletes cascade, 2: set to NULL
    std::size_t definitionAt = 0;

    bool primaryKey() const { return type == LogicalIndexType::PrimaryKey; }
    bool foreignKey() const { return type == LogicalIndexType::ForeignKey; }
};

struct IndexSections {
    std::vector<RealIndex> real;
    std::vector<LogicalIndex> logical;
    std::size_t end = 0; // first byte after the logical index names
};

// Jet 3 names are in the file's code page; the caller decodes them.
using NameDecoder = std::function<std::string(std::string_view raw)>;

// tdef: the table definition with its pages joined (header included, as read
// from the first page). offset: where the real index entries begin, right
// after the column names. realCount / logicalCount: num_real_idx and num_idx
// from the header. The per-index counters at the fixed place after the header
// are read too. Throws Damaged when anything lies outside tdef or a count
// cannot be.
IndexSections parseIndexSections(ConstBytes tdef, std::size_t offset, int realCount, int logicalCount,
                                 const Format& format, const NameDecoder& jet3Names);

// The index sections written back: the real index entries, the logical ones
// and their names, as parseIndexSections reads them (bytes nobody has found
// a meaning for are written as zeros). The per-index counters are not part
// of them: see writeIndexCounters. Jet 3 names go through jet3Names into the
// file's code page; it returns false for a name that has no such form.
using NameEncoder = std::function<bool(std::string_view utf8, std::string& out)>;
std::vector<std::uint8_t> encodeIndexSections(const IndexSections& s, const Format& format,
                                              const NameEncoder& jet3Names);
// The counters of one real index, at countersAt of the definition.
void writeIndexCounters(MutableBytes tdef, const RealIndex& r, const Format& format);

// Sizes of the pieces, for code that writes definitions.
std::size_t realIndexCountersSize(const Format& format);  // 8 (Jet 3) or 12 (Jet 4) each
std::size_t realIndexEntrySize(const Format& format);     // 39 or 52
std::size_t logicalIndexEntrySize(const Format& format);  // 20 or 28
std::size_t realIndexCountersStart(const Format& format); // 43 or 63

// The logical indexes that a real index backs, primary key first; the name
// used in messages about that real index.
std::vector<const LogicalIndex*> logicalIndexesOf(const IndexSections& s, int realIndex);
std::string displayName(const IndexSections& s, int realIndex);

} // namespace sorvane::jetfile::index
