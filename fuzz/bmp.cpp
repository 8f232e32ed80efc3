// Decodes arbitrary bytes as a BMP file and checks that whatever comes out is
// a well-formed picture within the size limit.
#include "FuzzCheck.h"
#include "imaging/BmpDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace qv;

namespace {

using qvfuzz::Check;

void CheckBitmap(const TQVBitmap& b) {
    Check(b.Width() > 0 && b.Height() > 0);
    Check(int64_t{b.Width()} * b.Height() <= kMaxPicturePixels);
    Check(b.Stride() % 4 == 0);
    Check(b.Stride() * 8 >= static_cast<size_t>(b.Width()) * b.BitsPerPixel());
    Check(b.Stride() == TQVBitmap::StrideFor(b.Width(), b.Format()));
    Check(b.Bits().size() == b.Stride() * static_cast<size_t>(b.Height()));
    // Touch the corners so a short buffer shows under ASan.
    (void)b.Pixel(0, 0);
    (void)b.Pixel(b.Width() - 1, b.Height() - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TBmpResult result = DecodeBmp(bytes);
    if (!result.Ok()) {
        Check(result.Picture.Bitmap.Empty() && !result.Picture.Alpha);
        return 0;
    }
    const TQVBitmap& bitmap = result.Picture.Bitmap;
    CheckBitmap(bitmap);
    Check(bitmap.Format() == TQVBitmap::TFormat::Mono ||
          bitmap.Format() == TQVBitmap::TFormat::Rgb888);
    Check(!result.Picture.Alpha);
    // Mono padding bits past the width stay clear.
    if (bitmap.Format() == TQVBitmap::TFormat::Mono && bitmap.Width() % 8) {
        const size_t last = (static_cast<size_t>(bitmap.Width()) - 1) / 8;
        const uint8_t pad = static_cast<uint8_t>(0xFF >> (bitmap.Width() % 8));
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            Check((bitmap.ScanLine(y)[last] & pad) == 0);
    }
    return 0;
}
