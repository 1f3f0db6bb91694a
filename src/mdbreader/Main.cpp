// sorvane-mdbreader: reads one .mdb file with libmdb and writes what it finds
// as a record stream (wire/Wire.h) on descriptor 4.
//
//   sorvane-mdbreader [--memory BYTES] [--cpu SECONDS] [--parent PID] catalogue FILE
//   sorvane-mdbreader [--memory BYTES] [--cpu SECONDS] [--parent PID] rows FILE TABLE
//
// Sealed off from the program that starts it: it dies with that program
// (the kernel's parent-death signal, set first of all, and a check that the
// parent is still the one named by --parent), it has bounds of its own on
// memory and processor time, and standard output goes to standard error
// before libmdb runs, since libmdb prints to it on some damaged files and
// nothing but records may reach the record descriptor. The program bounds
// the time the reader may stay silent.
#include "mdbreader/Catalogue.h"
#include "mdbreader/Fields.h"
#include "mdbreader/Mdb.h"
#include "mdbreader/Output.h"
#include "mdbreader/Scan.h"
#include "wire/JetHeader.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace sorvane;
using namespace sorvane::mdbreader;

namespace {

enum Exit { Ok = 0, Failed = 2, NoMemory = 3, Orphaned = 5 };

constexpr int kRecordFd = 4;
// Warnings beyond these many are counted, not each sent.
constexpr int kMaxWarnings = 20;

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
    std::vector<CatalogueObject> objects = readObjects(mdb, fields, [&] { out.alive(); });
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

// The page map pointer of a table definition, as its first page holds it.
std::uint32_t pageMapOf(MdbHandle* mdb, const MdbCatalogEntry* entry)
{
    if (!mdb_read_pg(mdb, entry->table_pg))
        return 0;
    const unsigned char* p = mdb->pg_buf + mdb->fmt->tab_usage_map_offset;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The name of another table whose definition points at the same page map.
std::string sharesPageMap(MdbHandle* mdb, const std::vector<CatalogueObject>& objects, const MdbCatalogEntry* entry)
{
    const std::uint32_t own = pageMapOf(mdb, entry);
    if (own == 0)
        return {};
    for (const CatalogueObject& o : objects)
        if (o.entry && o.entry != entry && o.entry->table_pg != entry->table_pg && pageMapOf(mdb, o.entry) == own)
            return o.info.name;
    return {};
}

int rows(Output& out, MdbHandle* mdb, FieldDecoder& fields, const std::string& table)
{
    const auto alive = [&] { out.alive(); };
    std::vector<CatalogueObject> objects = readObjects(mdb, fields, alive);
    MdbCatalogEntry* entry = nullptr;
    for (const CatalogueObject& o : objects)
        if (o.entry && o.info.name == table)
            entry = o.entry;
    if (!entry)
        return fail(out, wire::ErrorCode::NoSuchTable, table);
    // Another table whose definition names the same page map: one of the
    // two definitions is a copy of the other put where it does not belong,
    // and which rows are this table's cannot be told.
    const std::string sharing = sharesPageMap(mdb, objects, entry);
    TablePtr t = openTable(entry);
    if (!t)
        throw Damaged("table " + table + " does not read");
    wire::Encoder& enc = out.enc();
    enc.tableHead({table, t->num_rows, readColumns(t.get())});
    if (!sharing.empty())
        enc.warning("the definition names the page map of table " + sharing);

    const unsigned numCols = t->num_cols;
    std::vector<MdbColumn*> cols(numCols);
    for (unsigned i = 0; i < numCols; ++i)
        cols[i] = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
    std::vector<wire::Value> values(numCols);
    int warnings = 0;
    ScanHooks hooks;
    hooks.alive = alive;
    hooks.warning = [&](const std::string& what) {
        if (++warnings <= kMaxWarnings) {
            enc.warning(what);
            out.maybeFlush();
        }
    };
    // Values are decoded before their row is begun, so that no record is
    // open while a long value is read (Output::alive may then write).
    hooks.row = [&](wire::RowPointer at, wire::RowPointer, const MdbField* f) {
        for (unsigned i = 0; i < numCols; ++i)
            fields.decode(*cols[i], f[i], values[i]);
        enc.beginRow(at, numCols);
        for (const wire::Value& v : values)
            enc.value(v);
        enc.endRow();
        out.maybeFlush();
    };
    fields.setAlive(alive);
    const std::uint64_t count = scanRows(t.get(), hooks);
    if (warnings > kMaxWarnings)
        enc.warning(std::to_string(warnings - kMaxWarnings) + " more rows skipped");
    enc.end(count);
    out.flush();
    return Ok;
}

bool number(const char* text, unsigned long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return end != text && !*end && errno == 0;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// A sanitized reader that finds a fault in libmdb dies by a signal, as an
// unsanitized one does, so the program reports the file as crashing it.
extern "C" const char* __asan_default_options() { return "abort_on_error=1"; }
#endif

int main(int argc, char** argv)
{
    // First of all: a reader whose program is gone must not go on alone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    Output out(kRecordFd);
    out.enc().hello(); // every stream starts with it, a refused command line's too

    unsigned long long memory = 0, cpu = 0, parent = 0;
    int at = 1;
    for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
        unsigned long long* target = std::strcmp(argv[at], "--memory") == 0 ? &memory
            : std::strcmp(argv[at], "--cpu") == 0                           ? &cpu
            : std::strcmp(argv[at], "--parent") == 0                        ? &parent
                                                                            : nullptr;
        if (!target || !number(argv[at + 1], *target) || *target == 0)
            return fail(out, wire::ErrorCode::Usage, std::string("bad option ") + argv[at]);
    }
    // Started by a program that died before the signal was set: the kernel
    // gave the reader another parent. Nobody is there to read it.
    if (parent && ::getppid() != pid_t(parent))
        return Orphaned;
        // AddressSanitizer reserves terabytes of address space for its shadow
        // before main: under it the bound would stop every allocation, so a
        // sanitized reader runs without one.
#if !defined(__SANITIZE_ADDRESS__)
    if (memory) {
        rlimit lim{rlim_t(memory), rlim_t(memory)};
        if (setrlimit(RLIMIT_AS, &lim) != 0)
            return fail(out, wire::ErrorCode::Usage, "cannot set the memory bound");
    }
#endif
    if (cpu) {
        // SIGXCPU at the bound; the kernel's SIGKILL a little later if that is caught.
        rlimit lim{rlim_t(cpu), rlim_t(cpu + 2)};
        if (setrlimit(RLIMIT_CPU, &lim) != 0)
            return fail(out, wire::ErrorCode::Usage, "cannot set the processor time bound");
    }
    std::signal(SIGPIPE, SIG_IGN);
    // libmdb reads these; none of them may change what it opens or prints.
    for (const char* var : {"MDBPATH", "MDBICONV", "MDB_JET3_CHARSET", "MDBOPTS"})
        unsetenv(var);

    const int rest = argc - at;
    const std::string cmd = rest >= 1 ? argv[at] : "";
    if (!((cmd == "catalogue" && rest == 2) || (cmd == "rows" && rest == 3)))
        return fail(out, wire::ErrorCode::Usage,
                    "usage: sorvane-mdbreader [--memory N] [--cpu N] [--parent PID] catalogue FILE | rows FILE TABLE");
    const char* path = argv[at + 1];
    try {
        const int codePage = headerCodePage(path);
        MdbPtr mdb = openDatabase(path, codePage);
        if (!mdb)
            return fail(out, wire::ErrorCode::NotDatabase, "libmdb does not open the file");
        FieldDecoder fields(mdb.get(), codePage);
        return cmd == "catalogue" ? catalogue(out, mdb.get(), fields) : rows(out, mdb.get(), fields, argv[at + 2]);
    } catch (const std::bad_alloc&) {
        return fail(out, wire::ErrorCode::OutOfMemory, "out of memory");
    } catch (const DamagedValue& e) {
        return fail(out, wire::ErrorCode::DamagedValue, e.column() + "\n" + e.reason());
    } catch (const std::exception& e) { // Damaged and whatever else stops the read
        return fail(out, wire::ErrorCode::Damaged, e.what());
    }
}
