#include "mdbreader/Scan.h"

#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace sorvane::mdbreader {

namespace {

constexpr unsigned kDeleted = 0x8000;
constexpr unsigned kPointer = 0x4000;
constexpr unsigned kOffsetMask = 0x1fff;
// A row pointer has one byte for the slot.
constexpr unsigned kMaxRowsPerPage = 256;

unsigned le16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

struct Slot {
    unsigned flags = 0;
    unsigned start = 0;
    unsigned size = 0;
};

// The page in mdb->pg_buf, as far as its row table goes.
class Page {
public:
    explicit Page(MdbHandle* mdb)
        : buf_(mdb->pg_buf), size_(unsigned(mdb->fmt->pg_size)), countAt_(unsigned(mdb->fmt->row_count_offset))
    {}
    unsigned rows() const { return le16(buf_ + countAt_); }
    bool rowsFit() const { return rows() <= kMaxRowsPerPage && countAt_ + 2 + 2 * rows() <= size_; }
    unsigned flags(unsigned r) const { return le16(buf_ + entry(r)) & (kDeleted | kPointer); }
    // nullopt when the slot's bytes are not inside the page's row area.
    std::optional<Slot> slot(unsigned r) const
    {
        const unsigned raw = le16(buf_ + entry(r));
        const unsigned start = raw & kOffsetMask;
        const unsigned end = r == 0 ? size_ : le16(buf_ + entry(r - 1)) & kOffsetMask;
        if (start < entry(rows()) || end > size_ || end <= start)
            return std::nullopt;
        return Slot{raw & (kDeleted | kPointer), start, end - start};
    }
    const unsigned char* at(unsigned offset) const { return buf_ + offset; }

private:
    unsigned entry(unsigned r) const { return countAt_ + 2 + 2 * r; }
    const unsigned char* buf_;
    unsigned size_;
    unsigned countAt_;
};

class Scanner {
public:
    Scanner(MdbTableDef* table, const ScanHooks& hooks)
        : table_(table), mdb_(table->entry->mdb), hooks_(hooks), raw_(MDB_MAX_COLS), byColumn_(table->num_cols)
    {}

    std::uint64_t run()
    {
        if (table_->num_cols == 0 || table_->num_cols > MDB_MAX_COLS)
            return 0;
        mdb_rewind_table(table_);
        std::uint32_t last = 0;
        while (nextDataPage()) {
            if (hooks_.alive)
                hooks_.alive();
            const std::uint32_t pg = table_->cur_phys_pg;
            if (pg <= last) { // maps list pages in ascending order
                warn("page map goes back to page " + std::to_string(pg));
                break;
            }
            last = pg;
            page(pg);
        }
        return count_;
    }

private:
    // The next page of the table's page map, in mdb->pg_buf, as
    // mdb_read_next_dpg gives it. libmdb reads each page with a seek, a
    // check of the file's size and a read; here it is one read. Encoded
    // files, tables without a map, the map's end and a page that does not
    // read are left to libmdb, which then does what it always does.
    std::uint32_t nextDataPage()
    {
        const int fd = mdb_->f && mdb_->f->stream ? fileno(mdb_->f->stream) : -1;
        if (!table_->usage_map || mdb_->f->db_key != 0 || fd < 0)
            return std::uint32_t(mdb_read_next_dpg(table_));
        std::int64_t next = nextInMapPages(fd, table_->cur_phys_pg);
        if (next < 0)
            next = mdb_map_find_next(mdb_, table_->usage_map, static_cast<unsigned>(table_->map_sz),
                                     table_->cur_phys_pg);
        if (next <= 0)
            return std::uint32_t(mdb_read_next_dpg(table_));
        const ssize_t size = mdb_->fmt->pg_size;
        if (::pread(fd, mdb_->pg_buf, std::size_t(size), off_t(next) * size) != size) {
            mdb_->cur_pg = 0; // what the buffer holds is no page
            if (!mdb_read_pg(mdb_, std::uint32_t(next)))
                return 0;
        }
        // As mdb_read_pg leaves it, so that libmdb knows the page it holds.
        mdb_->cur_pg = std::uint32_t(next);
        mdb_->cur_pos = 0;
        table_->cur_phys_pg = std::uint32_t(next);
        return std::uint32_t(next);
    }

    // The next page after `after` that a map of the second kind marks: its
    // first byte 1, then the numbers of the pages that hold the bitmap (0
    // for none), each of those a 4-byte header and a bitmap of the pages
    // that follow the ones of the map page before. libmdb reads the map
    // page again for every data page, a seek, a check of the file's size
    // and a read each; here each map page is read once. 0 when no page
    // follows; -1 when the map is of the first kind (libmdb reads that
    // without reading pages) or a map page does not read, for libmdb to
    // decide.
    std::int64_t nextInMapPages(int fd, std::uint32_t after)
    {
        const unsigned char* map = table_->usage_map;
        const std::size_t mapSize = std::size_t(table_->map_sz);
        const std::size_t size = std::size_t(mdb_->fmt->pg_size);
        if (mapSize < 1 || map[0] != 1 || size <= 4)
            return -1;
        const std::uint64_t bits = (size - 4) * 8;
        const std::size_t mapPages = (mapSize - 1) / 4;
        const std::uint64_t first = std::uint64_t(after) + 1;
        for (std::size_t k = std::size_t(first / bits); k < mapPages; ++k) {
            const std::uint32_t mapPage = le32(map + 1 + 4 * k);
            if (mapPage == 0)
                continue;
            if (mapPage != mapPageNumber_) {
                mapPageBytes_.resize(size);
                if (::pread(fd, mapPageBytes_.data(), size, off_t(mapPage) * off_t(size)) != ssize_t(size)) {
                    mapPageNumber_ = 0;
                    return -1;
                }
                mapPageNumber_ = mapPage;
            }
            const unsigned char* bitmap = mapPageBytes_.data() + 4;
            for (std::uint64_t i = k == first / bits ? first % bits : 0; i < bits; ++i)
                if (bitmap[i / 8] & (1u << (i % 8)))
                    return std::int64_t(k * bits + i);
        }
        return 0;
    }

    void warn(const std::string& what)
    {
        if (hooks_.warning)
            hooks_.warning(what);
    }

    void page(std::uint32_t pg)
    {
        const Page p(mdb_);
        if (!p.rowsFit()) {
            warn("page " + std::to_string(pg) + " has a row table larger than the page");
            return;
        }
        for (unsigned r = 0; r < p.rows(); ++r) {
            if (p.flags(r) & kDeleted)
                continue;
            const wire::RowPointer at{pg, std::uint8_t(r)};
            const std::optional<Slot> s = p.slot(r);
            if (!s) {
                warn(where(at) + " lies outside its page");
                continue;
            }
            if (s->flags & kPointer)
                moved(at, p, *s);
            else
                crack(at, at, s->start, s->size);
        }
    }

    // Reads the row where the slot's pointer says, then puts the slot's page
    // back for the rest of its slots.
    void moved(wire::RowPointer at, const Page& p, const Slot& s)
    {
        if (s.size < 4) {
            warn(where(at) + " holds a pointer too short");
            return;
        }
        const std::uint32_t target = le32(p.at(s.start));
        const wire::RowPointer to{target >> 8, std::uint8_t(target & 0xff)};
        if (tablePage(to.page)) {
            const Page q(mdb_);
            const std::optional<Slot> t = q.rowsFit() && to.row < q.rows() ? q.slot(to.row) : std::nullopt;
            if (!t || (t->flags & kPointer))
                warn(where(at) + " points at a slot that holds no row");
            else
                crack(at, to, t->start, t->size);
        } else {
            warn(where(at) + " points at page " + std::to_string(to.page) + ", not one of the table's");
        }
        if (!mdb_read_pg(mdb_, at.page))
            throw std::runtime_error("page " + std::to_string(at.page) + " no longer reads");
    }

    bool tablePage(std::uint32_t pg)
    {
        if (pg == 0 || !mdb_read_pg(mdb_, pg))
            return false;
        return mdb_->pg_buf[0] == MDB_PAGE_DATA && le32(mdb_->pg_buf + 4) == table_->entry->table_pg;
    }

    void crack(wire::RowPointer at, wire::RowPointer data, unsigned start, unsigned size)
    {
        const int n = mdb_crack_row(table_, int(start), size, raw_.data());
        if (n < 0) {
            warn(where(at) + " does not split into its columns");
            return;
        }
        const unsigned numCols = table_->num_cols;
        for (MdbField& f : byColumn_) {
            f = MdbField{};
            f.is_null = 1;
        }
        for (unsigned k = 0; k < numCols; ++k) {
            const MdbField& f = raw_[k];
            if (f.colnum >= 0 && unsigned(f.colnum) < numCols)
                byColumn_[std::size_t(f.colnum)] = f;
        }
        hooks_.row(at, data, byColumn_.data());
        ++count_;
    }

    static std::string where(wire::RowPointer at)
    {
        return "row " + std::to_string(at.row) + " of page " + std::to_string(at.page);
    }

    MdbTableDef* table_;
    MdbHandle* mdb_;
    const ScanHooks& hooks_;
    // mdb_crack_row writes one MdbField per column, in row order.
    std::vector<MdbField> raw_;
    std::vector<MdbField> byColumn_;
    std::uint64_t count_ = 0;
    // The map page last read by nextInMapPages (0: none).
    std::uint32_t mapPageNumber_ = 0;
    std::vector<unsigned char> mapPageBytes_;
};

} // namespace

std::uint64_t scanRows(MdbTableDef* table, const ScanHooks& hooks) { return Scanner(table, hooks).run(); }

} // namespace sorvane::mdbreader
