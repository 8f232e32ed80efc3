// Runs a check as a user without special rights. Permission checks mean
// nothing to root, which reads and writes everything; a test run as root
// does the check in a child that has given its rights up.
#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

// True when `check` passes; in a child running as "nobody" when this
// process is root (the folders it touches must be open to everyone).
inline bool AsUnprivileged(const std::function<bool()>& check) {
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace qvtest
