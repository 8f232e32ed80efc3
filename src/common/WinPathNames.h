// Taking Windows-style path strings apart. Publications speak Windows paths,
// so "\" and the drive colon end a folder part; so does "/", because Windows
// takes it for "\" and the path map turns both into the host's "/": a name is
// taken apart where the file system will take it apart. Script commands and
// the engine use these alike.
#pragma once

#include <string>
#include <string_view>

namespace qv {

bool IsPathDelimiter(char c);
// "C:\a\b.txt" gives "b.txt".
std::string ExtractFileName(std::string_view path);
// "C:\a\b.txt" gives "C:\a\".
std::string ExtractFilePath(std::string_view path);
// "C:\a\b.txt" gives ".txt"; empty when the file-name part has no dot.
std::string ExtractFileExt(std::string_view path);
// "C:" for a drive path, "\\server\share" for a network path, else empty.
std::string ExtractFileDrive(std::string_view path);
// The path with its extension replaced by `ext` (which brings its own dot).
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingBackslash(std::string_view path);
// True when the path starts with a drive ("C:") or a UNC prefix ("\\").
bool HasDrive(std::string_view path);

} // namespace qv
