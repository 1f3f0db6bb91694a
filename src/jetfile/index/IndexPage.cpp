#include "jetfile/index/IndexPage.h"

#include <algorithm>
#include <cstring>

namespace sorvane::jetfile::index {

namespace {

struct Layout {
    std::size_t prev, next, tail, prefix, level, bitmap, entries;
    bool widePrefix;
};

Layout layout(const Format& f)
{
    // Jet 4 has a write stamp after the TDEF pointer and a two-byte prefix
    // length; Jet 3 keeps the prefix length in one byte and the level after it.
    if (f.jetVersion >= 4)
        return {12, 16, 20, 24, 26, 0x1B, 0x1E0, true};
    return {8, 12, 16, 20, 21, 0x16, 0xF8, false};
}

std::uint32_t be32(ConstBytes b, std::size_t at)
{
    requireRange(b, at, 4);
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8)
        | b[at + 3];
}

void appendBe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

std::size_t pointerBytes(bool leaf) { return leaf ? 4 : 8; }

// All entries of a page laid end to end, with where each starts.
struct Flat {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> starts; // one more than the entries: the end
    std::size_t size(std::size_t i) const { return starts[i + 1] - starts[i]; }
};

void appendEntry(std::vector<std::uint8_t>& out, const Entry& e, bool leaf)
{
    out.insert(out.end(), e.key.begin(), e.key.end());
    appendBe(out, e.row.page, 3);
    out.push_back(e.row.row);
    if (!leaf)
        appendBe(out, e.child, 4);
}

Flat flatten(const IndexPage& p)
{
    Flat f;
    std::size_t total = 0;
    for (const auto& e : p.entries)
        total += e.key.size() + pointerBytes(p.leaf);
    f.bytes.reserve(total);
    f.starts.reserve(p.entries.size() + 1);
    for (const auto& e : p.entries) {
        f.starts.push_back(f.bytes.size());
        appendEntry(f.bytes, e, p.leaf);
    }
    f.starts.push_back(f.bytes.size());
    return f;
}

// Leaves share the longest prefix common to all their entries; node pages
// are written without one, as Access writes them.
std::size_t sharedPrefix(const Flat& flat, bool leaf, const Format& f)
{
    const std::size_t n = flat.starts.size() - 1;
    if (!leaf || n < 2)
        return 0;
    // An entry keeps at least one byte of its own so that its start differs
    // from the next one's.
    std::size_t common = flat.size(0) - 1;
    const std::uint8_t* first = flat.bytes.data();
    for (std::size_t i = 1; i < n && common > 0; ++i) {
        common = std::min(common, flat.size(i) - 1);
        const std::uint8_t* e = flat.bytes.data() + flat.starts[i];
        std::size_t k = 0;
        while (k < common && e[k] == first[k])
            ++k;
        common = k;
    }
    return std::min<std::size_t>(common, f.jetVersion >= 4 ? 0xFFFF : 0xFF);
}

} // namespace

std::vector<std::uint8_t> entryBytes(const Entry& e, bool leaf)
{
    std::vector<std::uint8_t> out;
    appendEntry(out, e, leaf);
    return out;
}

int compareEntries(const Entry& a, const Entry& b)
{
    // The bytes of key and row pointer, compared without building them.
    const std::size_t na = a.key.size() + 4, nb = b.key.size() + 4;
    const std::uint32_t pa = a.row.field(), pb = b.row.field();
    auto at = [](const Entry& e, std::uint32_t ptr, std::size_t i) -> std::uint8_t {
        return i < e.key.size() ? e.key[i] : std::uint8_t(ptr >> (8 * (3 - (i - e.key.size()))));
    };
    const std::size_t common = std::min(a.key.size(), b.key.size());
    if (common > 0) {
        if (const int c = std::memcmp(a.key.data(), b.key.data(), common))
            return c < 0 ? -1 : 1;
    }
    for (std::size_t i = common; i < std::min(na, nb); ++i) {
        const std::uint8_t x = at(a, pa, i), y = at(b, pb, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

bool sameKey(const Entry& a, const Entry& b) { return a.key == b.key; }

IndexPage readIndexPage(ConstBytes b, const Format& f)
{
    const Layout l = layout(f);
    if (b.size() != f.pageSize)
        throw Damaged("index page of the wrong size");
    const std::uint8_t type = u8(b, 0);
    if (type != kNodePage && type != kLeafPage)
        throw Damaged("not an index page");
    IndexPage p;
    p.leaf = type == kLeafPage;
    p.tablePage = u32(b, 4);
    p.prev = u32(b, l.prev);
    p.next = u32(b, l.next);
    p.tail = u32(b, l.tail);
    p.level = u8(b, l.level);
    const std::size_t prefix = l.widePrefix ? u16(b, l.prefix) : u8(b, l.prefix);

    std::vector<std::size_t> starts{l.entries};
    for (std::size_t i = 0; i < (l.entries - l.bitmap) * 8; ++i)
        if (b[l.bitmap + i / 8] & (1u << (i % 8)))
            starts.push_back(l.entries + i);
    if (starts.back() > b.size())
        throw Damaged("index entries past the page");

    const std::size_t ptr = pointerBytes(p.leaf);
    std::vector<std::uint8_t> first;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        std::vector<std::uint8_t> full;
        if (i == 0) {
            full.assign(b.begin() + starts[0], b.begin() + starts[1]);
            first = full;
        } else {
            if (prefix > first.size())
                throw Damaged("index prefix longer than the first entry");
            full.assign(first.begin(), first.begin() + prefix);
            full.insert(full.end(), b.begin() + starts[i], b.begin() + starts[i + 1]);
        }
        if (full.size() < ptr + 1)
            throw Damaged("index entry too short");
        Entry e;
        const std::size_t keyLen = full.size() - ptr;
        e.key.assign(full.begin(), full.begin() + keyLen);
        const ConstBytes tail(full.data() + keyLen, ptr);
        const std::uint32_t field = be32(tail, 0);
        e.row = {field >> 8, std::uint8_t(field & 0xFF)};
        if (!p.leaf)
            e.child = be32(tail, 4);
        p.entries.push_back(std::move(e));
    }
    return p;
}

std::size_t entryCapacity(const Format& f) { return f.pageSize - layout(f).entries; }

std::size_t entryBytesUsed(const IndexPage& p, const Format& f)
{
    if (p.entries.empty())
        return 0;
    const Flat flat = flatten(p);
    return flat.bytes.size() - sharedPrefix(flat, p.leaf, f) * (p.entries.size() - 1);
}

bool fits(const IndexPage& p, const Format& f) { return entryBytesUsed(p, f) <= entryCapacity(f); }

void writeIndexPage(MutableBytes out, const IndexPage& p, const Format& f)
{
    const Layout l = layout(f);
    if (out.size() != f.pageSize || !fits(p, f))
        throw Damaged("index page does not fit");
    const Flat flat = flatten(p);
    const std::size_t prefix = sharedPrefix(flat, p.leaf, f);

    std::fill(out.begin(), out.end(), std::uint8_t(0));
    put8(out, 0, p.leaf ? kLeafPage : kNodePage);
    put8(out, 1, 0x01);
    put32(out, 4, p.tablePage);
    put32(out, l.prev, p.prev);
    put32(out, l.next, p.next);
    put32(out, l.tail, p.tail);
    if (l.widePrefix)
        put16(out, l.prefix, std::uint16_t(prefix));
    else
        put8(out, l.prefix, std::uint8_t(prefix));
    put8(out, l.level, p.level);

    std::size_t at = l.entries;
    for (std::size_t i = 0; i + 1 < flat.starts.size(); ++i) {
        const std::size_t skip = i == 0 ? 0 : prefix;
        std::memcpy(out.data() + at, flat.bytes.data() + flat.starts[i] + skip, flat.size(i) - skip);
        at += flat.size(i) - skip;
        // The bit after each entry marks where the next one (or the end) is.
        const std::size_t bit = at - l.entries;
        if (bit < (l.entries - l.bitmap) * 8)
            out[l.bitmap + bit / 8] |= std::uint8_t(1u << (bit % 8));
    }
    put16(out, 2, std::uint16_t(f.pageSize - at));
}

} // namespace sorvane::jetfile::index
