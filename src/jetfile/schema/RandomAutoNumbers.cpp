#include "jetfile/Text.h"
#include "jetfile/schema/Properties.h"
#include "jetfile/schema/SchemaApply.h"
#include "jetfile/schema/SystemTables.h"

#include <algorithm>

namespace sorvane::jetfile::schema {

namespace {

// Upper case and without blanks, by ASCII alone: the machine's locale must
// not matter (a Turkish one upper-cases i otherwise).
std::string folded(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t')
            continue;
        out.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : c);
    }
    return out;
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
