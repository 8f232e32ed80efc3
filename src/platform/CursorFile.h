// Our own reader of Windows cursor files. A ".cur" file is an icon directory
// of type 2 whose entries carry the hot spot where an icon keeps its planes
// and bit count; an ".ani" file is a RIFF "ACON" list of such cursors, of
// which we keep the first frame (animated cursors do not exist here).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct TCursorFile {
    // The chosen picture as a one-entry icon file, for the icon decoder.
    std::string IconBytes;
    int32_t HotspotX = 0;
    int32_t HotspotY = 0;
};

// Reads a cursor, an animated cursor (its first frame) or an icon (hot spot
// in the corner); nothing when the bytes are none of them.
std::optional<TCursorFile> ReadCursorFile(std::string_view bytes);

} // namespace qv
