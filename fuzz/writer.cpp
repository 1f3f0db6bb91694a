// The write path on damaged files: a small real database with bytes changed
// where the input says, then one commit of the writer (copy, change, write,
// verify, rename) with a change the input picks: a row added or deleted, a
// table created, a column added, an index made, a table dropped. Whatever
// the damage, the commit ends in an exception or a verified file, and a
// commit that fails leaves the original byte for byte as it was.
//
// The databases come from the fixtures folder ($SORVANE_FIXTURES, else the
// one beside the source tree); the input is a choice byte, then 5-byte
// records: a 4-byte offset into the file and a byte to put there.
#include "jetfile/Catalog.h"
#include "jetfile/FilePageStore.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"
#include "mdbwriter/Commit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace sorvane;

namespace {

std::vector<std::vector<std::uint8_t>> images;
std::string folder;

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::vector<std::uint8_t> out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buf[1 << 16];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
    return done == bytes.size();
}

// The first user table of the file, its definition and a row pointer of it.
struct Target {
    std::string name;
    jetfile::TableDef def;
    std::vector<jetfile::RowPointer> rows;
};

bool firstUserTable(int fd, Target& t)
{
    try {
        jetfile::FilePageStore store(fd, false);
        const int cp = store.header().codePage;
        for (const auto& [name, page] : jetfile::catalogTables(store, cp)) {
            if (name.rfind("MSys", 0) == 0)
                continue;
            t.name = name;
            t.def = jetfile::readTableDef(store, page, cp);
            t.def.name = name;
            jetfile::walkRows(store, t.def, [&](const jetfile::RowPlace& p, jetfile::ConstBytes) {
                if (t.rows.size() < 4)
                    t.rows.push_back(p.slot);
            });
            return true;
        }
    } catch (const std::exception&) {}
    return false;
}

jetfile::ChangeSet changeFor(int choice, const Target& t)
{
    namespace sc = jetfile::schema;
    jetfile::ChangeSet cs;
    sc::SchemaChange c;
    c.table = t.name;
    c.now = 45292.5;
    sc::ColumnDesign col;
    col.name = "fz";
    col.type = jetfile::coltype::Long;
    switch (choice) {
    case 0: cs.tables.push_back({t.name, {}, {}, {wire::Row(t.def.columns.size())}}); return cs;
    case 1: cs.tables.push_back({t.name, t.rows, {}, {}}); return cs;
    case 2:
        c.op = sc::SchemaOp::CreateTable;
        c.table = "Made";
        c.columns = {col};
        break;
    case 3:
        c.op = sc::SchemaOp::AddColumns;
        c.columns = {col};
        break;
    case 4: {
        c.op = sc::SchemaOp::CreateIndex;
        sc::IndexDesign i;
        i.name = "Made";
        if (!t.def.columns.empty())
            i.columns = {{t.def.columns.front().name, true}};
        c.indexes = {i};
        break;
    }
    default: c.op = sc::SchemaOp::DropTable; break;
    }
    cs.schema = {c};
    return cs;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string fixtures;
    if (const char* env = std::getenv("SORVANE_FIXTURES"))
        fixtures = env;
    else
        fixtures = std::string(SORVANE_SOURCE_DIR) + "/../shared/fixtures";
    for (const char* name : {"/real/v1997-test.mdb", "/empty.mdb", "/real/relations-v2000.mdb"}) {
        std::vector<std::uint8_t> image = readFile(fixtures + name);
        if (!image.empty())
            images.push_back(std::move(image));
    }
    if (images.empty()) {
        std::fprintf(stderr, "fuzz_writer: no fixtures under %s\n", fixtures.c_str());
        std::abort();
    }
    char dir[] = "/tmp/sorvane-fuzz-writer-XXXXXX";
    if (!::mkdtemp(dir))
        std::abort();
    folder = dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::vector<std::uint8_t> image = images[data[0] % images.size()];
    for (std::size_t at = 1; at + 5 <= size; at += 5) {
        std::uint32_t offset;
        std::memcpy(&offset, data + at, 4);
        image[offset % image.size()] = data[at + 4];
    }
    const std::string path = folder + "/db.mdb", temporary = folder + "/.~db.mdb";
    if (!writeFile(path, image))
        return 0;
    const int original = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int copy = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (original < 0 || copy < 0)
        std::abort();
    const int choice = (data[0] / 3) % 6;
    Target target;
    bool committed = false;
    if (firstUserTable(original, target) || choice == 2) {
        try {
            mdbwriter::commit(
                {original, copy, path, temporary}, changeFor(choice, target), [](const char*) {},
                [](const jetfile::ChangeResult&) {});
            committed = true;
        } catch (const std::exception&) {
            // Refused, damaged, or a system error: the original must be untouched.
        }
    }
    ::close(original);
    ::close(copy);
    if (!committed && readFile(path) != image)
        std::abort(); // a failed commit changed the file
    ::unlink(temporary.c_str());
    ::unlink(path.c_str());
    return 0;
}
