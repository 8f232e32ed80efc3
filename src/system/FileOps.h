// The file and folder operations behind the script commands, on host paths.
// They answer with the Windows error codes that scripts know (IOErrors.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qv {

class IFileSource;

// CopyFileBytes: source and target are one file.
constexpr int kCopyOntoItself = -1;

// Copies the file `source` to `target` (created or replaced), with the
// source's last-write time and without a read-only mark. 0; the search code
// when the source is missing; kCopyOntoItself; kIOAccessDenied for any
// failure of the copy itself, which leaves an existing target as it was.
int CopyFileBytes(const std::string& source, const std::string& target);

// Stands in for write(2), so a test can make a write fail half-way.
using TWriteCall = std::function<ssize_t(int fd, const void* data, size_t size)>;

// Writes all of `bytes` to `fd`, going on after interruptions and short
// writes; false with the failure's code in `error` (and errno), a write
// that takes nothing counting as a full disk (it would otherwise be tried
// again for ever). `write`, when given, is called instead of write(2).
bool WriteAllBytes(int fd, std::string_view bytes, int& error, const TWriteCall& write = {});

// Reads a whole file as it is; 0 or the failure's code, with errno telling
// the system's reason.
int ReadWholeFile(const std::string& host, std::string& out);

// "Cannot open file "name". " and the I/O code's text.
std::string OpenFailure(std::string_view name, int code);

// A file a script names: the embedded file of that name when `store` has
// one, else the disk file through the path map. Empty, or why it could not
// be read.
std::string LoadNamedFile(IFileSource* store, const std::string& name, std::string& bytes);

// Deletes a file: 0, kIOFileNotFound when there is none, or the failure's
// code (a folder is refused with kIOAccessDenied).
int EraseFile(const std::string& host);

// A file, or anything else but a folder.
bool IsFile(const std::string& host);
bool IsFolder(const std::string& host);

// The size of a file; 0 or the search code (a folder is not found).
int FileSizeOf(const std::string& host, int64_t& size);

// Creates the folder and every missing folder above it, with `mode` (less
// the umask); 0 when it exists afterwards, else kIOPathNotFound with errno
// telling why.
int MakeFolders(const std::string& host, mode_t mode = 0777);

// Whether `name` holds "*" or "?".
bool HasWildcards(std::string_view name);
// Windows file-name matching without case: "*" any run, "?" one character,
// and "*.*" every name.
bool MatchesMask(std::string_view name, std::string_view mask);

struct TListOptions {
    bool Files = true;
    bool Folders = false;
    bool NoExt = false;
};

// The names (as 8-bit text, without folder) of the entries of the host
// folder `folder` that match `pattern`, sorted without case; "." and ".."
// are never listed. 0, kIOFileNotFound for a missing folder (an empty
// list), or the failure's code.
int ListFolder(const std::string& folder, std::string_view pattern, const TListOptions& options,
               std::vector<std::string>& names);

} // namespace qv
