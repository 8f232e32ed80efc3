/*
 * Produces test images and the bytes of picture files made from them, all returned as strings.
 * Pixels are 32-bit 0xAARRGGBB values, read through R, G, B and A. Gradient and Photo generate
 * repeatable images. The encoders turn a TImage or palette indices into PNG, JPEG, TIFF and GIF
 * through their usual libraries, or into PCX, icon and packed bitmap bytes written by hand.
 * TWmfWriter and TEmfWriter collect metafile records one at a time, and Build prefixes headers
 * holding the record totals, so every record must be added before Build.
 */
#include "support/PictureFixtures.h"

#include "common/ByteReader.h"
#include "imaging/GifFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>
#include <tiffio.h>
#include <unistd.h>

namespace qv::fixtures {

namespace {

// Channel extractors for the 0xAARRGGBB pixel layout: red sits in bits 16 to 23, alpha in the top
// byte.
uint8_t R(uint32_t c) {
    return static_cast<uint8_t>(c >> 16);
}
uint8_t G(uint32_t c) {
    return static_cast<uint8_t>(c >> 8);
}
uint8_t B(uint32_t c) {
    return static_cast<uint8_t>(c);
}
uint8_t A(uint32_t c) {
    return static_cast<uint8_t>(c >> 24);
}

} // namespace

// Rows run bottom-up in blue, green, red order, each padded with zeros to a multiple of 4 bytes.
// For example, width 2 gives 6 bytes of colour and a stride of 8.
std::string Rows24(const TImage& image) {
    std::string s;
    const size_t stride = (size_t(image.Width) * 3 + 3) / 4 * 4;
    for (int32_t y = image.Height - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint32_t c = image.At(x, y);
            row += {static_cast<char>(B(c)), static_cast<char>(G(c)), static_cast<char>(R(c))};
        }
        row.resize(stride, '\0');
        s += row;
    }
    return s;
}

void Le16(std::string& s, uint32_t v) {
    qv::PutLe16(s, v);
}

void Le32(std::string& s, uint32_t v) {
    qv::PutLe32(s, v);
}

namespace {

// libpng sink: appends each block to the std::string passed as the io pointer. Nothing is
// buffered, so the flush callback has nothing to do.
void PngWrite(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}
void PngFlush(png_structp) {}

// BITMAPINFOHEADER for an icon picture: the height counts the AND mask too.
void IconHeader(std::string& s, const TImage& image, uint32_t bpp) {
    // A 40-byte header with height doubled, e.g. 32 for a 16-pixel-high icon. The six zero fields
    // leave compression, sizes, resolution and colour counts unset.
    Le32(s, 40);
    Le32(s, static_cast<uint32_t>(image.Width));
    Le32(s, static_cast<uint32_t>(image.Height * 2));
    Le16(s, 1);
    Le16(s, bpp);
    for (int i = 0; i < 6; ++i)
        Le32(s, 0);
}

// One bit per pixel, most significant bit first, rows bottom-up and padded to 32 bits: width 16
// gives a 4-byte stride. A bit is set only when fromAlpha is true and the pixel's alpha is below
// 128; otherwise the mask is all zeros.
void AndMask(std::string& s, const TImage& image, bool fromAlpha) {
    const size_t stride = (static_cast<size_t>(image.Width) + 31) / 32 * 4;
    for (int32_t y = image.Height - 1; y >= 0; --y) {
        std::string row(stride, '\0');
        for (int32_t x = 0; x < image.Width && fromAlpha; ++x)
            if (A(image.At(x, y)) < 128)
                row[size_t(x) / 8] = static_cast<char>(row[size_t(x) / 8] | 0x80 >> (x % 8));
        s += row;
    }
}

// The icon directory with one entry whose data follows it.
std::string IconFile(const TImage& image, uint32_t bpp, const std::string& data) {
    // A 6-byte directory header and one 16-byte entry place the picture data at offset 22, the
    // offset written below. Sizes of 256 or more are stored as 0.
    std::string s;
    Le16(s, 0);
    Le16(s, 1);
    Le16(s, 1);
    s += static_cast<char>(image.Width >= 256 ? 0 : image.Width);
    s += static_cast<char>(image.Height >= 256 ? 0 : image.Height);
    s += '\0'; // colours
    s += '\0'; // reserved
    Le16(s, 1);
    Le16(s, bpp);
    Le32(s, static_cast<uint32_t>(data.size()));
    Le32(s, 22);
    return s + data;
}

// Fills the header to exactly 128 bytes. The window corners are written inclusive, so a 10×4 image
// stores 9 and 3.
void PcxHeader(std::string& s, int32_t width, int32_t height, uint8_t planes, uint16_t lineBytes) {
    s += '\x0A';
    s += '\x05';
    s += '\x01'; // run-length coded
    s += '\x08';
    Le16(s, 0);
    Le16(s, 0);
    Le16(s, static_cast<uint32_t>(width - 1));
    Le16(s, static_cast<uint32_t>(height - 1));
    Le16(s, 72);
    Le16(s, 72);
    s += std::string(48, '\0');
    s += '\0';
    s += static_cast<char>(planes);
    Le16(s, lineBytes);
    Le16(s, 1);
    s += std::string(128 - s.size(), '\0');
}

// Appends one coded row: runs of equal bytes, and any byte of C0 or more as
// a run of one.
void PcxRow(std::string& s, const std::vector<uint8_t>& row) {
    // A run is capped at 63 because its count shares a byte with the two top bits set. A single
    // byte below C0 is written bare, so a row 05 05 05 C8 codes as C3 05 C1 C8.
    for (size_t i = 0; i < row.size();) {
        size_t n = 1;
        while (i + n < row.size() && row[i + n] == row[i] && n < 63)
            ++n;
        if (n > 1 || row[i] >= 0xC0)
            s += static_cast<char>(0xC0 | n);
        s += static_cast<char>(row[i]);
        i += n;
    }
}

} // namespace

// Red ramps 0 to 255 across and green 0 to 255 down. Blue alternates 16-pixel squares of 200 with
// (x^y)&0x3F. max(1, …) keeps a one-pixel-wide or one-pixel-high image from dividing by zero.
// Every pixel is opaque.
TImage Gradient(int32_t width, int32_t height) {
    TImage image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t r = uint32_t(x * 255 / std::max(1, width - 1));
            const uint32_t g = uint32_t(y * 255 / std::max(1, height - 1));
            const uint32_t b = ((x / 16 + y / 16) % 2) ? 200u : uint32_t((x ^ y) & 0x3F);
            image.Pixels[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | r << 16 | g << 8 | b;
        }
    return image;
}

// The fixed seed makes a linear congruential sequence, so every call yields identical pixels. The
// grain from its top four bits spans -8 to 7. A reddish disc of radius height/4 is centred at
// (width/3, height/2), and all levels are clamped to 0..255.
TImage Photo(int32_t width, int32_t height) {
    TImage image{width, height, {}};
    image.Pixels.reserve(size_t(width) * size_t(height));
    uint32_t seed = 25;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            const int dx = x - width / 3, dy = y - height / 2;
            const bool disc = dx * dx + dy * dy < (height / 4) * (height / 4);
            auto level = [&](int v) { return uint32_t(std::clamp(v + grain, 0, 255)); };
            const uint32_t r = level(disc ? 230 : x * 200 / width);
            const uint32_t g = level(disc ? 40 : y * 200 / height);
            const uint32_t b = level(disc ? 60 : (x + y) * 100 / (width + height) + 80);
            image.Pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
        }
    return image;
}

// If libpng reports an error it jumps back to the setjmp below, which turns the failure into an
// exception. kTypes is indexed by TPngKind, so its order has to match the enum.
std::string EncodePng(const TImage& image, TPngKind kind, bool interlaced) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png encoding failed");
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_compression_level(png, 6);
    static constexpr int kTypes[] = {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA,
                                     PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_GRAY,
                                     PNG_COLOR_TYPE_PALETTE};
    // Grey kinds take the green channel as their level.
    const int type = kTypes[static_cast<int>(kind)];
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width),
                 static_cast<png_uint_32>(image.Height), 8, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A palette picture takes its palette from the first 256 distinct colours.
    std::vector<uint32_t> palette;
    if (kind == TPngKind::Palette) {
        for (uint32_t c : image.Pixels)
            if (std::find(palette.begin(), palette.end(), c & 0xFFFFFF) == palette.end() &&
                palette.size() < 256)
                palette.push_back(c & 0xFFFFFF);
        std::vector<png_color> colours;
        for (uint32_t c : palette)
            colours.push_back({R(c), G(c), B(c)});
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    png_write_info(png, info);
    // With interlacing, libpng asks for every row in each of its passes and keeps the pixels that
    // pass needs, so the full image is fed passes times.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    std::vector<uint8_t> row;
    for (int pass = 0; pass < passes; ++pass)
        for (int32_t y = 0; y < image.Height; ++y) {
            row.clear();
            for (int32_t x = 0; x < image.Width; ++x) {
                const uint32_t c = image.At(x, y);
                switch (kind) {
                case TPngKind::Rgb:
                    row.insert(row.end(), {R(c), G(c), B(c)});
                    break;
                case TPngKind::Rgba:
                    row.insert(row.end(), {R(c), G(c), B(c), A(c)});
                    break;
                case TPngKind::GreyAlpha:
                    row.insert(row.end(), {G(c), A(c)});
                    break;
                case TPngKind::Grey:
                    row.push_back(G(c));
                    break;
                case TPngKind::Palette:
                    row.push_back(static_cast<uint8_t>(
                        std::find(palette.begin(), palette.end(), c & 0xFFFFFF) - palette.begin()));
                    break;
                }
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libjpeg writes into a buffer it allocates through jpeg_mem_dest. The bytes are copied out before
// the buffer is freed with free, after the compressor is destroyed. Grey output takes the green
// channel.
std::string EncodeJpeg(const TImage& image, int quality, bool grey) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(image.Width);
    c.image_height = static_cast<JDIMENSION>(image.Height);
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row;
    while (c.next_scanline < c.image_height) {
        row.clear();
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint32_t p = image.At(x, static_cast<int32_t>(c.next_scanline));
            if (grey)
                row.push_back(G(p));
            else
                row.insert(row.end(), {R(p), G(p), B(p)});
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// Mono kinds write one bit per pixel with min-is-white, so a set bit is black where green is below
// 128. Colour kinds write 8-bit RGB. kCompression is indexed by TTiffKind, and the whole image
// goes into one strip.
std::string EncodeTiff(const TImage& image, TTiffKind kind) {
    // libtiff writes to a file; a temporary one is the simplest sink.
    char path[] = "/tmp/qv-fixture-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("no temporary file");
    TIFF* tiff = TIFFFdOpen(fd, path, "w");
    const bool mono = kind == TTiffKind::MonoCcittG4 || kind == TTiffKind::MonoCcittG3 ||
                      kind == TTiffKind::MonoPackBits;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.Width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.Height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, mono ? 1 : 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, mono ? 1 : 3);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, mono ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    static constexpr int kCompression[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_CCITTFAX4,
                                           COMPRESSION_CCITTFAX3, COMPRESSION_PACKBITS};
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, kCompression[static_cast<int>(kind)]);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(image.Height));
    std::vector<uint8_t> row;
    for (int32_t y = 0; y < image.Height; ++y) {
        row.assign(mono ? (size_t(image.Width) + 7) / 8 : size_t(image.Width) * 3, 0);
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint32_t c = image.At(x, y);
            if (!mono) {
                row[size_t(x) * 3] = R(c);
                row[size_t(x) * 3 + 1] = G(c);
                row[size_t(x) * 3 + 2] = B(c);
            } else if (G(c) < 128) {
                row[size_t(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); // 1 is black
            }
        }
        TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tiff);
    // The file is read back whole and then removed. If it cannot be reopened, the result is empty.
    std::string out;
    if (FILE* f = std::fopen(path, "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        std::fclose(f);
    }
    std::remove(path);
    return out;
}

std::string EncodeAnimatedGif(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                              const std::vector<TGifFrame>& frames, int loops) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int size) {
            static_cast<std::string*>(g->UserData)
                ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
            return size;
        },
        &error);
    // The colour map size is raised to a power of two of at least 2, and unused entries stay
    // black. For example, 5 colours give a map of 8.
    int size = 2;
    while (size < static_cast<int>(palette.size()))
        size *= 2;
    std::vector<GifColorType> colours(static_cast<size_t>(size));
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = {R(palette[i]), G(palette[i]), B(palette[i])};
    ColorMapObject* map = GifMakeMapObject(size, colours.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    // A loop count of 0 or more adds the NETSCAPE2.0 application block with the count in
    // little-endian order. A negative count leaves it out.
    if (loops >= 0) {
        const uint8_t repeat[3] = {1, static_cast<uint8_t>(loops),
                                   static_cast<uint8_t>(loops >> 8)};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        EGifPutExtensionBlock(gif, 3, repeat);
        EGifPutExtensionTrailer(gif);
    }
    for (const TGifFrame& frame : frames) {
        // A graphics control block is written only when a frame has transparency, a delay or a
        // disposal. Its packed byte holds disposal shifted left by 2 and the transparency flag in
        // bit 0.
        if (frame.Transparent >= 0 || frame.Delay || frame.Disposal) {
            const uint8_t control[4] = {
                static_cast<uint8_t>(frame.Disposal << 2 | (frame.Transparent >= 0 ? 1 : 0)),
                static_cast<uint8_t>(frame.Delay), static_cast<uint8_t>(frame.Delay >> 8),
                static_cast<uint8_t>(std::max(0, frame.Transparent))};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        EGifPutImageDesc(gif, frame.X, frame.Y, frame.Width, frame.Height, frame.Interlaced,
                         nullptr);
        std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
        // Interlaced frames emit rows in GIF pass order, using the start and step tables from
        // GifFile.h. frame.Indices is always read as plain top-to-bottom rows.
        for (int pass = 0; pass < (frame.Interlaced ? 4 : 1); ++pass)
            for (int32_t y = frame.Interlaced ? kGifPassStart[pass] : 0; y < frame.Height;
                 y += frame.Interlaced ? kGifPassStep[pass] : 1) {
                std::memcpy(line.data(), frame.Indices.data() + size_t(y) * size_t(frame.Width),
                            line.size());
                EGifPutLine(gif, line.data(), frame.Width);
            }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// A single frame covering the whole screen at the origin.
std::string EncodeGif(int32_t width, int32_t height, const std::vector<uint8_t>& indices,
                      const std::vector<uint32_t>& palette, int transparent, bool interlaced) {
    TGifFrame frame{0, 0, width, height, indices};
    frame.Transparent = transparent;
    frame.Interlaced = interlaced;
    return EncodeAnimatedGif(width, height, palette, {frame});
}

// Each row holds three planes, red, then green, then blue, each lineBytes long, with the width
// rounded up to even. Width 3 gives lineBytes 4, a 12-byte row, and green starting at byte 4.
std::string EncodePcx24(const TImage& image) {
    const auto lineBytes = static_cast<uint16_t>((image.Width + 1) / 2 * 2);
    std::string s;
    PcxHeader(s, image.Width, image.Height, 3, lineBytes);
    std::vector<uint8_t> row;
    for (int32_t y = 0; y < image.Height; ++y) {
        row.assign(size_t{lineBytes} * 3, 0);
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint32_t c = image.At(x, y);
            row[size_t(x)] = R(c);
            row[lineBytes + size_t(x)] = G(c);
            row[size_t{lineBytes} * 2 + size_t(x)] = B(c);
        }
        PcxRow(s, row);
    }
    return s;
}

// Index rows are padded to an even length. After them come a 0x0C marker byte and a 256-entry RGB
// palette, whose entries past the given palette are black.
std::string EncodePcx8(int32_t width, int32_t height, const std::vector<uint8_t>& indices,
                       const std::vector<uint32_t>& palette) {
    const auto lineBytes = static_cast<uint16_t>((width + 1) / 2 * 2);
    std::string s;
    PcxHeader(s, width, height, 1, lineBytes);
    for (int32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row(lineBytes, 0);
        std::memcpy(row.data(), indices.data() + size_t(y) * size_t(width), size_t(width));
        PcxRow(s, row);
    }
    s += '\x0C';
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t c = i < palette.size() ? palette[i] : 0;
        s += static_cast<char>(R(c));
        s += static_cast<char>(G(c));
        s += static_cast<char>(B(c));
    }
    return s;
}

// Rows are BGRA and bottom-up. The AND mask is left all zero because alpha carries the
// transparency.
std::string EncodeIcon32(const TImage& image) {
    std::string data;
    IconHeader(data, image, 32);
    for (int32_t y = image.Height - 1; y >= 0; --y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint32_t c = image.At(x, y);
            data += {static_cast<char>(B(c)), static_cast<char>(G(c)), static_cast<char>(R(c)),
                     static_cast<char>(A(c))};
        }
    AndMask(data, image, false);
    return IconFile(image, 32, data);
}

// A 24-bit picture has no alpha channel, so transparency goes into the AND mask, built from pixels
// with alpha below 128.
std::string EncodeIcon24(const TImage& image) {
    std::string data;
    IconHeader(data, image, 24);
    data += Rows24(image);
    AndMask(data, image, true);
    return IconFile(image, 24, data);
}

// A PNG stored as the icon's only picture, with 32 given as its bit depth.
std::string EncodeIconPng(const TImage& image) {
    return IconFile(image, 32, EncodePng(image, TPngKind::Rgba));
}

} // namespace qv::fixtures

namespace qv::fixtures {

void TWmfWriter::Record(uint16_t function, const std::vector<int32_t>& words) {
    Record(function, words, {});
}

void TWmfWriter::Record(uint16_t function, const std::vector<int32_t>& words,
                        const std::string& dib) {
    // The size is in 16-bit words: 2 for the size, 1 for the function, 1 per parameter, and the
    // DIB rounded up to whole words. Two parameters and no DIB give 5. Largest keeps the biggest
    // size for the header.
    const uint32_t size = static_cast<uint32_t>(3 + words.size() + (dib.size() + 1) / 2);
    Le32(Records, size);
    Le16(Records, function);
    for (int32_t w : words)
        Le16(Records, static_cast<uint32_t>(w) & 0xFFFF);
    Records += dib;
    if (dib.size() % 2)
        Records += '\0';
    Largest = std::max(Largest, size);
}

// Writes a 22-byte leading header closed by a checksum, then an 18-byte standard header. Its total
// size in words covers that header, the records and the 6-byte closing record, so Build must come
// after the last Record.
std::string TWmfWriter::Build(int16_t left, int16_t top, int16_t right, int16_t bottom,
                              uint16_t inch, uint16_t objects) const {
    std::string s;
    Le32(s, 0x9AC6CDD7);
    Le16(s, 0);
    for (int16_t v : {left, top, right, bottom})
        Le16(s, static_cast<uint16_t>(v));
    Le16(s, inch);
    Le32(s, 0);
    // XOR of the ten 16-bit words written so far, which are the first 20 bytes.
    uint16_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<uint16_t>(uint8_t(s[i]) | uint8_t(s[i + 1]) << 8);
    Le16(s, checksum);
    const std::string end = std::string("\x03\x00\x00\x00\x00\x00", 6);
    Le16(s, 1);
    Le16(s, 9);
    Le16(s, 0x300);
    Le32(s, static_cast<uint32_t>((18 + Records.size() + end.size()) / 2));
    Le16(s, objects);
    Le32(s, Largest);
    Le16(s, 0);
    return s + Records + end;
}

void TEmfWriter::Record(uint32_t type, const std::vector<int32_t>& fields) {
    std::string bytes;
    for (int32_t f : fields)
        Le32(bytes, static_cast<uint32_t>(f));
    RecordBytes(type, bytes);
}

// The data is padded to a multiple of 4 bytes, and the stored size includes the 8 bytes of type
// and size. Count feeds the header's record total.
void TEmfWriter::RecordBytes(uint32_t type, const std::string& bytes) {
    std::string padded = bytes;
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    Le32(Records, type);
    Le32(Records, static_cast<uint32_t>(8 + padded.size()));
    Records += padded;
    ++Count;
}

// The 88-byte header gives pixel bounds by converting the 0.01 mm frame at 96 per inch: 2646
// becomes 2646*96/2540 = 100. The record total Count + 2 includes the header and the 20-byte
// closing record, as does the byte total.
std::string TEmfWriter::Build(int32_t frameRight, int32_t frameBottom, uint16_t handles) const {
    std::string end;
    Le32(end, 14);
    Le32(end, 20);
    Le32(end, 0);
    Le32(end, 0);
    Le32(end, 20);
    std::string s;
    Le32(s, 1);
    Le32(s, 88);
    for (int32_t v : {0, 0, frameRight * 96 / 2540, frameBottom * 96 / 2540}) // bounds
        Le32(s, static_cast<uint32_t>(v));
    for (int32_t v : {0, 0, frameRight, frameBottom})
        Le32(s, static_cast<uint32_t>(v));
    Le32(s, 0x464D4520);
    Le32(s, 0x10000);
    Le32(s, static_cast<uint32_t>(88 + Records.size() + end.size()));
    Le32(s, Count + 2);
    Le16(s, handles);
    Le16(s, 0);
    for (int i = 0; i < 3; ++i) // description size and offset, palette entries
        Le32(s, 0);
    for (uint32_t v : {960u, 960u, 254u, 254u})
        Le32(s, v);
    return s + Records + end;
}

// A 40-byte header with a positive height, followed by bottom-up padded BGR rows from Rows24.
std::string PackedDib24(const TImage& image) {
    std::string s;
    Le32(s, 40);
    Le32(s, static_cast<uint32_t>(image.Width));
    Le32(s, static_cast<uint32_t>(image.Height));
    Le16(s, 1);
    Le16(s, 24);
    for (int i = 0; i < 6; ++i)
        Le32(s, 0);
    s += Rows24(image);
    return s;
}

} // namespace qv::fixtures

namespace qv::fixtures {

namespace {

// Split a 32-bit value into the two 16-bit words a WMF record stores, low word first.
int32_t Lo(uint32_t v) {
    return static_cast<int32_t>(v & 0xFFFF);
}
int32_t Hi(uint32_t v) {
    return static_cast<int32_t>(v >> 16);
}

std::string Points16(const std::vector<int16_t>& xy) {
    std::string s;
    for (int16_t v : xy)
        Le16(s, static_cast<uint16_t>(v));
    return s;
}

} // namespace

// 2×2 opaque image: red, green, blue, white.
TImage SampleDibImage() {
    return {2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}};
}

std::string SampleWmf() {
    TWmfWriter w;
    w.Record(0x020B, {0, 0});    // SetWindowOrg y, x
    w.Record(0x020C, {50, 100}); // SetWindowExt y, x
    // Each brush splits its colour into low and high words. Objects take slots in creation order,
    // and the SelectObject indices below rely on that order.
    auto brush = [&w](uint32_t colorRef) { w.Record(0x02FC, {0, Lo(colorRef), Hi(colorRef), 0}); };
    brush(0x0000FF);                   // red, slot 0
    w.Record(0x012D, {0});             // SelectObject
    w.Record(0x02FA, {5, 0, 0, 0, 0}); // null pen, slot 1
    w.Record(0x012D, {1});
    w.Record(0x041B, {30, 50, 10, 10}); // Rectangle bottom, right, top, left
    brush(0xFF0000);                    // blue, slot 2
    w.Record(0x012D, {2});
    w.Record(0x0418, {45, 90, 5, 60}); // Ellipse
    brush(0x00FF00);                   // green, slot 3
    w.Record(0x012D, {3});
    w.Record(0x0324, {3, 20, 35, 30, 45, 10, 45}); // Polygon
    w.Record(0x02FA, {0, 1, 0, 0, 0});             // black pen, slot 4
    w.Record(0x012D, {4});
    w.Record(0x0214, {48, 0});  // MoveTo y, x
    w.Record(0x0213, {48, 99}); // LineTo
    // StretchDIB: rop, usage, source h, w, y, x, destination h, w, y, x.
    w.Record(0x0F43, {Lo(0xCC0020), Hi(0xCC0020), 0, 2, 2, 0, 0, 8, 8, 0, 0},
             PackedDib24(SampleDibImage()));
    return w.Build(0, 0, 100, 50);
}

std::string SampleEmf() {
    TEmfWriter e;
    e.Record(39, {1, 0, 0x0000FF, 0});   // CreateBrushIndirect 1: red
    e.Record(37, {1});                   // SelectObject
    e.Record(37, {int32_t(0x80000008)}); // the stock null pen
    e.Record(43, {10, 10, 50, 30});      // Rectangle
    e.Record(39, {2, 0, 0xFF0000, 0});   // blue
    e.Record(37, {2});
    e.Record(8, {60, 5, 90, 45, 2,  8,  4,  4, // PolyPolygon: bounds, 2 polygons, 8 points
                 60, 5, 90, 5,  90, 45, 60, 45, 70, 15, 80, 15, 80, 35, 70, 35});
    e.Record(39, {3, 0, 0x00FF00, 0}); // green
    e.Record(37, {3});
    e.Record(59, {});      // BeginPath
    e.Record(27, {5, 35}); // MoveToEx
    std::string bezier;    // PolyBezierTo16: bounds, count, 16-bit points
    // Bounds 5, 35, 35, 45 and a count of 3 points, followed by the three 16-bit points.
    for (uint32_t v : {5u, 35u, 35u, 45u, 3u})
        Le32(bezier, v);
    e.RecordBytes(88, bezier + Points16({15, 45, 25, 45, 35, 35}));
    e.Record(61, {});              // CloseFigure
    e.Record(60, {});              // EndPath
    e.Record(62, {0, 0, 100, 50}); // FillPath
    e.Record(38, {4, 0, 1, 0, 0}); // CreatePen 4: solid, width 1, black
    e.Record(37, {4});
    e.Record(27, {0, 48});
    e.Record(54, {99, 48}); // LineTo
    // StretchDIBits: bounds, destination x, y, source x, y, w, h, bitmap info
    // and bits (offsets from the record's start), usage, rop, destination w, h.
    const std::string dib = PackedDib24(SampleDibImage());
    // The bitmap info offset 80 is the 8-byte record header plus the 18 fields of 4 bytes. The
    // bits start 40 bytes later, at 120, after the bitmap header, and run for the rest of the DIB.
    e.RecordBytes(81, [&] {
        std::string f;
        for (int32_t v : {0, 0, 8, 8, 0, 0, 0, 0, 2, 2, 80, 40, 120, int32_t(dib.size() - 40), 0,
                          0xCC0020, 8, 8})
            Le32(f, static_cast<uint32_t>(v));
        return f + dib;
    }());
    e.Record(17, {8});                 // SetMapMode anisotropic
    e.Record(9, {200, 100});           // SetWindowExtEx
    e.Record(11, {100, 50});           // SetViewportExtEx
    e.Record(39, {5, 0, 0xFF00FF, 0}); // magenta
    e.Record(37, {5});
    e.Record(43, {180, 80, 200, 100});
    // The frame of 2646 × 1323 hundredths of a millimetre comes to 100 × 50 pixels at 96 per inch.
    return e.Build(2646, 1323);
}

namespace {

// Words of a string, two bytes each, padded with a zero byte.
std::vector<int32_t> TextWords(const std::string& text) {
    // Packs pairs of bytes little-endian into words; an odd final byte gets a zero high byte. "Hi"
    // becomes one word, 'H' | 'i' << 8.
    std::vector<int32_t> words;
    for (size_t i = 0; i < text.size(); i += 2)
        words.push_back(uint8_t(text[i]) | (i + 1 < text.size() ? uint8_t(text[i + 1]) << 8 : 0));
    return words;
}

} // namespace

std::string SampleTextWmf(bool extended) {
    TWmfWriter w;
    // CreateFontIndirect: height -20 (the em), width, escapement,
    // orientation, weight 700, then italic … character set (0), four bytes
    // and the face name in 32 bytes.
    std::vector<int32_t> font = {-20, 0, 0, 0, 700, 0, 0, 0, 0};
    std::string face = "Sans";
    // The face name is padded to 32 bytes, which becomes 16 words after the nine font fields.
    face.resize(32, '\0');
    for (int32_t word : TextWords(face))
        font.push_back(word);
    w.Record(0x02FB, font);
    w.Record(0x012D, {0});    // SelectObject
    w.Record(0x0102, {1});    // SetBkMode: transparent
    w.Record(0x0209, {0, 0}); // SetTextColor: black
    // The extended text record takes y, x, length and options before the text. The plain one takes
    // the length, then the text, then y and x.
    if (extended) {
        std::vector<int32_t> words = {5, 10, 2, 0}; // y, x, length, options
        for (int32_t word : TextWords("Hi"))
            words.push_back(word);
        w.Record(0x0A32, words);
    } else {
        std::vector<int32_t> words = {2};
        for (int32_t word : TextWords("Hi"))
            words.push_back(word);
        words.push_back(5);  // y
        words.push_back(10); // x
        w.Record(0x0521, words);
    }
    // Header with 96 as its inch value and room for one object, the font.
    return w.Build(0, 0, 100, 40, 96, 1);
}

std::string SampleTextEmf() {
    TEmfWriter e;
    // ExtCreateFontIndirectW: handle 1, LOGFONTW with 32-bit fields, the
    // flag and charset bytes, then the face in 32 UTF-16 units.
    std::string font;
    for (int32_t v : {1, -20, 0, 0, 0, 700})
        Le32(font, static_cast<uint32_t>(v));
    font += std::string(8, '\0');
    for (char c : std::string("Sans"))
        Le16(font, uint8_t(c));
    // "Sans" gives 4 UTF-16 units; 28 more zero units fill the 32-unit face.
    font.resize(font.size() + (32 - 4) * 2, '\0');
    e.RecordBytes(82, font);
    e.Record(37, {1}); // SelectObject
    e.Record(18, {1}); // SetBkMode: transparent
    e.Record(24, {0}); // SetTextColor: black
    // ExtTextOutW: bounds, graphics mode, scales, then the reference point,
    // count, string offset, options, rectangle, dx offset, and the string.
    std::string text;
    for (int32_t v : {0, 0, 100, 40, 1})
        Le32(text, static_cast<uint32_t>(v));
    for (int i = 0; i < 2; ++i)
        Le32(text, 0); // scales, not used here
    // The string offset 76 counts from the record start: 8 bytes of type and size, 28 bytes of
    // bounds, mode and scales, and the 40 bytes of these ten fields.
    for (int32_t v : {10, 5, 2, 8 + 28 + 40, 0, 0, 0, 0, 0, 0})
        Le32(text, static_cast<uint32_t>(v));
    Le16(text, 'H');
    Le16(text, 'i');
    e.RecordBytes(84, text);
    // 100 × 40 pixels at 96 dots per inch, in 0.01 mm.
    return e.Build(100 * 2540 / 96, 40 * 2540 / 96, 2);
}

} // namespace qv::fixtures
