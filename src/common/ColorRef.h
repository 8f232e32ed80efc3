// Color values as publications write them: Windows colour references
// (0x00BBGGRR), system colours, and the two transparent-colour values that
// pictures, buttons and track bars share.
#pragma once

#include <cstdint>

namespace qv {

// Transparent-colour values: no region at all, or the bitmap's own colour
// (white for a 1-bit bitmap, else its bottom-left pixel). Any other value is
// an RGB colour whose top byte is ignored.
constexpr uint32_t kNoTransparentColor = 0x1FFFFFFF;
constexpr uint32_t kDefaultTransparentColor = 0x20000000;

// The system colours a colour reference names in its low byte (with 0xFF or
// 0x80 in its high byte), by the index the platform gave them.
enum TSystemColor : uint8_t {
    kSysColorMenu = 4,
    kSysColorWindow = 5,
    kSysColorWindowFrame = 6,
    kSysColorMenuText = 7,
    kSysColorWindowText = 8,
    kSysColorHighlight = 13,
    kSysColorHighlightText = 14,
    kSysColorButtonFace = 15,
    kSysColorButtonShadow = 16,
    kSysColorGrayText = 17,
    kSysColorButtonText = 18,
    kSysColorButtonHighlight = 20,
    kSysColorDarkShadow3D = 21,
    kSysColorLight3D = 22,
    kSysColorTooltipText = 23,
    kSysColorTooltipBackground = 24,
    kSysColorHotTrack = 26,
    kSysColorMenuHighlight = 29,
    kSysColorMenuBar = 30,
};

} // namespace qv
