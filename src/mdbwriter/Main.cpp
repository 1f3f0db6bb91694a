// sorvane-mdbwriter MEMORY_BYTES PATH TEMPORARY_PATH
//   descriptor 3: the original file (checked and locked by the program)
//   descriptor 4: the temporary file beside it, created empty by the program
//   standard input: the change set; standard output: results (see
//   jetfile/ChangeSetWire.h).
// SORVANE_WRITER_STOP_AT=STEP kills the process at the start of that step,
// so tests can show what a crash there leaves behind.
#include "jetfile/ChangeSetWire.h"
#include "jetfile/Damaged.h"
#include "jetfile/Refused.h"
#include "mdbwriter/Commit.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

using namespace sorvane;
namespace cw = jetfile::changewire;

namespace {

void writeAll(const std::string& s)
{
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(1, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(3); // the program is gone
        done += std::size_t(n);
    }
}

void send(cw::Tag tag, std::string_view payload)
{
    std::string rec;
    cw::appendRecord(rec, tag, payload);
    writeAll(rec);
}

[[noreturn]] void error(cw::ErrorCode code, const std::string& detail)
{
    send(cw::Tag::Error, cw::encodeError(code, detail));
    std::_Exit(1);
}

jetfile::ChangeSet readChangeSet()
{
    std::string buf;
    char chunk[1 << 16];
    jetfile::ChangeSet cs;
    std::size_t pos = 0;
    for (;;) {
        cw::Tag tag;
        std::string_view payload;
        while (cw::nextRecord(buf, pos, tag, payload)) {
            if (tag == cw::Tag::End)
                return cs;
            if (tag == cw::Tag::Schema)
                cs.schema.push_back(cw::decodeSchema(payload));
            else if (tag == cw::Tag::Table)
                cs.tables.push_back(cw::decodeTable(payload));
            else
                throw cw::FormatError("unexpected record");
        }
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw cw::FormatError("change set ends early");
        buf.erase(0, pos);
        pos = 0;
        buf.append(chunk, std::size_t(n));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Dies with the program that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 4)
        error(cw::ErrorCode::Usage, "usage: sorvane-mdbwriter MEMORY PATH TEMPORARY");
    const long long memory = std::atoll(argv[1]);
    // AddressSanitizer's shadow takes terabytes of address space before
    // main: a sanitized writer runs without the bound.
#if !defined(__SANITIZE_ADDRESS__)
    if (memory > 0) {
        rlimit rl{rlim_t(memory), rlim_t(memory)};
        ::setrlimit(RLIMIT_AS, &rl);
    }
#endif
    const char* stopAt = std::getenv("SORVANE_WRITER_STOP_AT");
    auto step = [&](const char* name) {
        if (stopAt && std::strcmp(stopAt, name) == 0)
            ::raise(SIGKILL);
    };
    try {
        step("read");
        const jetfile::ChangeSet cs = readChangeSet();
        mdbwriter::CommitFiles files{3, 4, argv[2], argv[3]};
        mdbwriter::commit(files, cs, step, [](const jetfile::ChangeResult& r) {
            for (const jetfile::TableResult& t : r.tables)
                send(cw::Tag::Result, cw::encodeResult(t));
            send(cw::Tag::Prepared, {});
        });
        send(cw::Tag::End, {});
        return 0;
    } catch (const jetfile::Refused& e) {
        error(cw::ErrorCode::Refused, e.what());
    } catch (const jetfile::Damaged& e) {
        error(cw::ErrorCode::Damaged, e.what());
    } catch (const cw::FormatError& e) {
        error(cw::ErrorCode::Usage, e.what());
    } catch (const std::bad_alloc&) {
        error(cw::ErrorCode::OutOfMemory, "out of memory");
    } catch (const std::system_error& e) {
        const int err = e.code().value();
        if (err == ENOSPC || err == EDQUOT)
            error(cw::ErrorCode::NoSpace, e.what());
        if (err == EACCES || err == EPERM || err == EROFS || err == EBADF)
            error(cw::ErrorCode::NotWritable, e.what());
        if (err == ESTALE)
            error(cw::ErrorCode::FileChanged, e.what());
        error(cw::ErrorCode::Internal, e.what());
    } catch (const std::exception& e) {
        error(cw::ErrorCode::Internal, e.what());
    }
}
