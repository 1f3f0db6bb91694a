#include "jetfile/index/IndexKey.h"

#include "jetfile/index/TextCodes.h"
#include "jetfile/index/Unicode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace sorvane::jetfile::index {

namespace {

// Boolean (1), GUID (15) and Numeric (16) columns have no key here.
namespace type {
inline constexpr int Byte = 2, Int = 3, Long = 4, Currency = 5, Single = 6, Double = 7, DateTime = 8, Binary = 9,
                     Text = 10, Memo = 12;
}

constexpr std::uint8_t kValueFlag = 0x7F;
constexpr std::uint8_t kNullFlag = 0x00;
constexpr std::size_t kMaxKeyBytes = 510;

void appendBigEndian(Key& key, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        key.push_back(std::uint8_t(v >> (8 * i)));
}

// Two's complement with the sign bit turned: the unsigned order of the bytes
// is then the signed order of the numbers.
void appendSigned(Key& key, std::int64_t v, int bytes)
{
    const std::uint64_t sign = std::uint64_t(1) << (8 * bytes - 1);
    appendBigEndian(key, std::uint64_t(v) ^ sign, bytes);
}

// IEEE numbers: positives get their sign bit set, negatives are inverted
// whole, so larger magnitudes of negatives sort first.
void appendFloatBits(Key& key, std::uint64_t bits, int bytes)
{
    const std::uint64_t sign = std::uint64_t(1) << (8 * bytes - 1);
    const std::uint64_t mask = bytes == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * bytes)) - 1;
    bits = (bits & sign) ? (~bits & mask) : (bits | sign);
    appendBigEndian(key, bits, bytes);
}

// Eight bytes at a time; a full chunk with more to come is followed by 9,
// the last chunk is padded with zeros and followed by its length.
void appendBinary(Key& key, std::string_view bytes)
{
    std::size_t at = 0;
    while (true) {
        const std::size_t n = std::min<std::size_t>(8, bytes.size() - at);
        for (std::size_t i = 0; i < 8; ++i)
            key.push_back(i < n ? std::uint8_t(bytes[at + i]) : 0);
        at += n;
        if (at < bytes.size()) {
            key.push_back(9);
        } else {
            key.push_back(std::uint8_t(n));
            break;
        }
    }
}

bool inRange(std::int64_t v, int bytes, bool isUnsigned)
{
    if (isUnsigned)
        return v >= 0 && v <= 0xFF;
    const std::int64_t limit = std::int64_t(1) << (8 * bytes - 1);
    return v >= -limit && v < limit;
}

const TextCode* findCode(std::span<const TextCode> table, char32_t c)
{
    auto it = std::lower_bound(table.begin(), table.end(), c,
                               [](const TextCode& t, char32_t ch) { return t.character < ch; });
    return it != table.end() && it->character == c ? &*it : nullptr;
}

std::u32string_view trimmedEnd(const std::u32string& s)
{
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == U' ')
        --n;
    return std::u32string_view(s).substr(0, n);
}

KeyProblem textCodesFor(std::string_view utf8, SortOrder sort, const Format& format, Key* out)
{
    const auto table = textCodes(format.jetVersion, sort);
    if (table.empty())
        return {KeyProblem::SortOrderUnknown};
    std::u32string chars;
    if (!utf8ToCodePoints(utf8, chars))
        return {KeyProblem::BadText};
    const auto text = trimmedEnd(chars);
    // No Access-written key of an empty text is in the evidence.
    if (text.empty())
        return {KeyProblem::EmptyText};
    if (format.jetVersion >= 4 && text.size() != chars.size())
        return {KeyProblem::TrailingBlank};
    std::vector<const TextCode*> found;
    found.reserve(text.size());
    std::size_t lastDiacritic = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const TextCode* code = findCode(table, text[i]);
        if (!code)
            return {KeyProblem::Character, text[i]};
        found.push_back(code);
        if (code->extra != kUnknown && code->extra >= 3 && code->extra <= 0x0F)
            lastDiacritic = i;
    }
    // The diacritics as nibbles; every character before the last one must
    // be known to add nothing, placeholders, or its own diacritic.
    std::vector<std::uint8_t> nibbles;
    if (lastDiacritic < text.size()) {
        for (std::size_t i = 0; i <= lastDiacritic; ++i) {
            const std::uint8_t e = found[i]->extra;
            if (e == kUnknown || format.jetVersion >= 4)
                return {KeyProblem::Character, text[i]};
            if (e >> 4)
                nibbles.push_back(e >> 4);
            if (e & 0x0F)
                nibbles.push_back(e & 0x0F);
        }
    }
    if (out) {
        for (const TextCode* code : found) {
            out->push_back(code->code);
            if (code->code2)
                out->push_back(code->code2);
        }
        if (format.jetVersion >= 4) {
            // Jet 4 closes the codes with 01 and an empty list of extra codes (00).
            out->push_back(0x01);
            out->push_back(0x00);
        } else {
            // Jet 3: a 0 nibble, the diacritics, a 0 nibble, padded to a byte.
            std::vector<std::uint8_t> all{0};
            all.insert(all.end(), nibbles.begin(), nibbles.end());
            all.push_back(0);
            if (all.size() % 2)
                all.push_back(0);
            for (std::size_t i = 0; i < all.size(); i += 2)
                out->push_back(std::uint8_t((all[i] << 4) | all[i + 1]));
        }
    }
    return {};
}

KeyProblem appendValue(Key& key, const KeyColumn& column, const wire::Value& v, const Format& format)
{
    using wire::Kind;
    switch (column.type) {
    case type::Byte:
    case type::Int:
    case type::Long: {
        if (v.kind != Kind::Int)
            return {KeyProblem::BadValue};
        const int bytes = column.type == type::Byte ? 1 : column.type == type::Int ? 2 : 4;
        if (!inRange(v.i, bytes, column.type == type::Byte))
            return {KeyProblem::BadValue};
        if (column.type == type::Byte)
            key.push_back(std::uint8_t(v.i));
        else
            appendSigned(key, v.i, bytes);
        return {};
    }
    case type::Currency:
        if (v.kind != Kind::Currency && v.kind != Kind::Int)
            return {KeyProblem::BadValue};
        appendSigned(key, v.i, 8);
        return {};
    case type::Single: {
        if (v.kind != Kind::Single && v.kind != Kind::Double)
            return {KeyProblem::BadValue};
        float f = float(v.d);
        if (std::isnan(f))
            return {KeyProblem::BadValue};
        if (f == 0)
            f = 0; // -0 and +0 are one value
        appendFloatBits(key, std::bit_cast<std::uint32_t>(f), 4);
        return {};
    }
    case type::Double:
    case type::DateTime: {
        if (v.kind != Kind::Double && v.kind != Kind::DateTime && v.kind != Kind::Single)
            return {KeyProblem::BadValue};
        double d = v.d;
        if (std::isnan(d))
            return {KeyProblem::BadValue};
        if (d == 0)
            d = 0;
        appendFloatBits(key, std::bit_cast<std::uint64_t>(d), 8);
        return {};
    }
    case type::Binary:
        if (v.kind != Kind::Binary)
            return {KeyProblem::BadValue};
        if (v.bytes.empty())
            return {KeyProblem::BadValue};
        appendBinary(key, v.bytes);
        return {};
    case type::Text:
    case type::Memo:
        if (v.kind != Kind::Text)
            return {KeyProblem::BadValue};
        return textCodesFor(v.bytes, column.sort, format, &key);
    default: return {KeyProblem::TypeUnsupported};
    }
}

} // namespace

bool keyTypeSupported(int t)
{
    switch (t) {
    case type::Byte:
    case type::Int:
    case type::Long:
    case type::Currency:
    case type::Single:
    case type::Double:
    case type::DateTime:
    case type::Binary:
    case type::Text:
    case type::Memo: return true;
    default: return false;
    }
}

KeyProblem textProblem(std::string_view utf8, SortOrder sort, const Format& format)
{
    return textCodesFor(utf8, sort, format, nullptr);
}

bool canEncode(std::string_view utf8, SortOrder sort, const Format& format) { return !textProblem(utf8, sort, format); }

KeyProblem appendKey(Key& key, const KeyColumn& column, const wire::Value& value, const Format& format)
{
    if (value.kind == wire::Kind::Null) {
        key.push_back(column.ascending ? kNullFlag : std::uint8_t(~kNullFlag));
        return {};
    }
    if (!keyTypeSupported(column.type))
        return {KeyProblem::TypeUnsupported};
    const std::size_t start = key.size();
    key.push_back(kValueFlag);
    if (KeyProblem p = appendValue(key, column, value, format)) {
        key.resize(start);
        return p;
    }
    if (!column.ascending)
        for (std::size_t i = start; i < key.size(); ++i)
            key[i] = std::uint8_t(~key[i]);
    return {};
}

EncodedKey encodeKey(const std::vector<KeyColumn>& columns, const std::vector<wire::Value>& values,
                     const Format& format)
{
    EncodedKey out;
    if (columns.size() != values.size()) {
        out.problem = {KeyProblem::BadValue};
        return out;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (KeyProblem p = appendKey(out.key, columns[i], values[i], format)) {
            out.problem = p;
            out.problemColumn = int(i);
            out.key.clear();
            return out;
        }
    }
    // Jet cuts longer keys and adds a digest of the rest; this code writes
    // none it would have to cut.
    if (out.key.size() > kMaxKeyBytes) {
        out.problem = {KeyProblem::TooLong};
        out.key.clear();
    }
    return out;
}

} // namespace sorvane::jetfile::index
