// What identifies one state of a file on disk: which file it is, how long
// it is and when it was last written. Two equal stamps mean the bytes seen
// before are still the bytes there (short of a rewrite that keeps size and
// time to the nanosecond).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace qv {

struct TFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t WriteTimeNs = 0;

    bool operator==(const TFileStamp&) const = default;

    static TFileStamp Of(const struct stat& st) {
        TFileStamp s;
        s.Device = st.st_dev;
        s.Inode = st.st_ino;
        s.Size = st.st_size;
        s.WriteTimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        return s;
    }
    // The stamp of the file at `path`; nothing when it cannot be found.
    static std::optional<TFileStamp> OfPath(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return std::nullopt;
        return Of(st);
    }

    // Whether both stamps are of one file, in whatever state.
    bool SameFile(const TFileStamp& other) const {
        return Device == other.Device && Inode == other.Inode;
    }
};

} // namespace qv
