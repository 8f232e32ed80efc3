// Replaces a file's content without ever leaving it half written: the new
// bytes go to a temporary file beside it, which takes the file's place only
// when every byte is on disk. A failed write (a full disk, a lost device)
// leaves the old content as it was.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qv {

class TFileRewrite {
public:
    TFileRewrite() = default;
    ~TFileRewrite();
    TFileRewrite(const TFileRewrite&) = delete;
    TFileRewrite& operator=(const TFileRewrite&) = delete;

    // Starts replacing the host file `host`; the new file gets `mode`. A
    // symbolic link keeps pointing at the file it names, which is the one
    // replaced. 0, or kIONoTempFile when no file can be made beside it.
    int Begin(const std::string& host, mode_t mode);
    // Buffered; false once a write has failed.
    bool Write(std::string_view bytes);
    // Writes `bytes` `count` times.
    bool WriteRepeated(std::string_view bytes, uint64_t count);
    // Copies the rest of the open file `fd` (read from its current position).
    bool CopyFrom(int fd);
    // The new file takes this last-write time instead of the present one.
    void SetWriteTime(const struct timespec& time);
    // Puts the new content in place; 0 or the I/O code of the failure, after
    // which the old content is untouched.
    int Commit();
    // Drops the new content.
    void Abort();

private:
    bool Flush();

    std::string Target;
    std::string Temp;
    int Fd = -1;
    mode_t Mode = 0;
    bool KeepTime = false;
    struct timespec WriteTime {};
    int Error = 0;
    std::string Buffer;
};

} // namespace qv
