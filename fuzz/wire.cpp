// The record stream as the program takes it from a reader: any bytes, fed in
// chunks of any size, end in records or a FormatError, never in a crash, and
// every record that parses says the same after it is written again.
#include "wire/Wire.h"

#include <cstdlib>
#include <cstring>

using namespace sorvane::wire;

namespace {

bool sameValue(const Value& a, const Value& b)
{
    return a.kind == b.kind && a.i == b.i && std::memcmp(&a.d, &b.d, sizeof a.d) == 0 && a.bytes == b.bytes;
}

bool sameColumns(const std::vector<ColumnInfo>& a, const std::vector<ColumnInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].size != b[i].size
            || a[i].precision != b[i].precision || a[i].scale != b[i].scale || a[i].required != b[i].required
            || a[i].autoNumber != b[i].autoNumber || a[i].allowZeroLength != b[i].allowZeroLength
            || a[i].defaultValue != b[i].defaultValue || a[i].validationRule != b[i].validationRule
            || a[i].validationText != b[i].validationText)
            return false;
    return true;
}

// The payload of the one record an encoder holds.
std::string_view onlyPayload(Encoder& enc)
{
    Decoder dec;
    dec.feed(enc.buffer().data(), enc.buffer().size());
    static std::string keep;
    Record r;
    if (!dec.next(r))
        std::abort();
    keep.assign(r.payload);
    return keep;
}

void roundTrip(const Record& r)
{
    switch (r.tag) {
    case Tag::Hello: parseHello(r.payload); break;
    case Tag::Object: {
        const ObjectInfo o = parseObject(r.payload);
        Encoder enc;
        enc.object(o);
        const ObjectInfo back = parseObject(onlyPayload(enc));
        if (back.name != o.name || back.type != o.type || back.objectId != o.objectId
            || !sameColumns(back.columns, o.columns) || back.validationRule != o.validationRule)
            std::abort();
        break;
    }
    case Tag::Table: {
        const TableHead t = parseTableHead(r.payload);
        Encoder enc;
        enc.tableHead(t);
        const TableHead back = parseTableHead(onlyPayload(enc));
        if (back.name != t.name || back.recordedRows != t.recordedRows || !sameColumns(back.columns, t.columns))
            std::abort();
        break;
    }
    case Tag::Row: {
        Row row;
        RowPointer at;
        parseRow(r.payload, at, row);
        Encoder enc;
        enc.beginRow(at, row.size());
        for (const Value& v : row)
            enc.value(v);
        enc.endRow();
        Row back;
        RowPointer backAt;
        parseRow(onlyPayload(enc), backAt, back);
        if (!(backAt == at) || back.size() != row.size())
            std::abort();
        for (std::size_t i = 0; i < row.size(); ++i)
            if (!sameValue(back[i], row[i]))
                std::abort();
        break;
    }
    case Tag::Warning: parseWarning(r.payload); break;
    case Tag::End: parseEnd(r.payload); break;
    case Tag::Error: {
        std::string detail;
        parseError(r.payload, detail);
        break;
    }
    case Tag::Progress: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 64; // the pipe gives any split
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t n = size - 1;
    Decoder dec;
    try {
        for (std::size_t at = 0; at < n; at += chunk) {
            dec.feed(bytes + at, std::min(chunk, n - at));
            Record r;
            while (dec.next(r)) {
                try {
                    roundTrip(r);
                } catch (const FormatError&) {}
            }
        }
    } catch (const FormatError&) {}
    return 0;
}
