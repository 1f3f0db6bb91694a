#pragma once
// Rows of one table as stored, for Jet 3 and Jet 4: the column count, the
// fixed part (space for every fixed column, NULL ones too), the variable
// values, their offset table (Jet 3: one byte each, with a jump table for
// rows past 256 bytes), the variable count and the null mask (one bit per
// column number; a Boolean's bit is its value). Values are in catalogue order.
#include "jetfile/LongValue.h"
#include "jetfile/TableDef.h"
#include "jetfile/Text.h"
#include "wire/Wire.h"

#include <memory>
#include <vector>

namespace sorvane::jetfile {

class RowCodec {
public:
    RowCodec(PageStore& store, const TableDef& table, int codePage);

    // Throws Damaged for a row that does not parse.
    wire::Row decode(ConstBytes row, std::vector<RowPointer>* longValueRows = nullptr);
    // Throws Refused for a value that does not fit its column. Long values are
    // written through lv as the row is built.
    std::vector<std::uint8_t> encode(const wire::Row& values, LongValueWriter& lv);
    // Longest row a page takes.
    std::size_t maxRowSize() const;

private:
    struct Field {
        std::size_t start = 0, size = 0;
        bool present = false;
    };
    void locate(ConstBytes row, std::vector<Field>& fields, std::vector<bool>& notNull);
    wire::Value decodeValue(const Column& c, ConstBytes bytes, std::vector<RowPointer>* lvRows);
    std::vector<std::uint8_t> encodeValue(const Column& c, const wire::Value& v, LongValueWriter& lv);
    std::vector<std::uint8_t> encodeText(const Column& c, const std::string& utf8, bool longValue);
    [[noreturn]] void refuse(const Column& c, const std::string& why) const;

    PageStore& store_;
    const TableDef& table_;
    bool jet3_;
    std::unique_ptr<CodePageText> codePage_;
};

} // namespace sorvane::jetfile
