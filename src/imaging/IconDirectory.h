// The directory at the head of icon and cursor files: reserved 0, the type
// (1 icon, 2 cursor), a count, then 16-byte entries (width, height, colours,
// reserved, two words that are an icon's planes and bit count or a cursor's
// hot spot, the picture's size and offset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

constexpr uint32_t kIconDirectoryIcon = 1;
constexpr uint32_t kIconDirectoryCursor = 2;
constexpr size_t kIconDirectorySize = 6;
constexpr size_t kIconEntrySize = 16;

struct TIconEntry {
    size_t At = 0;         // where the entry stands in the file
    uint8_t Width = 0;     // 0 stands for 256
    uint8_t Height = 0;    // likewise
    uint32_t Planes = 0;   // a cursor's hot spot x
    uint32_t BitCount = 0; // a cursor's hot spot y
    uint32_t Size = 0;
    uint32_t Offset = 0;

    uint64_t Area() const { return uint64_t{Width ? Width : 256u} * (Height ? Height : 256u); }
    // Whether the picture lies within a file of `fileSize` bytes.
    bool DataWithin(size_t fileSize) const {
        return Size != 0 && Offset <= fileSize && Size <= fileSize - Offset;
    }
};

struct TIconDirectory {
    uint32_t Type = 0;
    // The entries that fit in the file, in their order; a count that claims
    // more than the file holds gives those that are there.
    std::vector<TIconEntry> Entries;
};

// Nothing when the bytes do not start with an icon or cursor directory.
std::optional<TIconDirectory> ReadIconDirectory(std::string_view bytes);

} // namespace qv
