#include "jetfile/schema/SystemTables.h"

#include "jetfile/Refused.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"
#include "jetfile/schema/Definition.h"

#include <algorithm>
#include <map>

namespace sorvane::jetfile::schema {

namespace {

std::int64_t intOf(const wire::Value& v) { return v.kind == wire::Kind::Int ? v.i : 0; }

std::string textOf(const wire::Value& v) { return v.kind == wire::Kind::Text ? v.bytes : std::string(); }

} // namespace

std::size_t StoredTable::at(const std::string& column) const
{
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].name == column)
            return i;
    throw Damaged("system table " + def.name + " lacks its column " + column);
}

StoredTable readStoredTable(PageStore& store, int codePage, std::uint32_t page, const std::string& name)
{
    StoredTable t;
    t.def = readTableDef(store, page, codePage);
    t.def.name = name;
    RowCodec codec(store, t.def, codePage);
    walkRows(store, t.def, [&](const RowPlace& p, ConstBytes row) { t.rows.push_back({p.slot, codec.decode(row)}); });
    return t;
}

SystemTables::SystemTables(PageStore& store, int codePage) : objects(readStoredTable(store, codePage, 2, "MSysObjects"))
{
    const std::size_t id = objects.at("Id"), parent = objects.at("ParentId"), name = objects.at("Name"),
                      type = objects.at("Type");
    (void)objects.at("Flags");
    (void)objects.at("Owner");
    (void)objects.at("DateCreate");
    (void)objects.at("DateUpdate");
    (void)objects.at("LvProp");
    for (const auto& [where, row] : objects.rows) {
        const std::string n = textOf(row[name]);
        const std::int64_t t = intOf(row[type]);
        if (t == objtype::Container && n == "Tables")
            tables_ = intOf(row[id]);
        else if (t == objtype::Container && n == "Relationships")
            relations_ = intOf(row[id]);
        else if (t == 2 && n == "MSysDb")
            database_ = intOf(row[id]);
        else if (t == objtype::Table && n == "MSysACEs")
            acesPage_ = std::uint32_t(intOf(row[id])) & 0xffffff;
        else if (t == objtype::Table && n == "MSysRelationships")
            relationsPage_ = std::uint32_t(intOf(row[id])) & 0xffffff;
        (void)parent;
    }
    if (tables_ == 0 || relations_ == 0 || acesPage_ == 0 || relationsPage_ == 0)
        throw Damaged("the catalogue lacks its containers or system tables");
    aces = readStoredTable(store, codePage, acesPage_, "MSysACEs");
    relationships = readStoredTable(store, codePage, relationsPage_, "MSysRelationships");
    for (const char* c : {"ObjectId", "SID", "ACM", "FInheritable"})
        (void)aces.at(c);
    for (const char* c : {"szRelationship", "grbit", "ccolumn", "icolumn", "szObject", "szColumn", "szReferencedObject",
                          "szReferencedColumn"})
        (void)relationships.at(c);
}

std::vector<CatalogueObject> SystemTables::list() const
{
    const std::size_t id = objects.at("Id"), parent = objects.at("ParentId"), name = objects.at("Name"),
                      type = objects.at("Type"), flags = objects.at("Flags");
    std::vector<CatalogueObject> out;
    for (const auto& [where, row] : objects.rows) {
        CatalogueObject o;
        o.where = where;
        o.id = intOf(row[id]);
        o.parentId = intOf(row[parent]);
        o.type = int(intOf(row[type]));
        o.flags = intOf(row[flags]);
        o.name = textOf(row[name]);
        o.row = &row;
        out.push_back(std::move(o));
    }
    return out;
}

std::optional<CatalogueObject> SystemTables::inTables(const std::string& name) const
{
    for (const CatalogueObject& o : list())
        if (o.parentId == tables_ && sameName(o.name, name))
            return o;
    return std::nullopt;
}

std::optional<CatalogueObject> SystemTables::table(const std::string& name) const
{
    std::optional<CatalogueObject> o = inTables(name);
    if (o && o->type == objtype::Table)
        return o;
    return std::nullopt;
}

std::optional<CatalogueObject> SystemTables::byId(std::int64_t id) const
{
    for (const CatalogueObject& o : list())
        if (o.id == id)
            return o;
    return std::nullopt;
}

std::optional<CatalogueObject> SystemTables::relationship(const std::string& name) const
{
    for (const CatalogueObject& o : list())
        if (o.parentId == relations_ && o.type == objtype::Relationship && sameName(o.name, name))
            return o;
    return std::nullopt;
}

std::int64_t SystemTables::nextDocumentId() const
{
    std::int64_t highest = std::int64_t(INT32_MIN) - 1;
    for (const CatalogueObject& o : list())
        if (o.id < 0)
            highest = std::max(highest, o.id);
    if (highest + 1 >= 0)
        throw Refused("数据库中的对象编号已用完");
    return highest + 1;
}

wire::Value SystemTables::newOwner() const
{
    const std::size_t owner = objects.at("Owner");
    std::optional<wire::Value> database;
    for (const CatalogueObject& o : list()) {
        if (o.type == objtype::Table && o.parentId == tables_ && !o.system()
            && (*o.row)[owner].kind == wire::Kind::Binary)
            return (*o.row)[owner];
        if (o.id == database_ && database_ != 0)
            database = (*o.row)[owner];
    }
    return database ? *database : wire::Value{};
}

std::vector<wire::Row> SystemTables::newPermissions(int type, std::int64_t objectId) const
{
    const std::size_t objectAt = aces.at("ObjectId"), sidAt = aces.at("SID"), acmAt = aces.at("ACM"),
                      inheritAt = aces.at("FInheritable");
    auto rowsOf = [&](std::int64_t id) {
        std::vector<const wire::Row*> out;
        for (const auto& [where, row] : aces.rows)
            if (intOf(row[objectAt]) == id)
                out.push_back(&row);
        return out;
    };
    std::vector<wire::Row> out;
    // The newest object of the same kind shows what Jet gives one.
    const std::int64_t container = type == objtype::Relationship ? relations_ : tables_;
    const std::vector<CatalogueObject> all = list();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->type != type || it->parentId != container || it->system())
            continue;
        const std::vector<const wire::Row*> model = rowsOf(it->id);
        if (model.empty())
            continue;
        for (const wire::Row* r : model) {
            wire::Row copy = *r;
            copy[objectAt] = wire::Value{wire::Kind::Int, objectId, 0, {}};
            out.push_back(std::move(copy));
        }
        return out;
    }
    // Else what the container passes on: its inheritable entries, the first
    // of which stands for the creator, who is the owner of the new object.
    const wire::Value owner = newOwner();
    std::vector<std::pair<std::string, std::int64_t>> merged;
    std::optional<std::string> creator;
    for (const wire::Row* r : rowsOf(container)) {
        if ((*r)[inheritAt].kind != wire::Kind::Bool || (*r)[inheritAt].i == 0)
            continue;
        std::string sid = (*r)[sidAt].bytes;
        if (!creator) {
            creator = sid;
            if (owner.kind == wire::Kind::Binary)
                sid = owner.bytes;
        } else if (sid == *creator && owner.kind == wire::Kind::Binary) {
            sid = owner.bytes;
        }
        const std::int64_t acm = intOf((*r)[acmAt]);
        auto found = std::find_if(merged.begin(), merged.end(), [&](const auto& m) { return m.first == sid; });
        if (found == merged.end())
            merged.push_back({sid, acm});
        else
            found->second |= acm;
    }
    for (const auto& [sid, acm] : merged) {
        wire::Row row(aces.def.columns.size());
        row[objectAt] = wire::Value{wire::Kind::Int, objectId, 0, {}};
        row[sidAt] = wire::Value{wire::Kind::Binary, 0, 0, sid};
        row[acmAt] = wire::Value{wire::Kind::Int, acm, 0, {}};
        row[inheritAt] = wire::Value{wire::Kind::Bool, 0, 0, {}};
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<RowPointer> SystemTables::permissionRows(std::int64_t objectId) const
{
    const std::size_t objectAt = aces.at("ObjectId");
    std::vector<RowPointer> out;
    for (const auto& [where, row] : aces.rows)
        if (intOf(row[objectAt]) == objectId)
            out.push_back(where);
    return out;
}

} // namespace sorvane::jetfile::schema
