// JPEG through libjpeg. Errors leave by longjmp, so ReadJpeg keeps no object
// with a destructor in its own frame.
#include "imaging/PictureDecoders.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <jerror.h>
#include <vector>

namespace qv {

namespace {

// A progressive file can carry any number of scans, each of which walks the
// whole picture; real encoders write a dozen or so.
constexpr int kMaxJpegScans = 1000;

struct TJpegErrors {
    jpeg_error_mgr Manager;
    jmp_buf Jump;
};

void OnJpegError(j_common_ptr common) {
    longjmp(reinterpret_cast<TJpegErrors*>(common->err)->Jump, 1);
}

// Warnings are ignored except the end of the data: a truncated file is
// refused rather than shown with its missing part grey.
void OnJpegMessage(j_common_ptr common, int level) {
    if (level < 0 && common->err->msg_code == JWRN_JPEG_EOF)
        OnJpegError(common);
}

void OnJpegProgress(j_common_ptr common) {
    auto* d = reinterpret_cast<j_decompress_ptr>(common);
    if (d->input_scan_number > kMaxJpegScans)
        OnJpegError(common);
}

struct TJpegJob {
    std::string_view Bytes;
    TJpegErrors* Errors = nullptr;
    jpeg_progress_mgr* Progress = nullptr;
    TDecodedPicture* Out = nullptr;
    std::vector<uint8_t>* Cmyk = nullptr;
    int Reduction = 1;
    const char* Error = "damaged JPEG data";
};

void CmykToRgb(const uint8_t* from, uint8_t* to, uint32_t width, bool inverted) {
    for (uint32_t x = 0; x < width; ++x, from += 4, to += 3) {
        const unsigned k = inverted ? from[3] : 255u - from[3];
        for (int i = 0; i < 3; ++i) {
            const unsigned c = inverted ? from[i] : 255u - from[i];
            to[i] = static_cast<uint8_t>((c * k + 127) / 255);
        }
    }
}

bool ReadJpeg(jpeg_decompress_struct& d, TJpegJob& job) {
    if (setjmp(job.Errors->Jump))
        return false;
    jpeg_create_decompress(&d);
    d.progress = job.Progress;
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(job.Bytes.data()),
                 static_cast<unsigned long>(job.Bytes.size()));
    jpeg_read_header(&d, TRUE);
    if (int64_t{d.image_width} * d.image_height > kMaxPicturePixels) {
        job.Error = "picture too large";
        return false;
    }
    const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    d.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // libjpeg scales by 1/2, 1/4 and 1/8 inside its inverse DCT, which costs
    // less than decoding the whole picture, and holds only the smaller one.
    d.scale_num = 1;
    d.scale_denom = static_cast<unsigned int>(job.Reduction);
    jpeg_start_decompress(&d);
    TQVBitmap& bitmap = job.Out->Bitmap;
    if (!bitmap.Create(static_cast<int32_t>(d.output_width), static_cast<int32_t>(d.output_height),
                       TQVBitmap::TFormat::kRgb888)) {
        job.Error = "picture too large";
        return false;
    }
    if (job.Reduction > 1) {
        job.Out->Reduction = job.Reduction;
        job.Out->FullWidth = static_cast<int32_t>(d.image_width);
        job.Out->FullHeight = static_cast<int32_t>(d.image_height);
    }
    if (cmyk)
        job.Cmyk->resize(size_t{d.output_width} * 4);
    while (d.output_scanline < d.output_height) {
        const auto y = static_cast<int32_t>(d.output_scanline);
        if (!cmyk) {
            // Several rows a call spare libjpeg a copy through its own row buffer.
            JSAMPROW rows[8];
            JDIMENSION count = 0;
            while (count < 8 && d.output_scanline + count < d.output_height) {
                rows[count] = bitmap.ScanLine(y + static_cast<int32_t>(count));
                ++count;
            }
            jpeg_read_scanlines(&d, rows, count);
            continue;
        }
        JSAMPROW row = job.Cmyk->data();
        if (jpeg_read_scanlines(&d, &row, 1) == 1)
            CmykToRgb(row, bitmap.ScanLine(y), d.output_width, d.saw_Adobe_marker);
    }
    return true;
}

} // namespace

TDecodeResult DecodeJpegReduced(std::string_view bytes, int reduction) {
    TDecodeResult result;
    jpeg_decompress_struct d{};
    TJpegErrors errors{};
    d.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = OnJpegError;
    errors.Manager.emit_message = OnJpegMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnJpegProgress;
    std::vector<uint8_t> cmyk;
    TJpegJob job{bytes,     &errors,
                 &progress, &result.Picture,
                 &cmyk,     reduction == 2 || reduction == 4 || reduction == 8 ? reduction : 1};
    const bool ok = ReadJpeg(d, job);
    jpeg_destroy_decompress(&d);
    if (!ok) {
        result.Picture = {};
        result.Error = job.Error;
    }
    return result;
}

TDecodeResult DecodeJpeg(std::string_view bytes) {
    return DecodeJpegReduced(bytes, 1);
}

} // namespace qv
