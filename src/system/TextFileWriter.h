// Changes one line of a text file, or the whole file, or adds a line at its
// end: the writer behind FileWrite, FileInsLine and FileDelLine. A change of
// one line rewrites the file through a temporary file, so a failure never
// leaves it truncated.
#pragma once

#include "system/FileStamp.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

enum class TLineOp { kWrite, kInsert, kDelete };

// Line numbers with a meaning of their own.
constexpr int64_t kWholeFile = -1;
constexpr int64_t kAppendLine = 0;

class TTextFileWriter {
public:
    // The writer every script shares; it remembers the shape of the file it
    // wrote last.
    static TTextFileWriter& Shared();

    // Applies `op` with `text` to line `line` (from 1) of the host file
    // `host`, which is created when missing. kWholeFile replaces the whole
    // content; kAppendLine and any other number below 1 add `text` as a new
    // last line. With `convert`, "|" in a whole-file text becomes CR LF and
    // the breaks of a line's text become "|". The LastError text: empty on
    // success.
    std::string Apply(const std::string& host, int64_t line, std::string_view text, bool convert,
                      TLineOp op);

    // Forgets what it knows about the file `file` names (it is being
    // replaced or deleted by another command).
    void Forget(const TFileStamp& file);

private:
    std::string WholeFile(const std::string& host, mode_t mode, std::string_view text,
                          bool convert);
    std::string Append(int fd, int64_t size, std::string_view text);
    std::string Rewrite(int fd, const std::string& host, const struct stat& st, int64_t line,
                        std::string_view text, TLineOp op);
    std::string AppendAfterLast(int fd, const struct stat& st, int64_t line, std::string_view text);

    // The shape of the file last rewritten line by line: its line count and
    // whether a break follows its last line. While the file is unchanged, a
    // line beyond its end is written by appending, not by a rewrite, so a
    // script that writes lines 1, 2, 3, ... costs one pass, not one per line.
    struct TTail {
        std::string Host;
        TFileStamp Stamp;
        int64_t Lines = 0;
        bool EndsWithBreak = false;
    } Tail;
};

// "LPT1" to "LPT4" and "COM1" to "COM4", in any case: the printer and serial
// ports that FileWrite sends to instead of a file.
bool IsPortName(std::string_view name);

} // namespace qv
