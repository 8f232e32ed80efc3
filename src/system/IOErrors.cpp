/*
 * Translates host errno values into the Windows-style codes scripts expect, and tells a missing
 * file from a missing folder by checking whether the parent folder exists.
 */
#include "system/IOErrors.h"

#include "common/ErrorText.h"

#include <cerrno>
#include <sys/stat.h>

namespace qv {

std::string IOErrorText(int code) {
    return ErrorText(code);
}

int IOCodeFromErrno(int err) {
    switch (err) {
    case 0:
        return 0;
    case ENOENT:
        return kIOFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return kIOPathNotFound;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
        return kIOAccessDenied;
    case EBADF:
        return 6;
    case ENOMEM:
        return 8;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return kIODiskFull;
    case EROFS:
        return 150;
    case EIO:
        return 162;
    case ENXIO:
    case ENODEV:
        return 15;
    default:
        // An unmatched errno passes through as its own number.
        return err;
    }
}

int SearchErrorCode(const std::string& host, int err) {
    if (err != ENOENT)
        return IOCodeFromErrno(err);
    const size_t slash = host.find_last_of('/');
    // A path without a slash, or only the root's, as in "/foo", has a folder that always exists,
    // so the answer is file not found.
    if (slash == std::string::npos || slash == 0)
        return kIOFileNotFound;
    struct stat st {};
    const std::string folder = host.substr(0, slash);
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return kIOFileNotFound;
    return kIOPathNotFound;
}

} // namespace qv
