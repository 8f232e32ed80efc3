// GIF through giflib: the records are walked one by one (never slurped, which
// would decode every frame of an animation) up to the first image.
#include "imaging/GifFile.h"
#include "imaging/PictureDecoders.h"

#include <vector>

namespace qv {

namespace {

// Skips extension blocks until the first image descriptor, noting the
// transparent index of a graphic control block (-1 when there is none).
bool FindImage(const TGifFunctions& lib, GifFileType* gif, int& transparent) {
    // The last graphic control block before the image decides the transparent index.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (lib.DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return lib.DGifGetImageDesc(gif) != GIF_ERROR;
        // A terminator or any other record before an image means there is no image.
        if (type != EXTENSION_RECORD_TYPE)
            return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (lib.DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return false;
        if (TGifControl control; ReadGifControl(code, block, control))
            transparent = control.Transparent;
        // Sub-blocks are drained so the next record type is read at a record boundary.
        while (block)
            if (lib.DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return false;
    }
}

// Builds a still picture from the first image alone, laid on a screen-sized RGB bitmap filled with
// the background colour.
std::string Decode(std::string_view bytes, TDecodedPicture& out) {
    TGifFile file(bytes);
    if (!file.Lib)
        return LibraryFunctions<TGifFunctions>().Error();
    const TGifFunctions& lib = *file.Lib;
    GifFileType* gif = file.Gif;
    if (!gif)
        return "not a GIF file";
    int transparent = -1;
    if (!FindImage(lib, gif, transparent))
        return "no image in the GIF file";
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map)
        return "no colour table";
    if (frame.Width <= 0 || frame.Height <= 0 ||
        int64_t{frame.Width} * frame.Height > kMaxPicturePixels)
        return "bad image size";
    // A screen of size 0 is taken from the image.
    int32_t width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
    int32_t height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
    TQVBitmap& bitmap = out.Bitmap;
    // A failure to create the bitmap is reported as an oversized picture.
    if (!bitmap.Create(width, height, TQVBitmap::TFormat::kRgb888))
        return "picture too large";

    // The background index is looked up in the global table only; without that table the
    // background is black.
    const uint32_t background =
        gif->SColorMap ? GifColor(gif->SColorMap, gif->SBackGroundColor) : 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            row[x * 3] = static_cast<uint8_t>(background >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(background >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(background);
        }
    }

    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = GifColor(map, i);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? kGifPassStart[pass] : 0;
        const int step = frame.Interlace ? kGifPassStep[pass] : 1;
        for (int fy = start; fy < frame.Height; fy += step) {
            // Unlike the animation, a break in the rows fails the whole picture.
            if (lib.DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                return "damaged GIF data";
            const int64_t y = int64_t{frame.Top} + fy;
            // Rows below the screen are read but not drawn.
            if (y >= height)
                continue;
            uint8_t* row = bitmap.ScanLine(static_cast<int32_t>(y));
            // Columns past the screen's right edge are cut: a screen 100 wide with Left 90 and
            // Width 20 gives 10.
            const int32_t last = std::min<int32_t>(frame.Width, width - frame.Left);
            for (int32_t fx = 0; fx < last; ++fx) {
                const GifPixelType index = line[static_cast<size_t>(fx)];
                // A transparent value of -1 never matches, since indices run from 0 to 255.
                if (index == transparent)
                    continue; // the screen's background shows through
                const uint32_t c = colours[index];
                uint8_t* p = row + (static_cast<size_t>(frame.Left) + fx) * 3;
                p[0] = static_cast<uint8_t>(c >> 16);
                p[1] = static_cast<uint8_t>(c >> 8);
                p[2] = static_cast<uint8_t>(c);
            }
        }
    }
    return {};
}

} // namespace

TDecodeResult DecodeGif(std::string_view bytes) {
    return RunDecoder([bytes](TDecodedPicture& out) { return Decode(bytes, out); });
}

} // namespace qv
