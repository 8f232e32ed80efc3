// Writing one piece of text many times over (the empty lines before a line
// written far past the end of a file).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Hands `count` copies of `bytes` to `write` (a callable taking a
// string_view and answering false on failure) in blocks of about 64 KB, so a
// large count costs few system calls; stops at the first failure.
template <class TWrite> bool WriteRepeated(std::string_view bytes, uint64_t count, TWrite&& write) {
    if (bytes.empty())
        return true;
    const uint64_t perBlock = std::max<uint64_t>(1, 65536 / bytes.size());
    std::string block;
    for (uint64_t i = 0; i < std::min(count, perBlock); ++i)
        block.append(bytes);
    while (count > 0) {
        const uint64_t n = std::min(count, perBlock);
        if (!write(std::string_view(block).substr(0, static_cast<size_t>(n) * bytes.size())))
            return false;
        count -= n;
    }
    return true;
}

} // namespace qv
