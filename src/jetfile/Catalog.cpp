#include "jetfile/Catalog.h"

#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"

namespace sorvane::jetfile {

std::map<std::string, std::uint32_t> catalogTables(PageStore& store, int codePage)
{
    TableDef objects = readTableDef(store, 2, codePage);
    objects.name = "MSysObjects";
    int id = -1, name = -1, type = -1;
    for (std::size_t i = 0; i < objects.columns.size(); ++i) {
        const std::string& n = objects.columns[i].name;
        if (n == "Id")
            id = int(i);
        else if (n == "Name")
            name = int(i);
        else if (n == "Type")
            type = int(i);
    }
    if (id < 0 || name < 0 || type < 0)
        throw Damaged("catalogue lacks its columns");
    RowCodec codec(store, objects, codePage);
    std::map<std::string, std::uint32_t> out;
    walkRows(store, objects, [&](const RowPlace&, ConstBytes row) {
        const wire::Row r = codec.decode(row);
        if (r[std::size_t(type)].kind != wire::Kind::Int || r[std::size_t(type)].i != 1)
            return;
        if (r[std::size_t(name)].kind != wire::Kind::Text || r[std::size_t(id)].kind != wire::Kind::Int)
            return;
        out[r[std::size_t(name)].bytes] = std::uint32_t(r[std::size_t(id)].i) & 0x00ffffff;
    });
    return out;
}

} // namespace sorvane::jetfile
