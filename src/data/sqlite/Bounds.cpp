#include "data/sqlite/Bounds.h"

#include "data/core/DataError.h"
#include "data/sqlite/Sqlite.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace sorvane::data::sqlite {

namespace {

constexpr std::int64_t kGiB = std::int64_t(1) << 30;
constexpr std::int64_t kMiB = std::int64_t(1) << 20;
// The progress handler runs every this many virtual machine instructions.
constexpr int kStepsPerCall = 1000;

std::int64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? std::int64_t(pages) * size : 8 * kGiB;
}

std::int64_t freeTempSpace()
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(QDir::tempPath()).constData(), &st) != 0)
        return 4 * kGiB;
    return std::int64_t(st.f_bavail) * std::int64_t(st.f_frsize);
}

// --- The VFS: the default one, with temporary files counted ----------------

std::int64_t processHeapLimit() { return std::min<std::int64_t>(physicalMemory() * 3 / 4, 32 * kGiB); }

std::atomic<std::int64_t> tempUsed{0};
std::atomic<std::int64_t> tempLimit{-1};

struct CountedFile {
    sqlite3_file base;     // our methods
    sqlite3_file* real;    // the wrapped file, allocated after this struct
    std::int64_t size = 0; // bytes it holds, as counted
    bool counted = false;
};

sqlite3_vfs* realVfs = nullptr;

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<CountedFile*>(f)->real; }

int cClose(sqlite3_file* f)
{
    auto* c = reinterpret_cast<CountedFile*>(f);
    if (c->counted)
        tempUsed -= c->size;
    const int rc = c->real->pMethods ? c->real->pMethods->xClose(c->real) : SQLITE_OK;
    return rc;
}
int cRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) { return real(f)->pMethods->xRead(real(f), p, n, off); }
int cWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off)
{
    auto* c = reinterpret_cast<CountedFile*>(f);
    if (c->counted && off + n > c->size) {
        const std::int64_t grow = off + n - c->size;
        const std::int64_t limit = tempLimit.load();
        if (limit >= 0 && tempUsed.load() + grow > limit)
            return SQLITE_FULL;
        tempUsed += grow;
        c->size = off + n;
    }
    return c->real->pMethods->xWrite(c->real, p, n, off);
}
int cTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    auto* c = reinterpret_cast<CountedFile*>(f);
    if (c->counted && size < c->size) {
        tempUsed -= c->size - size;
        c->size = size;
    }
    return c->real->pMethods->xTruncate(c->real, size);
}
int cSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int cFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int cLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int cUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int cCheckReserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int cFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int cSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int cDeviceChars(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

const sqlite3_io_methods countedMethods = {
    1,       cClose,  cRead,          cWrite,       cTruncate,   cSync,        cFileSize,
    cLock,   cUnlock, cCheckReserved, cFileControl, cSectorSize, cDeviceChars, nullptr,
    nullptr, nullptr, nullptr,        nullptr,      nullptr};

int vOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* c = reinterpret_cast<CountedFile*>(f);
    c->real = reinterpret_cast<sqlite3_file*>(c + 1);
    c->size = 0;
    // A statement's temporary files: sorts, transient tables, journals. Not
    // a temporary database: the one that holds the copies of the tables
    // (sqlite::openScratch) is one, and the statements, which only read,
    // create no temporary tables.
    c->counted = (flags & (SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL))
        || (name == nullptr && !(flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_TEMP_DB)));
    c->base.pMethods = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, c->real, flags, outFlags);
    if (rc == SQLITE_OK && c->real->pMethods)
        c->base.pMethods = &countedMethods;
    (void)vfs;
    return rc;
}

sqlite3_vfs boundedVfs;

void setUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        realVfs = sqlite3_vfs_find(nullptr);
        boundedVfs = *realVfs;
        boundedVfs.iVersion = std::min(realVfs->iVersion, 3);
        boundedVfs.szOsFile = int(sizeof(CountedFile)) + realVfs->szOsFile;
        boundedVfs.pNext = nullptr;
        boundedVfs.zName = "sorvane-bounded";
        boundedVfs.xOpen = vOpen;
        sqlite3_vfs_register(&boundedVfs, 0);
        // All connections together, loaded tables included.
        sqlite3_hard_heap_limit64(processHeapLimit());
    });
}

} // namespace

const char* boundedVfsName()
{
    setUp();
    return boundedVfs.zName;
}

std::int64_t tempBytesInUse() { return tempUsed.load(); }
void setTempLimit(std::int64_t bytes) { tempLimit = bytes; }

StatementBounds defaultBounds()
{
    StatementBounds b;
    b.memoryBytes = std::min(4 * kGiB, physicalMemory() / 4);
    b.tempDiskBytes = std::max<std::int64_t>(64 * kMiB, std::min(4 * kGiB, freeTempSpace() / 2));
    b.workSteps = std::int64_t(20) * 1000 * 1000 * 1000;
    b.valueBytes = valueBoundFor(0);
    return b;
}

std::int64_t valueBoundFor(std::int64_t longestLoaded)
{
    // SQLite's own ceiling is 1e9 bytes (its build's SQLITE_MAX_LENGTH).
    return std::min<std::int64_t>(std::max(256 * kMiB, longestLoaded), 1000000000);
}

QString boundMessage(StatementGuard::Reason reason, const StatementBounds& bounds)
{
    switch (reason) {
    case StatementGuard::Reason::Memory:
        return QStringLiteral("语句需要的内存超出上限（%1 MB），已停止执行").arg(bounds.memoryBytes / kMiB);
    case StatementGuard::Reason::TempDisk:
        return QStringLiteral("语句需要的临时磁盘空间超出上限（%1 MB），已停止执行").arg(bounds.tempDiskBytes / kMiB);
    case StatementGuard::Reason::Work:
        return QStringLiteral("语句的计算量超出上限（%1 亿步），已停止执行：请检查连接条件是否缺失，或缩小查询范围")
            .arg(bounds.workSteps / 100000000);
    case StatementGuard::Reason::None: break;
    }
    return {};
}

StatementGuard::StatementGuard(sqlite3* db, const StatementBounds& bounds)
    : db_(db), bounds_(bounds), baseMemory_(sqlite3_memory_used())
{
    setUp();
    setTempLimit(tempUsed.load() + bounds.tempDiskBytes);
    heapLimit_ = sqlite3_hard_heap_limit64(-1);
    sqlite3_hard_heap_limit64(
        std::min(heapLimit_ > 0 ? heapLimit_ : processHeapLimit(), baseMemory_ + bounds.memoryBytes + 16 * kMiB));
    lengthLimit_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, int(std::min<std::int64_t>(bounds.valueBytes, INT32_MAX)));
    sqlite3_progress_handler(db_, kStepsPerCall, &StatementGuard::progress, this);
}

StatementGuard::~StatementGuard()
{
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, lengthLimit_);
    sqlite3_hard_heap_limit64(heapLimit_);
    setTempLimit(-1);
}

int StatementGuard::progress(void* self)
{
    auto* g = static_cast<StatementGuard*>(self);
    g->steps_ += kStepsPerCall;
    if (g->steps_ > g->bounds_.workSteps) {
        g->reason_ = Reason::Work;
        return 1;
    }
    // Asked every 16 calls: the memory counter takes SQLite's mutex.
    if ((g->steps_ / kStepsPerCall) % 16 == 0
        && sqlite3_memory_used() - g->baseMemory_ + g->resultBytes_ > g->bounds_.memoryBytes) {
        g->reason_ = Reason::Memory;
        return 1;
    }
    return 0;
}

void StatementGuard::check()
{
    if (reason_ == Reason::None && sqlite3_memory_used() - baseMemory_ + resultBytes_ > bounds_.memoryBytes)
        reason_ = Reason::Memory;
    if (reason_ != Reason::None)
        throwReason();
}

void StatementGuard::throwReason() { throw DataError(boundMessage(reason_, bounds_)); }

void StatementGuard::fail()
{
    const int rc = sqlite3_errcode(db_);
    if (reason_ != Reason::None)
        throwReason();
    if (rc == SQLITE_FULL) {
        reason_ = Reason::TempDisk;
        throwReason();
    }
    if (rc == SQLITE_NOMEM) {
        reason_ = Reason::Memory;
        throwReason();
    }
    sqlite::fail(db_);
}

} // namespace sorvane::data::sqlite
