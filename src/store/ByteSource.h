// Random-access bytes under the store: the publication file, or a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual int64_t Size() const = 0;
    // Reads exactly `count` bytes at `pos`; false when any of them is missing.
    virtual bool ReadAt(int64_t pos, void* buffer, size_t count) const = 0;
};

// A file opened read-only; other processes may go on reading and writing it.
std::unique_ptr<TByteSource> OpenFileSource(const std::string& hostPath);
std::unique_ptr<TByteSource> MemorySource(std::string bytes);

} // namespace qv
