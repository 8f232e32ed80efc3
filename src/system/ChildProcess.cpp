/*
 * Starts programs with posix_spawn and reports when they end: a pidfd where the kernel grants one,
 * otherwise an eventfd that a detached thread signals. SpawnProgram hands back the pid and a pidfd
 * the caller owns, and OpenEndFd gives a descriptor a window can watch. ReapChild or
 * ReapChildWithin then collect the status, which the watching thread leaves in place by waiting
 * with WNOWAIT. SplitCommandLine and FindInPath prepare the argument vector and locate programs.
 */
#include "system/ChildProcess.h"

#include "system/ProcessList.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// Passed to every spawn, so the child inherits our environment.
extern char** environ;

namespace qv {

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    // Any negative result, from a missing system call or a refused one, becomes -1, so callers
    // make one check.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

int OpenEndFd(pid_t pid, bool ownChild) {
    if (const int pidFd = OpenPidFd(pid); pidFd >= 0)
        return pidFd;
    // Non-blocking, so a watcher reading the counter after it wakes never stalls; it turns
    // readable once the thread writes 1.
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return -1;
    // The thread signals its own copy: the watcher may close its end first.
    const int signal = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (signal < 0) {
        ::close(fd);
        return -1;
    }
    // std::thread throws system_error when no thread can start; both descriptors are then closed
    // so neither leaks.
    try {
        std::thread([pid, ownChild, signal] {
            if (ownChild) {
                siginfo_t info{};
                // WNOWAIT leaves the child waitable, so ReapChild or ReapChildWithin still get its
                // real status; EINTR retries.
                while (::waitid(P_PID, pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
                }
            } else {
                // waitid cannot wait for a process that is not our child, so its liveness is
                // checked every 150 ms instead.
                while (ProcessAlive(pid))
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            const uint64_t one = 1;
            if (::write(signal, &one, sizeof one) < 0) {
                // Nobody is left to tell.
            }
            ::close(signal);
        }).detach();
    } catch (const std::system_error&) {
        ::close(signal);
        ::close(fd);
        return -1;
    }
    return fd;
}

TSpawnedProcess SpawnProgram(const std::vector<std::string>& argv, bool quietInput) {
    TSpawnedProcess result;
    // An empty program name fails with ENOENT, like a missing file, before anything is spawned.
    if (argv.empty() || argv[0].empty()) {
        result.Error = ENOENT;
        return result;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The GUI toolkit may block or catch signals; the program must not inherit that.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child's descriptor 0 is reopened on /dev/null; ours is untouched.
    if (quietInput)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    pid_t pid = 0;
    // A name without "/" is searched in PATH by posix_spawnp: "ls" is looked up, "./ls" is taken
    // relative to the current folder.
    const int error = argv[0].find('/') == std::string::npos
                          ? posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ)
                          : posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        result.Error = error;
        return result;
    }
    result.Pid = pid;
    // May be -1; the caller then needs OpenEndFd or polling to learn of the end.
    result.PidFd = OpenPidFd(pid);
    return result;
}

bool ReapChild(pid_t pid, int& exitCode) {
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    // WNOHANG yields 0 while the child still runs.
    if (done == 0)
        return false;
    if (done < 0) {
        // Someone else reaped it (or it was never ours): it is over all the same.
        exitCode = 0;
        return true;
    }
    // A child killed by signal 9 reports 128 + 9 = 137.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool ReapChildWithin(pid_t pid, int pidFd, int timeoutMs, int& status) {
    // Where pidfds are refused (an old kernel, a container's system-call
    // filter) the child is looked at every few milliseconds instead.
    constexpr int kLookMs = 5;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return true;
        // An error other than EINTR, such as ECHILD, means the child was reaped elsewhere, so it
        // counts as ended with status 0.
        if (done < 0 && errno != EINTR) {
            status = 0;
            return true;
        }
        // Rounded up, so 0.4 ms left becomes 1 and the last wait is not cut to zero.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        // Without a pidfd each wait lasts at most 5 ms: with 12 ms left it waits 5, 5, then 2.
        if (pidFd < 0) {
            ::poll(nullptr, 0, static_cast<int>(std::min<long long>(left, kLookMs)));
            continue;
        }
        // The pidfd turns readable when the child exits, waking poll early; the next round reaps
        // it.
        pollfd p{pidFd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
}

std::vector<std::string> SplitCommandLine(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash before a quote keeps the quote: `a\"b` gives a"b.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            current += '"';
            any = true;
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if (!inQuotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            // `any` keeps quoted empties: `""` gives one empty argument, while runs of blanks give
            // none.
            if (any)
                args.push_back(std::move(current));
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args.push_back(std::move(current));
    return args;
}

std::string FindInPath(std::string_view name) {
    if (name.empty())
        return {};
    const char* path = std::getenv("PATH");
    // Without PATH, only /usr/bin and then /bin are searched.
    std::string_view folders = path ? path : "/usr/bin:/bin";
    while (true) {
        const size_t cut = folders.find(':');
        std::string folder(folders.substr(0, cut));
        // An empty entry, as in "a::b", stands for the current folder.
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + std::string(name);
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (cut == std::string_view::npos)
            return {};
        folders.remove_prefix(cut + 1);
    }
}

} // namespace qv
