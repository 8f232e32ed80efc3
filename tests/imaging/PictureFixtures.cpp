/*
 * Builds small test pictures in memory. Gradient makes an opaque 0xAARRGGBB image, and each Encode
 * function turns a TImage, or palette indices, into the bytes of a file. PNG, JPEG, TIFF and GIF
 * go through libpng, libjpeg, libtiff and giflib, with the output appended to a std::string. PCX
 * and ICO are put together byte by byte with the little-endian helpers. The three icon encoders
 * share IconHeader and IconFile, and the 32- and 24-bit ones also use AndMask; IconFile wraps a
 * BMP or PNG payload in a directory of one entry.
 */
#include "imaging/PictureFixtures.h"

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

// Each channel getter shifts its byte down and lets the uint8_t cast drop the rest, so
// R(0xFF112233) is 0x11 and A of the same value is 0xFF.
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

// Writes the low byte first. Le32 is two Le16 calls, low half first, so Le32(s, 40) appends 28 00
// 00 00.
void Le16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
void Le32(std::string& s, uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

// libpng's write callback: the io pointer that EncodePng registers is the output string, so each
// block is appended to it. PngFlush has nothing to flush.
void PngWrite(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}
void PngFlush(png_structp) {}

// BITMAPINFOHEADER for an icon picture: the height counts the AND mask too.
void IconHeader(std::string& s, const TImage& image, uint32_t bpp) {
    Le32(s, 40);
    Le32(s, static_cast<uint32_t>(image.Width));
    // An icon's BMP header counts the colour rows and the AND mask rows together, so a 5 × 6
    // picture declares height 12.
    Le32(s, static_cast<uint32_t>(image.Height * 2));
    Le16(s, 1);
    Le16(s, bpp);
    // Zeroes the six remaining BITMAPINFOHEADER fields, which bring the header to the 40 bytes
    // declared above.
    for (int i = 0; i < 6; ++i)
        Le32(s, 0);
}

void AndMask(std::string& s, const TImage& image, bool fromAlpha) {
    // Mask rows hold one bit per pixel, padded to a multiple of four bytes: width 5 gives 4 bytes
    // and width 33 gives 8.
    const size_t stride = (static_cast<size_t>(image.Width) + 31) / 32 * 4;
    // Rows are written bottom-up, in BMP order.
    for (int32_t y = image.Height - 1; y >= 0; --y) {
        std::string row(stride, '\0');
        // With fromAlpha false this loop never runs, so every mask row stays zero. Otherwise the
        // most significant bit comes first: a transparent pixel at x = 1 sets 0x40 in byte 0.
        for (int32_t x = 0; x < image.Width && fromAlpha; ++x)
            if (A(image.At(x, y)) < 128)
                row[size_t(x) / 8] = static_cast<char>(row[size_t(x) / 8] | 0x80 >> (x % 8));
        s += row;
    }
}

// The icon directory with one entry whose data follows it.
std::string IconFile(const TImage& image, uint32_t bpp, const std::string& data) {
    // The directory header holds reserved 0, type 1 and an image count of 1. The entry's width and
    // height bytes hold 0 for 256 and over.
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
    // The data offset is 22, the 6-byte header plus the 16-byte entry, so the payload follows the
    // directory with no gap.
    Le32(s, 22);
    return s + data;
}

// The header fields are, in order: manufacturer, version, encoding, bits per plane, the window
// from (0,0) to (width-1,height-1), 72 dpi, a zeroed 16-colour palette, a reserved byte, the plane
// count, bytes per plane line and palette type 1. It is padded to 128 bytes, and the fields fill
// the first 70.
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
    // The count lives in the low six bits of a 0xC0 byte, so a run holds at most 63 bytes. A lone
    // byte below 0xC0 goes out bare. For example, {5,5,5,0xC8} codes as C3 05 C1 C8.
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

TImage Gradient(int32_t width, int32_t height) {
    TImage image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Red rises across the width and green down the height. std::max keeps a width or
            // height of 1 from dividing by zero. For width 4, x = 1 gives 85 and x = 3 gives 255.
            const uint32_t r = uint32_t(x * 255 / std::max(1, width - 1));
            const uint32_t g = uint32_t(y * 255 / std::max(1, height - 1));
            // Blue makes a 16 × 16 checkerboard: 200 on alternate squares, and a small x XOR y
            // pattern on the others. These are the hard edges.
            const uint32_t b = ((x / 16 + y / 16) % 2) ? 200u : uint32_t((x ^ y) & 0x3F);
            image.Pixels[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | r << 16 | g << 8 | b;
        }
    return image;
}

std::string EncodePng(const TImage& image, TPngKind kind, bool interlaced) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, and the jump is turned into an exception.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png encoding failed");
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_compression_level(png, 6);
    // Indexed by TPngKind, so this table must list the colour types in the enum's order.
    static constexpr int kTypes[] = {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA,
                                     PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_GRAY,
                                     PNG_COLOR_TYPE_PALETTE};
    const int type = kTypes[static_cast<int>(kind)];
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width),
                 static_cast<png_uint_32>(image.Height), 8, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A palette picture takes its palette from the first 256 distinct colours.
    std::vector<uint32_t> palette;
    if (kind == TPngKind::Palette) {
        // Palette entries drop alpha, and the palette keeps the first 256 distinct colours in
        // pixel order.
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
    // With Adam7 libpng asks for seven passes. Each pass is fed every full row, and libpng picks
    // the pixels it needs.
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
                // The grey kinds use the green byte as the grey level.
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

std::string EncodeJpeg(const TImage& image, int quality, bool grey) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows buffer itself. After compressing, its bytes are copied
    // into the string and the buffer is freed.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(image.Width);
    c.image_height = static_cast<JDIMENSION>(image.Height);
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row;
    // jpeg_write_scanlines advances next_scanline, so this loop feeds rows top to bottom, one per
    // call.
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

std::string EncodeTiff(const TImage& image, TTiffKind kind) {
    // libtiff writes to a file; a temporary one is the simplest sink.
    char path[] = "/tmp/qv-fixture-XXXXXX";
    // mkstemp fills in the XXXXXX. TIFFClose later closes this descriptor, and the file is read
    // back by path and removed.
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
    // MINISWHITE makes a set bit black, so a pixel's bit is set when its green byte is below 128.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, mono ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    static constexpr int kCompression[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_CCITTFAX4,
                                           COMPRESSION_CCITTFAX3, COMPRESSION_PACKBITS};
    // Indexed by TTiffKind, so the table must follow the enum's order.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, kCompression[static_cast<int>(kind)]);
    // One strip holds every row.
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
    std::string out;
    // If the file cannot be reopened, the result is an empty string.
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

std::string EncodeGif(int32_t width, int32_t height, const std::vector<uint8_t>& indices,
                      const std::vector<uint32_t>& palette, int transparent, bool interlaced) {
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
    // The colour map size is the smallest power of two, at least 2, that holds the palette: 3
    // colours give 4 entries. The extra entries are value-initialised to black.
    int size = 2;
    while (size < static_cast<int>(palette.size()))
        size *= 2;
    std::vector<GifColorType> colours(static_cast<size_t>(size));
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = {R(palette[i]), G(palette[i]), B(palette[i])};
    ColorMapObject* map = GifMakeMapObject(size, colours.data());
    // Marks the file as GIF89, which the graphics control extension needs.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    if (transparent >= 0) {
        // Flag bit 1 marks the index in the last byte as transparent, and the delay is 0.
        const uint8_t control[4] = {1, 0, 0, static_cast<uint8_t>(transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    // GIF interlacing uses four passes starting at rows 0, 4, 2, 1 with steps 8, 8, 4, 2. For
    // height 5 the rows go out as 0, 4, 2, 1, 3.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int32_t y = interlaced ? kStart[pass] : 0; y < height;
             y += interlaced ? kStep[pass] : 1) {
            std::memcpy(line.data(), indices.data() + size_t(y) * size_t(width), line.size());
            EGifPutLine(gif, line.data(), width);
        }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

std::string EncodePcx24(const TImage& image) {
    // Each plane line is the width rounded up to an even count: width 5 gives 6. The R, G and B
    // planes follow one another in one coded row, with zero padding.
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
    // The byte 0x0C marks the trailing palette of 256 RGB triples. Entries past the given palette
    // are black.
    s += '\x0C';
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t c = i < palette.size() ? palette[i] : 0;
        s += static_cast<char>(R(c));
        s += static_cast<char>(G(c));
        s += static_cast<char>(B(c));
    }
    return s;
}

std::string EncodeIcon32(const TImage& image) {
    std::string data;
    IconHeader(data, image, 32);
    // BGRA pixels go out bottom-up. Four bytes per pixel need no row padding, and the AND mask
    // that follows stays clear.
    for (int32_t y = image.Height - 1; y >= 0; --y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint32_t c = image.At(x, y);
            data += {static_cast<char>(B(c)), static_cast<char>(G(c)), static_cast<char>(R(c)),
                     static_cast<char>(A(c))};
        }
    AndMask(data, image, false);
    return IconFile(image, 32, data);
}

std::string EncodeIcon24(const TImage& image) {
    std::string data;
    IconHeader(data, image, 24);
    // 24-bit rows pad to a multiple of four bytes: width 5 gives 15 bytes, padded to 16.
    const size_t stride = (size_t(image.Width) * 3 + 3) / 4 * 4;
    for (int32_t y = image.Height - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint32_t c = image.At(x, y);
            row += {static_cast<char>(B(c)), static_cast<char>(G(c)), static_cast<char>(R(c))};
        }
        row.resize(stride, '\0');
        data += row;
    }
    AndMask(data, image, true);
    return IconFile(image, 24, data);
}

std::string EncodeIconPng(const TImage& image) {
    // The payload is a whole PNG file, with 32 bits recorded in the directory entry.
    return IconFile(image, 32, EncodePng(image, TPngKind::Rgba));
}

} // namespace qv::fixtures
