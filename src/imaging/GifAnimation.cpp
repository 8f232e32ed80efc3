/*
 * Plays a GIF held in memory one frame at a time, composing each frame onto a single screen-sized
 * canvas. Open and Rewind call Restart, which reopens a giflib reader over the held bytes and
 * clears the canvas, and then ReadFrame; Advance calls ReadFrame alone. ReadFrame reads records up
 * to the next image and applies the disposal the previous frame asked for through Dispose. It
 * saves what the new frame will cover when that frame asks to be restored, then draws its rows
 * clipped to the screen. Last, Disposal, Saved and SavedOpaque carry from one frame to the next,
 * and Dirty gathers the area each step changed.
 */
#include "imaging/GifAnimation.h"

#include "imaging/GifFile.h"
#include "imaging/QVBitmap.h"

namespace qv {

namespace {

// Bounding box of two areas, where an empty one adds nothing: {0,0,10,10} and {5,5,10,10} give
// {0,0,15,15}.
TGifArea Unite(const TGifArea& a, const TGifArea& b) {
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    const int32_t left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
    const int32_t right = std::max(a.X + a.Width, b.X + b.Width);
    const int32_t bottom = std::max(a.Y + a.Height, b.Y + b.Height);
    return {left, top, right - left, bottom - top};
}

// Reads the rest of an extension, noting the repeat count of a looping block.
bool ReadExtension(const TGifFunctions& lib, GifFileType* gif, int code, GifByteType* block,
                   int& loops) {
    // A looping block is an application extension whose first data block is an 11-byte identifier
    // matching one of the two names below; only then are later sub-blocks searched for a count.
    const bool looping = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                         (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                          std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
    // Every sub-block is read, so that giflib stands at the next record; block becomes null after
    // the last one.
    while (block) {
        if (lib.DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
        // A loop sub-block holds id 1 and then a little-endian 16-bit count: the bytes 3,1,5,0
        // give 5.
        if (looping && block && block[0] >= 3 && block[1] == 1)
            loops = block[2] | block[3] << 8;
    }
    return true;
}

// Skips the coded pixels of an image that is not drawn.
bool SkipImage(const TGifFunctions& lib, GifFileType* gif) {
    // The coded data must still be read to its end, or the next record type would be read from
    // inside it.
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (lib.DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    while (block)
        if (lib.DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

} // namespace

TGifAnimation::TGifAnimation() = default;
TGifAnimation::~TGifAnimation() = default;

// Close comes first, so a failed open keeps nothing of an earlier file; the whole screen counts as
// changed.
bool TGifAnimation::Open(std::string bytes) {
    Close();
    Bytes = std::move(bytes);
    if (!Restart() || !ReadFrame()) {
        Close();
        return false;
    }
    Dirty = {0, 0, ScreenWidth, ScreenHeight};
    return true;
}

void TGifAnimation::Close() {
    File.reset();
    Bytes.clear();
    Canvas = {};
    Saved = {};
    ScreenWidth = ScreenHeight = 0;
    Loops = -1;
    Index = -1;
    Count = 0;
    Disposal = 0;
    IsOpaque = false;
    Last = Dirty = {};
}

// Only clears the canvas without resizing it, so the screen size set by the first ReadFrame stays;
// Canvas is empty only after Close.
bool TGifAnimation::Restart() {
    File = std::make_unique<TGifFile>(Bytes);
    if (!File->Gif) {
        File.reset();
        return false;
    }
    std::fill(Canvas.begin(), Canvas.end(), 0u);
    Index = -1;
    Disposal = 0;
    IsOpaque = false;
    Last = {};
    return true;
}

void TGifAnimation::Rewind() {
    if (!File)
        return;
    if (Restart())
        ReadFrame();
    // The whole screen is marked changed even when reopening fails.
    Dirty = {0, 0, ScreenWidth, ScreenHeight};
}

bool TGifAnimation::Advance() {
    if (!File || !ReadFrame()) {
        // Set on the first failure: with frames 0 to 2 read, Index is 2 and Count becomes 3.
        if (File && Count == 0)
            Count = Index + 1;
        return false;
    }
    return true;
}

// What the frame shown asked for, before the next one is drawn: leave it,
// clear its area, or put back what lay under it.
void TGifAnimation::Dispose() {
    // Disposal 0 and 1 leave the canvas as it is. Disposal 2 clears Last to transparent and makes
    // the canvas not opaque. Disposal 3 copies back Saved, which holds Last.Width pixels a row,
    // along with the opacity from before that frame.
    Dirty = {};
    if (Last.Empty() || (Disposal != 2 && Disposal != 3))
        return;
    for (int32_t y = 0; y < Last.Height; ++y) {
        uint32_t* row = Canvas.data() + static_cast<size_t>(Last.Y + y) * ScreenWidth + Last.X;
        if (Disposal == 2)
            std::fill(row, row + Last.Width, 0u);
        else if (!Saved.empty())
            std::copy_n(Saved.data() + static_cast<size_t>(y) * Last.Width, Last.Width, row);
    }
    Dirty = Last;
    IsOpaque = Disposal == 3 && SavedOpaque;
}

bool TGifAnimation::ReadFrame() {
    GifFileType* gif = File->Gif;
    const TGifFunctions& lib = *File->Lib;
    TGifControl control;
    // A graphic control extension read here applies to the image that ends the loop; without one,
    // control keeps its defaults (no transparency, disposal 0, delay 0).
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (lib.DGifGetRecordType(gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (lib.DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return false;
            ReadGifControl(code, block, control);
            if (!ReadExtension(lib, gif, code, block, Loops))
                return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || lib.DGifGetImageDesc(gif) == GIF_ERROR)
            return false;
        break;
    }
    const GifImageDesc& desc = gif->Image;
    // Screen size is fixed once: with SWidth 0 and an image at Left 10, Width 50, it becomes 60.
    if (Canvas.empty()) {
        // A screen of size 0 is taken from the first image.
        ScreenWidth = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
        ScreenHeight = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
        if (ScreenWidth <= 0 || ScreenHeight <= 0 ||
            int64_t{ScreenWidth} * ScreenHeight > kMaxPicturePixels)
            return false;
        Canvas.assign(static_cast<size_t>(ScreenWidth) * ScreenHeight, 0u);
    }
    // Disposal runs before saving, so Saved holds the canvas as it stood after the previous frame
    // was disposed.
    Dispose();
    // Clip the image to the screen: with a screen 100 wide, Left 90 and Width 20 give an area at
    // 90 that is 10 wide.
    const int32_t left = std::clamp<int32_t>(desc.Left, 0, ScreenWidth);
    const int32_t top = std::clamp<int32_t>(desc.Top, 0, ScreenHeight);
    const TGifArea area{
        left, top, std::clamp<int32_t>(int64_t{desc.Left} + desc.Width, left, ScreenWidth) - left,
        std::clamp<int32_t>(int64_t{desc.Top} + desc.Height, top, ScreenHeight) - top};
    // The canvas's opacity under this frame, which Dispose puts back if this frame asks to be
    // restored.
    SavedOpaque = IsOpaque;
    if (control.Disposal == 3 && !area.Empty()) {
        Saved.resize(static_cast<size_t>(area.Width) * area.Height);
        for (int32_t y = 0; y < area.Height; ++y)
            std::copy_n(Canvas.data() + static_cast<size_t>(area.Y + y) * ScreenWidth + area.X,
                        area.Width, Saved.data() + static_cast<size_t>(y) * area.Width);
    } else {
        Saved = {};
    }
    ++Index;
    // A delay of 0 (no control block) or 10 ms plays as 100; 20 ms and above are kept.
    Delay = control.DelayMs < 20 ? 100 : control.DelayMs;
    Disposal = control.Disposal;
    Last = area;
    // The disposed area and the new frame's area together.
    Dirty = Unite(Dirty, area);

    // The frame still counts, with its area and disposal recorded, but its pixels are skipped.
    if (desc.Width <= 0 || desc.Height <= 0 ||
        int64_t{desc.Width} * desc.Height > kMaxPicturePixels)
        return SkipImage(lib, gif);
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    // Every possible index 0 to 255 gets an opaque colour, so any byte read can be looked up.
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | GifColor(map, i);
    Line.resize(static_cast<size_t>(desc.Width));
    // Clear pixels stay clear under a frame with a transparent index; a
    // frame without one over the whole screen covers them all.
    const int transparent = control.Transparent;
    // Only a frame without a transparent index that fills the whole screen makes the canvas
    // opaque.
    const bool covers = transparent < 0 && area.Width == ScreenWidth &&
                        area.Height == ScreenHeight && desc.Width == ScreenWidth &&
                        desc.Height == ScreenHeight;
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kGifPassStart[pass] : 0;
        const int step = desc.Interlace ? kGifPassStep[pass] : 1;
        for (int fy = start; fy < desc.Height; fy += step) {
            // Every row is read, even those outside the screen, to keep giflib in step with the
            // data.
            if (lib.DGifGetLine(gif, Line.data(), desc.Width) == GIF_ERROR)
                return false; // cut short: what came shows
            const int64_t y = int64_t{desc.Top} + fy;
            if (y < area.Y || y >= area.Y + area.Height)
                continue;
            uint32_t* out = Canvas.data() + static_cast<size_t>(y) * ScreenWidth + area.X;
            // Starts at the first column inside the clipped area.
            const GifPixelType* in = Line.data() + (area.X - desc.Left);
            if (transparent < 0) {
                for (int32_t x = 0; x < area.Width; ++x)
                    out[x] = colours[in[x]];
            } else {
                for (int32_t x = 0; x < area.Width; ++x)
                    if (in[x] != transparent)
                        out[x] = colours[in[x]];
            }
        }
    }
    // Opacity, once set, stays until a disposal clears or restores the canvas.
    IsOpaque = IsOpaque || covers;
    return true;
}

} // namespace qv
