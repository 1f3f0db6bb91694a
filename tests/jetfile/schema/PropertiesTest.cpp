#include "jetfile/schema/Properties.h"
#include "../JetTestSupport.h"
#include "jetfile/Text.h"

#include <QDir>

using namespace sorvane;
using namespace sorvane::jetfile;

namespace {

// LvProp of every catalogue row of a file.
std::vector<std::pair<std::string, std::string>> propertySets(const QString& path)
{
    test::OpenFile f(path);
    FilePageStore store(f.fd, false);
    std::vector<std::pair<std::string, std::string>> out;
    const int cp = store.header().codePage;
    TableDef def = readTableDef(store, 2, cp);
    def.name = "MSysObjects";
    RowCodec codec(store, def, cp);
    std::size_t name = 0, props = 0;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].name == "Name")
            name = i;
        if (def.columns[i].name == "LvProp")
            props = i;
    }
    walkRows(store, def, [&](const RowPlace&, ConstBytes row) {
        const wire::Row v = codec.decode(row);
        if (v[props].kind == wire::Kind::Binary)
            out.push_back({v[name].bytes, v[props].bytes});
    });
    return out;
}

} // namespace

// Every property set of every fixture, parsed and written again, is the same
// bytes: flags, types and the order of the names all survive.
TEST(Properties, ParsedAndWrittenAgainIsUnchanged)
{
    int sets = 0;
    QStringList files;
    for (const QString& f : QDir(test::fixture("")).entryList({"*.mdb"}, QDir::Files))
        files << f;
    for (const QString& f : QDir(test::fixture("real")).entryList({"*.mdb"}, QDir::Files))
        files << "real/" + f;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        test::OpenFile f(test::fixture(name));
        FilePageStore store(f.fd, false);
        CodePageText cp(store.header().codePage);
        for (const auto& [object, bytes] : propertySets(test::fixture(name))) {
            SCOPED_TRACE(object);
            const schema::PropertySet set = schema::PropertySet::parse(bytes, store.format(), cp);
            EXPECT_EQ(set.bytes(cp), bytes);
            ++sets;
        }
    }
    EXPECT_GT(sets, 200);
}

// The properties DDL sets: Required on a column, read back as written, and a
// block removed leaves the others alone.
TEST(Properties, ColumnBlocksAreSetAndRemoved)
{
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        Format f;
        f.jetVersion = version;
        f.pageSize = version == 3 ? 2048 : 4096;
        CodePageText cp(1252);
        schema::PropertySet set(f);
        set.block(schema::BlockKind::Column, "Name")
            .set({"Required", schema::kDdlProperty, schema::proptype::Bool, {1}});
        set.block(schema::BlockKind::Column, "Note")
            .set({"DefaultValue", schema::kDdlProperty, schema::proptype::Text, set.textValue("\"none\"", cp)});
        const std::string bytes = set.bytes(cp);
        schema::PropertySet back = schema::PropertySet::parse(bytes, f, cp);
        const schema::PropertyBlock* name = back.find(schema::BlockKind::Column, "NAME");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(name->find("Required"), nullptr);
        EXPECT_EQ(name->find("Required")->value, std::vector<std::uint8_t>{1});
        const schema::PropertyBlock* note = back.find(schema::BlockKind::Column, "Note");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(back.text(*note->find("DefaultValue"), cp), "\"none\"");
        EXPECT_TRUE(back.removeBlock(schema::BlockKind::Column, "name"));
        EXPECT_EQ(back.find(schema::BlockKind::Column, "Name"), nullptr);
        EXPECT_NE(back.find(schema::BlockKind::Column, "Note"), nullptr);
    }
}
