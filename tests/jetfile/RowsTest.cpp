#include "JetTestSupport.h"

#include "jetfile/Header.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

struct FileCase {
    const char* file;
    int jetVersion;
};

const FileCase kFiles[] = {
    {"schema-edge.mdb", 4},
    {"types.mdb", 4},
    {"chinese.mdb", 4},
    {"real/nwind.mdb", 3},
    {"real/v1997-test.mdb", 3},
    {"real/v2003-test.mdb", 4},
    {"real/v2000-numeric.mdb", 4},
    {"real/DateTestDatabase.mdb", 4},
    {"real/relations-v1997.mdb", 3},
    {"real/relations-v2003.mdb", 4},
};

} // namespace

// Every row of every table, walked and decoded by the file-format code, is
// what the reader process (libmdb) delivers, in the same order.
TEST(JetRows, EveryTableReadsAsTheReaderReadsIt)
{
    for (const FileCase& fc : kFiles) {
        SCOPED_TRACE(fc.file);
        OpenFile f(fixture(fc.file));
        jetfile::FilePageStore store(f.fd, false);
        EXPECT_EQ(store.format().jetVersion, fc.jetVersion);
        const auto tables = jetfile::catalogTables(store, store.header().codePage);
        int compared = 0;
        for (const auto& [name, page] : tables) {
            if (name.rfind("MSys", 0) == 0)
                continue;
            SCOPED_TRACE(name);
            const std::vector<StoredRow> ours = ourRows(store, name);
            EXPECT_EQ(compareRows(readerRows(fixture(fc.file), name), valuesOf(ours)), "");
            ++compared;
        }
        EXPECT_GT(compared, 0);
    }
}

// Encoding a decoded row and decoding the result gives the same values, for
// every row of every table, long values included (written into the store's
// memory only). Stored bytes can differ where Jet left old bytes in the space
// of a NULL fixed column, or chose another text form.
TEST(JetRows, StoredRowsSurviveEncoding)
{
    for (const FileCase& fc : kFiles) {
        SCOPED_TRACE(fc.file);
        OpenFile f(fixture(fc.file));
        jetfile::FilePageStore store(f.fd, false);
        const int cp = store.header().codePage;
        for (const auto& [name, page] : jetfile::catalogTables(store, cp)) {
            SCOPED_TRACE(name);
            jetfile::TableDef def = jetfile::readTableDef(store, page, cp);
            def.name = name;
            jetfile::RowCodec codec(store, def, cp);
            jetfile::LongValueWriter lv(store);
            std::vector<wire::Row> before, after;
            std::vector<std::vector<std::uint8_t>> encoded;
            jetfile::walkRows(store, def, [&](const jetfile::RowPlace&, jetfile::ConstBytes row) {
                before.push_back(codec.decode(row));
            });
            for (const wire::Row& r : before)
                encoded.push_back(codec.encode(r, lv));
            for (const auto& e : encoded)
                after.push_back(codec.decode(e));
            EXPECT_EQ(compareRows(before, after), "");
        }
    }
}
