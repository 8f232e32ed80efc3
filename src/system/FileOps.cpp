/*
 * Host-side file and folder helpers behind script commands, each answering 0 or a Windows-style
 * code from IOErrors. Reads and deletes talk to the system directly, while copies go through
 * TFileRewrite, so a failed copy leaves the old target whole. Before a file is replaced or
 * deleted, ForgetFile drops the line reader's and text writer's records of it. ListFolder filters
 * entries with MatchesMask on their 8-bit names and sorts them without case.
 */
#include "system/FileOps.h"

#include "common/TextUtils.h"
#include "system/FileRewrite.h"
#include "system/FileSource.h"
#include "system/FileStamp.h"
#include "system/IOErrors.h"
#include "system/LineReader.h"
#include "system/PathMap.h"
#include "system/TextFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// The line reader and writer remember files by number; a file about to be
// replaced or deleted must not be taken for its successor.
void ForgetFile(const struct stat& st) {
    // TLineReader::Forget compares only device and inode, so the stamp drops the reader's record
    // whatever size and time it holds.
    const TFileStamp stamp = TFileStamp::Of(st);
    TLineReader::Shared().Forget(stamp);
    TTextFileWriter::Shared().Forget(stamp);
}

} // namespace

// Each round sends what is left, so a 10-byte write that takes 4 leaves 6 for the next round.
bool WriteAllBytes(int fd, std::string_view bytes, int& error, const TWriteCall& write) {
    while (!bytes.empty()) {
        const ssize_t put =
            write ? write(fd, bytes.data(), bytes.size()) : ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write that takes nothing becomes ENOSPC, which IOCodeFromErrno turns into
            // kIODiskFull.
            if (put == 0)
                errno = ENOSPC;
            error = IOCodeFromErrno(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

int CopyFileBytes(const std::string& source, const std::string& target) {
    struct stat from {};
    if (source.empty() || ::stat(source.c_str(), &from) != 0)
        return source.empty() ? kIOPathNotFound : SearchErrorCode(source, errno);
    struct stat to {};
    const bool targetExists = !target.empty() && ::stat(target.c_str(), &to) == 0;
    // Comparing device and inode catches a second path or hard link to the source, not only an
    // equal string.
    if (targetExists && TFileStamp::Of(to).SameFile(TFileStamp::Of(from)))
        return kCopyOntoItself;
    // A read-only target is refused, as it would be if it were overwritten
    // in place, even though its folder would let a copy take its place.
    if (!S_ISREG(from.st_mode) || target.empty() ||
        (targetExists && (!S_ISREG(to.st_mode) || ::access(target.c_str(), W_OK) != 0)))
        return kIOAccessDenied;

    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return kIOAccessDenied;
    TFileRewrite out;
    // The source's permission bits plus owner write, so a 0444 source gives a 0644 target.
    int code = out.Begin(target, (from.st_mode & 07777) | S_IWUSR);
    // `in` was just opened, so CopyFrom reads from its first byte.
    if (code == 0 && !out.CopyFrom(in))
        code = kIOAccessDenied;
    ::close(in);
    if (code != 0)
        return kIOAccessDenied;
    out.SetWriteTime(from.st_mtim);
    if (targetExists)
        ForgetFile(to);
    return out.Commit() == 0 ? 0 : kIOAccessDenied;
}

int ReadWholeFile(const std::string& host, std::string& out) {
    const int fd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        const int code = SearchErrorCode(host, err);
        errno = err; // looking for the folder may have changed it
        return code;
    }
    int code = 0;
    // A folder leaves code set, so the read loop never runs and `out` ends empty, with errno
    // saying why.
    if (S_ISDIR(st.st_mode)) {
        code = kIOAccessDenied;
        errno = EISDIR;
    }
    // The size is a first guess: a file that grows meanwhile is read on.
    out.clear();
    // One byte past the size lets the end show as a zero read without a resize: a 100-byte file
    // gets 101 bytes of room, reads 100, then 0.
    out.resize(static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + 1);
    size_t got = 0;
    while (code == 0) {
        if (got == out.size())
            out.resize(out.size() * 2);
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            code = IOCodeFromErrno(errno);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // On failure `out` is emptied, never left half read.
    out.resize(code == 0 ? got : 0);
    return code;
}

std::string OpenFailure(std::string_view name, int code) {
    return "Cannot open file \"" + std::string(name) + "\". " + IOErrorText(code);
}

std::string LoadNamedFile(IFileSource* store, const std::string& name, std::string& bytes) {
    // An embedded file of that name is taken even when a disk file has the same name.
    if (store && store->FindFile(name))
        return store->LoadEmbeddedToMemory(name, bytes) == 0
                   ? std::string()
                   : "Cannot read the embedded file \"" + name + "\".";
    const int code = ReadWholeFile(MapToHostPath(name), bytes);
    return code == 0 ? std::string() : OpenFailure(name, code);
}

int EraseFile(const std::string& host) {
    struct stat st {};
    // lstat looks at a symbolic link itself, so the link is removed and its target stays; any
    // missing path counts as file not found.
    if (host.empty() || ::lstat(host.c_str(), &st) != 0)
        return kIOFileNotFound;
    if (S_ISDIR(st.st_mode))
        return kIOAccessDenied;
    ForgetFile(st);
    // A read-only file goes as well: here only its folder decides.
    return ::unlink(host.c_str()) == 0 ? 0 : IOCodeFromErrno(errno);
}

bool IsFile(const std::string& host) {
    struct stat st {};
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFolder(const std::string& host) {
    struct stat st {};
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int FileSizeOf(const std::string& host, int64_t& size) {
    struct stat st {};
    if (host.empty())
        return kIOPathNotFound;
    if (::stat(host.c_str(), &st) != 0)
        return SearchErrorCode(host, errno);
    // A folder is answered as a missing file.
    if (S_ISDIR(st.st_mode))
        return kIOFileNotFound;
    size = st.st_size;
    return 0;
}

int MakeFolders(const std::string& host, mode_t mode) {
    if (host.empty())
        return kIOPathNotFound;
    std::string path = host;
    // Trailing slashes go but a lone "/" stays, so "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Each folder from the top down; one that exists already is passed.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        // For "/a/b/c" the parts are "/a", "/a/b", then "/a/b/c" once no slash remains; a relative
        // "a/b" gives "a", then "a/b".
        const std::string part = path.substr(0, at);
        // EEXIST also comes from a plain file in the way, which the final IsFolder check turns
        // into a failure.
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return kIOPathNotFound;
        if (at == std::string::npos)
            break;
    }
    return IsFolder(path) ? 0 : kIOPathNotFound;
}

bool HasWildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask == "*.*" || mask == "*")
        return true;
    // Greedy matching that goes back only to the last "*": linear for
    // masks with one star, and never exponential.
    size_t n = 0, m = 0;
    size_t starMask = std::string_view::npos, starName = 0;
    // For name "ab.txt" and mask "a*.txt": "a" matches, "*" is noted at name index 1, "b" fails
    // against "." so the star takes "b", then ".txt" matches to the end.
    while (n < name.size()) {
        if (m < mask.size() &&
            (mask[m] == '?' || AnsiUpperChar(mask[m]) == AnsiUpperChar(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab" matches "ab*".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

int ListFolder(const std::string& folder, std::string_view pattern, const TListOptions& options,
               std::vector<std::string>& names) {
    names.clear();
    // An empty folder means the current directory.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return errno == ENOENT ? kIOFileNotFound : IOCodeFromErrno(errno);
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view host = entry->d_name;
        if (host == "." || host == "..")
            continue;
        std::string name = HostNameToAnsi(host);
        if (!MatchesMask(name, pattern))
            continue;
        // Entries whose type the folder does not report, and symbolic links, are checked by stat,
        // so a link to a folder counts as a folder.
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
            isFolder = IsFolder(base + std::string(host));
        if (isFolder ? !options.Folders : !options.Files)
            continue;
        if (options.NoExt) {
            // Only the part after the last dot goes: "a.b.txt" becomes "a.b", and a name without a
            // dot stays whole.
            const size_t dot = name.rfind('.');
            if (dot != std::string::npos)
                name.resize(dot);
        }
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    // Keys are uppercased per comparison; names that differ only in case come out in no set order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return AnsiUpperCase(a) < AnsiUpperCase(b);
    });
    return 0;
}

} // namespace qv
