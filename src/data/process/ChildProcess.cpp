#include "data/process/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorvane::data::process {

Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int Fd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool openPipe(Fd& readEnd, Fd& writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd = Fd(ends[0]);
    writeEnd = Fd(ends[1]);
    return true;
}

Fd highCopy(int fd) { return Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 10)); }

std::vector<std::string> environmentWithout(std::initializer_list<const char*> prefixes)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        bool keep = true;
        for (const char* p : prefixes)
            keep = keep && std::strncmp(*e, p, std::strlen(p)) != 0;
        if (keep)
            env.emplace_back(*e);
    }
    return env;
}

Child::~Child() { killAndWait(); }

void Child::kill()
{
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
}

int Child::wait()
{
    int status = 0;
    if (pid_ > 0)
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    return status;
}

void Child::killAndWait()
{
    if (pid_ > 0) {
        kill();
        wait();
    }
}

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

int spawnChild(Child& child, const QByteArray& executable, std::vector<std::string> args, std::vector<std::string> env,
               const std::vector<ChildFd>& fds)
{
    for (const ChildFd& d : fds)
        if (d.from != ChildFd::kNull && d.from < 0)
            return EBADF;
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    int last = 2;
    for (const ChildFd& d : fds) {
        if (d.from == ChildFd::kNull)
            posix_spawn_file_actions_addopen(&fa, d.number, "/dev/null", d.nullFlags, 0);
        else
            posix_spawn_file_actions_adddup2(&fa, d.from, d.number);
        last = std::max(last, d.number);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Whatever another part of the program left inheritable stays with us.
    posix_spawn_file_actions_addclosefrom_np(&fa, last + 1);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, executable.constData(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc == 0) {
        child.killAndWait();
        child.pid_ = pid;
    }
    return rc;
}

QString helperExecutable(const QString& name)
{
    const QString dir = qEnvironmentVariable("SORVANE_READER_DIR");
    if (!dir.isEmpty())
        return QDir(dir).filePath(name);
    if (QCoreApplication::instance())
        return QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QDir(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()).filePath(name);
}

} // namespace sorvane::data::process
