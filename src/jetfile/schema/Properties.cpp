#include "jetfile/schema/Properties.h"

#include "jetfile/Refused.h"
#include "jetfile/Text.h"
#include "jetfile/index/Unicode.h"
#include "jetfile/schema/Definition.h"

#include <algorithm>

namespace sorvane::jetfile::schema {

namespace {

constexpr std::uint16_t kNameChunk = 0x80;

ConstBytes view(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

std::string decodeText(ConstBytes b, bool jet3, CodePageText& codePage)
{
    if (jet3)
        return codePage.decode(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    if (b.size() % 2)
        throw Damaged("odd length of a UTF-16 property text");
    std::u16string units(b.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(b[2 * i] | (b[2 * i + 1] << 8));
    return index::utf16ToUtf8(units);
}

std::vector<std::uint8_t> encodeText(const std::string& utf8, bool jet3, CodePageText& codePage)
{
    if (jet3) {
        std::string bytes;
        if (!codePage.encode(utf8, bytes))
            throw Refused("文本“" + utf8 + "”含有文件的代码页无法表示的字符");
        return {bytes.begin(), bytes.end()};
    }
    std::u16string units;
    if (!utf8ToUtf16(utf8, units))
        throw Refused("文本“" + utf8 + "”不是有效的 UTF-8");
    std::vector<std::uint8_t> out;
    for (char16_t c : units) {
        out.push_back(std::uint8_t(c));
        out.push_back(std::uint8_t(c >> 8));
    }
    return out;
}

void put16(std::string& o, std::size_t v)
{
    o.push_back(char(v & 0xff));
    o.push_back(char((v >> 8) & 0xff));
}

void put32(std::string& o, std::size_t v)
{
    for (int i = 0; i < 4; ++i)
        o.push_back(char((v >> (8 * i)) & 0xff));
}

void patch32(std::string& o, std::size_t at, std::size_t v)
{
    for (int i = 0; i < 4; ++i)
        o[at + std::size_t(i)] = char((v >> (8 * i)) & 0xff);
}

} // namespace

const Property* PropertyBlock::find(const std::string& property) const
{
    for (const Property& p : properties)
        if (sameName(p.name, property))
            return &p;
    return nullptr;
}

void PropertyBlock::set(Property p)
{
    for (Property& q : properties)
        if (sameName(q.name, p.name)) {
            q = std::move(p);
            return;
        }
    properties.push_back(std::move(p));
}

bool PropertyBlock::remove(const std::string& property)
{
    const auto it = std::find_if(properties.begin(), properties.end(),
                                 [&](const Property& p) { return sameName(p.name, property); });
    if (it == properties.end())
        return false;
    properties.erase(it);
    return true;
}

PropertySet PropertySet::parse(std::string_view s, const Format& format, CodePageText& codePage)
{
    PropertySet set(format);
    const bool jet3 = set.jet3_;
    const ConstBytes b = view(s);
    requireRange(b, 0, 4);
    if (std::string_view(s.data(), 4) != std::string_view(jet3 ? "KKD\0" : "MR2\0", 4))
        throw Damaged("property set without its mark");
    std::size_t at = 4;
    while (at < b.size()) {
        const std::size_t length = u32(b, at);
        const std::uint16_t kind = u16(b, at + 4);
        if (length < 6)
            throw Damaged("property chunk too short");
        requireRange(b, at, length);
        const ConstBytes chunk = b.subspan(at, length);
        if (kind == kNameChunk) {
            for (std::size_t i = 6; i < length;) {
                const std::size_t n = u16(chunk, i);
                requireRange(chunk, i + 2, n);
                set.names_.push_back(decodeText(chunk.subspan(i + 2, n), jet3, codePage));
                i += 2 + n;
            }
        } else {
            if (kind > 2)
                throw Damaged("property chunk of an unknown kind");
            PropertyBlock block;
            block.kind = BlockKind(kind);
            const std::size_t nameLength = u16(chunk, 10);
            if (u32(chunk, 6) != 6 + nameLength)
                throw Damaged("property block name out of place");
            requireRange(chunk, 12, nameLength);
            block.name = decodeText(chunk.subspan(12, nameLength), jet3, codePage);
            for (std::size_t i = 12 + nameLength; i < length;) {
                const std::size_t n = u16(chunk, i);
                const std::size_t valueLength = u16(chunk, i + 6);
                if (n != 8 + valueLength)
                    throw Damaged("property length out of place");
                requireRange(chunk, i, n);
                Property p;
                p.flags = u8(chunk, i + 2);
                p.type = u8(chunk, i + 3);
                const std::size_t nameIndex = u16(chunk, i + 4);
                if (nameIndex >= set.names_.size())
                    throw Damaged("property names no name");
                p.name = set.names_[nameIndex];
                const ConstBytes v = chunk.subspan(i + 8, valueLength);
                p.value.assign(v.begin(), v.end());
                block.properties.push_back(std::move(p));
                i += n;
            }
            set.blocks_.push_back(std::move(block));
        }
        at += length;
    }
    return set;
}

std::string PropertySet::bytes(CodePageText& codePage) const
{
    // Names in use keep their places; a new one goes at the end.
    std::vector<std::string> names = names_;
    auto nameIndex = [&](const std::string& n) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == n)
                return i;
        names.push_back(n);
        return names.size() - 1;
    };
    std::string blocks;
    for (const PropertyBlock& block : blocks_) {
        const std::size_t start = blocks.size();
        put32(blocks, 0);
        put16(blocks, std::size_t(block.kind));
        const std::vector<std::uint8_t> name = encodeText(block.name, jet3_, codePage);
        put32(blocks, 6 + name.size());
        put16(blocks, name.size());
        blocks.append(name.begin(), name.end());
        for (const Property& p : block.properties) {
            if (p.value.size() > 0xffff - 8)
                throw Refused("属性“" + p.name + "”的值太长");
            put16(blocks, 8 + p.value.size());
            blocks.push_back(char(p.flags));
            blocks.push_back(char(p.type));
            put16(blocks, nameIndex(p.name));
            put16(blocks, p.value.size());
            blocks.append(p.value.begin(), p.value.end());
        }
        patch32(blocks, start, blocks.size() - start);
    }
    std::string out(jet3_ ? "KKD\0" : "MR2\0", 4);
    std::string nameChunk;
    put32(nameChunk, 0);
    put16(nameChunk, kNameChunk);
    for (const std::string& n : names) {
        const std::vector<std::uint8_t> b = encodeText(n, jet3_, codePage);
        put16(nameChunk, b.size());
        nameChunk.append(b.begin(), b.end());
    }
    patch32(nameChunk, 0, nameChunk.size());
    if (!names.empty())
        out += nameChunk;
    return out + blocks;
}

PropertyBlock* PropertySet::find(BlockKind kind, const std::string& name)
{
    for (PropertyBlock& b : blocks_)
        if (b.kind == kind && sameName(b.name, name))
            return &b;
    return nullptr;
}

const PropertyBlock* PropertySet::find(BlockKind kind, const std::string& name) const
{
    return const_cast<PropertySet*>(this)->find(kind, name);
}

PropertyBlock& PropertySet::block(BlockKind kind, const std::string& name)
{
    if (PropertyBlock* b = find(kind, name))
        return *b;
    PropertyBlock b;
    b.kind = kind;
    b.name = name;
    blocks_.push_back(std::move(b));
    return blocks_.back();
}

bool PropertySet::removeBlock(BlockKind kind, const std::string& name)
{
    const auto it = std::find_if(blocks_.begin(), blocks_.end(),
                                 [&](const PropertyBlock& b) { return b.kind == kind && sameName(b.name, name); });
    if (it == blocks_.end())
        return false;
    blocks_.erase(it);
    return true;
}

bool PropertySet::renameBlock(BlockKind kind, const std::string& from, const std::string& to)
{
    PropertyBlock* b = find(kind, from);
    if (!b)
        return false;
    b->name = to;
    return true;
}

std::vector<std::uint8_t> PropertySet::textValue(const std::string& utf8, CodePageText& codePage) const
{
    return encodeText(utf8, jet3_, codePage);
}

std::optional<std::string> PropertySet::text(const Property& p, CodePageText& codePage) const
{
    if (p.type != proptype::Text && p.type != proptype::Memo)
        return std::nullopt;
    return decodeText(p.value, jet3_, codePage);
}

} // namespace sorvane::jetfile::schema
