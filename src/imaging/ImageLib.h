// The picture unit: decodes a file or an embedded picture of any supported
// format into a TPicture, the engine half of the ui's picture view. The ui
// draws from Bitmap() (and Alpha(), or a metafile played at the size it
// needs) and never decodes by itself.
#pragma once

#include "imaging/Metafile.h"
#include "imaging/PictureFormat.h"
#include "imaging/QVBitmap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// What a picture knows about itself besides its pixels.
struct TPictureParams {
    std::string FileName;
    TPictureFormat Format = TPictureFormat::kUnknown;
    int32_t Width = 0;
    int32_t Height = 0;
    int BitsPerSample = 8;
    int SamplesPerPixel = 3; // 4 for a PNG with an alpha channel
};

// Decodes a whole picture held in memory with the decoder of `format`.
// Metafiles are not raster pictures: they answer an error here.
TDecodeResult DecodePicture(std::string_view bytes, TPictureFormat format);
// The same, at 1/`reduction` of its size (2, 4 or 8; each side rounded up)
// for a picture that is only ever drawn that small: JPEG by libjpeg's own
// scaling, the others decoded whole and then reduced once, by the mean of
// each block. 1-bit pictures and other values keep the whole size.
TDecodeResult DecodePicture(std::string_view bytes, TPictureFormat format, int reduction);

// The picture shown for anything that cannot be decoded: a red cross in a
// framed white square, 21 × 22 pixels.
TQVBitmap MakePlaceholder();

class TPicture {
public:
    TPicture(); // a 1 × 1 black picture

    // Decodes a disk file (a host path), choosing the decoder by extension.
    // On failure the picture is bad and shows the placeholder.
    // A `reduction` above 1 asks for a copy that much smaller, for drawing
    // at a small size (see DecodePicture).
    bool LoadPictureFile(const std::string& hostPath, int reduction = 1);
    // Decodes an embedded picture, choosing the decoder by signature. Bytes
    // of no known format change nothing (the picture is not bad then either).
    bool LoadPictureStream(std::string_view bytes, int reduction = 1);
    // Reads only the header of a disk file (decoder by extension) into the
    // parameters. A metafile reports its size less 1 each way; a failure
    // answers Unknown with a size of 32 × 32.
    TPictureFormat ProbePictureFile(const std::string& hostPath);

    // A copy stretched to the size (nearest pixel, same pixel format; a
    // metafile is played at that size); empty when a size is not positive.
    TQVBitmap ResizedPictureCopy(int32_t width, int32_t height) const;
    // Replaces the alpha channel by a grey copy of `bitmap`, stretched to the
    // picture's size when the sizes differ.
    void SetAlphaFrom(const TQVBitmap& bitmap);

    const TQVBitmap& Bitmap() const { return Bitmap_; }
    const std::optional<TQVBitmap>& Alpha() const { return Alpha_; }
    bool IsMetafile() const { return !Metafile_.Empty(); }
    const TMetafile& Metafile() const { return Metafile_; }
    bool BadImage() const { return Bad; }
    const TPictureParams& Params() const { return Params_; }

    int32_t Width() const { return IsMetafile() ? Metafile_.Width : Bitmap_.Width(); }
    int32_t Height() const { return IsMetafile() ? Metafile_.Height : Bitmap_.Height(); }
    // How many times smaller than the picture the bitmap is (1: whole), and
    // the picture's own size, which size queries answer.
    int Reduction() const { return Reduction_; }
    int32_t FullWidth() const { return Reduction_ > 1 ? FullWidth_ : Width(); }
    int32_t FullHeight() const { return Reduction_ > 1 ? FullHeight_ : Height(); }
    // Neither side above 1 pixel.
    bool Empty() const { return Width() <= 1 && Height() <= 1; }

private:
    bool Load(std::string_view bytes, TPictureFormat format, int reduction);
    void MarkBad();

    TQVBitmap Bitmap_;
    std::optional<TQVBitmap> Alpha_;
    TMetafile Metafile_;
    TPictureParams Params_;
    bool Bad = false;
    int Reduction_ = 1;
    int32_t FullWidth_ = 0;
    int32_t FullHeight_ = 0;
};

// Whether drawing goes through BlendPicture: below full opacity, or with an
// alpha channel unless the opacity is 256 (opaque, ignoring the channel).
bool NeedsBlend(bool hasAlpha, int opacity);

// Blends a picture into a work area of its size: RGB888 rows of `stride`
// bytes, as a QImage of that format holds them. Each pixel's weight is the
// smaller of `opacity` and its alpha value (the opacity alone without an
// alpha channel); with an opacity of 255 or more and no alpha channel
// nothing is blended. 24-bit pictures move each byte towards theirs, 1-bit
// ones towards white or black; other depths are not blended.
void BlendPicture(const TQVBitmap& picture, const TQVBitmap* alpha, int opacity, uint8_t* work,
                  size_t stride);

} // namespace qv
