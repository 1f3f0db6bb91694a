// sorvane-mdbreader: reads one .mdb file with libmdb and writes what it finds
// as a record stream (wire/Wire.h) on stdout.
//
//   sorvane-mdbreader MEMORY_BYTES catalogue FILE
//   sorvane-mdbreader MEMORY_BYTES rows FILE TABLE
//
// The program that starts it bounds its time; the memory bound is set here,
// first thing, before libmdb allocates anything.
#include "mdbreader/Catalogue.h"
#include "mdbreader/Fields.h"
#include "mdbreader/Mdb.h"
#include "mdbreader/Output.h"
#include "mdbreader/Scan.h"
#include "wire/JetHeader.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace sorvane;
using namespace sorvane::mdbreader;

namespace {

enum Exit { Ok = 0, Failed = 2, NoMemory = 3 };

// Ends the stream with an Error record after the complete records so far. An
// exception may have left one unfinished; it goes, and the buffer is emptied
// first so that the Error record fits even when memory has run out.
int fail(Output& out, wire::ErrorCode code, const std::string& detail)
{
    out.enc().dropUnfinished();
    out.flush();
    out.enc().error(code, detail);
    out.flush();
    return code == wire::ErrorCode::OutOfMemory ? NoMemory : Failed;
}

// The code page lives in the header; libmdb does not use it.
int headerCodePage(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    unsigned char buf[wire::kJetHeaderBytes];
    std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    auto h = wire::parseJetHeader(buf, n);
    return h ? h->codePage : 0;
}

int catalogue(Output& out, MdbHandle* mdb, FieldDecoder& fields)
{
    std::vector<CatalogueObject> objects = readObjects(mdb, fields);
    std::uint64_t count = 0;
    for (CatalogueObject& o : objects) {
        if (o.entry) {
            TablePtr t = openTable(o.entry);
            if (!t)
                throw Damaged("table " + o.info.name + " does not read");
            o.info.columns = readColumns(t.get());
            readTableRule(t.get(), o.info);
        }
        out.enc().object(o.info);
        out.maybeFlush();
        ++count;
    }
    out.enc().end(count);
    out.flush();
    return Ok;
}

int rows(Output& out, MdbHandle* mdb, FieldDecoder& fields, const std::string& table)
{
    std::vector<CatalogueObject> objects = readObjects(mdb, fields);
    MdbCatalogEntry* entry = nullptr;
    for (const CatalogueObject& o : objects)
        if (o.entry && o.info.name == table)
            entry = o.entry;
    if (!entry)
        return fail(out, wire::ErrorCode::NoSuchTable, table);
    TablePtr t = openTable(entry);
    if (!t)
        throw Damaged("table " + table + " does not read");
    const unsigned numCols = t->num_cols;
    std::vector<MdbColumn*> cols(numCols);
    for (unsigned i = 0; i < numCols; ++i)
        cols[i] = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
    std::vector<wire::Value> values(numCols);
    wire::Encoder& enc = out.enc();
    std::uint64_t count = scanRows(t.get(), [&](const MdbField* f) {
        enc.beginRow(numCols);
        for (unsigned i = 0; i < numCols; ++i) {
            fields.decode(*cols[i], f[i], values[i]);
            enc.value(values[i]);
        }
        enc.endRow();
        out.maybeFlush();
    });
    enc.end(count);
    out.flush();
    return Ok;
}

} // namespace

int main(int argc, char** argv)
{
    Output out(STDOUT_FILENO);
    out.enc().hello(); // every stream starts with it, a refused command line's too
    if (argc < 4)
        return fail(out, wire::ErrorCode::Usage,
                    "usage: sorvane-mdbreader MEMORY_BYTES catalogue FILE | rows FILE TABLE");
    char* end = nullptr;
    unsigned long long mem = std::strtoull(argv[1], &end, 10);
    if (!end || *end || mem == 0)
        return fail(out, wire::ErrorCode::Usage, "bad memory bound");
    rlimit lim{rlim_t(mem), rlim_t(mem)};
    if (setrlimit(RLIMIT_AS, &lim) != 0)
        return fail(out, wire::ErrorCode::Usage, "cannot set the memory bound");
    std::signal(SIGPIPE, SIG_IGN);
    // libmdb reads these; none of them may change what it opens or prints.
    for (const char* var : {"MDBPATH", "MDBICONV", "MDB_JET3_CHARSET", "MDBOPTS"})
        unsetenv(var);

    const std::string cmd = argv[2];
    const char* path = argv[3];
    if (!((cmd == "catalogue" && argc == 4) || (cmd == "rows" && argc == 5)))
        return fail(out, wire::ErrorCode::Usage, "unknown command");
    try {
        const int codePage = headerCodePage(path);
        MdbPtr mdb = openDatabase(path, codePage);
        if (!mdb)
            return fail(out, wire::ErrorCode::NotDatabase, "libmdb does not open the file");
        FieldDecoder fields(mdb.get(), codePage);
        return cmd == "catalogue" ? catalogue(out, mdb.get(), fields) : rows(out, mdb.get(), fields, argv[4]);
    } catch (const std::bad_alloc&) {
        return fail(out, wire::ErrorCode::OutOfMemory, "out of memory");
    } catch (const std::exception& e) { // Damaged and whatever else stops the read
        return fail(out, wire::ErrorCode::Damaged, e.what());
    }
}
