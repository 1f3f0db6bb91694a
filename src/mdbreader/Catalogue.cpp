#include "mdbreader/Catalogue.h"

#include "mdbreader/Fields.h"
#include "mdbreader/Mdb.h"
#include "mdbreader/Scan.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace sorvane::mdbreader {

namespace {

constexpr std::uint32_t kEngineFlag = 0x80000000u;
constexpr std::uint32_t kAccessFlag = 0x00000002u;
constexpr int kTypeTable = 1;
constexpr int kTypeQuery = 5;
constexpr int kQuerySelect = 1;
constexpr int kQueryCrosstab = 6;
constexpr int kQueryUnion = 9;

// Queries that return rows are views: select, union and crosstab queries.
// Selecting from a crosstab (or from a select query with parameters) then
// fails with a clear message instead of being missing from the list.
bool listedAsView(int queryType)
{
    return queryType == kQuerySelect || queryType == kQueryUnion || queryType == kQueryCrosstab;
}

MdbCatalogEntry* tableEntry(MdbHandle* mdb, std::uint32_t page)
{
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && e->table_pg == page)
            return e;
    }
    return nullptr;
}

int columnIndex(MdbTableDef* t, const char* name)
{
    for (unsigned i = 0; i < t->num_cols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        if (std::strcmp(c->name, name) == 0)
            return int(i);
    }
    return -1;
}

bool yes(const char* v)
{
    return v && (v[0] == 'y' || v[0] == 'Y' || v[0] == '1' || v[0] == 't' || v[0] == 'T' || v[0] == '-');
}

std::string text(const char* v) { return v ? std::string(v) : std::string(); }

std::int64_t asInt(const wire::Value& v) { return v.kind == wire::Kind::Int ? v.i : 0; }

// Query type per query object id, from MSysQueries' attribute-1 rows.
std::map<std::int32_t, int> queryTypes(MdbHandle* mdb, FieldDecoder& fields, const std::function<void()>& alive)
{
    std::map<std::int32_t, int> types;
    MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, "MSysQueries");
    if (!entry)
        return types;
    TablePtr t = openTable(entry);
    if (!t)
        throw Damaged("MSysQueries does not read");
    int cId = columnIndex(t.get(), "ObjectId"), cAttr = columnIndex(t.get(), "Attribute"),
        cFlag = columnIndex(t.get(), "Flag");
    if (cId < 0 || cAttr < 0 || cFlag < 0)
        throw Damaged("MSysQueries lacks its columns");
    auto col = [&](int i) { return static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i)); };
    wire::Value id, attr, flag;
    ScanHooks hooks;
    hooks.alive = alive;
    hooks.row = [&](wire::RowPointer, wire::RowPointer, const MdbField* f) {
        fields.decode(*col(cAttr), f[cAttr], attr);
        if (asInt(attr) != 1)
            return;
        fields.decode(*col(cId), f[cId], id);
        fields.decode(*col(cFlag), f[cFlag], flag);
        types[std::int32_t(asInt(id))] = int(asInt(flag));
    };
    scanRows(t.get(), hooks);
    return types;
}

} // namespace

std::vector<CatalogueObject> readObjects(MdbHandle* mdb, FieldDecoder& fields, const std::function<void()>& alive)
{
    if (!mdb_read_catalog(mdb, MDB_ANY))
        throw Damaged("catalogue does not read");
    MdbCatalogEntry* sysObjects = tableEntry(mdb, 2); // MSysObjects is always page 2
    if (!sysObjects)
        throw Damaged("no MSysObjects");
    TablePtr t = openTable(sysObjects);
    if (!t)
        throw Damaged("MSysObjects does not read");
    int cId = columnIndex(t.get(), "Id"), cName = columnIndex(t.get(), "Name"), cType = columnIndex(t.get(), "Type"),
        cFlags = columnIndex(t.get(), "Flags");
    if (cId < 0 || cName < 0 || cType < 0 || cFlags < 0)
        throw Damaged("MSysObjects lacks its columns");
    auto col = [&](int i) { return static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i)); };

    struct Raw {
        std::int32_t id;
        std::string name;
        int type;
        std::uint32_t flags;
        std::int64_t place; // where the row's bytes are
    };
    std::vector<Raw> raw;
    wire::Value id, name, type, flags;
    ScanHooks hooks;
    hooks.alive = alive;
    hooks.row = [&](wire::RowPointer, wire::RowPointer data, const MdbField* f) {
        fields.decode(*col(cId), f[cId], id);
        fields.decode(*col(cName), f[cName], name);
        fields.decode(*col(cType), f[cType], type);
        fields.decode(*col(cFlags), f[cFlags], flags);
        if (name.kind != wire::Kind::Text)
            return;
        raw.push_back(
            {std::int32_t(asInt(id)), name.bytes, int(asInt(type) & 0x7f), std::uint32_t(asInt(flags)), data.rowid()});
    };
    scanRows(t.get(), hooks);
    // The catalogue lists objects in the order their entries' bytes lie in
    // the file, which is the order the other readers of these files give;
    // an entry moved by an update is listed where it now lies.
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.place < b.place; });

    std::map<std::int32_t, int> queries;
    bool anyQuery = false;
    for (const Raw& r : raw)
        anyQuery = anyQuery || r.type == kTypeQuery;
    if (anyQuery)
        queries = queryTypes(mdb, fields, alive);

    std::vector<CatalogueObject> out;
    for (const Raw& r : raw) {
        CatalogueObject o;
        o.info.name = r.name;
        o.info.objectId = r.id;
        if (r.type == kTypeTable) {
            if (r.flags & kEngineFlag)
                o.info.type = wire::ObjectType::SystemTable;
            else if (r.flags & kAccessFlag)
                continue;
            else
                o.info.type = wire::ObjectType::Table;
            o.entry = tableEntry(mdb, std::uint32_t(r.id) & 0x00ffffff);
            if (!o.entry)
                throw Damaged("table " + r.name + " is not in the catalogue");
        } else if (r.type == kTypeQuery) {
            auto q = queries.find(r.id);
            if (q == queries.end() || !listedAsView(q->second))
                continue;
            o.info.type = wire::ObjectType::View;
        } else {
            continue;
        }
        out.push_back(std::move(o));
    }
    return out;
}

std::vector<wire::ColumnInfo> readColumns(MdbTableDef* table)
{
    const bool jet3 = table->entry->mdb->f->jet_version == MDB_VER_JET3;
    std::vector<wire::ColumnInfo> cols;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        wire::ColumnInfo ci;
        ci.name = c->name;
        ci.type = c->col_type;
        ci.size = c->col_size;
        if (c->col_type == MDB_TEXT && !jet3)
            ci.size /= 2;                 // Jet 4 sizes text in bytes of UCS-2
        if (c->col_type == MDB_NUMERIC) { // libmdb swaps precision and scale
            ci.precision = c->col_scale;
            ci.scale = c->col_prec;
        }
        ci.required = yes(mdb_col_get_prop(c, "Required"));
        // Without the property Jet takes "" like any other text.
        const char* zeroLength = mdb_col_get_prop(c, "AllowZeroLength");
        ci.allowZeroLength = !zeroLength || yes(zeroLength);
        ci.defaultValue = text(mdb_col_get_prop(c, "DefaultValue"));
        ci.validationRule = text(mdb_col_get_prop(c, "ValidationRule"));
        ci.validationText = text(mdb_col_get_prop(c, "ValidationText"));
        // Jet 3 sets the GUID-autonumber flag (0x40) on ordinary columns too; it
        // only means autonumber on a GUID column.
        ci.autoNumber = c->is_long_auto || (c->is_uuid_auto && c->col_type == MDB_REPID);
        cols.push_back(std::move(ci));
    }
    return cols;
}

void readTableRule(MdbTableDef* table, wire::ObjectInfo& info)
{
    info.validationRule = text(mdb_table_get_prop(table, "ValidationRule"));
    info.validationText = text(mdb_table_get_prop(table, "ValidationText"));
}

} // namespace sorvane::mdbreader
