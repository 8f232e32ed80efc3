// Starting programs as child processes and learning when they end, without
// polling: each child comes with a pidfd that becomes readable when it ends,
// so a window can watch it beside its other events.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qv {

struct TSpawnedProcess {
    int Error = 0; // errno of a failed start, 0 when it started
    pid_t Pid = 0;
    int PidFd = -1; // owned by the caller; -1 where the kernel has no pidfds
};

// Starts `argv[0]` (a path, or a name looked up in PATH) with the rest of
// `argv` as its arguments, in the current folder, with default signal
// handling and nothing blocked. Output goes where ours goes; with
// `quietInput` the child reads from /dev/null instead of our terminal.
TSpawnedProcess SpawnProgram(const std::vector<std::string>& argv, bool quietInput = true);

// A pidfd for a running process (ours or not); -1 when there is none.
int OpenPidFd(pid_t pid);

// A descriptor that becomes readable when the process ends, for a window to
// watch: its pidfd, or where pidfds are refused (an old kernel, a container's
// system-call filter) an eventfd that a small thread signals. That thread
// waits for our own child without reaping it, and looks at any other process
// every 150 ms. -1 when neither can be had.
int OpenEndFd(pid_t pid, bool ownChild);

// Reaps the child when it has ended: true with its exit code (128 + the
// signal for a child ended by a signal). False while it runs.
bool ReapChild(pid_t pid, int& exitCode);

// Gives the child `timeoutMs` to end and reaps it: true with its wait status
// (0 when someone else reaped it), false when it still runs at the deadline.
// `pidFd` (-1 for none) only spares the polling: the deadline holds without it.
bool ReapChildWithin(pid_t pid, int pidFd, int timeoutMs, int& status);

// Splits a Windows-style parameter text into arguments: blanks separate,
// double quotes group (and are dropped), and a backslash escapes a quote.
std::vector<std::string> SplitCommandLine(std::string_view text);

// The first executable file called `name` in the folders of PATH; empty for none.
std::string FindInPath(std::string_view name);

} // namespace qv
