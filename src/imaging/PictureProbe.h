// Reads a picture's size and whether it has an alpha channel from its first
// bytes, without decoding it. The compiler stores these in picture records.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

struct TPictureInfo {
    bool Known = false; // the signature was recognised
    int32_t Width = 0;
    int32_t Height = 0;
    bool Alpha = false;
};

TPictureInfo ProbePicture(std::string_view bytes);

} // namespace qv
