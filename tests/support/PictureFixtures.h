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

// Appends a little-endian value.
void Le16(std::string& s, uint32_t v);
void Le32(std::string& s, uint32_t v);

// The picture as 24-bit BMP rows: bottom-up, blue-green-red, padded to 4 bytes.
std::string Rows24(const TImage& image);

// An opaque picture of smooth gradients with a few hard edges, which
// compresses like a photograph rather than like a flat area.
TImage Gradient(int32_t width, int32_t height);
// A photograph-like picture: smooth gradients, grain of a few levels and a
// hard-edged disc.
TImage Photo(int32_t width, int32_t height);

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

// An animation: each frame a rectangle of indices into the screen's palette,
// with its delay in hundredths of a second, its disposal (0 to 3) and its
// transparent index (-1 for none). `loops` writes the looping block (0 for
// ever); -1 leaves it out.
struct TGifFrame {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    std::vector<uint8_t> Indices;
    int Delay = 0, Disposal = 0, Transparent = -1;
    bool Interlaced = false;
};
std::string EncodeAnimatedGif(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                              const std::vector<TGifFrame>& frames, int loops = -1);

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

namespace qv::fixtures {

// Writes a WMF: the placeable header (key, handle, bounds, units per inch,
// reserved, checksum), the standard header (type 1, 9 words of header,
// version 0x300, size in words, object count, largest record, 0) and the
// records: size in words, function, then 16-bit parameters as given (the
// format lists them last first).
class TWmfWriter {
public:
    void Record(uint16_t function, const std::vector<int32_t>& words);
    // A packed DIB after the words (StretchDIB, DibStretchBlt).
    void Record(uint16_t function, const std::vector<int32_t>& words, const std::string& dib);
    std::string Build(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch = 96,
                      uint16_t objects = 8) const;

private:
    std::string Records;
    uint32_t Largest = 3;
};

// Writes an EMF: the 88-byte header record (bounds, frame in 0.01 mm, " EMF",
// version, size, record count, handles, the device's size in pixels and in
// millimetres: 960 × 960 pixels on 254 × 254 mm, so 96 dots per inch) and the
// records: type, size in bytes, then 32-bit fields.
class TEmfWriter {
public:
    void Record(uint32_t type, const std::vector<int32_t>& fields);
    // A record whose fields are raw bytes (16-bit points, bitmaps).
    void RecordBytes(uint32_t type, const std::string& bytes);
    std::string Build(int32_t frameRight, int32_t frameBottom, uint16_t handles = 8) const;

private:
    std::string Records;
    uint32_t Count = 0;
};

// A 24-bit packed DIB (info header, bottom-up rows) of the picture.
std::string PackedDib24(const TImage& image);

} // namespace qv::fixtures

namespace qv::fixtures {

// 100 × 50 pixels on white: a red rectangle (10,10)-(50,30), a blue ellipse
// in (60,5)-(90,45), a green triangle (20,35) (30,45) (10,45), a black line
// along y = 48 and a 2 × 2 picture (red, green / blue, white) stretched over
// (0,0)-(8,8).
std::string SampleWmf();
// 100 × 50 pixels on white: a red rectangle (10,10)-(50,30), a blue square
// (60,5)-(90,45) with a hole (70,15)-(80,35), a green path closed under the
// curve from (5,35) to (35,35) (dipping to y 42.5), a black line along y = 48,
// a magenta rectangle (90,40)-(100,50) drawn in a window twice as large,
// and the 2 × 2 picture over (0,0)-(8,8).
std::string SampleEmf();

// 100 × 40 pixels of white with "Hi" in black, 20 pixels high, its top-left
// corner at (10, 5): a WMF through TextOut or ExtTextOut, an EMF through
// ExtTextOutW.
std::string SampleTextWmf(bool extended);
std::string SampleTextEmf();
// The 2 × 2 picture both samples hold.
TImage SampleDibImage();

} // namespace qv::fixtures
