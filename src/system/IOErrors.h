// The codes and messages of file failures. Scripts were written against the
// Windows error numbers, so host errors are translated into those numbers
// before they become text.
#pragma once

#include <string>

namespace qv {

// Codes of the file layer beyond the operating system's own.
constexpr int kIOFileNotFound = 2;
constexpr int kIOPathNotFound = 3;
constexpr int kIOAccessDenied = 5;
constexpr int kIODiskFull = 101;
constexpr int kIONoTempFile = 10001;

// The message that file commands store in LastError for an I/O error code;
// empty for 0.
std::string IOErrorText(int code);

// The Windows error code that stands for a host `errno` value. Values with
// no counterpart keep their own number, so the message still names them.
int IOCodeFromErrno(int err);

// The code a search for the host path `host` gives when stat() fails with
// `err`: "file not found" when the folder exists, "path not found" when the
// folder itself is missing.
int SearchErrorCode(const std::string& host, int err);

} // namespace qv
