// The library-backed and our own decoders on pictures the fixtures write.
#include "imaging/PictureDecoders.h"
#include "support/PictureFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <zlib.h>

using namespace qv;
using namespace qv::fixtures;

namespace {

using TDecoder = TDecodeResult (*)(std::string_view);

// Returns a copy of the image with only the top byte of pixel (x, y) replaced by alpha. Pixels are
// row-major, so the index is y × Width + x, and the low 24 colour bits are kept: 0xFF102030 with
// alpha 0x80 becomes 0x80102030. No bounds check is made, so x and y must lie inside the image.
TImage WithAlpha(TImage image, uint8_t alpha, int32_t x, int32_t y) {
    uint32_t& p = image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)];
    p = (p & 0xFFFFFF) | uint32_t{alpha} << 24;
    return image;
}

// The pixels equal those of the source (alpha aside); lossy formats pass a
// bound on the mean difference per channel instead.
void ExpectPixels(const TQVBitmap& bitmap, const TImage& image, double meanTolerance = 0) {
    // ASSERT ends the helper here on a size mismatch, before the loops below could index past the
    // bitmap.
    ASSERT_EQ(bitmap.Width(), image.Width);
    ASSERT_EQ(bitmap.Height(), image.Height);
    // Only shifts 0, 8 and 16 are summed, so the alpha byte never counts. total adds the absolute
    // difference of each colour channel.
    double total = 0;
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint32_t got = bitmap.Pixel(x, y);
            const uint32_t want = image.At(x, y);
            for (int shift = 0; shift < 24; shift += 8)
                total += std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF));
        }
    // The mean is taken over 3 × width × height channel values. With the default tolerance of 0,
    // any single differing channel fails. On a 10 × 10 image, one channel off by 30 gives 30 / 300
    // = 0.1.
    EXPECT_LE(total / (3.0 * image.Width * image.Height), meanTolerance);
}

// The ASSERT on a missing channel stops before Alpha is dereferenced. The alpha bitmap is read as
// one byte per pixel, and each byte must equal the top byte of the source pixel. The first
// mismatch stops the check and reports its coordinates.
void ExpectAlpha(const TDecodedPicture& picture, const TImage& image) {
    ASSERT_TRUE(picture.Alpha);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x)
            ASSERT_EQ(picture.Alpha->ScanLine(y)[x], image.At(x, y) >> 24) << x << "," << y;
}

// The top-left 4 × 4 block gets alpha x × 60, so its columns hold 0, 60, 120 and 180. Column 0 is
// fully transparent and the rest are partly transparent. The tests use the remaining Gradient
// pixels as opaque.
TImage Holes() {
    TImage image = Gradient(11, 9);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            image = WithAlpha(image, static_cast<uint8_t>(x * 60), x, y);
    return image;
}

TEST(PictureDecoders, OpaquePicturesComeBackExactly) {
    const TImage image = Gradient(37, 21);
    struct TCase {
        const char* Name;
        std::string Bytes;
        TDecoder Decode;
    } cases[] = {
        {"png rgb", EncodePng(image), DecodePng},
        {"png interlaced", EncodePng(image, TPngKind::Rgb, true), DecodePng},
        {"png palette", EncodePng(Gradient(16, 15), TPngKind::Palette), DecodePng},
        {"tiff raw", EncodeTiff(image, TTiffKind::Rgb), DecodeTiff},
        {"tiff lzw", EncodeTiff(image, TTiffKind::RgbLzw), DecodeTiff},
        {"pcx 24-bit", EncodePcx24(image), DecodePcx},
    };
    for (const TCase& c : cases) {
        // SCOPED_TRACE adds the case name to every failure reported inside this iteration.
        SCOPED_TRACE(c.Name);
        TDecodeResult r = c.Decode(c.Bytes);
        ASSERT_TRUE(r.Ok()) << r.Error;
        // Every case here, including the palette PNG, must come back as 24-bit RGB with no alpha
        // channel.
        EXPECT_EQ(r.Picture.Bitmap.Format(), TQVBitmap::TFormat::kRgb888);
        EXPECT_FALSE(r.Picture.Alpha);
        // The palette case encodes its own 16 × 15 gradient, so it is compared against that image.
        // The choice is made by the case name, so renaming that case would compare it against the
        // wrong image.
        ExpectPixels(r.Picture.Bitmap,
                     std::string(c.Name) == "png palette" ? Gradient(16, 15) : image);
    }
}

TEST(PictureDecoders, JpegIsCloseToItsSource) {
    const TImage image = Gradient(40, 24);
    TDecodeResult colour = DecodeJpeg(EncodeJpeg(image, 100));
    ASSERT_TRUE(colour.Ok()) << colour.Error;
    // JPEG is lossy even at quality 100, so up to 4 levels of mean difference per channel is
    // allowed.
    ExpectPixels(colour.Picture.Bitmap, image, 4);
    TDecodeResult grey = DecodeJpeg(EncodeJpeg(image, 100, true));
    ASSERT_TRUE(grey.Ok()) << grey.Error;
    // A grey file becomes 24-bit with equal channels.
    const uint32_t p = grey.Picture.Bitmap.Pixel(20, 12);
    // This compares the red byte (plus any top byte) with the blue byte. Green is checked only
    // against the source on the next line, within 8 levels.
    EXPECT_EQ(p >> 16, p & 0xFF);
    EXPECT_NEAR(double(p & 0xFF), double(image.At(20, 12) >> 8 & 0xFF), 8);
}

// The PNG alpha rules: only colour types 4 and 6 keep a channel, and only
// when some pixel is not fully opaque.
TEST(PictureDecoders, PngAlphaRules) {
    const TImage opaque = Gradient(6, 5);
    struct TCase {
        const char* Name;
        TImage Image;
        TPngKind Kind;
        bool Interlaced;
        bool KeepsAlpha;
    } cases[] = {
        {"rgba all 255", opaque, TPngKind::Rgba, false, false},
        {"rgba one 254", WithAlpha(opaque, 254, 5, 4), TPngKind::Rgba, false, true},
        {"rgba one 0", WithAlpha(opaque, 0, 0, 0), TPngKind::Rgba, false, true},
        {"rgba interlaced", Holes(), TPngKind::Rgba, true, true},
        {"grey+alpha", Holes(), TPngKind::GreyAlpha, false, true},
        {"grey+alpha all 255", opaque, TPngKind::GreyAlpha, false, false},
        {"rgb", opaque, TPngKind::Rgb, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case round-trips through the fixture encoder and DecodePng. The single pixel at
        // alpha 254 in "rgba one 254" is enough to keep a channel.
        TDecodeResult r = DecodePng(EncodePng(c.Image, c.Kind, c.Interlaced));
        ASSERT_TRUE(r.Ok()) << r.Error;
        EXPECT_EQ(r.Picture.Alpha.has_value(), c.KeepsAlpha);
        // The optional Alpha and the bitmap's HasTransparency flag must agree with each other and
        // with KeepsAlpha.
        EXPECT_EQ(r.Picture.Bitmap.HasTransparency, c.KeepsAlpha);
        if (c.KeepsAlpha)
            ExpectAlpha(r.Picture, c.Image);
        // A grey+alpha file decodes to equal channels taken from the source's green byte, so green
        // 0x40 is expected as 0x404040. Only pixel (1, 1) is checked.
        if (c.Kind == TPngKind::GreyAlpha)
            EXPECT_EQ(r.Picture.Bitmap.Pixel(1, 1), (c.Image.At(1, 1) >> 8 & 0xFF) * 0x010101u);
        else
            ExpectPixels(r.Picture.Bitmap, c.Image);
    }
}

TEST(PictureDecoders, BilevelTiffStaysOneBit) {
    // A checkerboard of 3-pixel squares, 19 wide so the rows end mid-byte.
    TImage board{19, 10, {}};
    // Squares alternate on the parity of x/3 + y/3. (0,0) is black, (3,0) is white and (3,3) is
    // black again. A 19-pixel row needs 3 bytes, leaving 5 padding bits.
    for (int32_t y = 0; y < board.Height; ++y)
        for (int32_t x = 0; x < board.Width; ++x)
            board.Pixels.push_back(((x / 3 + y / 3) % 2) ? 0xFFFFFFFF : 0xFF000000);
    for (TTiffKind kind :
         {TTiffKind::MonoCcittG4, TTiffKind::MonoCcittG3, TTiffKind::MonoPackBits}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TDecodeResult r = DecodeTiff(EncodeTiff(board, kind));
        ASSERT_TRUE(r.Ok()) << r.Error;
        // The bilevel data must stay 1-bit rather than being widened. ExpectPixels then needs
        // exact 0x000000 and 0xFFFFFF values.
        EXPECT_EQ(r.Picture.Bitmap.Format(), TQVBitmap::TFormat::kMono);
        ExpectPixels(r.Picture.Bitmap, board);
    }
}

TEST(PictureDecoders, GifFirstImageOnItsScreen) {
    const std::vector<uint32_t> palette = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x102030};
    std::vector<uint8_t> indices(10 * 9);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(1 + (i * 7 / 3) % 4);
    indices[0] = 0;
    indices[5] = 3;
    // Interlaced and plain files must yield the same rows in the same order.
    for (bool interlaced : {false, true}) {
        TDecodeResult r = DecodeGif(EncodeGif(10, 9, indices, palette, 3, interlaced));
        ASSERT_TRUE(r.Ok()) << r.Error;
        // The transparent index shows the background colour (index 0, white).
        for (size_t i = 0; i < indices.size(); ++i) {
            // Index 3 expects palette[0], so the blue entry 0x0000FF is never expected anywhere.
            const uint32_t want = indices[i] == 3 ? palette[0] : palette[indices[i]];
            ASSERT_EQ(r.Picture.Bitmap.Pixel(int32_t(i % 10), int32_t(i / 10)), want) << i;
        }
    }
}

TEST(PictureDecoders, PcxWithTrailingPalette) {
    const std::vector<uint32_t> palette = {0x000000, 0x123456, 0xFEDCBA, 0xFFFFFF};
    std::vector<uint8_t> indices(7 * 3);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i % 4);
    TDecodeResult r = DecodePcx(EncodePcx8(7, 3, indices, palette));
    ASSERT_TRUE(r.Ok()) << r.Error;
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(r.Picture.Bitmap.Pixel(int32_t(i % 7), int32_t(i / 7)), palette[indices[i]]);
}

// A hand-written 1-bit PCX: 10 × 2 pixels, 2 bytes a row, not run-length
// coded, rows FF C0 (ten white pixels) and 55 40 (alternating, ending white).
TEST(PictureDecoders, MonochromePcx) {
    // The header is 128 bytes, zero-filled, so every field not set below is 0.
    std::string pcx(128, '\0');
    // This and the next three lines set the fixed PCX fields: manufacturer 0x0A, version 5,
    // encoding 0 (no run-length coding) and 1 bit per pixel.
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 0;
    pcx[3] = 1;
    pcx[8] = 9;  // xmax
    pcx[10] = 1; // ymax
    // These two lines set one colour plane and 2 bytes per scan line, matching the two data bytes
    // per row appended below.
    pcx[65] = 1;
    pcx[66] = 2;
    pcx += std::string("\xFF\xC0\x55\x40", 4);
    TDecodeResult r = DecodePcx(pcx);
    ASSERT_TRUE(r.Ok()) << r.Error;
    ASSERT_EQ(r.Picture.Bitmap.Format(), TQVBitmap::TFormat::kMono);
    // The stored row keeps its raw bits, padding included: in 0xC0, pixels 8 and 9 are set and the
    // six padding bits are 0.
    EXPECT_EQ(r.Picture.Bitmap.ScanLine(0)[1], 0xC0);
    // Row 1 is 0x55 0x40, so odd x are white. x = 9 is bit 6 of 0x40.
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(r.Picture.Bitmap.Pixel(x, 1), x % 2 ? 0xFFFFFFu : 0u) << x;
}

// An icon always has an alpha channel: from the fourth bytes of 32-bit
// pixels, from the AND mask otherwise, and from a PNG's own channel (or
// opaque) for PNG icons.
TEST(PictureDecoders, IconAlpha) {
    const TImage image = Holes();
    TImage masked = image;
    for (uint32_t& p : masked.Pixels)
        p = (p >> 24) < 128 ? p & 0xFFFFFF : p | 0xFF000000;
    struct TCase {
        const char* Name;
        std::string Bytes;
        const TImage& Want;
    } cases[] = {
        {"32-bit", EncodeIcon32(image), image},
        {"24-bit and mask", EncodeIcon24(image), masked},
        {"png", EncodeIconPng(image), image},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDecodeResult r = DecodeIcon(c.Bytes);
        ASSERT_TRUE(r.Ok()) << r.Error;
        // Colour must match the source in every case; only the expected alpha differs.
        ExpectPixels(r.Picture.Bitmap, image);
        ExpectAlpha(r.Picture, c.Want);
    }
    // An icon made from an opaque PNG still gets an alpha channel, filled with 255.
    TDecodeResult opaque = DecodeIcon(EncodeIconPng(Gradient(4, 4)));
    ASSERT_TRUE(opaque.Ok());
    ASSERT_TRUE(opaque.Picture.Alpha);
    EXPECT_EQ(opaque.Picture.Alpha->ScanLine(3)[3], 0xFF);
}

// Every prefix of a valid file decodes without harm; cut in the middle of
// its pixel data it fails rather than showing part of a picture.
TEST(PictureDecoders, TruncatedFilesFail) {
    const TImage image = Gradient(30, 20);
    struct TCase {
        const char* Name;
        std::string Bytes;
        TDecoder Decode;
    } cases[] = {
        {"png", EncodePng(image), DecodePng},
        {"jpeg", EncodeJpeg(image), DecodeJpeg},
        {"tiff", EncodeTiff(image, TTiffKind::RgbLzw), DecodeTiff},
        {"gif", EncodeGif(30, 20, std::vector<uint8_t>(600, 1), {0, 0xFFFFFF}), DecodeGif},
        {"pcx", EncodePcx24(image), DecodePcx},
        {"ico", EncodeIcon32(image), DecodeIcon},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The whole file must decode first, so any failure below comes from the cut.
        ASSERT_TRUE(c.Decode(c.Bytes).Ok());
        // The step is 1 + n/16, so the first 17 prefixes are tried one by one and then the gaps
        // widen: 160 is followed by 171. Results are ignored; only crashing or reading out of
        // bounds would fail here.
        for (size_t n = 0; n < c.Bytes.size(); n += 1 + n / 16)
            (void)c.Decode(std::string_view(c.Bytes).substr(0, n));
        TDecodeResult half = c.Decode(std::string_view(c.Bytes).substr(0, c.Bytes.size() / 2));
        EXPECT_FALSE(half.Ok());
        // A failed decode must also leave no partial bitmap behind.
        EXPECT_TRUE(half.Picture.Bitmap.Empty());
    }
}

// Writes v big-endian at offset at: 20000 (0x00004E20) becomes 00 00 4E 20. The caller must keep
// at + 4 within the string.
void PutBe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = static_cast<char>(v >> (24 - 8 * i));
}

// Declared sizes beyond the limit are refused before anything is allocated
// for them.
TEST(PictureDecoders, HugeDeclaredSizesFail) {
    const TImage image = Gradient(8, 8);
    std::string png = EncodePng(image);
    // In PNG, the IHDR width sits at 16 and the height at 20, giving 20000 × 20000, that is 400
    // million pixels.
    PutBe32(png, 16, 20000);
    PutBe32(png, 20, 20000);
    // The IHDR CRC covers the 4-byte type at 12 plus 13 data bytes, 17 in all, and is stored at
    // 29. Recomputing it makes the decoder refuse the sizes rather than a bad checksum.
    PutBe32(png, 29,
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    std::string pcx = EncodePcx24(image);
    // The PCX xmax and ymax are set to 0xFFFF with xmin and ymin at 0, giving 65536 × 65536.
    pcx[8] = pcx[9] = pcx[10] = pcx[11] = '\xFF'; // 65536 × 65536
    pcx[66] = pcx[67] = '\xFF';
    std::string gif = EncodeGif(8, 8, std::vector<uint8_t>(64, 1), {0, 0xFFFFFF});
    // The GIF logical screen size is made huge while the frame itself stays 8 × 8.
    gif[6] = gif[7] = gif[8] = gif[9] = '\xFF'; // a 65535 × 65535 screen
    for (const auto& [name, result] :
         {std::pair{"png", DecodePng(png)}, {"pcx", DecodePcx(pcx)}, {"gif", DecodeGif(gif)}}) {
        // Only the failure is checked; the test does not measure whether anything was allocated.
        EXPECT_FALSE(result.Ok()) << name;
    }
}

} // namespace
