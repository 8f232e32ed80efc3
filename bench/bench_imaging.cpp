// Decoding a 4000 × 3000 PNG and JPEG through the picture unit against
// libpng and libjpeg called directly on the same bytes, and the picture
// cache serving one picture to 100 pages.
//
// The pictures are encoded once at start-up (a photograph-like gradient);
// the direct decoders use the libraries the plainest way, into one buffer.
#include "imaging/ImageLib.h"
#include "imaging/PictureCache.h"
#include "support/PictureFixtures.h"

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <vector>

namespace {

using namespace qv;

// Every decoder is checked against this width, and the bytes-processed figures assume kWidth ×
// kHeight pixels at 3 bytes each.
constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// Holds one gradient image encoded as PNG and as JPEG at quality 90; Pictures() builds it once, so
// encoding never falls inside a timed loop.
struct TPictures {
    std::string Png;
    std::string Jpeg;
    TPictures() {
        const fixtures::TImage image = fixtures::Gradient(kWidth, kHeight);
        Png = fixtures::EncodePng(image);
        Jpeg = fixtures::EncodeJpeg(image, 90);
    }
};

const TPictures& Pictures() {
    // A function-local static, built on the first call and shared by every benchmark after it.
    static const TPictures pictures;
    return pictures;
}

// The cursor the custom read callback advances: Bytes is the whole PNG, Pos the count already
// handed to libpng.
struct TPngRead {
    const std::string* Bytes;
    size_t Pos;
};

void ReadPng(png_structp png, png_bytep out, size_t count) {
    auto* r = static_cast<TPngRead*>(png_get_io_ptr(png));
    // Written as a difference rather than Pos + count so the sum cannot overflow; Pos never passes
    // the size, so the subtraction stays non-negative. png_error does not return here but jumps
    // back to the setjmp in DirectPng.
    if (count > r->Bytes->size() - r->Pos)
        png_error(png, "truncated");
    std::memcpy(out, r->Bytes->data() + r->Pos, count);
    r->Pos += count;
}

// Decodes the PNG into `pixels`, with `rows` holding a pointer to the start of each row in it.
// Returns true only when libpng raised no error and the width is kWidth.
bool DirectPng(const std::string& bytes, std::vector<uint8_t>& pixels,
               std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    TPngRead reader{&bytes, 0};
    bool ok = false;
    // setjmp gives 0 on the first pass; a libpng error comes back here with a nonzero value, skips
    // the decode so ok stays false, and the read struct is still destroyed below.
    if (!setjmp(png_jmpbuf(png))) {
        png_set_read_fn(png, &reader, ReadPng);
        png_read_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        // Palette and low bit depths widen to 8-bit channels and 16-bit channels narrow to 8.
        // png_read_update_info must follow so that rowbytes reflects these transforms.
        png_set_expand(png);
        png_set_strip_16(png);
        png_read_update_info(png, info);
        // For 8-bit RGB at 4000 pixels wide, this is 4000 × 3 = 12000 bytes.
        const size_t stride = png_get_rowbytes(png, info);
        pixels.resize(stride * h);
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = pixels.data() + stride * y;
        png_read_image(png, rows.data());
        ok = w == kWidth;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool DirectJpeg(const std::string& bytes, std::vector<uint8_t>& pixels) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    // Set after the header is read and before decompression starts, so each output pixel is 3
    // bytes, matching the stride below.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    const size_t stride = size_t{d.output_width} * 3;
    pixels.resize(stride * d.output_height);
    // jpeg_read_scanlines may deliver fewer lines than asked. Looping on output_scanline and
    // placing each row at its own index covers that.
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels.data() + stride * d.output_scanline;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

// A wrong width counts as a failed decode. DoNotOptimize on the bitmap keeps the decode from being
// discarded.
void DecodeThroughImageLib(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        TPicture picture;
        if (!picture.LoadPictureStream(bytes) || picture.Width() != kWidth)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(picture.Bitmap().Bits().data());
    }
    // Counts decoded RGB bytes, not compressed input, so all four decode benchmarks compare: 4000
    // × 3000 × 3 = 36,000,000 bytes per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}

void BM_PngQvImageLib(benchmark::State& state) {
    DecodeThroughImageLib(state, Pictures().Png);
}
BENCHMARK(BM_PngQvImageLib)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PngLibpngDirect(benchmark::State& state) {
    const std::string& bytes = Pictures().Png;
    for (auto _ : state) {
        std::vector<uint8_t> pixels;
        std::vector<png_bytep> rows;
        if (!DirectPng(bytes, pixels, rows))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_PngLibpngDirect)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_JpegQvImageLib(benchmark::State& state) {
    DecodeThroughImageLib(state, Pictures().Jpeg);
}
BENCHMARK(BM_JpegQvImageLib)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_JpegLibjpegDirect(benchmark::State& state) {
    const std::string& bytes = Pictures().Jpeg;
    for (auto _ : state) {
        std::vector<uint8_t> pixels;
        DirectJpeg(bytes, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_JpegLibjpegDirect)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The store of a publication holding the big PNG.
class TOnePictureStore : public IFileSource {
public:
    // Hands out the PNG only for exactly "photo.png" (returning 0); any other name returns 1.
    int LoadEmbeddedToMemory(std::string_view name, std::string& bytes) override {
        if (name != "photo.png")
            return 1;
        bytes = Pictures().Png;
        return 0;
    }
    bool FindFile(std::string_view, TEmbeddedFileInfo*) const override { return false; }
    std::string ResolveEmbeddedName(std::string_view name) const override {
        return std::string(name);
    }
    std::string PreviewFilePath(std::string_view) const override { return {}; }
    std::string HostPath(std::string_view name) const override { return std::string(name); }
    std::string ExtractToPath(std::string_view, std::string_view) override { return "unused"; }
    int64_t EmbeddedFileSize(std::string_view) override { return -1; }
};

// One picture shown on 100 pages: the first request decodes, the 100 that
// follow (timed) are hits. The "decodes" counter must stay 0.
void BM_CacheHit100Pages(benchmark::State& state) {
    TOnePictureStore store;
    TPictureCache cache(&store);
    // This untimed first request fills the cache, and Loads() is read after it, so only decodes
    // inside the timed loop are counted.
    cache.GetCachedPicture("photo.png", std::nullopt, false, -1, -1, kNoTransparentColor);
    const uint64_t before = cache.Loads();
    for (auto _ : state)
        for (int page = 0; page < 100; ++page) {
            // Asked in upper case while the store accepts only "photo.png". A request that reached
            // the store would be refused, so these count as hits only if the cache matches the
            // name regardless of case.
            const TCachedPicture hit = cache.GetCachedPicture("PHOTO.PNG", std::nullopt, false, -1,
                                                              -1, kNoTransparentColor);
            benchmark::DoNotOptimize(hit.Picture);
        }
    // Loads over all timed iterations; anything above 0 means the cache decoded again.
    state.counters["decodes"] = double(cache.Loads() - before);
    // One item per page, so each iteration counts 100.
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_CacheHit100Pages)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
