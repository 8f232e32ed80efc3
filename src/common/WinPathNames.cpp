/*
 * Splits Windows-style path strings into folder, file name, extension and drive parts by index
 * arithmetic on string views. FileNameStart is the shared step: it finds where the file name
 * begins, so name, folder and extension all cut at the same place for a given delimiter set. Each
 * function builds a new std::string and leaves its input as it is.
 */
#include "common/WinPathNames.h"

namespace qv {

bool IsPathDelimiter(char c) {
    return kPathDelimiters.find(c) != std::string_view::npos;
}

// Gives one past the last delimiter, or 0 when there is none. For "C:\a\b.txt" the last "\" is at
// 4, so the name starts at 5. A path ending in a delimiter gives its size, so the name is empty.
static size_t FileNameStart(std::string_view path, std::string_view delimiters) {
    const size_t last = path.find_last_of(delimiters);
    return last == std::string_view::npos ? 0 : last + 1;
}

std::string ExtractFileName(std::string_view path, std::string_view delimiters) {
    return std::string(path.substr(FileNameStart(path, delimiters)));
}

std::string ExtractFilePath(std::string_view path, std::string_view delimiters) {
    return std::string(path.substr(0, FileNameStart(path, delimiters)));
}

std::string ExtractFileExt(std::string_view path, std::string_view delimiters) {
    std::string_view name = path.substr(FileNameStart(path, delimiters));
    // Only the name part is searched, so a dot in a folder ("C:\a.b\c") gives no extension. The
    // last dot wins: "x.tar.gz" gives ".gz".
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string ExtractFileDrive(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':')
        return std::string(path.substr(0, 2));
    // Only a leading double backslash counts as a network path. "\a", "a" and one-character paths
    // have no drive.
    if (path.size() < 2 || path[0] != '\\' || path[1] != '\\')
        return {};
    // Two backslashes, the server, a backslash and the share.
    size_t end = path.find('\\', 2);
    // If no backslash follows the server, end stays npos and substr takes the whole string. For
    // "\\srv\share\x" the second search stops at the backslash before "x", giving "\\srv\share".
    if (end != std::string_view::npos)
        end = path.find('\\', end + 1);
    return std::string(path.substr(0, end));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext,
                          std::string_view delimiters) {
    const size_t start = FileNameStart(path, delimiters);
    size_t dot = path.rfind('.');
    // A dot before the name start belongs to a folder, so the new extension is appended instead:
    // "C:\a.b\c" with ".txt" gives "C:\a.b\c.txt".
    if (dot == std::string_view::npos || dot < start)
        dot = path.size();
    return std::string(path.substr(0, dot)) + std::string(ext);
}

std::string IncludeTrailingBackslash(std::string_view path) {
    std::string out(path);
    // An empty path stays empty rather than becoming "\". Only a backslash counts as trailing, so
    // a path ending in "/" still gets one added.
    if (!out.empty() && out.back() != '\\')
        out += '\\';
    return out;
}

bool HasDrive(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':')
        return true;
    // Unlike ExtractFileDrive, no server name is needed: "\\" alone is true.
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

} // namespace qv
