// The picture unit: format detection, loading files and embedded pictures,
// the probe, the placeholder, copies, and the alpha and blending rules.
#include "imaging/ImageLib.h"
#include "support/PictureFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::fixtures;
namespace fs = std::filesystem;

namespace {

// Creates a unique directory under the system temp path and removes it with everything in it when
// the object is destroyed.
class TTempDir {
public:
    TTempDir() {
        std::string pattern = (fs::temp_directory_path() / "qv-imaging-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of pattern.
        Path = mkdtemp(pattern.data());
    }
    ~TTempDir() {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(Path, error);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path p = Path / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path Path;
};

TEST(PictureFormat, ByExtension) {
    const std::pair<const char*, TPictureFormat> cases[] = {
        {"a.jpg", TPictureFormat::kJpeg},
        {"a.JPG", TPictureFormat::kJpeg},
        {"a.jpeg", TPictureFormat::kJpeg},
        {"a.Jpe", TPictureFormat::kJpeg},
        {"a.pcx", TPictureFormat::kPcx},
        {"a.png", TPictureFormat::kPng},
        {"a.gif", TPictureFormat::kGif},
        {"a.tif", TPictureFormat::kTiff},
        {"a.TIFF", TPictureFormat::kTiff},
        {"a.wmf", TPictureFormat::kWmf},
        {"a.emf", TPictureFormat::kWmf},
        {"a.ico", TPictureFormat::kIcon},
        {"C:\\x\\a.bmp", TPictureFormat::kBmp},
        {"a.jpg.txt", TPictureFormat::kUnknown},
        {"noextension", TPictureFormat::kUnknown},
        {"dir.png/file", TPictureFormat::kUnknown},
        {"dir.png\\file", TPictureFormat::kUnknown},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(FormatByExtension(name), format) << name;
}

// The signature tests in their order, each with the shortest input that
// passes and, where the length matters, one byte less.
TEST(PictureFormat, BySignature) {
    auto pad = [](std::string s, size_t size) {
        s.resize(size, 'x');
        return s;
    };
    // This is the 6-byte icon header (reserved 0, type 1, count 1) followed by one 16-byte entry.
    // The entry declares 16 × 16, 1 plane, 32 bits, a size of 8 and data offset 0x16 = 22, just
    // past the directory.
    std::string icon("\0\0\1\0\1\0", 6);
    icon += std::string("\x10\x10\0\0\1\0\x20\0\x08\0\0\0\x16\0\0\0", 16);
    icon += 'x';
    std::string iconInside = icon;
    // Offset 16 is below 22 and points inside the directory, so the signature test rejects it.
    iconInside[18] = 0x10; // data offset inside the directory
    std::string emf = pad(std::string("\1\0\0\0", 4), 101);
    // These 101 bytes open with record type 1 and carry " EMF" at offset 40.
    emf.replace(40, 4, " EMF");
    // Each pair gives the shortest passing length and then one byte less. For example, BMP needs
    // 15 bytes, and a PCX key needs 129, one more than the header.
    const std::pair<std::string, TPictureFormat> cases[] = {
        {"\xFF\xD8\xFF", TPictureFormat::kJpeg},
        {pad(std::string("JFIF\0", 5), 13), TPictureFormat::kJpeg},
        {pad(std::string("JFIF\0", 5), 12), TPictureFormat::kUnknown},
        {pad("GIF", 14), TPictureFormat::kGif},
        {pad("GIF", 13), TPictureFormat::kUnknown},
        {pad("BM", 15), TPictureFormat::kBmp},
        {pad("BM", 14), TPictureFormat::kUnknown},
        {pad(std::string("TIFF\0", 5), 13), TPictureFormat::kTiff},
        {pad("II", 9), TPictureFormat::kTiff},
        {pad("MM", 9), TPictureFormat::kTiff},
        {pad("MM", 8), TPictureFormat::kUnknown},
        {pad("\x89PNG", 9), TPictureFormat::kPng},
        {pad("\x0A\x05", 129), TPictureFormat::kPcx},
        {pad("\x0A\x06", 129), TPictureFormat::kUnknown},
        {pad("\x0A\x05", 128), TPictureFormat::kUnknown},
        {pad(std::string("PCX2\0", 5), 13), TPictureFormat::kPcx},
        {pad(std::string("PCX\0", 4), 5), TPictureFormat::kPcx},
        {icon, TPictureFormat::kIcon},
        {iconInside, TPictureFormat::kUnknown},
        {emf, TPictureFormat::kEmf},
        {pad("\xD7\xCD\xC6\x9A", 23), TPictureFormat::kWmf},
        {pad("\xD7\xCD\xC6\x9A", 22), TPictureFormat::kUnknown},
        {"", TPictureFormat::kUnknown},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FormatBySignature(cases[i].first), cases[i].second) << "case " << i;
}

TEST(Picture, LoadsFilesByExtensionAndStreamsBySignature) {
    TTempDir dir;
    const std::string jpeg = EncodeJpeg(Gradient(12, 8));
    TPicture picture;
    // A file is classed by its extension, which matches "JPG" regardless of case.
    EXPECT_TRUE(picture.LoadPictureFile(dir.Write("photo.JPG", jpeg)));
    EXPECT_FALSE(picture.BadImage());
    EXPECT_EQ(picture.Params().Format, TPictureFormat::kJpeg);
    EXPECT_EQ(picture.Width(), 12);

    // The same bytes under an unknown extension show the placeholder ...
    EXPECT_FALSE(picture.LoadPictureFile(dir.Write("photo.dat", jpeg)));
    EXPECT_TRUE(picture.BadImage());
    // A failed file load leaves the 21 × 22 placeholder and sets BadImage.
    EXPECT_EQ(picture.Width(), 21);
    EXPECT_EQ(picture.Height(), 22);
    // ... while as an embedded picture they are known by their signature.
    EXPECT_TRUE(picture.LoadPictureStream(jpeg));
    EXPECT_FALSE(picture.BadImage());
    EXPECT_EQ(picture.Width(), 12);

    // Bytes of no known format leave the picture as it was, and not bad.
    EXPECT_FALSE(picture.LoadPictureStream("just some text, not a picture"));
    EXPECT_FALSE(picture.BadImage());
    EXPECT_EQ(picture.Width(), 12);
    // A known signature that fails to decode is bad.
    EXPECT_FALSE(picture.LoadPictureStream(jpeg.substr(0, jpeg.size() / 2)));
    EXPECT_TRUE(picture.BadImage());

    EXPECT_FALSE(picture.LoadPictureFile((dir.Path / "missing.png").string()));
    EXPECT_TRUE(picture.BadImage());

    TPicture fresh;
    // A fresh picture reports Empty yet still holds a 1-pixel-wide bitmap.
    EXPECT_TRUE(fresh.Empty());
    EXPECT_EQ(fresh.Bitmap().Width(), 1);
}

TEST(Picture, PngAlphaSetsFourSamples) {
    TImage image = Gradient(5, 5);
    // Pixel 7 is (2, 1) in a 5-wide image; its alpha drops to 0x80.
    image.Pixels[7] &= 0x80FFFFFF;
    TPicture picture;
    ASSERT_TRUE(picture.LoadPictureStream(EncodePng(image, TPngKind::Rgba)));
    EXPECT_TRUE(picture.Alpha());
    EXPECT_EQ(picture.Params().SamplesPerPixel, 4);
    // Every pixel in this RGBA file is opaque, so the channel is dropped and 3 samples are
    // reported.
    ASSERT_TRUE(picture.LoadPictureStream(EncodePng(Gradient(5, 5), TPngKind::Rgba)));
    EXPECT_FALSE(picture.Alpha());
    EXPECT_EQ(picture.Params().SamplesPerPixel, 3);
}

TEST(Picture, MetafilesKeepTheirRecords) {
    TTempDir dir;
    TPicture picture;
    ASSERT_TRUE(picture.LoadPictureFile(dir.Write("clip.emf", SampleEmf())));
    EXPECT_TRUE(picture.IsMetafile());
    EXPECT_EQ(picture.Params().Format, TPictureFormat::kEmf);
    EXPECT_EQ(picture.Width(), 100);
    EXPECT_EQ(picture.Bitmap().Pixel(30, 20), 0xFF0000u);
    // At 300 × 150 the scale is 3, so (90, 60) corresponds to (30, 20) at natural size.
    const TQVBitmap big = picture.ResizedPictureCopy(300, 150);
    EXPECT_EQ(big.Pixel(90, 60), 0xFF0000u);
    // A metafile whose frame is empty is an error.
    TWmfWriter empty;
    EXPECT_FALSE(picture.LoadPictureFile(dir.Write("empty.wmf", empty.Build(0, 0, 0, 0))));
    EXPECT_TRUE(picture.BadImage());
    // The failed load also clears the metafile state left by the EMF.
    EXPECT_FALSE(picture.IsMetafile());
}

TEST(Picture, ProbeReadsOnlyTheHeader) {
    TTempDir dir;
    TImage holes = Gradient(7, 3);
    holes.Pixels[0] &= 0xFFFFFF;
    struct TCase {
        std::string Name;
        std::string Bytes;
        TPictureFormat Format;
        int32_t Width, Height;
    } cases[] = {
        {"a.png", EncodePng(holes, TPngKind::Rgba), TPictureFormat::kPng, 7, 3},
        {"a.jpg", EncodeJpeg(holes), TPictureFormat::kJpeg, 7, 3},
        {"a.tif", EncodeTiff(holes, TTiffKind::RgbLzw), TPictureFormat::kTiff, 7, 3},
        {"a.ico", EncodeIcon32(holes), TPictureFormat::kIcon, 7, 3},
        {"a.wmf", SampleWmf(), TPictureFormat::kWmf, 99, 49},
        {"b.png", EncodeJpeg(holes), TPictureFormat::kUnknown, 32, 32},
        {"c.png", "garbage", TPictureFormat::kUnknown, 32, 32},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPicture probe;
        EXPECT_EQ(probe.ProbePictureFile(dir.Write(c.Name, c.Bytes)), c.Format);
        EXPECT_EQ(probe.Params().Width, c.Width);
        EXPECT_EQ(probe.Params().Height, c.Height);
        // Only the PNG case has a transparent pixel, (0, 0), so only it expects 4 samples.
        if (c.Name == "a.png") {
            EXPECT_EQ(probe.Params().SamplesPerPixel, 4);
        }
    }
}

TEST(Picture, CopiesAndAlphaFromABitmap) {
    TPicture picture;
    ASSERT_TRUE(picture.LoadPictureStream(EncodePng(Gradient(4, 4))));
    // A zero dimension yields an empty copy.
    EXPECT_TRUE(picture.ResizedPictureCopy(0, 5).Empty());
    const TQVBitmap copy = picture.ResizedPictureCopy(8, 2);
    EXPECT_EQ(copy.Width(), 8);
    // The copy samples the nearest source pixel by floor(x × srcW / dstW). For (7, 1) that is 7 ×
    // 4 / 8 = 3 and 1 × 4 / 2 = 2.
    EXPECT_EQ(copy.Pixel(7, 1), picture.Bitmap().Pixel(3, 2));

    TQVBitmap mask;
    ASSERT_TRUE(mask.Create(2, 2, TQVBitmap::TFormat::kGrey8));
    mask.ScanLine(0)[1] = 200;
    // The 2 × 2 mask is stretched to the picture's 4 × 4. Mask pixel (1, 0) covers x 2–3 and y
    // 0–1, so (3, 1) gets 200 and (3, 2) keeps the mask's initial 0.
    picture.SetAlphaFrom(mask);
    ASSERT_TRUE(picture.Alpha());
    EXPECT_EQ(picture.Alpha()->Width(), 4);
    EXPECT_EQ(picture.Alpha()->ScanLine(1)[3], 200);
    EXPECT_EQ(picture.Alpha()->ScanLine(2)[3], 0);
}

// When drawing blends, and what one blend step does to the work area.
TEST(Blending, RulesAndArithmetic) {
    const struct {
        bool Alpha;
        int Opacity;
        bool Blends;
    } rules[] = {{false, 255, false}, {false, 254, true}, {false, 0, true}, {false, 256, false},
                 {true, 255, true},   {true, 256, false}, {true, 100, true}};
    for (const auto& r : rules)
        EXPECT_EQ(NeedsBlend(r.Alpha, r.Opacity), r.Blends) << r.Alpha << " " << r.Opacity;

    TQVBitmap colour;
    ASSERT_TRUE(colour.Create(2, 1, TQVBitmap::TFormat::kRgb888));
    std::fill_n(colour.ScanLine(0), 3, uint8_t{200});
    std::fill_n(colour.ScanLine(0) + 3, 3, uint8_t{100});
    TQVBitmap alpha;
    ASSERT_TRUE(alpha.Create(2, 1, TQVBitmap::TFormat::kGrey8));
    alpha.ScanLine(0)[0] = 255;
    alpha.ScanLine(0)[1] = 64;
    auto blend = [&](const TQVBitmap& picture, const TQVBitmap* a, int opacity, uint8_t under) {
        std::vector<uint8_t> work(8, under);
        BlendPicture(picture, a, opacity, work.data(), 8);
        // These are the first channel of pixel 0 and of pixel 1, since pixels are 3 bytes apart in
        // the work row.
        return std::pair{work[0], work[3]};
    };
    // d + (w × (s − d)) >> 8, the weight being min(opacity, alpha).
    EXPECT_EQ(blend(colour, nullptr, 128, 100), (std::pair<uint8_t, uint8_t>{150, 100}));
    // Pixel 1 gives 200 + (128 × (100 − 200) >> 8) = 200 − 50 = 150.
    EXPECT_EQ(blend(colour, nullptr, 128, 200), (std::pair<uint8_t, uint8_t>{200, 150}));
    // No alpha at opacity 255 needs no blend, so the work area stays 0.
    EXPECT_EQ(blend(colour, nullptr, 255, 0), (std::pair<uint8_t, uint8_t>{0, 0}));
    // The weights are min(255, 255) and min(255, 64). (255 × 200) >> 8 = 199 and (64 × 100) >> 8 =
    // 25.
    EXPECT_EQ(blend(colour, &alpha, 255, 0), (std::pair<uint8_t, uint8_t>{199, 25}));
    // The weight is min(32, alpha) = 32 for both pixels: (32 × 200) >> 8 = 25 and (32 × 100) >> 8
    // = 12.
    EXPECT_EQ(blend(colour, &alpha, 32, 0), (std::pair<uint8_t, uint8_t>{25, 12}));

    TQVBitmap mono;
    ASSERT_TRUE(mono.Create(2, 1, TQVBitmap::TFormat::kMono));
    // 0x80 sets only the leftmost bit. With opacity 128 over 100, white gives 100 + 155 × 128 /
    // 256 = 177, and black gives 100 − (12800 + 255) / 256 = 50.
    mono.ScanLine(0)[0] = 0x80; // white, black
    // Towards white: d + (255 − d) × w div 256; towards black: d − (d × w + 255) div 256.
    EXPECT_EQ(blend(mono, nullptr, 128, 100), (std::pair<uint8_t, uint8_t>{177, 50}));
}

TEST(Placeholder, RedCrossInAFramedWhiteSquare) {
    const TQVBitmap p = MakePlaceholder();
    ASSERT_EQ(p.Width(), 21);
    ASSERT_EQ(p.Height(), 22);
    // The corner belongs to the frame, so it must not be white; (1, 1) lies inside it.
    EXPECT_NE(p.Pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(p.Pixel(1, 1), 0xFFFFFFu);
    EXPECT_EQ(p.Pixel(3, 3), 0xFF0000u);
    // (3, 3) and (10, 10) lie on the cross, while (10, 3) is white background.
    EXPECT_EQ(p.Pixel(10, 10), 0xFF0000u);
    EXPECT_EQ(p.Pixel(10, 3), 0xFFFFFFu);
}

} // namespace
