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

} // namespace qv
