/*
 * Lists running processes by scanning the numeric entries of a proc-style folder. Each process is
 * named twice: by the target of its exe link and by the first word of its command line, both
 * reduced to the file name. FindProcessByName rescans the list on every call and matches either
 * name ignoring case. It then confirms the candidate with ProcessAlive, which reads the process
 * state from /proc/PID/stat.
 */
#include "system/ProcessList.h"

#include "common/Digits.h"
#include "common/TextUtils.h"

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace qv {

namespace {

// Cuts after the last "/" or "\", so either kind of separator ends the folder part.
std::string BaseName(std::string_view path) {
    const size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ExePathOf(const std::string& dir) {
    char buffer[4096];
    // readlink does not add a terminator; n is the length. Failure (-1) and an empty link both
    // give an empty name. One byte of the buffer is left unused.
    const ssize_t n = ::readlink((dir + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string_view path(buffer, static_cast<size_t>(n));
    // A program replaced or removed while it runs still counts under its name.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted))
        path.remove_suffix(kDeleted.size());
    return std::string(path);
}

std::string ExeOf(const std::string& dir) {
    return BaseName(ExePathOf(dir));
}

std::string FirstArgOf(const std::string& dir) {
    // Command-line words are separated by NUL bytes, so reading up to the first NUL gives the
    // program as started. An empty or unreadable file gives an empty name.
    std::ifstream in(dir + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return BaseName(first);
}

} // namespace

std::vector<TOrvProcessEntry> ProcessList(const std::string& procRoot) {
    std::vector<TOrvProcessEntry> list;
    DIR* dir = ::opendir(procRoot.c_str());
    if (!dir)
        return list;
    while (const dirent* entry = ::readdir(dir)) {
        // Skips "." and "..", and every other entry whose name is not all digits.
        if (!AllDigits(entry->d_name))
            continue;
        const std::string path = procRoot + "/" + entry->d_name;
        TOrvProcessEntry process;
        process.Pid = static_cast<pid_t>(std::stol(entry->d_name));
        process.ExeName = ExeOf(path);
        process.ArgName = FirstArgOf(path);
        // Kernel threads have neither; they are not programs anyone started.
        if (process.ExeName.empty() && process.ArgName.empty())
            continue;
        list.push_back(std::move(process));
    }
    ::closedir(dir);
    return list;
}

bool ProcessNameMatches(const TOrvProcessEntry& entry, std::string_view fileName) {
    if (fileName.empty())
        return false;
    return SameTextLocale(entry.ExeName, fileName) || SameTextLocale(entry.ArgName, fileName);
}

// Returns the first match in directory order. ProcessAlive then drops zombies, which still have
// entries in the listing.
pid_t FindProcessByName(std::string_view fileName) {
    const pid_t self = ::getpid();
    for (const TOrvProcessEntry& entry : ProcessList())
        if (entry.Pid != self && ProcessNameMatches(entry, fileName) && ProcessAlive(entry.Pid))
            return entry.Pid;
    return 0;
}

// Reads the fixed /proc path, whatever root ProcessList was given. A missing file gives empty text
// and so false.
bool ProcessAlive(pid_t pid) {
    if (pid <= 0)
        return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The state follows the name, which is in parentheses and may hold any byte.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return false;
    const char state = stat[close + 2];
    // Z is a zombie and X a dead process.
    return state != 'Z' && state != 'X';
}

} // namespace qv
