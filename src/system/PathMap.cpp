/*
 * Maps Windows-style paths onto host paths and back. "C:" lies under a host folder from the
 * environment, "Z:" and rooted paths under the host root, other letters map to nothing, and
 * relative paths start at the current directory. Each name is found exactly or else without case,
 * in code page 1252 as seen by scripts.
 */
#include "system/PathMap.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "common/WinPathNames.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace qv {

std::string DriveCHostRoot() {
    // The environment override wins, then XDG_DATA_HOME, then HOME, and /tmp when HOME is unset or
    // empty.
    if (const char* over = std::getenv("QUARVEL_DRIVE_C"); over && *over)
        return over;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/quarvel/drive_c";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/quarvel/drive_c";
}

// Creation errors are ignored; the Windows path is returned either way.
static std::string EnsureWindowsFolder(const char* winPath) {
    std::error_code ec;
    fs::create_directories(MapToHostPath(winPath), ec);
    return winPath;
}

std::string WindowsDir() {
    return EnsureWindowsFolder("C:\\WINDOWS\\");
}

std::string TempDir() {
    return EnsureWindowsFolder("C:\\WINDOWS\\TEMP\\");
}

std::string SystemDir() {
    return EnsureWindowsFolder("C:\\WINDOWS\\SYSTEM32\\");
}

bool IsKnownDrive(std::string_view winPath) {
    // A path without a drive letter counts as known.
    if (winPath.size() < 2 || winPath[1] != ':')
        return true;
    char drive = AnsiUpperChar(winPath[0]);
    return drive == 'C' || drive == 'Z';
}

std::string HostNameToAnsi(std::string_view hostName) {
    // A host name that is not valid UTF-8 passes through unchanged.
    return IsValidUtf8(hostName) ? Utf8ToCp1252(hostName) : std::string(hostName);
}

// Finds `name` in the host folder `dir`, exactly or else without case.
static std::string MatchName(const std::string& dir, const std::string& name) {
    std::error_code ec;
    std::string exact = dir + "/" + Cp1252ToUtf8(name);
    // symlink_status lets a dangling link count as present.
    if (fs::exists(fs::symlink_status(exact, ec)))
        return exact;
    // An empty dir stands for the host root, as when mapping "Z:".
    for (fs::directory_iterator it(dir.empty() ? "/" : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (SameTextLocale(HostNameToAnsi(entry), name))
            return dir + "/" + entry;
    }
    // Without any match the exact form is returned, so a file about to be created gets its name as
    // written.
    return exact;
}

std::string MapToHostPath(std::string_view winPath) {
    std::string root;
    std::string_view rest = winPath;
    if (winPath.size() >= 2 && winPath[1] == ':') {
        char drive = AnsiUpperChar(winPath[0]);
        if (drive == 'C')
            root = DriveCHostRoot();
        else if (drive == 'Z')
            root = "";
        else
            return {};
        rest = winPath.substr(2);
    } else if (!winPath.empty() && (winPath[0] == '\\' || winPath[0] == '/')) {
        root = "";
    } else {
        std::error_code ec;
        root = fs::current_path(ec).string();
    }

    std::vector<std::string> names;
    std::string part;
    // Empty parts are dropped, so "a\\\\b" and "a/b" map alike.
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                names.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        names.push_back(std::move(part));

    std::string host = root;
    for (const std::string& name : names) {
        if (name == ".")
            continue;
        if (name == "..") {
            // Never climb above the drive's root, as on Windows.
            size_t slash = host.rfind('/');
            // "C:\\A\\..\\..\\B" gives the root plus A, then the root, then the root again, since
            // the slash left lies inside it, then the root plus B.
            if (slash != std::string::npos && slash >= root.size())
                host.resize(slash);
            continue;
        }
        host = MatchName(host, name);
    }
    // An empty result, as for "Z:\\", means the host root.
    if (host.empty())
        host = "/";
    else if (!rest.empty() && (rest.back() == '\\' || rest.back() == '/'))
        host += '/';
    return host;
}

std::string HostToWindowsPath(std::string_view hostPath) {
    std::string host(hostPath);
    std::string cRoot = DriveCHostRoot();
    std::string drive = "Z:";
    // Only a whole path component matches the root, so a sibling folder whose name merely begins
    // with it maps to "Z:".
    if (!cRoot.empty() && host.compare(0, cRoot.size(), cRoot) == 0 &&
        (host.size() == cRoot.size() || host[cRoot.size()] == '/')) {
        drive = "C:";
        host = host.substr(cRoot.size());
    }
    std::string out = drive + HostNameToAnsi(host);
    for (char& c : out)
        if (c == '/')
            c = '\\';
    // The root of the C mapping itself becomes "C:\\".
    if (out.size() == 2)
        out += '\\';
    return out;
}

} // namespace qv
