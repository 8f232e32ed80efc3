// The decoded picture: a raster of 1, 8 or 24 bits per pixel whose rows are laid
// out as QImage expects them (Mono, Grayscale8, RGB888, each row padded to a
// multiple of 4 bytes), so the ui layer can wrap the buffer without copying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The one limit on a decoded picture's size, for every decoder: a file may
// declare any size, but nothing larger than this is ever allocated.
constexpr int64_t kMaxPicturePixels = int64_t{64} * 1024 * 1024;

class TQVBitmap {
public:
    enum class TFormat : uint8_t {
        kMono,   // 1 bit, most significant bit first; 0 black, 1 white
        kGrey8,  // 8 bits; its palette is the grey ramp, entry i = (i, i, i)
        kRgb888, // 24 bits: red, green, blue bytes
    };

    TQVBitmap() = default;

    // Allocates a zeroed (black) picture. False, leaving it empty, for a size
    // that is not positive or exceeds kMaxPicturePixels.
    bool Create(int32_t width, int32_t height, TFormat format);

    int32_t Width() const { return Width_; }
    int32_t Height() const { return Height_; }
    TFormat Format() const { return Format_; }
    int BitsPerPixel() const;
    size_t Stride() const { return Stride_; }
    bool Empty() const { return Width_ == 0; }

    uint8_t* ScanLine(int32_t y) { return Bits_.data() + static_cast<size_t>(y) * Stride_; }
    const uint8_t* ScanLine(int32_t y) const {
        return Bits_.data() + static_cast<size_t>(y) * Stride_;
    }
    const std::vector<uint8_t>& Bits() const { return Bits_; }

    // The colour of one pixel as 0xRRGGBB, whatever the format.
    uint32_t Pixel(int32_t x, int32_t y) const;

    static size_t StrideFor(int32_t width, TFormat format);

    // Set by decoders that wrote an alpha value other than 255.
    bool HasTransparency = false;

private:
    int32_t Width_ = 0;
    int32_t Height_ = 0;
    TFormat Format_ = TFormat::kRgb888;
    size_t Stride_ = 0;
    std::vector<uint8_t> Bits_;
};

// What a decoder hands back: the picture (1 or 24 bits) and, when the format
// carries one, its alpha channel (Grey8, same size, 0 transparent to 255 opaque).
struct TDecodedPicture {
    TQVBitmap Bitmap;
    std::optional<TQVBitmap> Alpha;
    // Set when the picture was decoded smaller than it is: how many times
    // smaller each side is, and its own size.
    int Reduction = 1;
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;
};

// What every decoder returns: on failure an empty picture and a short reason.
struct TDecodeResult {
    TDecodedPicture Picture;
    std::string Error; // empty on success
    bool Ok() const { return Error.empty(); }
};

// Runs a decoder written as `std::string decode(TDecodedPicture&)` (an error
// text, empty on success). A failure drops whatever it had filled in, so no
// caller ever sees half a picture.
template <class TDecode> TDecodeResult RunDecoder(TDecode&& decode) {
    TDecodeResult result;
    result.Error = decode(result.Picture);
    if (!result.Ok())
        result.Picture = {};
    return result;
}

} // namespace qv
