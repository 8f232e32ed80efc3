// Small pictures of every format, written in code: through the libraries'
// encoders where one exists here, byte by byte otherwise. The tests, the fuzz
// seeds and the benchmark share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::fixtures {

// Pixels as 0xAARRGGBB, rows from the top.
struct TImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;

    uint32_t At(int32_t x, int32_t y) const {
        return Pixels[size_t(y) * size_t(Width) + size_t(x)];
    }
};

// An opaque picture of smooth gradients with a few hard edges, which
// compresses like a photograph rather than like a flat area.
TImage Gradient(int32_t width, int32_t height);

enum class TPngKind { Rgb, Rgba, GreyAlpha, Grey, Palette };
std::string EncodePng(const TImage& image, TPngKind kind = TPngKind::Rgb, bool interlaced = false);
std::string EncodeJpeg(const TImage& image, int quality = 90, bool grey = false);

enum class TTiffKind { Rgb, RgbLzw, MonoCcittG4, MonoCcittG3, MonoPackBits };
// Mono kinds write a pixel white when its green byte is at least 128.
std::string EncodeTiff(const TImage& image, TTiffKind kind);

// Indices into a palette of up to 256 0xRRGGBB colours; transparent -1 for none.
std::string EncodeGif(int32_t width, int32_t height, const std::vector<uint8_t>& indices,
                      const std::vector<uint32_t>& palette, int transparent = -1,
                      bool interlaced = false);

// 24-bit PCX in three 8-bit planes, run-length coded.
std::string EncodePcx24(const TImage& image);
// 256-colour PCX with the trailing palette.
std::string EncodePcx8(int32_t width, int32_t height, const std::vector<uint8_t>& indices,
                       const std::vector<uint32_t>& palette);

// An icon of one 32-bit BMP picture whose fourth bytes are the pixels' alpha
// (the AND mask is written all clear).
std::string EncodeIcon32(const TImage& image);
// An icon of one 24-bit BMP picture with an AND mask set where alpha is below 128.
std::string EncodeIcon24(const TImage& image);
// An icon holding a PNG picture.
std::string EncodeIconPng(const TImage& image);

} // namespace qv::fixtures
