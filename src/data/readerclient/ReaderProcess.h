#pragma once
// One run of the reader executable: started with posix_spawn, its record
// descriptor decoded as records, its stdout and stderr kept up to a cap,
// silence on the records bounded in time. The process is always killed (if
// still running) and reaped.
#include "data/process/ChildProcess.h"
#include "data/readerclient/MdbReader.h"
#include "wire/Wire.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace sorvane::data {

class ReaderProcess {
public:
    // dbFd becomes the reader's descriptor 3; args follow the memory bound.
    ReaderProcess(const QString& executable, const std::vector<std::string>& args, int dbFd,
                  const ReaderLimits& limits);
    ~ReaderProcess();
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    enum class Outcome {
        Finished, // exited 0 after its End record
        Failed,   // sent an Error record (errorCode, errorDetail)
        TimedOut,
        CpuLimit,    // used up its processor time
        Crashed,     // killed by a signal other than ours
        OutOfMemory, // hit its memory bound
        Garbage,     // stream does not follow the format
        Truncated,   // ended without End (exit status in exitStatus)
    };

    // Runs to the end; onRecord gets every Object, Table, Row and Warning record. An exception
    // from onRecord kills the reader and propagates.
    Outcome run(const std::function<void(const wire::Record&)>& onRecord);

    wire::ErrorCode errorCode() const { return errorCode_; }
    const std::string& errorDetail() const { return errorDetail_; }
    std::uint64_t endCount() const { return endCount_; }
    std::uint64_t recordCount() const { return records_; }
    const std::string& stderrText() const { return stderr_; }
    // The longest wait for the reader's next bytes (for benchmarks).
    std::int64_t longestSilenceMs() const { return longestSilenceMs_; }

private:
    process::Child child_;
    process::Fd out_;
    process::Fd err_;
    ReaderLimits limits_;
    std::string stderr_;
    wire::ErrorCode errorCode_{};
    std::string errorDetail_;
    std::uint64_t endCount_ = 0;
    std::uint64_t records_ = 0;
    std::int64_t longestSilenceMs_ = 0;
};

} // namespace sorvane::data
