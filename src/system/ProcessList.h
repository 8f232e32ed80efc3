// The processes running on this machine, read from /proc on every lookup
// (the list changes under our feet, so nothing is cached).
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qv {

// One running process: its identifier and the file name (without folder) of
// the program it runs. Scripts run by an interpreter and Windows programs run
// through Wine are known by the file their command line names first, so both
// names are kept.
struct TOrvProcessEntry {
    pid_t Pid = 0;
    std::string ExeName; // from /proc/PID/exe; empty when it cannot be read
    std::string ArgName; // from the first word of /proc/PID/cmdline
};

std::vector<TOrvProcessEntry> ProcessList(const std::string& procRoot = "/proc");

// Whether `fileName` names the entry's program, ignoring case.
bool ProcessNameMatches(const TOrvProcessEntry& entry, std::string_view fileName);

// The first running process whose program is `fileName` (0 for none); the
// runtime's own process is skipped.
pid_t FindProcessByName(std::string_view fileName);

// Whether the process still runs (a zombie counts as ended).
bool ProcessAlive(pid_t pid);

} // namespace qv
