// TIFF through libtiff, reading from memory. libtiff's RGBA interface covers
// every photometric interpretation and compression it knows.
#include "imaging/PictureDecoders.h"
#include "system/SharedLibrary.h"

#include <cstring>
#include <tiffio.h>
#include <vector>

namespace qv {

namespace {

// Every libtiff function the decoder calls is listed once here, so the library table below can
// declare each one and resolve it by name.
#define QV_TIFF_FUNCTIONS(X)                                                                       \
    X(TIFFOpenOptionsAlloc)                                                                        \
    X(TIFFOpenOptionsSetErrorHandlerExtR)                                                          \
    X(TIFFOpenOptionsSetWarningHandlerExtR)                                                        \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc)                                                         \
    X(TIFFOpenOptionsFree)                                                                         \
    X(TIFFClientOpenExt)                                                                           \
    X(TIFFClose)                                                                                   \
    X(TIFFGetField)                                                                                \
    X(TIFFGetFieldDefaulted)                                                                       \
    X(TIFFRGBAImageOK)                                                                             \
    X(TIFFReadRGBAImageOriented)

QV_LIBRARY_TABLE(TTiffFunctions, "libtiff.so.6", QV_TIFF_FUNCTIONS)

struct TTiffSource {
    // The whole file in memory, read by libtiff through the callbacks below. Pos is the current
    // offset and may lie past the end after a seek.
    std::string_view Bytes;
    uint64_t Pos = 0;
};

// Copies up to size bytes from Pos and advances Pos. A non-positive size, or a position at or past
// the end, reads nothing. For example, 10 bytes with Pos 8 and size 4 copy 2 bytes and return 2.
tmsize_t ReadTiff(thandle_t handle, void* out, tmsize_t size) {
    auto* src = static_cast<TTiffSource*>(handle);
    if (size <= 0 || src->Pos >= src->Bytes.size())
        return 0;
    const uint64_t count =
        std::min<uint64_t>(static_cast<uint64_t>(size), src->Bytes.size() - src->Pos);
    std::memcpy(out, src->Bytes.data() + src->Pos, count);
    src->Pos += count;
    return static_cast<tmsize_t>(count);
}

// The file is opened read-only, so a write reports that nothing was written.
tmsize_t WriteTiff(thandle_t, void*, tmsize_t) {
    return 0;
}

// SEEK_SET leaves base at 0. Seeking past the end is allowed, and later reads then return 0. An
// offset that would wrap the 64-bit position returns -1 and leaves Pos unchanged.
toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
    auto* src = static_cast<TTiffSource*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = src->Pos;
    else if (whence == SEEK_END)
        base = src->Bytes.size();
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    src->Pos = base + offset;
    return src->Pos;
}

// Nothing to release, because the bytes belong to the caller.
int CloseTiff(thandle_t) {
    return 0;
}

toff_t SizeTiff(thandle_t handle) {
    return static_cast<TTiffSource*>(handle)->Bytes.size();
}

// Offers the caller's bytes as an already mapped file; the return value 1 reports success.
int MapTiff(thandle_t handle, void** base, toff_t* size) {
    auto* src = static_cast<TTiffSource*>(handle);
    *base = const_cast<char*>(src->Bytes.data());
    *size = src->Bytes.size();
    return 1;
}

void UnmapTiff(thandle_t, void*, toff_t) {}

// Swallows every libtiff error and warning. Returning non-zero keeps libtiff's global handlers
// from reporting them as well.
int QuietTiff(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Owns the open file, so every way out closes it.
class TTiffFile {
public:
    // Opens the file on construction. Lib is null when the library is missing, and Tiff stays null
    // when the library is missing or the open fails, so callers check Lib before Tiff.
    explicit TTiffFile(std::string_view bytes)
        : Lib(LibraryFunctions<TTiffFunctions>().Get()), Source{bytes} {
        if (!Lib)
            return;
        TIFFOpenOptions* options = Lib->TIFFOpenOptionsAlloc();
        Lib->TIFFOpenOptionsSetErrorHandlerExtR(options, QuietTiff, nullptr);
        Lib->TIFFOpenOptionsSetWarningHandlerExtR(options, QuietTiff, nullptr);
        // Strip buffers and tables beyond a full picture's worth are lies.
        Lib->TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxPicturePixels * 4);
        Tiff = Lib->TIFFClientOpenExt("picture", "r", &Source, ReadTiff, WriteTiff, SeekTiff,
                                      CloseTiff, SizeTiff, MapTiff, UnmapTiff, options);
        Lib->TIFFOpenOptionsFree(options);
    }
    ~TTiffFile() {
        if (Tiff)
            Lib->TIFFClose(Tiff);
    }
    // Copies are barred because libtiff holds a pointer to this object's Source, and a second
    // owner would close the file twice.
    TTiffFile(const TTiffFile&) = delete;
    TTiffFile& operator=(const TTiffFile&) = delete;

    // Null when libtiff is not installed.
    const TTiffFunctions* Lib;
    TIFF* Tiff = nullptr;

private:
    // Must outlive Tiff, because it is the client handle libtiff reads through until TIFFClose.
    TTiffSource Source;
};

// Fills out.Bitmap and returns an empty string on success. On failure it returns a short reason,
// and the bitmap is left in whatever state it had reached.
std::string Decode(std::string_view bytes, TDecodedPicture& out) {
    TTiffFile file(bytes);
    if (!file.Lib)
        return LibraryFunctions<TTiffFunctions>().Error();
    const TTiffFunctions& lib = *file.Lib;
    TIFF* tiff = file.Tiff;
    if (!tiff)
        return "not a TIFF file";
    uint32_t width = 0;
    uint32_t height = 0;
    if (!lib.TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
        !lib.TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        return "no picture size";
    // Widens to 64 bits before multiplying, so a 70000 by 70000 picture cannot wrap before the
    // comparison. This check also bounds the raster allocated below.
    if (width == 0 || height == 0 || int64_t{width} * height > kMaxPicturePixels)
        return "picture too large or empty";
    char message[1024] = {};
    // libtiff writes its reason into message, which must hold 1024 characters; the reason is then
    // dropped.
    if (!lib.TIFFRGBAImageOK(tiff, message))
        return "unsupported TIFF layout";
    std::vector<uint32_t> raster(size_t{width} * height);
    // The final 1 makes libtiff stop at the first error. ORIENTATION_TOPLEFT puts the first row at
    // the top, matching the bitmap's row order.
    if (!lib.TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
        return "damaged TIFF data";

    uint16_t bits = 0;
    uint16_t samples = 0;
    // These are read after decoding only to choose the output format; the raster is 8-bit RGBA
    // whatever they say.
    lib.TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    lib.TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // Only 1-bit, single-sample pictures stay monochrome. Everything else, including 8-bit grey,
    // becomes RGB.
    const bool mono = bits == 1 && samples == 1;
    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    TQVBitmap& bitmap = out.Bitmap;
    if (!bitmap.Create(w, h, mono ? TQVBitmap::TFormat::kMono : TQVBitmap::TFormat::kRgb888))
        return "picture too large";
    const uint32_t* from = raster.data();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < w; ++x, ++from) {
            if (mono) {
                // The raster's red channel decides each pixel: 128 or more sets its bit, most
                // significant bit first. For example, x = 10 sets bit 0x20 of byte 1.
                if (TIFFGetR(*from) >= 128)
                    row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                continue;
            }
            // from walks the contiguous width by height raster in step with x and y, and the alpha
            // byte is dropped.
            row[x * 3] = static_cast<uint8_t>(TIFFGetR(*from));
            row[x * 3 + 1] = static_cast<uint8_t>(TIFFGetG(*from));
            row[x * 3 + 2] = static_cast<uint8_t>(TIFFGetB(*from));
        }
    }
    return {};
}

} // namespace

// Opens only the header and reads no raster. When libtiff is missing, Tiff is null, so the
// short-circuit stops before Lib is dereferenced. It fails when either side is 0 or above
// INT32_MAX.
bool ProbeTiffSize(std::string_view bytes, int32_t& width, int32_t& height) {
    TTiffFile file(bytes);
    uint32_t w = 0;
    uint32_t h = 0;
    if (!file.Tiff || !file.Lib->TIFFGetField(file.Tiff, TIFFTAG_IMAGEWIDTH, &w) ||
        !file.Lib->TIFFGetField(file.Tiff, TIFFTAG_IMAGELENGTH, &h) || w == 0 || h == 0 ||
        w > INT32_MAX || h > INT32_MAX)
        return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

TDecodeResult DecodeTiff(std::string_view bytes) {
    // The lambda captures the view of the bytes, not a copy of them.
    return RunDecoder([bytes](TDecodedPicture& out) { return Decode(bytes, out); });
}

} // namespace qv
