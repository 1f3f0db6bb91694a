#include "mdbreader/Scan.h"

#include "mdbreader/Fields.h"

#include <vector>

namespace sorvane::mdbreader {

std::uint64_t scanRows(MdbTableDef* table, const std::function<void(const MdbField*)>& onRow)
{
    MdbHandle* mdb = table->entry->mdb;
    const unsigned numCols = table->num_cols;
    if (numCols == 0 || numCols > MDB_MAX_COLS || table->num_rows == 0)
        return 0;
    // mdb_crack_row writes one MdbField per column, in row order.
    std::vector<MdbField> raw(MDB_MAX_COLS);
    std::vector<MdbField> byColumn(numCols);
    std::uint64_t count = 0;
    mdb_rewind_table(table);
    const int pageSize = int(mdb->fmt->pg_size);
    while (mdb_read_next_dpg(table)) {
        const unsigned rows = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
        if (rows > unsigned(pageSize) / 2)
            throw Damaged("row count beyond page");
        for (unsigned r = 0; r < rows; ++r) {
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb, int(r), &start, &size) != 0)
                continue;
            if (start & 0x4000) // deleted
                continue;
            start &= 0x1fff;
            if (size == 0 || start + int(size) > pageSize)
                continue;
            int n = mdb_crack_row(table, start, size, raw.data());
            if (n < 0)
                continue;
            for (auto& f : byColumn) {
                f = MdbField{};
                f.is_null = 1;
            }
            for (unsigned k = 0; k < numCols && k < unsigned(MDB_MAX_COLS); ++k) {
                const MdbField& f = raw[k];
                if (f.colnum >= 0 && unsigned(f.colnum) < numCols)
                    byColumn[std::size_t(f.colnum)] = f;
            }
            onRow(byColumn.data());
            ++count;
        }
    }
    return count;
}

} // namespace sorvane::mdbreader
