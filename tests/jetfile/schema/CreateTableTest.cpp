#include "SchemaTestSupport.h"

using namespace sorvane;
using namespace sorvane::test;
using namespace sorvane::jetfile;
using schema::ColumnDesign;
using schema::SchemaChange;
using schema::SchemaOp;

TEST(CreateTable, SimpleTableReadsBack)
{
    for (const char* name : {"real/v2000-test.mdb", "real/v1997-test.mdb"}) {
        SCOPED_TRACE(name);
        FixtureCopy copy(name);
        SchemaChange c;
        c.op = SchemaOp::CreateTable;
        c.table = "Demo";
        c.columns = {ColumnDesign{"id", coltype::Long}, ColumnDesign{"name", coltype::Text, 20}};
        c.now = 45000.5;
        TableChanges rows{"Demo", {}, {}, {{intV(1), textV("one")}, {intV(2), textV("two")}}};
        applySchema(copy.path, c, {rows});
        EXPECT_TRUE(tableNames(copy.path).contains("Demo"));
        EXPECT_EQ(exported(copy.path, "Demo"), (QStringList{"1|one", "2|two"}));
        EXPECT_EQ(compareRows({{intV(1), textV("one")}, {intV(2), textV("two")}}, readerRows(copy.path, "Demo")), "");
    }
}
