// Seeds for the picture decoders' fuzz targets: small valid pictures of each
// format, written under root/<target>/.
#include "support/CursorBytes.h"
#include "support/PictureFixtures.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qv::fixtures;

namespace {

// Writes each seed as seed0, seed1 and so on, without the hyphen the other seed folders use, and
// truncates old files. The first failure ends the loop, so the later seeds of that folder are not
// written.
bool WriteSeeds(const fs::path& folder, const std::vector<std::string>& seeds) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return false;
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(folder / ("seed" + std::to_string(i)),
                          std::ios::binary | std::ios::trunc);
        out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
        // The stream state after the write covers both a file that did not open and a short write.
        if (!out)
            return false;
    }
    return true;
}

// A picture with transparent corners, for the formats that carry alpha.
TImage WithHoles(TImage image) {
    // Clears the top byte of each pixel lying within three pixels of an end on both axes. For the
    // 9 by 8 picture below, that is columns 0-2 and 6-8 of rows 0-2 and 5-7, which is 36 pixels.
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x)
            if ((x < 3 || x >= image.Width - 3) && (y < 3 || y >= image.Height - 3))
                image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)] &= 0x00FFFFFF;
    return image;
}

// A 24-bit BMP: the file header before a packed DIB.
std::string Bmp24(const TImage& image) {
    const std::string dib = PackedDib24(image);
    std::string s = "BM";
    // The file size counts the 14-byte file header. The pixel offset 54 adds a 40-byte info header
    // to it, so the DIB's pixels must start 40 bytes into the DIB.
    Le32(s, static_cast<uint32_t>(14 + dib.size()));
    Le32(s, 0);
    Le32(s, 54);
    return s + dib;
}

} // namespace

bool WriteImagingSeeds(const fs::path& root) {
    const TImage small = Gradient(13, 7);
    const TImage holes = WithHoles(Gradient(9, 8));
    std::vector<uint8_t> indices(12 * 5);
    // Indices cycle from 0 to 4 in row order over the 12 by 5 picture, so all five palette entries
    // appear; index 7, for example, holds 2.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i % 5);
    const std::vector<uint32_t> palette = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
    bool ok = true;
    // ok is combined with &=, so every later format is still written after one fails.
    ok &= WriteSeeds(root / "bmp", {Bmp24(small)});
    ok &= WriteSeeds(root / "png",
                     {EncodePng(small), EncodePng(holes, TPngKind::Rgba, true),
                      EncodePng(holes, TPngKind::GreyAlpha), EncodePng(small, TPngKind::Palette)});
    ok &= WriteSeeds(root / "jpeg", {EncodeJpeg(small), EncodeJpeg(small, 50, true)});
    ok &=
        WriteSeeds(root / "tiff",
                   {EncodeTiff(small, TTiffKind::RgbLzw), EncodeTiff(small, TTiffKind::MonoCcittG4),
                    EncodeTiff(small, TTiffKind::MonoCcittG3), EncodeTiff(small, TTiffKind::Rgb)});
    ok &= WriteSeeds(root / "gif", {EncodeGif(12, 5, indices, palette, 0),
                                    EncodeGif(12, 5, indices, palette, -1, true)});
    ok &= WriteSeeds(root / "pcx", {EncodePcx24(small), EncodePcx8(12, 5, indices, palette)});
    ok &=
        WriteSeeds(root / "ico", {EncodeIcon32(holes), EncodeIcon24(holes), EncodeIconPng(holes)});
    // Cursors hold an icon's picture with a hot spot; animated ones hold cursors.
    const std::string cursor = qvtest::CurBytes(EncodePng(holes), 8, 8, 3, 2);
    ok &= WriteSeeds(root / "cursor", {cursor, qvtest::AniBytes({cursor, cursor})});
    ok &= WriteSeeds(root / "metafile", {SampleWmf(), SampleEmf(), SampleTextWmf(false),
                                         SampleTextWmf(true), SampleTextEmf()});
    return ok;
}
