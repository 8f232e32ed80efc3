/*
 * Sizing, allocation and pixel reading for TQVBitmap, with 24 bits used for any format the
 * switches do not list.
 */
#include "imaging/QVBitmap.h"

namespace qv {

int TQVBitmap::BitsPerPixel() const {
    switch (Format_) {
    case TFormat::kMono:
        return 1;
    case TFormat::kGrey8:
        return 8;
    case TFormat::kRgb888:
        break;
    }
    return 24;
}

size_t TQVBitmap::StrideFor(int32_t width, TFormat format) {
    const int bits = format == TFormat::kMono ? 1 : format == TFormat::kGrey8 ? 8 : 24;
    // Bits are rounded up to whole 32-bit words: a 10-pixel mono row takes 4 bytes, and a 5-pixel
    // RGB row takes 16.
    return (static_cast<size_t>(width) * bits + 31) / 32 * 4;
}

bool TQVBitmap::Create(int32_t width, int32_t height, TFormat format) {
    *this = TQVBitmap();
    // The bitmap was reset just above, so a refused size leaves it empty.
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPicturePixels)
        return false;
    Width_ = width;
    Height_ = height;
    Format_ = format;
    Stride_ = StrideFor(width, format);
    Bits_.assign(Stride_ * static_cast<size_t>(height), 0);
    return true;
}

uint32_t TQVBitmap::Pixel(int32_t x, int32_t y) const {
    const uint8_t* row = ScanLine(y);
    switch (Format_) {
    case TFormat::kMono:
        // Mono bits are read from the most significant bit first, and a set bit reads as white.
        return (row[x / 8] >> (7 - x % 8) & 1) ? 0xFFFFFF : 0;
    case TFormat::kGrey8:
        return row[x] * 0x010101u;
    case TFormat::kRgb888:
        break;
    }
    const uint8_t* p = row + static_cast<size_t>(x) * 3;
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

} // namespace qv
