#pragma once
// The properties of a catalogue object (MSysObjects.LvProp): 'MR2\0' (Jet 4)
// or 'KKD\0' (Jet 3), a chunk with the property names, then one chunk per
// object the properties belong to (the table itself, a column, an index),
// each property with its flag byte, type, name and value. Parsed and written
// again it is unchanged; schema changes add, change and remove blocks.
#include "jetfile/PageStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::jetfile {
class CodePageText;
}

namespace sorvane::jetfile::schema {

// Property value types (the DAO type codes).
namespace proptype {
inline constexpr std::uint8_t Bool = 1, Byte = 2, Integer = 3, Long = 4, Text = 10, Binary = 9, LongBinary = 11,
                              Memo = 12, Guid = 15;
}

// A property a user's DDL sets carries the flag 1 (as the DDL argument of
// CreateProperty does).
inline constexpr std::uint8_t kDdlProperty = 0x01;

struct Property {
    std::string name;
    std::uint8_t flags = kDdlProperty;
    std::uint8_t type = 0;
    std::vector<std::uint8_t> value; // as stored
};

enum class BlockKind : std::uint16_t { Object = 0, Column = 1, Index = 2 };

struct PropertyBlock {
    BlockKind kind = BlockKind::Object;
    std::string name; // empty for the object itself
    std::vector<Property> properties;

    const Property* find(const std::string& property) const;
    void set(Property p); // replaces one of the same name, else appends
    bool remove(const std::string& property);
};

class PropertySet {
public:
    explicit PropertySet(const Format& format) : jet3_(format.jetVersion == 3) {}
    // Throws Damaged for bytes that are no property set.
    static PropertySet parse(std::string_view bytes, const Format& format, CodePageText& codePage);
    // Throws Refused for a Jet 3 text the code page cannot hold.
    std::string bytes(CodePageText& codePage) const;

    bool empty() const { return blocks_.empty(); }
    PropertyBlock* find(BlockKind kind, const std::string& name);
    const PropertyBlock* find(BlockKind kind, const std::string& name) const;
    PropertyBlock& block(BlockKind kind, const std::string& name); // made when missing
    bool removeBlock(BlockKind kind, const std::string& name);
    bool renameBlock(BlockKind kind, const std::string& from, const std::string& to);

    // Values in the file's form.
    std::vector<std::uint8_t> textValue(const std::string& utf8, CodePageText& codePage) const;
    std::optional<std::string> text(const Property& p, CodePageText& codePage) const;

private:
    bool jet3_;
    std::vector<std::string> names_; // the name chunk, in stored order
    std::vector<PropertyBlock> blocks_;
};

} // namespace sorvane::jetfile::schema
