// Decodes arbitrary bytes as a GIF file and checks that whatever comes out is
// a well-formed picture within the size limit; then plays them as an
// animation, frame by frame, twice through, checking every changed area lies
// on the canvas.
#include "PictureFuzz.h"
#include "imaging/GifAnimation.h"
#include "imaging/PictureDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::FuzzDecoder(data, size, qv::DecodeGif, qvfuzz::TAlphaRule::Never);
    qv::TGifAnimation gif;
    if (!gif.Open(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int frame = 0; frame < 1000; ++frame) {
            const qv::TGifArea area = gif.Changed();
            qvfuzz::Check(area.Empty() ||
                          (area.X >= 0 && area.Y >= 0 && area.X + area.Width <= gif.Width() &&
                           area.Y + area.Height <= gif.Height()));
            qvfuzz::Check(gif.DelayMs() >= 20);
            const uint32_t* p = gif.Pixels();
            (void)p[size_t(gif.Width()) * size_t(gif.Height()) - 1];
            if (!gif.Advance())
                break;
        }
        gif.Rewind();
    }
    return 0;
}
