#include "imaging/BmpDecoder.h"
#include "support/PictureFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace qv;

namespace {

using fixtures::Le16;
using fixtures::Le32;

struct TBmpLayout {
    int32_t Width = 1;
    int32_t Height = 1; // negative: top-down
    uint16_t Bpp = 24;
    uint32_t Compression = 0;
    uint32_t HeaderSize = 40;      // 12 core, 40 info, 108 V4, 124 V5
    std::vector<uint32_t> Palette; // 0xRRGGBB
    std::vector<uint32_t> Masks;   // red, green, blue
    std::string Pixels;
    int64_t ColorsUsed = -1; // -1: the palette's length
    int64_t Offset = -1;     // -1: just past the palette
};

// File header (14 bytes: "BM", file size, reserved, pixel offset), then the
// header (core: size, u16 width, u16 height, planes, depth; info: size, width,
// height, planes, depth, compression, image size, resolutions, colours used,
// colours important; V4/V5 go on with the red, green, blue and alpha masks and
// are padded with zeros), the masks when they follow a 40-byte header, the
// palette (blue, green, red and, past a core header, a zero byte) and the pixels.
std::string MakeBmp(const TBmpLayout& s) {
    std::string header;
    Le32(header, s.HeaderSize);
    if (s.HeaderSize == 12) {
        Le16(header, static_cast<uint32_t>(s.Width));
        Le16(header, static_cast<uint32_t>(s.Height));
        Le16(header, 1);
        Le16(header, s.Bpp);
    } else {
        Le32(header, static_cast<uint32_t>(s.Width));
        Le32(header, static_cast<uint32_t>(s.Height));
        Le16(header, 1);
        Le16(header, s.Bpp);
        Le32(header, s.Compression);
        Le32(header, static_cast<uint32_t>(s.Pixels.size()));
        Le32(header, 2835);
        Le32(header, 2835);
        Le32(header, static_cast<uint32_t>(s.ColorsUsed < 0 ? s.Palette.size() : s.ColorsUsed));
        Le32(header, 0);
    }
    std::string masks;
    for (uint32_t m : s.Masks)
        Le32(s.HeaderSize > 40 ? header : masks, m);
    header.resize(s.HeaderSize, '\0');
    std::string palette;
    for (uint32_t c : s.Palette) {
        palette += static_cast<char>(c & 0xFF);
        palette += static_cast<char>(c >> 8 & 0xFF);
        palette += static_cast<char>(c >> 16 & 0xFF);
        if (s.HeaderSize != 12)
            palette += '\0';
    }
    const size_t offset = 14 + header.size() + masks.size() + palette.size();
    std::string file = "BM";
    Le32(file, static_cast<uint32_t>(offset + s.Pixels.size()));
    Le32(file, 0);
    Le32(file, static_cast<uint32_t>(s.Offset < 0 ? offset : s.Offset));
    return file + header + masks + palette + s.Pixels;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// The picture's pixels, top row first, as 0xRRGGBB.
std::vector<uint32_t> PixelsOf(const TQVBitmap& b) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x)
            out.push_back(b.Pixel(x, y));
    return out;
}

TQVBitmap Decoded(const TBmpLayout& layout) {
    TBmpResult r = DecodeBmp(MakeBmp(layout));
    EXPECT_TRUE(r.Ok()) << r.Error;
    EXPECT_FALSE(r.Picture.Alpha);
    return r.Picture.Bitmap;
}

constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0;

} // namespace

TEST(QVBitmap, RowsArePaddedToFourBytesAndTheSizeIsCapped) {
    TQVBitmap b;
    ASSERT_TRUE(b.Create(5, 3, TQVBitmap::TFormat::kRgb888));
    EXPECT_EQ(b.Stride(), 16u);
    EXPECT_EQ(b.Bits().size(), 48u);
    ASSERT_TRUE(b.Create(33, 2, TQVBitmap::TFormat::kMono));
    EXPECT_EQ(b.Stride(), 8u);
    ASSERT_TRUE(b.Create(3, 1, TQVBitmap::TFormat::kGrey8));
    EXPECT_EQ(b.Stride(), 4u);
    b.ScanLine(0)[2] = 0x40;
    EXPECT_EQ(b.Pixel(2, 0), 0x404040u);

    EXPECT_FALSE(b.Create(0, 5, TQVBitmap::TFormat::kRgb888));
    EXPECT_TRUE(b.Empty());
    EXPECT_FALSE(b.Create(8193, 8192, TQVBitmap::TFormat::kMono));
}

// Rows are stored bottom-up unless the height is negative; 24-bit pixels are
// blue, green, red, and each row is padded to 4 bytes.
TEST(BmpDecoder, TwentyFourBitRowsInEitherOrder) {
    TBmpLayout s;
    s.Width = 2;
    s.Height = 2;
    s.Pixels = Bytes({0, 0, 255, 0, 255, 0, 0, 0, /* bottom: R G */
                      255, 0, 0, 255, 255, 255, 0, 0 /* top: B W */});
    TQVBitmap b = Decoded(s);
    EXPECT_EQ(b.Format(), TQVBitmap::TFormat::kRgb888);
    EXPECT_EQ(PixelsOf(b), (std::vector<uint32_t>{B, W, R, G}));

    s.Height = -2;
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{R, G, B, W}));
}

// 32-bit pixels, plain or with masks in a V4/V5 header: the fourth byte never
// becomes an alpha channel.
TEST(BmpDecoder, ThirtyTwoBitPixelsWithAndWithoutMasks) {
    TBmpLayout s;
    s.Width = 2;
    s.Bpp = 32;
    s.Pixels = Bytes({0x10, 0x20, 0x30, 0x00, 0x01, 0x02, 0x03, 0x80});
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{0x302010, 0x030201}));

    for (uint32_t size : {40u, 108u, 124u}) {
        SCOPED_TRACE(size);
        s.HeaderSize = size;
        s.Compression = 3;
        // Red in the top byte, green in the next, blue in the third.
        s.Masks = {0xFF000000, 0x00FF0000, 0x0000FF00};
        EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{0x003020, 0x800302}));
    }
}

// 16 bits: 5-5-5 without masks; 5-6-5 masks scale each channel to 0..255.
TEST(BmpDecoder, SixteenBitPixels) {
    TBmpLayout s;
    s.Width = 3;
    s.Bpp = 16;
    // 0x7C00 red, 0x03E0 green, 0x0010 half blue; two bytes of row padding.
    s.Pixels = Bytes({0x00, 0x7C, 0xE0, 0x03, 0x10, 0x00, 0, 0});
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{R, G, 0x000083}));

    s.Compression = 3;
    s.Masks = {0xF800, 0x07E0, 0x001F};
    // 0xF800 red, 0x07E0 green, 0x0020 the lowest green step.
    s.Pixels = Bytes({0x00, 0xF8, 0xE0, 0x07, 0x20, 0x00, 0, 0});
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{R, G, 0x000400}));
}

// Indexed pixels go through the palette; an index past a short palette is black.
TEST(BmpDecoder, IndexedPixelsAndShortPalettes) {
    TBmpLayout s;
    s.Width = 3;
    s.Bpp = 8;
    s.Palette = {R, G};
    s.Pixels = Bytes({1, 0, 7, 0});
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{G, R, K}));

    s.Bpp = 4;
    s.Palette = {R, G, B};
    s.Pixels = Bytes({0x21, 0xF0, 0, 0});
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{B, G, K}));

    // A coloured 1-bit picture cannot stay 1-bit.
    s.Bpp = 1;
    s.Palette = {R, B};
    s.Pixels = Bytes({0x40, 0, 0, 0});
    TQVBitmap b = Decoded(s);
    EXPECT_EQ(b.Format(), TQVBitmap::TFormat::kRgb888);
    EXPECT_EQ(PixelsOf(b), (std::vector<uint32_t>{R, B, R}));

    // A colour count beyond what the depth allows reads only the depth's colours.
    s.ColorsUsed = 1000;
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{R, B, R}));
}

// Black and white (in either order) stays 1-bit, 0 black and 1 white, with
// the bits past the width cleared.
TEST(BmpDecoder, BlackAndWhiteStaysOneBit) {
    TBmpLayout s;
    s.Width = 3;
    s.Height = 2;
    s.Bpp = 1;
    s.Palette = {K, W};
    s.Pixels = Bytes({0xBF, 0, 0, 0, /* bottom: 1 0 1 + padding bits */
                      0x40, 0, 0, 0 /* top: 0 1 0 */});
    TQVBitmap b = Decoded(s);
    ASSERT_EQ(b.Format(), TQVBitmap::TFormat::kMono);
    EXPECT_EQ(PixelsOf(b), (std::vector<uint32_t>{K, W, K, W, K, W}));
    EXPECT_EQ(b.ScanLine(1)[0], 0xA0);

    s.Palette = {W, K};
    b = Decoded(s);
    ASSERT_EQ(b.Format(), TQVBitmap::TFormat::kMono);
    EXPECT_EQ(PixelsOf(b), (std::vector<uint32_t>{W, K, W, K, W, K}));
    EXPECT_EQ(b.ScanLine(0)[0], 0xA0);
}

// The OS/2 core header has 16-bit sizes and 3-byte palette entries.
TEST(BmpDecoder, CoreHeader) {
    TBmpLayout s;
    s.HeaderSize = 12;
    s.Width = 2;
    s.Height = 2;
    s.Bpp = 8;
    s.Palette = {R, G, B};
    s.Pixels = Bytes({0, 1, 0, 0, 2, 2, 0, 0});
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{B, B, R, G}));
}

// RLE8 on a 4 x 3 picture, rows from the bottom: a run of 2, an absolute run
// of 3 (padded to an even length) cut at the width, end of line; a delta of
// (1, 1) that skips a row; a run; end of picture. Skipped pixels are black.
TEST(BmpDecoder, Rle8RunsAndEscapes) {
    TBmpLayout s;
    s.Width = 4;
    s.Height = 3;
    s.Bpp = 8;
    s.Compression = 1;
    s.Palette = {K, R, G, B};
    s.Pixels = Bytes({2, 1,                                            // R R
                      0, 3, 2, 3, 1, 0,                                // absolute G B R, padding
                      0, 0,                                            // end of line
                      0, 2, 1, 1,                                      // delta: x 1, two rows up
                      3, 3,                                            // B B B, the third dropped
                      0, 1,                                            // end of picture
                      5, 1});                                          // never read
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{K, B, B, B, /* top */
                                                           K, K, K, K, /* middle */
                                                           R, R, G, B}));
}

// RLE4 runs alternate their two nibbles; an absolute run of 3 pixels takes 2
// bytes and no padding.
TEST(BmpDecoder, Rle4RunsAlternateNibbles) {
    TBmpLayout s;
    s.Width = 5;
    s.Height = 2;
    s.Bpp = 4;
    s.Compression = 2;
    s.Palette = {K, R, G, B};
    s.Pixels = Bytes({3, 0x12,          // R G R
                      0, 0,             // end of line
                      0, 3, 0x31, 0x20, // absolute B R G
                      2, 0x33,          // B B
                      0, 1});
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{B, R, G, B, B, R, G, R, K, K}));
}

// A file cut short decodes what is there: RLE up to where the data ends, and
// uncompressed data missing the end of its last row.
TEST(BmpDecoder, ShortDataDecodesWhatIsThere) {
    TBmpLayout s;
    s.Width = 4;
    s.Height = 2;
    s.Bpp = 8;
    s.Compression = 1;
    s.Palette = {K, R};
    s.Pixels = Bytes({4, 1, 0, 0, 2}); // bottom row R, then a cut-off run
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{K, K, K, K, R, R, R, R}));

    s.Compression = 0;
    s.Pixels = Bytes({1, 1, 1, 1, 1, 1}); // the top row lacks two bytes
    EXPECT_EQ(PixelsOf(Decoded(s)), (std::vector<uint32_t>{K, K, K, K, R, R, R, R}));
}

TEST(BmpDecoder, RefusesWhatItCannotDecode) {
    auto layout = [](auto change) {
        TBmpLayout s;
        s.Width = 2;
        s.Height = 2;
        s.Pixels = std::string(16, '\0');
        change(s);
        return MakeBmp(s);
    };
    const std::string valid = layout([](TBmpLayout&) {});
    ASSERT_TRUE(DecodeBmp(valid).Ok());

    const struct {
        const char* What;
        std::string File;
    } cases[] = {
        {"empty input", ""},
        {"another signature", "BX" + valid.substr(2)},
        {"header cut short", valid.substr(0, 30)},
        {"unknown header size", layout([](TBmpLayout& s) { s.HeaderSize = 64; })},
        {"zero width", layout([](TBmpLayout& s) { s.Width = 0; })},
        {"negative width", layout([](TBmpLayout& s) { s.Width = -2; })},
        {"zero height", layout([](TBmpLayout& s) { s.Height = 0; })},
        {"most negative height", layout([](TBmpLayout& s) { s.Height = INT32_MIN; })},
        {"one pixel past the limit", layout([](TBmpLayout& s) {
             s.Width = 8193;
             s.Height = 8192;
             s.Bpp = 8;
             s.Compression = 1;
             s.Palette = {0};
             s.Pixels = Bytes({0, 1});
         })},
        {"huge declared size", layout([](TBmpLayout& s) { s.Width = s.Height = 0x7FFFFFFF; })},
        {"depth 2", layout([](TBmpLayout& s) { s.Bpp = 2; })},
        {"depth 0", layout([](TBmpLayout& s) { s.Bpp = 0; })},
        {"RLE8 at 4 bits", layout([](TBmpLayout& s) {
             s.Bpp = 4;
             s.Compression = 1;
         })},
        {"top-down RLE", layout([](TBmpLayout& s) {
             s.Bpp = 8;
             s.Height = -2;
             s.Compression = 1;
         })},
        {"bit fields at 24 bits", layout([](TBmpLayout& s) { s.Compression = 3; })},
        {"embedded JPEG", layout([](TBmpLayout& s) { s.Compression = 4; })},
        {"bit masks cut short", layout([](TBmpLayout& s) {
             s.Bpp = 16;
             s.Compression = 3;
             s.Pixels.clear();
             s.Masks = {0xF800};
         })},
        {"palette cut short", layout([](TBmpLayout& s) {
             s.Bpp = 8;
             s.ColorsUsed = 200;
             s.Palette = {0, 0};
             s.Pixels = std::string(8, '\0');
         })},
        {"pixel offset past the end", layout([](TBmpLayout& s) { s.Offset = 100000; })},
        {"more than a row of pixels missing",
         layout([](TBmpLayout& s) { s.Pixels = std::string(7, '\0'); })},
        {"a few bytes for a large picture",
         layout([](TBmpLayout& s) { s.Width = s.Height = 4000; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TBmpResult r = DecodeBmp(c.File);
        EXPECT_FALSE(r.Ok());
        EXPECT_TRUE(r.Picture.Bitmap.Empty());
    }
}

// The largest picture allowed decodes, from a two-byte RLE stream.
TEST(BmpDecoder, DecodesAPictureAtTheLimit) {
    TBmpLayout s;
    s.Width = 8192;
    s.Height = 8192;
    s.Bpp = 8;
    s.Compression = 1;
    s.Palette = {0};
    s.Pixels = Bytes({0, 1});
    TBmpResult r = DecodeBmp(MakeBmp(s));
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(int64_t{r.Picture.Bitmap.Width()} * r.Picture.Bitmap.Height(), kMaxPicturePixels);
}

// Device bitmaps: rows from the top at their own width in bytes; data cut
// short and depths without a known palette are refused.
TEST(BmpDecoder, DeviceBitmaps) {
    const std::string bgr = Bytes({0, 0, 255, 255, 0, 0, 9, 9}); // red, blue, then padding
    TDecodeResult wide = DecodeDeviceBitmap(bgr, 2, 1, 24, 8);
    ASSERT_TRUE(wide.Ok());
    EXPECT_EQ(PixelsOf(wide.Picture.Bitmap), (std::vector<uint32_t>{R, 0x0000FF}));
    EXPECT_FALSE(DecodeDeviceBitmap(bgr, 2, 2, 24, 8).Ok()); // the second row is missing
    // 4 bits: the standard colours, index 9 red and 15 white.
    TDecodeResult standard = DecodeDeviceBitmap(Bytes({0x9F, 0}), 2, 1, 4, 0);
    ASSERT_TRUE(standard.Ok());
    EXPECT_EQ(PixelsOf(standard.Picture.Bitmap), (std::vector<uint32_t>{R, 0xFFFFFF}));
    EXPECT_FALSE(DecodeDeviceBitmap(bgr, 2, 1, 8, 0).Ok());
    EXPECT_FALSE(DecodeDeviceBitmap(bgr, 4, 1, 24, 6).Ok()); // rows shorter than the pixels
    EXPECT_FALSE(DecodeDeviceBitmap(bgr, 0, 1, 24, 0).Ok());
    EXPECT_FALSE(DecodeDeviceBitmap(bgr, 100000, 100000, 1, 0).Ok());
}
