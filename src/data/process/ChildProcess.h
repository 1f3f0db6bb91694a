#pragma once
// Starting and ending our helper processes (the reader and the writer): they
// get the descriptors named and no other, no blocked signal and the common
// ones at their default, and a child started is always reaped. What runs in
// them, their bounds and their messages are the callers'.
#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sorvane::data::process {

// A descriptor of ours, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

// A pipe whose two ends close on exec; false when the system refuses one.
bool openPipe(Fd& readEnd, Fd& writeEnd);

// A copy of fd above the standard descriptors, closed on exec (invalid when
// the system refuses it). What a child gets is moved up there first, so no
// dup2 in the child ever maps a descriptor onto itself.
Fd highCopy(int fd);

// Descriptor `number` of the child: `from` of ours, or /dev/null opened with
// nullFlags when from is kNull.
struct ChildFd {
    static constexpr int kNull = -2;
    int number = 0;
    int from = kNull;
    int nullFlags = O_RDONLY;
};

// The environment of this process without the variables whose entries start
// with one of the prefixes ("NAME=").
std::vector<std::string> environmentWithout(std::initializer_list<const char*> prefixes);

// A started child; killed (if still running) and reaped when it goes.
class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running() const { return pid_ > 0; }
    // SIGKILL; the child is still to be waited for.
    void kill();
    // Waits for the child's end (through interruptions) and returns its status.
    int wait();
    void killAndWait();

private:
    friend int spawnChild(Child&, const QByteArray&, std::vector<std::string>, std::vector<std::string>,
                          const std::vector<ChildFd>&);
    pid_t pid_ = -1;
};

// Starts executable with args (args[0] is its own name) and env. The child
// gets the descriptors in the order given, every higher one closed. 0 when it
// runs, else the error number (EBADF when a descriptor of ours is missing).
int spawnChild(Child& child, const QByteArray& executable, std::vector<std::string> args, std::vector<std::string> env,
               const std::vector<ChildFd>& fds);

// Where a helper program of ours is: in $SORVANE_READER_DIR when set, else
// beside the program.
QString helperExecutable(const QString& name);

} // namespace sorvane::data::process
