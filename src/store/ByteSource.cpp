/*
 * Backs TByteSource with two sources: a read-only file read through positioned reads, and an owned
 * string. Each ReadAt checks the whole range against the size before reading, so true means every
 * requested byte was filled. OpenFileSource returns null when the path cannot be opened or does
 * not name a regular file.
 */
#include "store/ByteSource.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

class TFileSource final : public TByteSource {
public:
    TFileSource(int fd, int64_t size) : Fd(fd), FileSize(size) {}
    ~TFileSource() override { ::close(Fd); }
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    int64_t Size() const override { return FileSize; }

    // The size comes once from fstat when the file is opened, so a file changed later is still
    // judged by that size. The check subtracts count from the size so that pos plus count can
    // never overflow.
    bool ReadAt(int64_t pos, void* buffer, size_t count) const override {
        if (pos < 0 || count > static_cast<uint64_t>(FileSize) ||
            pos > FileSize - static_cast<int64_t>(count))
            return false;
        auto* out = static_cast<char*>(buffer);
        while (count > 0) {
            // pread may return fewer bytes than asked. The loop resumes where it stopped, and end
            // of file (0) or an error returns false.
            ssize_t got = ::pread(Fd, out, count, pos);
            if (got <= 0)
                return false;
            out += got;
            pos += got;
            count -= static_cast<size_t>(got);
        }
        return true;
    }

private:
    int Fd;
    int64_t FileSize;
};

class TMemorySource final : public TByteSource {
public:
    explicit TMemorySource(std::string bytes) : Bytes(std::move(bytes)) {}
    int64_t Size() const override { return static_cast<int64_t>(Bytes.size()); }

    bool ReadAt(int64_t pos, void* buffer, size_t count) const override {
        if (pos < 0 || count > Bytes.size() || static_cast<uint64_t>(pos) > Bytes.size() - count)
            return false;
        if (count > 0)
            std::memcpy(buffer, Bytes.data() + pos, count);
        return true;
    }

private:
    std::string Bytes;
};

} // namespace

std::unique_ptr<TByteSource> OpenFileSource(const std::string& hostPath) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TFileSource>(fd, static_cast<int64_t>(st.st_size));
}

std::unique_ptr<TByteSource> MemorySource(std::string bytes) {
    return std::make_unique<TMemorySource>(std::move(bytes));
}

} // namespace qv
