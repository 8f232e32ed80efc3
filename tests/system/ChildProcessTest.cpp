// Waiting a bounded time for a child, with a pidfd and without one (an old
// kernel or a container's system-call filter refuses them).
#include "system/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;

// Each pass runs two children: one that exits at once, and one that never exits until it is
// killed.
TEST(ChildProcess, ReapWithinHoldsItsDeadlineWithOrWithoutAPidFd) {
    for (const bool withPidFd : {true, false}) {
        SCOPED_TRACE(withPidFd ? "pidfd" : "no pidfd");
        const pid_t quick = ::fork();
        if (quick == 0)
            ::_exit(3);
        // Without a pidfd, -1 is passed, so ReapChildWithin must wait without a descriptor; the
        // close below runs only for a non-negative one.
        int pidFd = withPidFd ? OpenPidFd(quick) : -1;
        int status = -1;
        ASSERT_TRUE(ReapChildWithin(quick, pidFd, 5000, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        if (pidFd >= 0)
            ::close(pidFd);

        // pause() blocks until a signal arrives, so this child cannot end within any deadline.
        const pid_t stuck = ::fork();
        if (stuck == 0) {
            ::pause();
            ::_exit(0);
        }
        pidFd = withPidFd ? OpenPidFd(stuck) : -1;
        const auto start = std::chrono::steady_clock::now();
        // The 200 ms wait must time out and return false, taking at least 200 ms but well under 5
        // s.
        EXPECT_FALSE(ReapChildWithin(stuck, pidFd, 200, status));
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(200));
        EXPECT_LT(waited, std::chrono::seconds(5));
        ::kill(stuck, SIGKILL);
        // After SIGKILL the same call, with the same descriptor, reaps the child and reports the
        // signal in status.
        EXPECT_TRUE(ReapChildWithin(stuck, pidFd, 5000, status));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        if (pidFd >= 0)
            ::close(pidFd);
    }
}
