#include "imaging/ImageLib.h"

#include "imaging/BmpDecoder.h"
#include "imaging/PictureDecoders.h"
#include "imaging/PictureProbe.h"

#include <algorithm>
#include <fstream>
#include <new>

namespace qv {

namespace {

// No picture file is larger; reading one that claims to be is refused.
constexpr uint64_t kMaxPictureFileBytes = uint64_t{1} << 30;
// Enough for every header but TIFF's and a metafile's, which may sit anywhere.
constexpr size_t kProbeBytes = 256 * 1024;

bool ReadHostFile(const std::string& path, std::string& out, uint64_t limit) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxPictureFileBytes)
        return false;
    out.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), limit)));
    in.seekg(0);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(in);
}

bool IsMetafileFormat(TPictureFormat f) {
    return f == TPictureFormat::Wmf || f == TPictureFormat::Emf;
}

void PutRgb(uint8_t* p, uint32_t c) {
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
        const auto sy = static_cast<int32_t>(int64_t{y} * from.Height() / height);
        const uint8_t* src = from.ScanLine(sy);
        uint8_t* dst = to.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const auto sx = static_cast<int32_t>(int64_t{x} * from.Width() / width);
            switch (from.Format()) {
            case TQVBitmap::TFormat::Mono:
                if (src[sx / 8] >> (7 - sx % 8) & 1)
                    dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                break;
            case TQVBitmap::TFormat::Grey8:
                dst[x] = src[sx];
                break;
            case TQVBitmap::TFormat::Rgb888:
                std::copy_n(src + size_t(sx) * 3, 3, dst + size_t(x) * 3);
                break;
            }
        }
    }
    return to;
}

} // namespace

TDecodeResult DecodePicture(std::string_view bytes, TPictureFormat format) {
    switch (format) {
    case TPictureFormat::Tiff:
        return DecodeTiff(bytes);
    case TPictureFormat::Gif:
        return DecodeGif(bytes);
    case TPictureFormat::Jpeg:
        return DecodeJpeg(bytes);
    case TPictureFormat::Pcx:
        return DecodePcx(bytes);
    case TPictureFormat::Bmp:
        return DecodeBmp(bytes);
    case TPictureFormat::Icon:
        return DecodeIcon(bytes);
    case TPictureFormat::Png:
        return DecodePng(bytes);
    case TPictureFormat::Unknown:
    case TPictureFormat::Wmf:
    case TPictureFormat::Emf:
        break;
    }
    TDecodeResult none;
    none.Error = "not a raster picture format";
    return none;
}

TQVBitmap MakePlaceholder() {
    constexpr int32_t kWidth = 21;
    constexpr int32_t kHeight = 22;
    TQVBitmap b;
    b.Create(kWidth, kHeight, TQVBitmap::TFormat::Rgb888);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool frame = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
            // Two-pixel diagonals from corner to corner inside a 3-pixel margin.
            const int32_t u = x - 3;
            const int32_t v = (y - 3) * (kWidth - 7) / (kHeight - 7);
            const bool inside = u >= 0 && u <= kWidth - 7 && y >= 3 && y <= kHeight - 4;
            const bool cross =
                inside && (std::abs(u - v) <= 1 || std::abs(u + v - (kWidth - 7)) <= 1);
            PutRgb(b.ScanLine(y) + size_t(x) * 3, frame ? 0x808080 : cross ? 0xFF0000 : 0xFFFFFF);
        }
    return b;
}

TQVPicture::TQVPicture() {
    Bitmap_.Create(1, 1, TQVBitmap::TFormat::Rgb888);
}

void TQVPicture::MarkBad() {
    Bad = true;
    Bitmap_ = MakePlaceholder();
    Alpha_.reset();
    Metafile_ = {};
}

bool TQVPicture::Load(std::string_view bytes, TPictureFormat format) {
    try {
        if (IsMetafileFormat(format)) {
            TMetafile metafile;
            TQVBitmap rendered;
            if (!ReadMetafile(bytes, metafile) ||
                !RenderMetafile(metafile, metafile.Width, metafile.Height, rendered))
                return false;
            Metafile_ = std::move(metafile);
            Bitmap_ = std::move(rendered);
            Params_.Format = Metafile_.Enhanced ? TPictureFormat::Emf : TPictureFormat::Wmf;
        } else {
            TDecodeResult result = DecodePicture(bytes, format);
            if (!result.Ok())
                return false;
            Bitmap_ = std::move(result.Picture.Bitmap);
            Alpha_ = std::move(result.Picture.Alpha);
            Params_.Format = format;
            if (format == TPictureFormat::Png && Alpha_)
                Params_.SamplesPerPixel = 4;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    Params_.Width = Width();
    Params_.Height = Height();
    return true;
}

bool TQVPicture::LoadPictureFile(const std::string& hostPath) {
    Bad = true;
    Alpha_.reset();
    Metafile_ = {};
    Params_ = {};
    const TPictureFormat format = FormatByExtension(hostPath);
    std::string bytes;
    if (format != TPictureFormat::Unknown && ReadHostFile(hostPath, bytes, kMaxPictureFileBytes) &&
        Load(bytes, format)) {
        Params_.FileName = hostPath;
        Bad = false;
        return true;
    }
    MarkBad();
    return false;
}

bool TQVPicture::LoadPictureStream(std::string_view bytes) {
    const TPictureFormat format = FormatBySignature(bytes);
    if (format == TPictureFormat::Unknown)
        return false;
    Bad = true;
    Alpha_.reset();
    Metafile_ = {};
    Params_ = {};
    if (Load(bytes, format)) {
        Bad = false;
        return true;
    }
    MarkBad();
    return false;
}

TPictureFormat TQVPicture::ProbePictureFile(const std::string& hostPath) {
    Params_ = {};
    const TPictureFormat format = FormatByExtension(hostPath);
    const bool whole = format == TPictureFormat::Tiff || IsMetafileFormat(format) ||
                       format == TPictureFormat::Icon;
    std::string bytes;
    int32_t width = 0;
    int32_t height = 0;
    bool ok = format != TPictureFormat::Unknown &&
              ReadHostFile(hostPath, bytes, whole ? kMaxPictureFileBytes : kProbeBytes);
    if (ok && format == TPictureFormat::Tiff) {
        ok = ProbeTiffSize(bytes, width, height);
    } else if (ok && IsMetafileFormat(format)) {
        TMetafile metafile;
        ok = ReadMetafile(bytes, metafile);
        width = metafile.Width - 1;
        height = metafile.Height - 1;
    } else if (ok && format == TPictureFormat::Icon) {
        // The directory's sizes may differ from the picture the decoder picks.
        TDecodeResult icon = DecodeIcon(bytes);
        ok = icon.Ok();
        width = icon.Picture.Bitmap.Width();
        height = icon.Picture.Bitmap.Height();
    } else if (ok) {
        const TPictureInfo info = ProbePicture(bytes);
        ok = info.Known && FormatBySignature(bytes) == format;
        width = info.Width;
        height = info.Height;
        if (format == TPictureFormat::Png && info.Alpha)
            Params_.SamplesPerPixel = 4;
    }
    if (!ok) {
        Params_ = {};
        Params_.Width = Params_.Height = 32;
        return TPictureFormat::Unknown;
    }
    Params_.FileName = hostPath;
    Params_.Format = format;
    Params_.Width = width;
    Params_.Height = height;
    return format;
}

TQVBitmap TQVPicture::ResizedPictureCopy(int32_t width, int32_t height) const {
    TQVBitmap copy;
    if (width <= 0 || height <= 0)
        return copy;
    if (IsMetafile()) {
        RenderMetafile(Metafile_, width, height, copy);
        return copy;
    }
    return Stretch(Bitmap_, width, height);
}

void TQVPicture::SetAlphaFrom(const TQVBitmap& bitmap) {
    if (bitmap.Empty() || Bitmap_.Empty())
        return;
    TQVBitmap grey;
    if (!grey.Create(bitmap.Width(), bitmap.Height(), TQVBitmap::TFormat::Grey8))
        return;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const uint32_t c = bitmap.Pixel(x, y);
            grey.ScanLine(y)[x] = static_cast<uint8_t>(
                ((c >> 16 & 0xFF) * 77 + (c >> 8 & 0xFF) * 151 + (c & 0xFF) * 28) >> 8);
        }
    if (grey.Width() != Bitmap_.Width() || grey.Height() != Bitmap_.Height())
        grey = Stretch(grey, Bitmap_.Width(), Bitmap_.Height());
    Alpha_ = std::move(grey);
}

bool NeedsBlend(bool hasAlpha, int opacity) {
    return opacity < 255 || (hasAlpha && opacity != 256);
}

void BlendPicture(const TQVBitmap& picture, const TQVBitmap* alpha, int opacity, uint8_t* work,
                  size_t stride) {
    if (alpha && (alpha->Width() != picture.Width() || alpha->Height() != picture.Height()))
        alpha = nullptr;
    if (opacity >= 255 && !alpha)
        return;
    const bool mono = picture.Format() == TQVBitmap::TFormat::Mono;
    if (!mono && picture.Format() != TQVBitmap::TFormat::Rgb888)
        return;
    const int cap = std::clamp(opacity, 0, 255);
    for (int32_t y = 0; y < picture.Height(); ++y) {
        const uint8_t* src = picture.ScanLine(y);
        const uint8_t* a = alpha ? alpha->ScanLine(y) : nullptr;
        uint8_t* d = work + stride * size_t(y);
        for (int32_t x = 0; x < picture.Width(); ++x, d += 3) {
            const int w = a ? std::min(cap, int{a[x]}) : cap;
            if (!mono) {
                for (size_t i = 0; i < 3; ++i) {
                    const int s = src[size_t(x) * 3 + i];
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
