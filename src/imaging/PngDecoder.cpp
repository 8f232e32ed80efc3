// PNG through libpng. libpng reports errors by longjmp, so the function that
// calls setjmp keeps no object with a destructor: everything it fills lives in
// the caller's frame.
#include "imaging/PictureDecoders.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace qv {

namespace {

// Shared by ReadPng and the libpng callbacks through the io pointer. Error keeps its default when
// libpng itself fails, and Rgba points at the caller's vector, so nothing here has to be destroyed
// after a longjmp.
struct TPngJob {
    std::string_view Bytes;
    size_t Pos = 0;
    TDecodedPicture* Out = nullptr;
    std::vector<uint8_t>* Rgba = nullptr;
    const char* Error = "damaged PNG data";
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* job = static_cast<TPngJob*>(png_get_io_ptr(png));
    // Pos never exceeds the size, so the subtraction cannot wrap. Asking for more than is left
    // raises a libpng error, which unwinds to ReadPng's setjmp.
    if (count > job->Bytes.size() - job->Pos)
        png_error(png, "truncated");
    std::memcpy(out, job->Bytes.data() + job->Pos, count);
    job->Pos += count;
}

void OnPngError(png_structp png, png_const_charp /*message*/) {
    // The message is dropped; control returns to the setjmp in ReadPng, which answers false.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Splits RGBA rows into the picture and its alpha channel. Returns whether a
// pixel was not fully opaque.
bool SplitRgba(const uint8_t* from, uint8_t* rgb, uint8_t* alpha, uint32_t width) {
    // The alpha bytes are ANDed together, so the result stays 0xFF only when every pixel is
    // opaque: alphas 255 and 254 leave 254, which reports transparency.
    uint8_t opaque = 0xFF;
    for (uint32_t x = 0; x < width; ++x, from += 4) {
        rgb[0] = from[0];
        rgb[1] = from[1];
        rgb[2] = from[2];
        rgb += 3;
        alpha[x] = from[3];
        opaque &= from[3];
    }
    return opaque != 0xFF;
}

bool ReadPng(png_structp png, png_infop info, TPngJob& job) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    // The size is checked in 64 bits before anything is allocated; for example, 10000 by 10000 is
    // 100 million pixels, which is over the limit.
    if (int64_t{width} * height > kMaxPicturePixels) {
        job.Error = "picture too large";
        return false;
    }
    const bool withAlpha =
        colourType == PNG_COLOR_TYPE_GRAY_ALPHA || colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    // After these transforms every pixel is 8-bit RGB or RGBA. Palettes and low-bit grey are
    // expanded, 16-bit samples are cut to 8 bits, and grey is copied into three channels.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!withAlpha)
        png_set_strip_alpha(png); // a tRNS chunk became alpha through the expansion
    // The result is 1 for a plain file and 7 for an Adam7-interlaced one; each pass reads every
    // row again.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // This confirms the transforms gave 3 or 4 bytes per pixel, so a row fits the bitmap's scan
    // line or the RGBA buffer.
    if (png_get_rowbytes(png, info) != size_t{width} * (withAlpha ? 4 : 3)) {
        job.Error = "unexpected row layout";
        return false;
    }
    TQVBitmap& bitmap = job.Out->Bitmap;
    if (!bitmap.Create(static_cast<int32_t>(width), static_cast<int32_t>(height),
                       TQVBitmap::TFormat::kRgb888)) {
        job.Error = "picture too large";
        return false;
    }
    if (!withAlpha) {
        // Rows are read straight into the bitmap. On later passes libpng writes that pass's pixels
        // over what the row already holds.
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, bitmap.ScanLine(static_cast<int32_t>(y)), nullptr);
        return true;
    }
    // Interlaced rows are refined pass by pass, so they all stay in memory.
    const size_t rowBytes = size_t{width} * 4;
    job.Rgba->assign(passes > 1 ? rowBytes * height : rowBytes, 0);
    TQVBitmap& alpha = job.Out->Alpha.emplace();
    alpha.Create(static_cast<int32_t>(width), static_cast<int32_t>(height),
                 TQVBitmap::TFormat::kGrey8);
    bool transparent = false;
    for (int pass = 0; pass < passes; ++pass) {
        const bool last = pass == passes - 1;
        for (png_uint_32 y = 0; y < height; ++y) {
            uint8_t* rgba = job.Rgba->data() + (passes > 1 ? rowBytes * y : 0);
            png_read_row(png, rgba, nullptr);
            // Only the last pass has complete rows to split.
            if (last)
                transparent |= SplitRgba(rgba, bitmap.ScanLine(static_cast<int32_t>(y)),
                                         alpha.ScanLine(static_cast<int32_t>(y)), width);
        }
    }
    // A fully opaque RGBA file ends up decoded like an RGB one.
    if (!transparent)
        job.Out->Alpha.reset();
    bitmap.HasTransparency = transparent;
    return true;
}

} // namespace

TDecodeResult DecodePng(std::string_view bytes) {
    TDecodeResult result;
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8)) {
        result.Error = "not a PNG file";
        return result;
    }
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        result.Error = "out of memory";
        return result;
    }
    std::vector<uint8_t> rgba;
    TPngJob job{bytes, 0, &result.Picture, &rgba};
    png_set_read_fn(png, &job, ReadFromMemory);
    const bool ok = ReadPng(png, info, job);
    // The libpng structures are freed on success and failure alike, before the result is examined.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        // A failure, even one after rows were written, leaves an empty picture and the reason.
        result.Picture = {};
        result.Error = job.Error;
    }
    return result;
}

} // namespace qv
