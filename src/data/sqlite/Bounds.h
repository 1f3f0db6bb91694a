#pragma once
// Bounds on one statement. Statements run on the GUI thread, so one without
// a bound freezes the program and with it the unsaved text of every window.
// Three bounds, each generous enough that no real statement on a real file
// meets it; meeting one ends the statement with a clear message and leaves
// the connection as it was (tables already loaded stay loaded):
// - memory: what SQLite holds beyond what it held when the statement began,
//   plus the rows the result has gathered;
// - temporary disk: SQLite's temporary files (sorts and the like spill to
//   them), through a VFS of ours that counts what they hold;
// - work: steps of SQLite's virtual machine, counted by a progress handler.
// While a statement runs, SQLite's heap limit stands at what SQLite held when
// it began plus the memory bound, so that no single allocation goes past it,
// and no value it makes may be longer than 256 MiB or the longest value of
// the file's tables loaded so far, whichever is more (Space(900000000) is
// refused before it is built). Outside statements the heap limit keeps all
// connections together (loaded tables included) within three quarters of the
// machine's memory.
#include <QString>
#include <cstdint>
#include <sqlite3.h>

namespace sorvane::data::sqlite {

struct StatementBounds {
    std::int64_t memoryBytes = 0;
    std::int64_t tempDiskBytes = 0;
    std::int64_t workSteps = 0;  // virtual machine instructions
    std::int64_t valueBytes = 0; // longest text or blob a statement may make
};

// The value bound for a connection whose longest loaded value has this many bytes.
std::int64_t valueBoundFor(std::int64_t longestLoaded);

// The bounds of this machine: memory a quarter of the physical memory, at
// most 4 GiB; temporary disk half the free space of the temporary folder at
// the start of the statement, at most 4 GiB; work 20 billion steps (some
// two to four minutes of SQLite's work on this kind of machine).
StatementBounds defaultBounds();

// The VFS every connection of ours opens with (its temporary files counted
// against the statement's bound), and the process-wide heap limit; both set
// up on first use.
const char* boundedVfsName();

// Arms the bounds on a connection for one statement; disarms on destruction.
// Not reentrant: one statement per connection at a time, as SQLite itself.
class StatementGuard {
public:
    StatementGuard(sqlite3* db, const StatementBounds& bounds);
    ~StatementGuard();
    StatementGuard(const StatementGuard&) = delete;
    StatementGuard& operator=(const StatementGuard&) = delete;

    // The result builder's bytes so far; a result over the memory bound
    // stops the statement at the next check.
    void setResultBytes(std::int64_t bytes) { resultBytes_ = bytes; }
    // Throws DataError if a bound was met (also checks the result's bytes).
    void check();
    // For a step that failed: throws the bound's message when a bound ended
    // it, else SQLite's own (in Chinese).
    [[noreturn]] void fail();

    enum class Reason { None, Memory, TempDisk, Work };
    Reason reason() const { return reason_; }

private:
    static int progress(void* self);
    [[noreturn]] void throwReason();

    sqlite3* db_;
    StatementBounds bounds_;
    std::int64_t baseMemory_;
    std::int64_t steps_ = 0;
    std::int64_t heapLimit_ = 0;
    int lengthLimit_ = 0;
    std::int64_t resultBytes_ = 0;
    Reason reason_ = Reason::None;
};

// The messages, for tests and the README.
QString boundMessage(StatementGuard::Reason reason, const StatementBounds& bounds);

// Temporary-file bytes held now by all connections of ours (for tests).
std::int64_t tempBytesInUse();

// Sets how many temporary-file bytes the VFS lets grow (the guard does this
// for each statement); a negative value: no bound.
void setTempLimit(std::int64_t bytes);

} // namespace sorvane::data::sqlite
