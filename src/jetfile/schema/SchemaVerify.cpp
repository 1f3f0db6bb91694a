#include "jetfile/Catalog.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"
#include "jetfile/UsageMap.h"
#include "jetfile/index/TableIndexes.h"
#include "jetfile/schema/Definition.h"
#include "jetfile/schema/SchemaApply.h"

namespace sorvane::jetfile::schema {

void verifySchema(PageStore& store, int codePage, const SchemaResult& result, IndexUpkeep& indexes)
{
    const std::map<std::string, std::uint32_t> tables = catalogTables(store, codePage);
    for (const std::string& name : result.changedTables) {
        const auto it = tables.find(name);
        if (it == tables.end())
            throw Damaged("table " + name + " not in the catalogue after its change");
        const Definition def = Definition::read(store, it->second, codePage);
        TableDef td = readTableDef(store, it->second, codePage);
        td.name = name;
        index::readIndexSections(td, store.format(), codePage);
        RowCodec codec(store, td, codePage);
        std::uint64_t rows = 0;
        walkRows(store, td, [&](const RowPlace&, ConstBytes row) {
            ++rows;
            codec.decode(row);
        });
        if (rows != td.rowCount)
            throw Damaged("table " + name + " holds other rows than its row count");
        UsageMap(store, td.freeSpacePages).pages(false);
        for (const LongValueMaps& m : def.longValueMaps) {
            UsageMap(store, RowPointer::fromField(m.used)).pages(false);
            UsageMap(store, RowPointer::fromField(m.free)).pages(false);
        }
        if (std::unique_ptr<TableIndexes> idx = indexes.open(store, td, [](std::uint32_t) {}))
            idx->verify(store);
    }
    for (const std::string& name : result.droppedTables)
        for (const auto& [stored, page] : tables)
            if (sameName(stored, name))
                throw Damaged("dropped table " + name + " still in the catalogue");
    UsageMap global(store, RowPointer{1, 0});
    for (std::uint32_t p : result.freedPages) {
        const ConstBytes bytes = store.page(p);
        for (std::uint8_t b : bytes)
            if (b != 0)
                throw Damaged("freed page " + std::to_string(p) + " not cleared");
        if (global.covers(p) && !global.contains(p))
            throw Damaged("freed page " + std::to_string(p) + " not free in the page map");
    }
}

} // namespace sorvane::jetfile::schema
