// An animated GIF played one frame after another: each frame is decoded when
// it is due and composed onto one canvas by the file's disposal rules, so
// an animation of any length holds about two screens of pixels (the canvas,
// and the part a restore-to-previous frame covers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TGifFile;

struct TGifArea {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

class TGifAnimation {
public:
    TGifAnimation();
    ~TGifAnimation();
    TGifAnimation(const TGifAnimation&) = delete;
    TGifAnimation& operator=(const TGifAnimation&) = delete;

    // Takes the file and shows its first frame; false (and nothing open)
    // when it is no GIF or holds no frame that decodes.
    bool Open(std::string bytes);
    void Close();
    bool IsOpen() const { return File != nullptr; }

    int32_t Width() const { return ScreenWidth; }
    int32_t Height() const { return ScreenHeight; }
    // The repeat count of the file's looping block: 0 for ever, -1 when it
    // has none.
    int FileLoops() const { return Loops; }

    // Composes the next frame. False at the end of the frames, and where the
    // data breaks off: the canvas keeps the last frame shown.
    bool Advance();
    // Back to the first frame, shown at once.
    void Rewind();
    // The frame on the canvas, from 0.
    int Frame() const { return Index; }
    // The number of frames, known once the end has been reached; 0 before.
    int FrameCount() const { return Count; }
    // How long the frame on the canvas stays, in milliseconds. Delays below
    // 20 ms are played as 100 ms, as browsers do, so that files written for
    // "as fast as possible" neither spin nor race.
    int DelayMs() const { return Delay; }
    // No pixel of the canvas is clear: it can be copied rather than blended.
    bool Opaque() const { return IsOpaque; }
    // The part of the canvas the last Advance or Rewind changed.
    TGifArea Changed() const { return Dirty; }

    // The bytes held: the file, the canvas and the buffers beside it.
    size_t MemoryHeld() const {
        return Bytes.capacity() + (Canvas.capacity() + Saved.capacity()) * 4 + Line.capacity();
    }

    // Premultiplied 0xAARRGGBB, Width() pixels a row; clear where no frame
    // has drawn. Valid until the next call that changes the frame.
    const uint32_t* Pixels() const { return Canvas.data(); }

private:
    bool Restart();
    bool ReadFrame();
    void Dispose();

    std::string Bytes;
    std::unique_ptr<TGifFile> File;
    int32_t ScreenWidth = 0, ScreenHeight = 0;
    int Loops = -1;
    int Index = -1;
    int Count = 0;
    int Delay = 100;
    std::vector<uint32_t> Canvas;
    // What the frame on the canvas asks to be done before the next one.
    int Disposal = 0;
    bool IsOpaque = false, SavedOpaque = false;
    TGifArea Last, Dirty;
    std::vector<uint32_t> Saved; // under `Last`, for restore-to-previous
    std::vector<uint8_t> Line;
};

} // namespace qv
