/*
 * Parses the six-byte head of an icon or cursor file and then its 16-byte entries. A buffer is
 * refused when its reserved word is not 0 or its type is neither icon nor cursor; each entry keeps
 * its own offset in At.
 */
#include "imaging/IconDirectory.h"

#include "common/ByteReader.h"

namespace qv {

std::optional<TIconDirectory> ReadIconDirectory(std::string_view b) {
    if (b.size() < kIconDirectorySize || Le16(b, 0) != 0)
        return std::nullopt;
    TIconDirectory dir;
    dir.Type = Le16(b, 2);
    if (dir.Type != kIconDirectoryIcon && dir.Type != kIconDirectoryCursor)
        return std::nullopt;
    const uint32_t count = Le16(b, 4);
    for (uint32_t i = 0; i < count; ++i) {
        // Entry i starts at 6 + 16·i, so i = 2 spans bytes 38 to 53; reading stops at the first
        // entry that would run past the end.
        const size_t e = kIconDirectorySize + size_t{i} * kIconEntrySize;
        if (e + kIconEntrySize > b.size())
            break;
        TIconEntry entry;
        entry.At = e;
        entry.Width = Byte(b, e);
        entry.Height = Byte(b, e + 1);
        entry.Planes = Le16(b, e + 4);
        entry.BitCount = Le16(b, e + 6);
        entry.Size = Le32(b, e + 8);
        entry.Offset = Le32(b, e + 12);
        dir.Entries.push_back(entry);
    }
    return dir;
}

} // namespace qv
