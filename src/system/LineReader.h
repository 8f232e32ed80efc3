// Reads one line of a text file by its number. One process-wide record
// remembers where the last read stopped, so reading lines n, n + 1, ... of
// an unchanged file costs one pass over the file instead of one pass per
// line.
#pragma once

#include "system/FileStamp.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class TLineReader {
public:
    // The record every FileRead shares.
    static TLineReader& Shared();

    // Reads line `line` (from 1) of the host file `host`, known to scripts
    // as `name`, into `out` as it stands in the file; beyond the end, `out`
    // is empty. 0, or the I/O code of the failure.
    int ReadLine(std::string_view name, const std::string& host, int64_t line, std::string& out);

    // Forgets the position, so the next read starts from the top.
    void Clear();
    // Clears the record when it is about the file `file` names: a command
    // is about to replace or delete it, and a new file may get the same
    // number, size and time.
    void Forget(const TFileStamp& file);
    // The line the next read continues with; 0 when nothing is remembered.
    int64_t NextLine() const { return Next; }

private:
    // Fills the buffer from the file; false at the end or on failure.
    bool Fill(int fd, int& error);

    std::string Name;
    TFileStamp Stamp;
    int64_t Next = 0;    // the line that follows the last one read
    int64_t Pos = 0;     // where in the file the buffer's block ended
    std::string Block;   // the last block read
    size_t Start = 0;    // the first unread byte of the block
    size_t Filled = 0;   // the bytes of the block that hold data
    bool SkipLF = false; // the last line ended with a CR, so an LF first belongs to it
};

} // namespace qv
