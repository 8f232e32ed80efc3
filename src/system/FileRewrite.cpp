/*
 * Writes a file's new content into a temporary file in the same folder and renames it over the
 * target only in Commit. Begin resolves the target and makes the temporary file, Write,
 * WriteRepeated and CopyFrom fill it through a 1 MiB buffer, and Commit flushes, sets mode and
 * time, closes and renames. The first failure is kept in Error and stops later writes; Abort, also
 * run by Begin and the destructor, removes an unfinished temporary file.
 */
#include "system/FileRewrite.h"

#include "system/FileOps.h"
#include "system/RepeatedWrite.h"

#include "system/IOErrors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr size_t kBufferSize = size_t{1} << 20;

} // namespace

TFileRewrite::~TFileRewrite() {
    Abort();
}

int TFileRewrite::Begin(const std::string& host, mode_t mode) {
    // Dropping any earlier unfinished rewrite lets one object be reused.
    Abort();
    Target = host;
    struct stat st {};
    if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        // The rename then replaces the file the link names, leaving the link in place.
        if (::realpath(host.c_str(), resolved))
            Target = resolved;
    }
    const size_t slash = Target.find_last_of('/');
    // The temporary file lies beside its target so the rename stays on one file system: "/d/f"
    // gives "/d/.qv-rewrite-XXXXXX", a bare "f" gives "./.qv-rewrite-XXXXXX".
    Temp = (slash == std::string::npos ? std::string(".") : Target.substr(0, slash)) +
           "/.qv-rewrite-XXXXXX";
    // mkostemp writes the unique name into Temp itself, which Commit and Abort then use.
    Fd = ::mkostemp(Temp.data(), O_CLOEXEC);
    if (Fd < 0) {
        Temp.clear();
        return kIONoTempFile;
    }
    // The file keeps its owner where this process may give it away.
    if (::stat(Target.c_str(), &st) == 0 && ::fchown(Fd, st.st_uid, st.st_gid) != 0) {
    }
    Mode = mode;
    KeepTime = false;
    Error = 0;
    Buffer.clear();
    Buffer.reserve(kBufferSize);
    return 0;
}

bool TFileRewrite::Flush() {
    if (Error == 0 && !Buffer.empty())
        WriteAllBytes(Fd, {Buffer.data(), Buffer.size()}, Error);
    Buffer.clear();
    return Error == 0;
}

bool TFileRewrite::Write(std::string_view bytes) {
    if (Fd < 0 || Error != 0)
        return false;
    // With 900 KiB buffered, 100 KiB more is appended; 200 KiB more flushes first and is then
    // buffered.
    if (Buffer.size() + bytes.size() <= kBufferSize) {
        Buffer.append(bytes);
        return true;
    }
    if (!Flush())
        return false;
    // A piece of 1 MiB or more goes straight to the file after the flush.
    if (bytes.size() >= kBufferSize)
        return WriteAllBytes(Fd, bytes, Error);
    Buffer.append(bytes);
    return true;
}

bool TFileRewrite::WriteRepeated(std::string_view bytes, uint64_t count) {
    return qv::WriteRepeated(bytes, count, [this](std::string_view b) { return Write(b); }) &&
           Error == 0;
}

bool TFileRewrite::CopyFrom(int fd) {
    if (Fd < 0 || !Flush())
        return false;
    // The kernel copies without passing the bytes through this process when
    // it can; otherwise they go through a buffer.
    bool kernel = true;
    for (;;) {
        if (kernel) {
            // Up to 1 GiB per call, repeated until the source reports its end with 0.
            const ssize_t n = ::copy_file_range(fd, nullptr, Fd, nullptr, size_t{1} << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            // These errors mean the kernel cannot copy between these files, so the rest goes
            // through the buffer.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                kernel = false;
                continue;
            }
            Error = IOCodeFromErrno(errno);
            return false;
        }
        Buffer.resize(kBufferSize);
        const ssize_t n = ::read(fd, Buffer.data(), kBufferSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Buffer.clear();
            Error = IOCodeFromErrno(errno);
            return false;
        }
        const bool done = n == 0;
        if (!done)
            WriteAllBytes(Fd, {Buffer.data(), static_cast<size_t>(n)}, Error);
        Buffer.clear();
        if (done || Error != 0)
            return Error == 0;
    }
}

void TFileRewrite::SetWriteTime(const struct timespec& time) {
    KeepTime = true;
    WriteTime = time;
}

int TFileRewrite::Commit() {
    if (Fd < 0)
        return Error ? Error : kIONoTempFile;
    // Mode and time are set on the open descriptor before closing, and the rename comes last, so
    // any failure before it leaves the target untouched.
    int code = Flush() ? 0 : Error;
    if (code == 0 && ::fchmod(Fd, Mode) != 0)
        code = IOCodeFromErrno(errno);
    if (code == 0 && KeepTime) {
        // UTIME_OMIT keeps the access time and sets only the write time.
        const struct timespec times[2] = {{0, UTIME_OMIT}, WriteTime};
        if (::futimens(Fd, times) != 0)
            code = IOCodeFromErrno(errno);
    }
    // Some file systems report a full disk only when the file is closed.
    if (::close(Fd) != 0 && code == 0)
        code = IOCodeFromErrno(errno);
    Fd = -1;
    if (code == 0 && ::rename(Temp.c_str(), Target.c_str()) != 0)
        code = IOCodeFromErrno(errno);
    if (code != 0) {
        ::unlink(Temp.c_str());
        Error = code;
    }
    Temp.clear();
    return code;
}

void TFileRewrite::Abort() {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    // A committed rewrite has an empty Temp, so this unlinks only an unfinished temporary file.
    if (!Temp.empty())
        ::unlink(Temp.c_str());
    Temp.clear();
    Buffer.clear();
}

} // namespace qv
