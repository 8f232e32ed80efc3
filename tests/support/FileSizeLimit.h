// A full disk, without filling one: `body` runs in a child process whose
// files may not grow past `bytes`, so a write beyond fails as it would on a
// full disk (SIGXFSZ is ignored, the write answers EFBIG).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace qvtest {

// True when `body` ran and answered true.
template <typename TBody> bool InChildWithFileSizeLimit(rlim_t bytes, TBody body) {
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace qvtest
