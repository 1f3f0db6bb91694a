#pragma once
// Data pages: a header, a table of row offsets growing from the front, rows
// stored from the end of the page towards it. A row's end is the start of the
// row before it in the table (the page's end for row 0). Flags in an offset:
// 0x8000 deleted (or a moved row, reached only through its pointer), 0x4000
// the slot holds a 4-byte pointer to where the row now lives.
#include "jetfile/Bytes.h"
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"

#include <cstdint>
#include <vector>

namespace sorvane::jetfile {

inline constexpr std::uint8_t kDataPage = 0x01;
inline constexpr std::uint16_t kDeletedFlag = 0x8000;
inline constexpr std::uint16_t kPointerFlag = 0x4000;
// A slot given up (a deleted row, a moved row's old new place) carries both
// bits, as Access writes it: readers that take either bit for "deleted" all
// skip it.
inline constexpr std::uint16_t kFreedSlot = kDeletedFlag | kPointerFlag;
inline constexpr std::uint16_t kOffsetMask = 0x1fff;
inline constexpr int kMaxRowsPerPage = 255;

struct PageLayout {
    std::size_t ownerAt = 4; // table definition page (or "LVAL")
    std::size_t rowCountAt;  // 2 bytes
    std::size_t offsetsAt;   // first entry of the offset table
    explicit PageLayout(const Format& f)
        : rowCountAt(f.jetVersion == 3 ? 8 : 12), offsetsAt(f.jetVersion == 3 ? 10 : 14)
    {}
};

struct Slot {
    std::uint16_t flags = 0; // kDeletedFlag | kPointerFlag bits
    std::size_t start = 0;
    std::size_t end = 0;
    bool deleted() const { return flags & kDeletedFlag; }
    bool pointer() const { return flags & kPointerFlag; }
    std::size_t size() const { return end - start; }
};

// Checked views of one page. slot() throws Damaged for a slot whose bytes
// overlap the offset table or run past the page.
int rowCount(ConstBytes page, const Format& f);
Slot slot(ConstBytes page, const Format& f, int row);
std::uint32_t owner(ConstBytes page);
bool isLongValuePage(ConstBytes page);

// One row slot as the page rebuild lays it out.
struct SlotContent {
    std::uint16_t flags = 0;
    std::vector<std::uint8_t> bytes;
};

std::vector<SlotContent> readSlots(ConstBytes page, const Format& f);
// Bytes a page with these slots needs beyond its header.
std::size_t spaceNeeded(const std::vector<SlotContent>& slots);
std::size_t pageCapacity(const Format& f); // page size minus header
// Writes slots packed from the end of the page, keeping slot numbers; the
// free-space field follows. Throws Refused-free Damaged if they do not fit
// (the caller checks with spaceNeeded first).
void writeSlots(MutableBytes page, const Format& f, const std::vector<SlotContent>& slots);
// A fresh empty data page owned by a table (owner = its definition page) or a
// long-value page (owner = 0 and the "LVAL" mark).
void initDataPage(MutableBytes page, const Format& f, std::uint32_t ownerPage, bool longValues);
std::size_t freeSpace(ConstBytes page, const Format& f);

} // namespace sorvane::jetfile
