#include "jetfile/RowCodec.h"

#include "jetfile/Refused.h"
#include "wire/StoredValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sorvane::jetfile {

using wire::Kind;
using wire::Value;

namespace {

template <class T>
void store(std::vector<std::uint8_t>& out, T v)
{
    std::uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.assign(b, b + sizeof v);
}

bool guidBytes(const std::string& text, std::uint8_t* out)
{
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex.push_back(c);
        else if (c != '{' && c != '}' && c != '-')
            return false;
    if (hex.size() != 32)
        return false;
    auto nib = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
    };
    for (int k = 0; k < 16; ++k)
        out[order[k]] = std::uint8_t(nib(hex[2 * std::size_t(k)]) * 16 + nib(hex[2 * std::size_t(k) + 1]));
    return true;
}

bool numericBytes(const std::string& text, int precision, int scale, std::uint8_t* out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::string intPart, frac;
    bool dot = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !dot)
            dot = true;
        else if (c >= '0' && c <= '9')
            (dot ? frac : intPart).push_back(c);
        else
            return false;
    }
    if (intPart.empty() && frac.empty())
        return false;
    while (!frac.empty() && frac.back() == '0' && int(frac.size()) > scale)
        frac.pop_back();
    if (int(frac.size()) > scale)
        return false;
    frac.resize(std::size_t(std::max(scale, 0)), '0');
    std::string digits = intPart + frac;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (int(digits.size()) > std::max(precision, 1) || digits.size() > 38)
        return false;
    std::uint32_t limb[4] = {0, 0, 0, 0};
    for (char c : digits) {
        std::uint64_t carry = std::uint64_t(c - '0');
        for (int w = 3; w >= 0; --w) {
            const std::uint64_t cur = std::uint64_t(limb[w]) * 10 + carry;
            limb[w] = std::uint32_t(cur);
            carry = cur >> 32;
        }
    }
    out[0] = negative && !digits.empty() ? 0x80 : 0;
    for (int w = 0; w < 4; ++w)
        std::memcpy(out + 1 + std::size_t(4) * std::size_t(w), &limb[w], 4);
    return true;
}

std::string columnName(const Column& c) { return "“" + c.name + "”"; }

} // namespace

RowCodec::RowCodec(PageStore& store, const TableDef& table, int codePage)
    : store_(store), table_(table), jet3_(store.format().jetVersion == 3)
{
    if (jet3_)
        codePage_ = std::make_unique<CodePageText>(codePage);
}

std::size_t RowCodec::maxRowSize() const { return jet3_ ? 2012 : 4060; }

void RowCodec::refuse(const Column& c, const std::string& why) const
{
    throw Refused("表“" + table_.name + "”的字段" + columnName(c) + why);
}

void RowCodec::locate(ConstBytes row, std::vector<Field>& fields, std::vector<bool>& notNull)
{
    const std::size_t n = row.size();
    const std::size_t countSize = jet3_ ? 1 : 2;
    if (n < countSize)
        throw Damaged("row shorter than its column count");
    const std::size_t cols = jet3_ ? u8(row, 0) : u16(row, 0);
    const std::size_t maskSize = (cols + 7) / 8;
    if (cols == 0 || countSize + maskSize > n)
        throw Damaged("row shorter than its null mask");
    notNull.assign(std::size_t(table_.maxColumns), false);
    for (std::size_t k = 0; k < cols && k < notNull.size(); ++k)
        notNull[k] = (row[n - maskSize + k / 8] >> (k % 8)) & 1;

    // Variable part: offsets from the row's start, eod as the last entry.
    std::vector<std::size_t> offsets;
    std::size_t varEnd = n - maskSize; // where the offset tables begin
    if (table_.varColumns > 0) {
        if (jet3_) {
            if (varEnd < countSize + 1)
                throw Damaged("row shorter than its variable count");
            const std::size_t varLen = u8(row, varEnd - 1);
            const std::size_t jumps = (n - 1) / 256;
            if (varEnd < 1 + jumps + varLen + 1 + countSize)
                throw Damaged("row shorter than its offset table");
            const std::size_t tableAt = varEnd - 1 - jumps; // var_table[0] is tableAt - 1
            std::size_t dataEnd = tableAt - (varLen + 1);
            std::size_t useJumps = jumps;
            if (dataEnd / 256 < useJumps)
                useJumps--;
            std::size_t used = 0;
            for (std::size_t i = 0; i <= varLen; ++i) {
                while (used < useJumps && i == u8(row, varEnd - 2 - used))
                    ++used;
                offsets.push_back(u8(row, tableAt - 1 - i) + 256 * used);
            }
            varEnd = dataEnd;
        } else {
            if (varEnd < countSize + 2)
                throw Damaged("row shorter than its variable count");
            const std::size_t varLen = u16(row, varEnd - 2);
            if (varEnd < 2 + 2 * (varLen + 1) + countSize)
                throw Damaged("row shorter than its offset table");
            for (std::size_t i = 0; i <= varLen; ++i)
                offsets.push_back(u16(row, varEnd - 4 - 2 * i));
            varEnd = varEnd - 2 - 2 * (varLen + 1);
        }
        for (std::size_t i = 0; i < offsets.size(); ++i)
            if (offsets[i] < countSize || offsets[i] > varEnd || (i > 0 && offsets[i] < offsets[i - 1]))
                throw Damaged("variable offsets out of order");
    }
    const std::size_t fixedEnd = offsets.empty() ? varEnd : offsets.front();

    fields.assign(table_.columns.size(), Field{});
    for (std::size_t i = 0; i < table_.columns.size(); ++i) {
        const Column& c = table_.columns[i];
        Field& fd = fields[i];
        if (std::size_t(c.number) >= cols || c.type == coltype::Bool)
            continue;
        if (c.fixed()) {
            const std::size_t at = countSize + std::size_t(c.fixedOffset);
            if (at + std::size_t(c.length) > fixedEnd)
                continue; // a column added after the row was written
            fd = {at, std::size_t(c.length), true};
        } else {
            if (std::size_t(c.varIndex) + 1 >= offsets.size())
                continue;
            const std::size_t s = offsets[std::size_t(c.varIndex)], e = offsets[std::size_t(c.varIndex) + 1];
            fd = {s, e - s, true};
        }
    }
}

wire::Row RowCodec::decode(ConstBytes row, std::vector<RowPointer>* longValueRows)
{
    std::vector<Field> fields;
    std::vector<bool> notNull;
    locate(row, fields, notNull);
    wire::Row out(table_.columns.size());
    for (std::size_t i = 0; i < table_.columns.size(); ++i) {
        const Column& c = table_.columns[i];
        Value& v = out[i];
        const bool has = std::size_t(c.number) < notNull.size() && notNull[std::size_t(c.number)];
        if (c.type == coltype::Bool) {
            v.kind = Kind::Bool;
            v.i = has ? 1 : 0;
            continue;
        }
        if (!has || !fields[i].present)
            continue;
        v = decodeValue(c, row.subspan(fields[i].start, fields[i].size), longValueRows);
    }
    return out;
}

Value RowCodec::decodeValue(const Column& c, ConstBytes b, std::vector<RowPointer>* lvRows)
{
    Value v;
    const std::uint8_t* p = b.data();
    const std::size_t need = wire::fixedValueLength(c.type);
    if (need && b.size() < need)
        throw Damaged("fixed value shorter than its type");
    if (wire::decodeFixedValue(c.type, p, c.scale, v))
        return v;
    switch (c.type) {
    case coltype::Text:
        v.kind = Kind::Text;
        v.bytes = jet3_ ? codePage_->decode(std::string_view(reinterpret_cast<const char*>(p), b.size()))
                        : decodeJet4Text(p, b.size());
        break;
    case coltype::Memo: {
        const std::string raw = readLongValue(store_, b, lvRows);
        v.kind = Kind::Text;
        v.bytes = jet3_ ? codePage_->decode(raw)
                        : decodeJet4Text(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
        break;
    }
    case coltype::Ole:
        v.kind = Kind::Binary;
        v.bytes = readLongValue(store_, b, lvRows);
        break;
    default:
        v.kind = Kind::Binary;
        v.bytes.assign(reinterpret_cast<const char*>(p), b.size());
        break;
    }
    return v;
}

std::vector<std::uint8_t> RowCodec::encodeText(const Column& c, const std::string& utf8, bool longValue)
{
    if (jet3_) {
        std::string bytes;
        if (!codePage_->encode(utf8, bytes))
            refuse(c, "含有文件的代码页无法表示的字符");
        if (!longValue && bytes.size() > std::size_t(c.length))
            refuse(c, "的文本超过字段大小（" + std::to_string(c.length) + "）");
        return {bytes.begin(), bytes.end()};
    }
    std::u16string u;
    if (!utf8ToUtf16(utf8, u))
        refuse(c, "的文本不是有效的 UTF-8");
    if (!longValue && u.size() > std::size_t(c.length / 2))
        refuse(c, "的文本超过字段大小（" + std::to_string(c.length / 2) + "）");
    // Long texts are compressed only up to 1024 characters, as Jet does.
    return encodeJet4Text(u, c.compressedText() && (!longValue || u.size() <= 1024));
}

std::vector<std::uint8_t> RowCodec::encodeValue(const Column& c, const Value& v, LongValueWriter& lv)
{
    std::vector<std::uint8_t> out;
    auto integer = [&](std::int64_t lo, std::int64_t hi) {
        if (v.kind != Kind::Int && v.kind != Kind::Bool)
            refuse(c, "需要整数值");
        if (v.i < lo || v.i > hi)
            refuse(c, "的值超出范围");
        return v.i;
    };
    auto real = [&] {
        if (v.kind == Kind::Single || v.kind == Kind::Double || v.kind == Kind::DateTime)
            return v.d;
        if (v.kind == Kind::Int)
            return double(v.i);
        refuse(c, "需要数值");
    };
    switch (c.type) {
    case coltype::Byte: out.push_back(std::uint8_t(integer(0, 255))); break;
    case coltype::Int: store(out, std::int16_t(integer(-32768, 32767))); break;
    case coltype::Long:
        store(
            out,
            std::int32_t(integer(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
        break;
    case coltype::Currency:
        if (v.kind != Kind::Currency)
            refuse(c, "需要货币值");
        store(out, std::int64_t(v.i));
        break;
    case coltype::Single: {
        const double d = real();
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            refuse(c, "的值超出范围");
        store(out, float(d));
        break;
    }
    case coltype::Double:
    case coltype::DateTime: store(out, real()); break;
    case coltype::Guid:
        out.resize(16);
        if (v.kind != Kind::Guid || !guidBytes(v.bytes, out.data()))
            refuse(c, "需要 GUID 值");
        break;
    case coltype::Numeric:
        out.resize(17);
        if ((v.kind != Kind::Decimal && v.kind != Kind::Text)
            || !numericBytes(v.bytes, c.precision, c.scale, out.data()))
            refuse(c, "的数值超出字段的精度或小数位数");
        break;
    case coltype::Text:
        if (v.kind != Kind::Text)
            refuse(c, "需要文本值");
        out = encodeText(c, v.bytes, false);
        break;
    case coltype::Memo: {
        if (v.kind != Kind::Text)
            refuse(c, "需要文本值");
        const std::vector<std::uint8_t> raw = encodeText(c, v.bytes, true);
        out = lv.write(std::string(raw.begin(), raw.end()));
        break;
    }
    case coltype::Ole:
        if (v.kind != Kind::Binary)
            refuse(c, "需要二进制值");
        out = lv.write(v.bytes);
        break;
    default:
        if (v.kind != Kind::Binary && v.kind != Kind::Text)
            refuse(c, "需要二进制值");
        if (v.bytes.size() > std::size_t(c.length))
            refuse(c, "的值超过字段大小（" + std::to_string(c.length) + "）");
        out.assign(v.bytes.begin(), v.bytes.end());
        break;
    }
    return out;
}

std::vector<std::uint8_t> RowCodec::encode(const wire::Row& values, LongValueWriter& lv)
{
    if (values.size() != table_.columns.size())
        throw Refused("表“" + table_.name + "”的记录有 " + std::to_string(values.size()) + " 个值，应为 "
                      + std::to_string(table_.columns.size()) + " 个");
    const std::size_t countSize = jet3_ ? 1 : 2;
    const std::size_t cols = std::size_t(table_.maxColumns);
    const std::size_t maskSize = (cols + 7) / 8;
    std::vector<std::uint8_t> mask(maskSize, 0);
    std::vector<std::uint8_t> row(countSize, 0);
    if (jet3_)
        row[0] = std::uint8_t(cols);
    else
        put16(row, 0, std::uint16_t(cols));
    row.resize(countSize + std::size_t(table_.fixedLength()), 0);

    int varSlots = table_.varColumns;
    std::vector<std::vector<std::uint8_t>> varData;
    for (std::size_t i = 0; i < table_.columns.size(); ++i) {
        const Column& c = table_.columns[i];
        const Value& v = values[i];
        if (c.type == coltype::Bool) {
            if (v.kind != Kind::Null && v.kind != Kind::Bool && v.kind != Kind::Int)
                refuse(c, "需要是/否值");
            const bool on = v.kind != Kind::Null && v.i != 0;
            if (on)
                mask[std::size_t(c.number) / 8] |= std::uint8_t(1u << (c.number % 8));
            continue;
        }
        if (v.kind == Kind::Null)
            continue;
        std::vector<std::uint8_t> bytes = encodeValue(c, v, lv);
        mask[std::size_t(c.number) / 8] |= std::uint8_t(1u << (c.number % 8));
        if (c.fixed()) {
            bytes.resize(std::size_t(c.length), 0);
            std::memcpy(row.data() + countSize + std::size_t(c.fixedOffset), bytes.data(), bytes.size());
        } else {
            varSlots = std::max(varSlots, c.varIndex + 1);
            if (varData.size() <= std::size_t(c.varIndex)) {
                varData.resize(std::size_t(c.varIndex) + 1);
            }
            varData[std::size_t(c.varIndex)] = std::move(bytes);
        }
    }
    if (table_.varColumns > 0 || varSlots > 0) {
        varData.resize(std::size_t(varSlots));
        std::vector<std::size_t> offsets;
        for (const auto& d : varData) {
            offsets.push_back(row.size());
            row.insert(row.end(), d.begin(), d.end());
        }
        offsets.push_back(row.size()); // eod
        const std::size_t varLen = std::size_t(varSlots);
        if (jet3_) {
            const std::size_t dataEnd = row.size();
            const std::size_t base = dataEnd + (varLen + 1) + 1 + maskSize;
            std::size_t jumps = 0;
            for (int k = 0; k < 8; ++k)
                jumps = (base + jumps - 1) / 256;
            jumps = (base + jumps - 1) / 256;
            std::vector<std::uint8_t> jumpTable(jumps, 0xff);
            for (std::size_t k = 0; k < jumps; ++k)
                for (std::size_t i = 0; i < offsets.size(); ++i)
                    if (offsets[i] >= 256 * (k + 1)) {
                        jumpTable[k] = std::uint8_t(i);
                        break;
                    }
            for (std::size_t i = offsets.size(); i-- > 0;)
                row.push_back(std::uint8_t(offsets[i] & 0xff));
            for (std::size_t k = jumps; k-- > 0;)
                row.push_back(jumpTable[k]);
            row.push_back(std::uint8_t(varLen));
        } else {
            for (std::size_t i = offsets.size(); i-- > 0;) {
                row.push_back(std::uint8_t(offsets[i]));
                row.push_back(std::uint8_t(offsets[i] >> 8));
            }
            row.push_back(std::uint8_t(varLen));
            row.push_back(std::uint8_t(varLen >> 8));
        }
    }
    row.insert(row.end(), mask.begin(), mask.end());
    if (row.size() > maxRowSize())
        throw Refused("表“" + table_.name + "”的记录太长（" + std::to_string(row.size()) + " 字节），一页放不下");
    return row;
}

} // namespace sorvane::jetfile
