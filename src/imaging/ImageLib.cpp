/*
 * Turns picture bytes into the bitmaps a TPicture holds: the format, chosen by extension or
 * signature, selects a raster decoder or the metafile reader, and the result may be shrunk once by
 * an integer factor. Loading runs LoadPictureFile or LoadPictureStream, then Load, then
 * DecodePicture or the metafile reader; ProbePictureFile reads only sizes into the parameters.
 * Reduction_, FullWidth_ and FullHeight_ are set together, because the size queries answer the
 * full size only while Reduction_ is above 1. Stretching, alpha building and blending keep the
 * pixel formats the ui draws from.
 */
#include "imaging/ImageLib.h"

#include "imaging/BmpDecoder.h"
#include "imaging/PictureDecoders.h"
#include "imaging/PictureProbe.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <vector>

namespace qv {

namespace {

// No picture file is larger; reading one that claims to be is refused.
constexpr uint64_t kMaxPictureFileBytes = uint64_t{1} << 30;
// Enough for every header but TIFF's and a metafile's, which may sit anywhere.
constexpr size_t kProbeBytes = 256 * 1024;

bool ReadHostFile(const std::string& path, std::string& out, uint64_t limit) {
    // Opening at the end makes tellg give the file's size without reading it.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    // The size cap applies even when `limit` asks for less, so a huge file is refused rather than
    // read in part.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxPictureFileBytes)
        return false;
    // Only the first min(size, limit) bytes are read; the call answers false when fewer arrive.
    out.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), limit)));
    in.seekg(0);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(in);
}

void PutRgb(uint8_t* p, uint32_t c) {
    // 0xRRGGBB is written as the bytes R, G, B, the RGB888 order.
    p[0] = static_cast<uint8_t>(c >> 16);
    p[1] = static_cast<uint8_t>(c >> 8);
    p[2] = static_cast<uint8_t>(c);
}

// Nearest-pixel stretch, keeping the format (the colours stay exact, which
// the transparent-colour regions depend on).
TQVBitmap Stretch(const TQVBitmap& from, int32_t width, int32_t height) {
    TQVBitmap to;
    if (from.Empty() || !to.Create(width, height, from.Format()))
        return to;
    for (int32_t y = 0; y < height; ++y) {
        // Source row by integer scaling: shrinking 10 rows to 4 maps y = 3 to row 3·10/4 = 7; the
        // 64-bit product keeps large sizes from overflowing.
        const auto sy = static_cast<int32_t>(int64_t{y} * from.Height() / height);
        const uint8_t* src = from.ScanLine(sy);
        uint8_t* dst = to.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const auto sx = static_cast<int32_t>(int64_t{x} * from.Width() / width);
            switch (from.Format()) {
            case TQVBitmap::TFormat::kMono:
                // Bits run from the high bit of each byte, so pixel 9 is bit 6 of byte 1.
                if (src[sx / 8] >> (7 - sx % 8) & 1)
                    dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                break;
            case TQVBitmap::TFormat::kGrey8:
                dst[x] = src[sx];
                break;
            case TQVBitmap::TFormat::kRgb888:
                std::copy_n(src + size_t(sx) * 3, 3, dst + size_t(x) * 3);
                break;
            }
        }
    }
    return to;
}

// Each k × k block becomes the mean of its pixels (the blocks of the last
// row and column are cut short); 1-bit pictures are not reduced.
TQVBitmap Reduce(const TQVBitmap& from, int k) {
    TQVBitmap to;
    const int channels = from.Format() == TQVBitmap::TFormat::kRgb888 ? 3 : 1;
    // Sides round up: width 10 with k = 4 gives 3 columns, the last averaging only 2 source
    // columns.
    if (!to.Create((from.Width() + k - 1) / k, (from.Height() + k - 1) / k, from.Format()))
        return to;
    // One running sum per channel and one pixel count per output column, cleared for each output
    // row.
    std::vector<uint32_t> sums(size_t(to.Width()) * channels);
    std::vector<uint32_t> counts(size_t(to.Width()));
    for (int32_t ty = 0; ty < to.Height(); ++ty) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        const int32_t y1 = std::min(from.Height(), (ty + 1) * k);
        for (int32_t y = ty * k; y < y1; ++y) {
            const uint8_t* src = from.ScanLine(y);
            for (int32_t x = 0; x < from.Width(); ++x) {
                const size_t tx = size_t(x / k);
                for (int c = 0; c < channels; ++c)
                    sums[tx * channels + c] += src[size_t(x) * channels + c];
                ++counts[tx];
            }
        }
        uint8_t* dst = to.ScanLine(ty);
        for (size_t tx = 0; tx < counts.size(); ++tx)
            for (int c = 0; c < channels; ++c)
                dst[tx * channels + c] =
                    static_cast<uint8_t>((sums[tx * channels + c] + counts[tx] / 2) / counts[tx]);
    }
    return to;
}

// A decoded picture brought down to 1/k of its size once, so that only the
// smaller copy is kept.
void ReduceDecoded(TDecodedPicture& picture, int k) {
    // Reduction > 1 means the decoder already reduced the picture (or this ran once), so it is
    // never shrunk twice.
    if (k <= 1 || picture.Reduction > 1 || picture.Bitmap.Empty() ||
        picture.Bitmap.Format() == TQVBitmap::TFormat::kMono)
        return;
    TQVBitmap bitmap = Reduce(picture.Bitmap, k);
    if (bitmap.Empty())
        return;
    std::optional<TQVBitmap> alpha;
    if (picture.Alpha) {
        alpha = Reduce(*picture.Alpha, k);
        // If the alpha cannot be reduced the picture stays whole, so bitmap and alpha keep equal
        // sizes; BlendPicture ignores an alpha of another size.
        if (alpha->Empty())
            return;
    }
    // The full size is taken before the bitmap is replaced, as it is the only record of the
    // original size.
    picture.FullWidth = picture.Bitmap.Width();
    picture.FullHeight = picture.Bitmap.Height();
    picture.Reduction = k;
    picture.Bitmap = std::move(bitmap);
    picture.Alpha = std::move(alpha);
}

} // namespace

TDecodeResult DecodePicture(std::string_view bytes, TPictureFormat format, int reduction) {
    // Any factor other than 2, 4 or 8 becomes 1, which ReduceDecoded then leaves alone.
    if (reduction != 2 && reduction != 4 && reduction != 8)
        reduction = 1;
    if (format == TPictureFormat::kJpeg)
        return DecodeJpegReduced(bytes, reduction);
    TDecodeResult result = DecodePicture(bytes, format);
    if (result.Ok())
        ReduceDecoded(result.Picture, reduction);
    return result;
}

TDecodeResult DecodePicture(std::string_view bytes, TPictureFormat format) {
    switch (format) {
    case TPictureFormat::kTiff:
        return DecodeTiff(bytes);
    case TPictureFormat::kGif:
        return DecodeGif(bytes);
    case TPictureFormat::kJpeg:
        return DecodeJpeg(bytes);
    case TPictureFormat::kPcx:
        return DecodePcx(bytes);
    case TPictureFormat::kBmp:
        return DecodeBmp(bytes);
    case TPictureFormat::kIcon:
        return DecodeIcon(bytes);
    case TPictureFormat::kPng:
        return DecodePng(bytes);
    case TPictureFormat::kUnknown:
    case TPictureFormat::kWmf:
    case TPictureFormat::kEmf:
        break;
    }
    // Metafiles and unknown formats end here with an empty picture and this message.
    TDecodeResult none;
    none.Error = "not a raster picture format";
    return none;
}

TQVBitmap MakePlaceholder() {
    constexpr int32_t kWidth = 21;
    constexpr int32_t kHeight = 22;
    TQVBitmap b;
    b.Create(kWidth, kHeight, TQVBitmap::TFormat::kRgb888);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool frame = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
            // Two-pixel diagonals from corner to corner inside a 3-pixel margin.
            const int32_t u = x - 3;
            // The vertical 15-pixel range is scaled onto the horizontal 14, so the diagonals meet
            // the corners: y = 3 gives v = 0, marking x = 3, 4 and 16, 17.
            const int32_t v = (y - 3) * (kWidth - 7) / (kHeight - 7);
            const bool inside = u >= 0 && u <= kWidth - 7 && y >= 3 && y <= kHeight - 4;
            const bool cross =
                inside && (std::abs(u - v) <= 1 || std::abs(u + v - (kWidth - 7)) <= 1);
            // Frame grey wins over the red cross, which wins over the white ground.
            PutRgb(b.ScanLine(y) + size_t(x) * 3, frame ? 0x808080 : cross ? 0xFF0000 : 0xFFFFFF);
        }
    return b;
}

TPicture::TPicture() {
    Bitmap_.Create(1, 1, TQVBitmap::TFormat::kRgb888);
}

void TPicture::MarkBad() {
    Bad = true;
    // Reduction_ 1 makes FullWidth and FullHeight answer the placeholder's own size.
    Reduction_ = 1;
    Bitmap_ = MakePlaceholder();
    Alpha_.reset();
    Metafile_ = {};
}

bool TPicture::Load(std::string_view bytes, TPictureFormat format, int reduction) {
    // Cleared first so a metafile, which is never reduced, reports its own size through FullWidth.
    Reduction_ = 1;
    try {
        if (IsMetafileFormat(format)) {
            TMetafile metafile;
            TQVBitmap rendered;
            // A metafile is played once at its natural size; ResizedPictureCopy replays it at
            // other sizes.
            if (!ReadMetafile(bytes, metafile) ||
                !RenderMetafile(metafile, metafile.Width, metafile.Height, rendered))
                return false;
            Metafile_ = std::move(metafile);
            Bitmap_ = std::move(rendered);
            Params_.Format = Metafile_.Enhanced ? TPictureFormat::kEmf : TPictureFormat::kWmf;
        } else {
            TDecodeResult result = DecodePicture(bytes, format, reduction);
            if (!result.Ok())
                return false;
            Reduction_ = result.Picture.Reduction;
            FullWidth_ = result.Picture.FullWidth;
            FullHeight_ = result.Picture.FullHeight;
            Bitmap_ = std::move(result.Picture.Bitmap);
            Alpha_ = std::move(result.Picture.Alpha);
            Params_.Format = format;
            if (format == TPictureFormat::kPng && Alpha_)
                Params_.SamplesPerPixel = 4;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // For a reduced picture the parameters report the full size, not the bitmap's.
    Params_.Width = FullWidth();
    Params_.Height = FullHeight();
    return true;
}

bool TPicture::LoadPictureFile(const std::string& hostPath, int reduction) {
    // Marked bad and cleared before decoding, so no earlier picture's alpha, metafile or
    // parameters survive a load.
    Bad = true;
    Alpha_.reset();
    Metafile_ = {};
    Params_ = {};
    const TPictureFormat format = FormatByExtension(hostPath);
    std::string bytes;
    // An unknown extension fails without reading the file; a known one reads it whole.
    if (format != TPictureFormat::kUnknown && ReadHostFile(hostPath, bytes, kMaxPictureFileBytes) &&
        Load(bytes, format, reduction)) {
        Params_.FileName = hostPath;
        Bad = false;
        return true;
    }
    MarkBad();
    return false;
}

bool TPicture::LoadPictureStream(std::string_view bytes, int reduction) {
    const TPictureFormat format = FormatBySignature(bytes);
    // Returns before touching any state, so the previous picture stays shown and not bad.
    if (format == TPictureFormat::kUnknown)
        return false;
    Bad = true;
    Alpha_.reset();
    Metafile_ = {};
    // FileName stays empty for an embedded picture.
    Params_ = {};
    if (Load(bytes, format, reduction)) {
        Bad = false;
        return true;
    }
    MarkBad();
    return false;
}

TPictureFormat TPicture::ProbePictureFile(const std::string& hostPath) {
    Params_ = {};
    const TPictureFormat format = FormatByExtension(hostPath);
    // These formats are read whole: TIFF and metafile headers may sit anywhere, and an icon is
    // decoded to learn the picture actually chosen.
    const bool whole = format == TPictureFormat::kTiff || IsMetafileFormat(format) ||
                       format == TPictureFormat::kIcon;
    std::string bytes;
    int32_t width = 0;
    int32_t height = 0;
    bool ok = format != TPictureFormat::kUnknown &&
              ReadHostFile(hostPath, bytes, whole ? kMaxPictureFileBytes : kProbeBytes);
    if (ok && format == TPictureFormat::kTiff) {
        ok = ProbeTiffSize(bytes, width, height);
    } else if (ok && IsMetafileFormat(format)) {
        TMetafile metafile;
        ok = ReadMetafile(bytes, metafile);
        width = metafile.Width - 1;
        height = metafile.Height - 1;
    } else if (ok && format == TPictureFormat::kIcon) {
        // The directory's sizes may differ from the picture the decoder picks.
        TDecodeResult icon = DecodeIcon(bytes);
        ok = icon.Ok();
        width = icon.Picture.Bitmap.Width();
        height = icon.Picture.Bitmap.Height();
    } else if (ok) {
        const TPictureInfo info = ProbePicture(bytes);
        // Besides a readable header, the signature must agree with the extension, so a misnamed
        // file fails the probe.
        ok = info.Known && FormatBySignature(bytes) == format;
        width = info.Width;
        height = info.Height;
        if (format == TPictureFormat::kPng && info.Alpha)
            Params_.SamplesPerPixel = 4;
    }
    if (!ok) {
        // Cleared again to drop a SamplesPerPixel already set before the failure.
        Params_ = {};
        Params_.Width = Params_.Height = 32;
        return TPictureFormat::kUnknown;
    }
    Params_.FileName = hostPath;
    Params_.Format = format;
    Params_.Width = width;
    Params_.Height = height;
    return format;
}

TQVBitmap TPicture::ResizedPictureCopy(int32_t width, int32_t height) const {
    TQVBitmap copy;
    if (width <= 0 || height <= 0)
        return copy;
    // A metafile is replayed at the requested size instead of stretching its first rendering.
    if (IsMetafile()) {
        RenderMetafile(Metafile_, width, height, copy);
        return copy;
    }
    return Stretch(Bitmap_, width, height);
}

void TPicture::SetAlphaFrom(const TQVBitmap& bitmap) {
    if (bitmap.Empty() || Bitmap_.Empty())
        return;
    TQVBitmap grey;
    if (!grey.Create(bitmap.Width(), bitmap.Height(), TQVBitmap::TFormat::kGrey8))
        return;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const uint32_t c = bitmap.Pixel(x, y);
            grey.ScanLine(y)[x] = static_cast<uint8_t>(
                ((c >> 16 & 0xFF) * 77 + (c >> 8 & 0xFF) * 151 + (c & 0xFF) * 28) >> 8);
        }
    // The mask is built at the source's size and only then stretched, so BlendPicture receives a
    // mask matching Bitmap_.
    if (grey.Width() != Bitmap_.Width() || grey.Height() != Bitmap_.Height())
        grey = Stretch(grey, Bitmap_.Width(), Bitmap_.Height());
    Alpha_ = std::move(grey);
}

bool NeedsBlend(bool hasAlpha, int opacity) {
    // Opacity 256 means opaque with the alpha ignored: (true, 256) is false, (true, 255) true,
    // (false, 255) false.
    return opacity < 255 || (hasAlpha && opacity != 256);
}

void BlendPicture(const TQVBitmap& picture, const TQVBitmap* alpha, int opacity, uint8_t* work,
                  size_t stride) {
    // A mismatched alpha is dropped, so the opacity alone weighs every pixel.
    if (alpha && (alpha->Width() != picture.Width() || alpha->Height() != picture.Height()))
        alpha = nullptr;
    if (opacity >= 255 && !alpha)
        return;
    const bool mono = picture.Format() == TQVBitmap::TFormat::kMono;
    if (!mono && picture.Format() != TQVBitmap::TFormat::kRgb888)
        return;
    // 256 and above act as 255; a weight of 255 moves almost all the way.
    const int cap = std::clamp(opacity, 0, 255);
    for (int32_t y = 0; y < picture.Height(); ++y) {
        const uint8_t* src = picture.ScanLine(y);
        const uint8_t* a = alpha ? alpha->ScanLine(y) : nullptr;
        uint8_t* d = work + stride * size_t(y);
        for (int32_t x = 0; x < picture.Width(); ++x, d += 3) {
            // The smaller of opacity and alpha wins: opacity 128 over alpha 200 weighs 128.
            const int w = a ? std::min(cap, int{a[x]}) : cap;
            if (!mono) {
                for (size_t i = 0; i < 3; ++i) {
                    const int s = src[size_t(x) * 3 + i];
                    // d + (w·(s − d)) >> 8: d = 200, s = 0, w = 128 gives 200 − 100 = 100; w = 255
                    // from 0 towards 255 reaches 254.
                    d[i] = static_cast<uint8_t>(d[i] + ((w * (s - d[i])) >> 8));
                }
                continue;
            }
            const bool white = src[x / 8] >> (7 - x % 8) & 1;
            for (size_t i = 0; i < 3; ++i)
                d[i] = static_cast<uint8_t>(white ? d[i] + (255 - d[i]) * w / 256
                                                  : d[i] - (d[i] * w + 255) / 256);
        }
    }
}

} // namespace qv
