#pragma once
// How a new column or index takes its place in a definition, the way Access
// lays a table out: column numbers and ids in order, fixed columns one after
// another in the fixed part of a row, variable columns in the next slots of
// the offset table, flags, lengths and sort orders by type; index flags as
// Access sets them; logical indexes kept in name order. Also the rules Jet
// has for names and types, refused with the reason.
#include "jetfile/PageStore.h"
#include "jetfile/schema/Definition.h"
#include "jetfile/schema/SchemaChange.h"

#include <cstdint>
#include <string>

namespace sorvane::jetfile::schema {

// What new columns copy from the file: the text sort order, the code page
// (Jet 3 keeps it in every column), the Jet 3 column file flag, the Jet 4
// structure tag.
struct FileTraits {
    Format format;
    std::uint16_t sortLcid = 0x409;
    std::uint8_t sortVersion = 0;
    std::uint16_t codePage = 1252;
    std::uint16_t jet3FileFlag = 0;
    std::uint32_t tag = 0x0659;
};

// From the database header and the catalogue's own definition (page 2).
FileTraits fileTraits(PageStore& store, int codePage, std::uint32_t headerSortOrder);

// Throws Refused when the name is not one Jet allows for an object, column
// or index (what names it, e.g. "表名", goes into the message).
void checkName(const std::string& name, const std::string& what);

// Adds the column after the definition's others and returns its number.
// Throws Refused for a type, size or flag Jet would not take.
int addColumn(Definition& def, const ColumnDesign& design, const FileTraits& traits);

// Gives an existing column a new type in place: same number and name, a new
// place in the row (the rows are to be written again). Throws Refused as
// addColumn.
void redefineColumn(Definition& def, int number, const ColumnDesign& design, const FileTraits& traits);

// Flags of a real index for a design (Jet 4 sets 0x80 on every index).
std::uint8_t indexFlags(const IndexDesign& design, const Format& format);

// Puts the logical indexes in the order Jet keeps them: by name, without
// regard to case, punctuation before digits before letters.
void sortLogicalIndexes(Definition& def);
// The name order used for it: < 0, 0, > 0.
int compareIndexNames(const std::string& a, const std::string& b);

// The Jet type name for messages ("文本", "长整型", ...).
std::string typeName(int type);

} // namespace sorvane::jetfile::schema
