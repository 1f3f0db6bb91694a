#include "jetfile/Text.h"
#include "jetfile/schema/Properties.h"
#include "jetfile/schema/SchemaApply.h"
#include "jetfile/schema/SystemTables.h"

#include <algorithm>
#include <cctype>

namespace sorvane::jetfile::schema {

namespace {

std::string folded(std::string s)
{
    s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

std::set<int> randomAutoNumbers(PageStore& store, int codePage, const TableDef& table)
{
    std::set<int> out;
    if (std::none_of(table.columns.begin(), table.columns.end(), [](const Column& c) { return c.autoLong(); }))
        return out;
    const StoredTable objects = readStoredTable(store, codePage, 2, "MSysObjects");
    const std::size_t id = objects.at("Id"), type = objects.at("Type"), props = objects.at("LvProp");
    CodePageText text(codePage);
    for (const auto& [where, row] : objects.rows) {
        if (row[type].i != 1 || (std::uint32_t(row[id].i) & 0xffffff) != table.page)
            continue;
        if (row[props].kind != wire::Kind::Binary || row[props].bytes.empty())
            return out;
        const PropertySet set = PropertySet::parse(row[props].bytes, store.format(), text);
        for (const Column& c : table.columns) {
            if (!c.autoLong())
                continue;
            const PropertyBlock* b = set.find(BlockKind::Column, c.name);
            const Property* p = b ? b->find("DefaultValue") : nullptr;
            const std::optional<std::string> v = p ? set.text(*p, text) : std::nullopt;
            if (v && folded(*v) == "GENUNIQUEID()")
                out.insert(c.number);
        }
        return out;
    }
    return out;
}

} // namespace sorvane::jetfile::schema
