// Taking Windows-style path strings apart. Publications speak Windows paths,
// so "\", "/" and the drive colon all end a folder part.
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
std::string IncludeTrailingBackslash(std::string_view path);
// True when the path starts with a drive ("C:") or a UNC prefix ("\\").
bool HasDrive(std::string_view path);

} // namespace qv
