#pragma once
// One page of an index B-tree as plain data, and its layout in Jet 3 and
// Jet 4 files.
//
// A leaf page (type 0x04) holds one entry per indexed row: key bytes and the
// row's pointer (three bytes page, one byte row, big-endian). A node page
// (type 0x03) holds, for each child page, the child's last entry followed by
// the child's page number; its last child is not listed but named by the
// page's tail pointer. Entries start at a fixed offset; a bitmap before them
// marks where each further entry begins, and every entry after the first may
// leave out a prefix it shares with the first one.
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"
#include "jetfile/index/IndexKey.h"

#include <cstdint>
#include <vector>

namespace sorvane::jetfile::index {

inline constexpr std::uint8_t kNodePage = 0x03;
inline constexpr std::uint8_t kLeafPage = 0x04;

struct Entry {
    Key key;
    RowPointer row;
    std::uint32_t child = 0; // node pages only
};

// Entries are ordered by their key bytes, then by the row pointer's bytes:
// the order of the bytes an entry is made of.
int compareEntries(const Entry& a, const Entry& b);
bool sameKey(const Entry& a, const Entry& b);

struct IndexPage {
    bool leaf = true;
    std::uint32_t tablePage = 0; // the TDEF this index belongs to
    std::uint32_t prev = 0;      // pages of the same level, in key order
    std::uint32_t next = 0;
    std::uint32_t tail = 0; // node pages: the last child
    std::uint8_t level = 0; // 0 for leaves, one more than the children for nodes
    std::vector<Entry> entries;
};

// Throws Damaged for a page that is no index page or whose entries do not
// parse (a bitmap past the page, an entry too short for its pointers).
IndexPage readIndexPage(ConstBytes page, const Format& format);

// Bytes the page's entries take with the prefix the writer would use.
std::size_t entryBytesUsed(const IndexPage& page, const Format& format);
std::size_t entryCapacity(const Format& format);
bool fits(const IndexPage& page, const Format& format);

// Writes the whole page (the bytes after the last entry are zeroed). The
// caller makes sure it fits.
void writeIndexPage(MutableBytes out, const IndexPage& page, const Format& format);

// Entry bytes as stored before prefix compression.
std::vector<std::uint8_t> entryBytes(const Entry& e, bool leaf);

} // namespace sorvane::jetfile::index
