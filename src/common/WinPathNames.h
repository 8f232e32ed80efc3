// Taking Windows-style path strings apart. Publications speak Windows paths,
// so "\" and the drive colon end a folder part. Names the runtime hands to the
// file system are also taken apart at "/", because the path map turns it into
// the host's "/" as it does "\": a name is split where the file system will
// split it. A publication's own path commands and the data-file names its
// scripts complete keep its authors' rule, "\" and the colon only.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The characters that end a folder part: for names on the file system, and
// for the texts of a publication's scripts.
inline constexpr std::string_view kPathDelimiters = "\\/:";
inline constexpr std::string_view kScriptPathDelimiters = "\\:";

bool IsPathDelimiter(char c);
// "C:\a\b.txt" gives "b.txt".
std::string ExtractFileName(std::string_view path, std::string_view delimiters = kPathDelimiters);
// "C:\a\b.txt" gives "C:\a\".
std::string ExtractFilePath(std::string_view path, std::string_view delimiters = kPathDelimiters);
// "C:\a\b.txt" gives ".txt"; empty when the file-name part has no dot.
std::string ExtractFileExt(std::string_view path, std::string_view delimiters = kPathDelimiters);
// "C:" for a drive path, "\\server\share" for a network path, else empty.
std::string ExtractFileDrive(std::string_view path);
// The path with its extension replaced by `ext` (which brings its own dot).
std::string ChangeFileExt(std::string_view path, std::string_view ext,
                          std::string_view delimiters = kPathDelimiters);
std::string IncludeTrailingBackslash(std::string_view path);
// True when the path starts with a drive ("C:") or a UNC prefix ("\\").
bool HasDrive(std::string_view path);

} // namespace qv
