// The picture decoders' fuzz targets share one driver: decode the bytes, then
// check that a failure leaves nothing behind and that a success is a
// well-formed picture within the size limit, with an alpha channel only where
// the decoder's rules allow one.
#pragma once

#include "FuzzCheck.h"
#include "imaging/QVBitmap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvfuzz {

enum class TAlphaRule { Never, Maybe, Always };

inline void CheckBitmap(const qv::TQVBitmap& b) {
    Check(b.Width() > 0 && b.Height() > 0);
    Check(int64_t{b.Width()} * b.Height() <= qv::kMaxPicturePixels);
    Check(b.Stride() % 4 == 0);
    Check(b.Stride() == qv::TQVBitmap::StrideFor(b.Width(), b.Format()));
    Check(b.Bits().size() == b.Stride() * static_cast<size_t>(b.Height()));
    // Touch the corners so a short buffer shows under ASan.
    (void)b.Pixel(0, 0);
    (void)b.Pixel(b.Width() - 1, b.Height() - 1);
    // Mono padding bits past the width stay clear.
    if (b.Format() == qv::TQVBitmap::TFormat::kMono && b.Width() % 8) {
        const size_t last = (static_cast<size_t>(b.Width()) - 1) / 8;
        const auto pad = static_cast<uint8_t>(0xFF >> (b.Width() % 8));
        for (int32_t y = 0; y < b.Height(); ++y)
            Check((b.ScanLine(y)[last] & pad) == 0);
    }
}

inline void CheckPicture(const qv::TDecodeResult& result, TAlphaRule rule) {
    if (!result.Ok()) {
        Check(result.Picture.Bitmap.Empty() && !result.Picture.Alpha);
        return;
    }
    const qv::TQVBitmap& bitmap = result.Picture.Bitmap;
    CheckBitmap(bitmap);
    Check(bitmap.Format() == qv::TQVBitmap::TFormat::kMono ||
          bitmap.Format() == qv::TQVBitmap::TFormat::kRgb888);
    const auto& alpha = result.Picture.Alpha;
    Check(rule != TAlphaRule::Never || !alpha);
    Check(rule != TAlphaRule::Always || alpha);
    if (alpha) {
        CheckBitmap(*alpha);
        Check(alpha->Format() == qv::TQVBitmap::TFormat::kGrey8);
        Check(alpha->Width() == bitmap.Width() && alpha->Height() == bitmap.Height());
    }
}

inline int FuzzDecoder(const uint8_t* data, size_t size,
                       qv::TDecodeResult (*decode)(std::string_view), TAlphaRule rule) {
    CheckPicture(decode(std::string_view(reinterpret_cast<const char*>(data), size)), rule);
    return 0;
}

} // namespace qvfuzz
