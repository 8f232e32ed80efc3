// Which decoder a picture goes to: by the extension of a disk file, or by the
// first bytes of an embedded one. The numbers are kept in a picture's
// parameters and are part of the publication format.
#pragma once

#include <string_view>

namespace qv {

enum class TPictureFormat : int {
    kUnknown = 0,
    kTiff = 1,
    kGif = 2,
    kJpeg = 3,
    kPcx = 4,
    kBmp = 5,
    kIcon = 6,
    kPng = 8,
    kWmf = 9,
    kEmf = 10,
};

// By the extension of a file name (either slash counts as a separator; case is
// ignored). A metafile of either kind answers Wmf: its reader tells them apart.
TPictureFormat FormatByExtension(std::string_view fileName);

// By the bytes at the start of an embedded picture; the first matching test
// decides, in a fixed order (a JPEG test comes before the TIFF one and so on).
TPictureFormat FormatBySignature(std::string_view bytes);

inline bool IsMetafileFormat(TPictureFormat f) {
    return f == TPictureFormat::kWmf || f == TPictureFormat::kEmf;
}

} // namespace qv
