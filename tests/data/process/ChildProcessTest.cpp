// Our helper processes as the module starts and ends them: the descriptors
// named and no other, the environment without what is dropped, and a child
// never left running or unreaped when its owner goes.
#include "data/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvane::data::process;

namespace {

// All the child wrote on the pipe until it closed its end.
std::string drain(Fd& readEnd)
{
    std::string out;
    char buf[256];
    for (;;) {
        const ssize_t got = ::read(readEnd.get(), buf, sizeof buf);
        if (got > 0)
            out.append(buf, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return out;
}

int runShell(Child& child, const std::string& script, std::vector<std::string> env, const std::vector<ChildFd>& fds)
{
    return spawnChild(child, QByteArray("/bin/sh"), {"/bin/sh", "-c", script}, std::move(env), fds);
}

TEST(ChildProcess, GetsTheDescriptorsNamedAndNoOther)
{
    Fd readEnd, writeEnd;
    ASSERT_TRUE(openPipe(readEnd, writeEnd));
    // Inheritable on purpose, and above the child's descriptors.
    const int opened = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    const Fd stray(::fcntl(opened, F_DUPFD, 20));
    ::close(opened);
    ASSERT_TRUE(stray.valid());
    Fd out = highCopy(writeEnd.get());
    writeEnd.reset();
    ASSERT_TRUE(out.valid());

    Child child;
    const std::string script = "for n in 0 1 2 3 " + std::to_string(stray.get())
        + "; do if [ -e /proc/$$/fd/$n ]; then printf '%s ' $n >&3; fi; done";
    ASSERT_EQ(runShell(child, script, environmentWithout({}),
                       {{0, ChildFd::kNull, O_RDONLY},
                        {1, ChildFd::kNull, O_WRONLY},
                        {2, ChildFd::kNull, O_WRONLY},
                        {3, out.get()}}),
              0);
    ASSERT_TRUE(child.running());
    out.reset(); // the pipe now ends when the child does
    EXPECT_EQ(drain(readEnd), "0 1 2 3 ");
    const int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(child.running());
}

TEST(ChildProcess, AMissingDescriptorStartsNothing)
{
    Child child;
    EXPECT_EQ(runShell(child, "exit 0", {}, {{3, -1}}), EBADF);
    EXPECT_FALSE(child.running());
}

TEST(ChildProcess, EnvironmentLeavesOutWhatIsDropped)
{
    ::setenv("SORVANE_CHILD_TEST_DROP", "secret", 1);
    ::setenv("SORVANE_CHILD_TEST_KEEP", "kept", 1);
    const std::vector<std::string> env = environmentWithout({"SORVANE_CHILD_TEST_DROP="});
    ::unsetenv("SORVANE_CHILD_TEST_DROP");
    ::unsetenv("SORVANE_CHILD_TEST_KEEP");
    bool kept = false;
    for (const std::string& e : env) {
        EXPECT_NE(e.rfind("SORVANE_CHILD_TEST_DROP=", 0), 0u) << e;
        kept = kept || e == "SORVANE_CHILD_TEST_KEEP=kept";
    }
    EXPECT_TRUE(kept);
}

TEST(ChildProcess, OneStillRunningIsKilledAndReapedWhenItsOwnerGoes)
{
    Fd readEnd, writeEnd;
    ASSERT_TRUE(openPipe(readEnd, writeEnd));
    pid_t pid = -1;
    {
        const Fd out = highCopy(writeEnd.get());
        writeEnd.reset();
        Child child;
        ASSERT_EQ(runShell(child, "echo $$ >&3; exec sleep 30", environmentWithout({}),
                           {{0, ChildFd::kNull, O_RDONLY}, {3, out.get()}}),
                  0);
        std::string line;
        char c = 0;
        while (::read(readEnd.get(), &c, 1) == 1 && c != '\n')
            line.push_back(c);
        pid = pid_t(std::atoi(line.c_str()));
        ASSERT_GT(pid, 0);
        EXPECT_EQ(::kill(pid, 0), 0) << "running while its owner lives";
    }
    // Killed and waited for: no process, not even a zombie, has its number.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
}

} // namespace
