// Our own ZSoft PCX decoder. The 128-byte header gives the window
// (xmin, ymin, xmax, ymax, inclusive), the bits per pixel of one plane, the
// number of planes and the bytes of one plane's row; the rows follow, each
// plane after the other, usually run-length coded (a byte C0..FF repeats the
// next byte its low six bits times; runs may cross rows). 256-colour files end
// with 0x0C and a 768-byte palette.
#include "common/ByteReader.h"
#include "imaging/PictureDecoders.h"

#include <array>
#include <vector>

namespace qv {

namespace {

// Decodes a PCX file into a TQVBitmap. Decode validates the header and accepts four layouts: 1-bit
// mono, 1-bit planar with 2 to 4 planes, packed 2, 4 or 8-bit indices, and 8-bit RGB with 3 or 4
// planes. It builds a palette, then pulls one line of all planes per row from TPcxReader. The
// reader keeps its position and any unfinished run between calls, so rows are read top to bottom.
constexpr size_t kHeaderSize = 128;
// The 0x0C marker plus the 768-byte palette after it, at the very end of the file.
constexpr size_t kTailPaletteSize = 769;

uint32_t Rgb(std::string_view b, size_t i) {
    return uint32_t{static_cast<uint8_t>(b[i])} << 16 |
           uint32_t{static_cast<uint8_t>(b[i + 1])} << 8 | static_cast<uint8_t>(b[i + 2]);
}

// Hands out the bytes of the picture's rows, expanding runs.
class TPcxReader {
public:
    TPcxReader(std::string_view data, bool coded) : Data(data), Coded(coded) {}

    // Fetches a new run whenever the current one is used up; runs carry over between calls, so one
    // begun in a row ends in the next.
    bool Fill(uint8_t* out, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (Left == 0 && !Next())
                return false;
            out[i] = Value;
            --Left;
        }
        return true;
    }

private:
    // A count byte of 0xC0 or above is followed by its value; other bytes, or any byte when
    // uncoded, are runs of one. A zero count (0xC0) gives nothing, so the following byte is read
    // instead.
    bool Next() {
        if (Pos >= Data.size())
            return false;
        auto b = static_cast<uint8_t>(Data[Pos++]);
        if (Coded && b >= 0xC0) {
            if (Pos >= Data.size())
                return false;
            Left = b & 0x3Fu;
            Value = static_cast<uint8_t>(Data[Pos++]);
            return Left > 0 || Next();
        }
        Left = 1;
        Value = b;
        return true;
    }

    std::string_view Data;
    bool Coded;
    size_t Pos = 0;
    uint32_t Left = 0;
    uint8_t Value = 0;
};

std::string Decode(std::string_view b, TQVBitmap& bitmap) {
    if (b.size() < kHeaderSize || static_cast<uint8_t>(b[0]) != 0x0A)
        return "not a PCX file";
    const uint8_t encoding = static_cast<uint8_t>(b[2]);
    const uint32_t bits = static_cast<uint8_t>(b[3]);
    // The window is inclusive, so 0 to 9 gives 10 pixels; int64 lets a max below the min go
    // negative, which the check below rejects.
    const int64_t width = int64_t{Le16(b, 8)} - Le16(b, 4) + 1;
    const int64_t height = int64_t{Le16(b, 10)} - Le16(b, 6) + 1;
    const uint32_t planes = static_cast<uint8_t>(b[65]);
    const uint32_t planeBytes = Le16(b, 66);
    if (encoding > 1)
        return "unknown encoding";
    if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels)
        return "bad picture size";
    const bool mono = bits == 1 && planes == 1;
    const bool planar = bits == 1 && planes >= 2 && planes <= 4;
    const bool packed = (bits == 2 || bits == 4 || bits == 8) && planes == 1;
    const bool rgb = bits == 8 && (planes == 3 || planes == 4);
    if (!mono && !planar && !packed && !rgb)
        return "unsupported depth";
    // Each plane row must hold width pixels, so indexing by x stays inside it; width 10 at 1 bit
    // needs planeBytes of at least 2.
    if (uint64_t{planeBytes} * 8 < static_cast<uint64_t>(width) * bits)
        return "rows shorter than the picture";

    std::array<uint32_t, 256> palette{};
    std::string_view data = b.substr(kHeaderSize);
    if (bits == 8 && planes == 1) {
        // Without the trailing palette the indices are taken as grey levels.
        const bool tail = b.size() >= kHeaderSize + kTailPaletteSize &&
                          static_cast<uint8_t>(b[b.size() - kTailPaletteSize]) == 0x0C;
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = tail ? Rgb(b, b.size() - 768 + i * 3) : i * 0x010101u;
        if (tail)
            data.remove_suffix(kTailPaletteSize);
    } else {
        // Other depths take 16 three-byte entries from header offset 16; RGB ignores them.
        for (size_t i = 0; i < 16; ++i)
            palette[i] = Rgb(b, 16 + i * 3);
    }

    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    if (!bitmap.Create(w, h, mono ? TQVBitmap::TFormat::kMono : TQVBitmap::TFormat::kRgb888))
        return "picture too large";
    TPcxReader reader(data, encoding == 1);
    std::vector<uint8_t> line(size_t{planeBytes} * planes);
    for (int32_t y = 0; y < h; ++y) {
        if (!reader.Fill(line.data(), line.size()))
            return "pixel data truncated";
        uint8_t* row = bitmap.ScanLine(y);
        if (mono) {
            const size_t full = static_cast<size_t>(w) / 8;
            for (size_t i = 0; i < full; ++i)
                row[i] = line[i];
            // Only the top w % 8 bits of the last byte are kept: w = 10 gives mask 0xFF00 >> 2 =
            // 0x3FC0, whose low byte 0xC0 keeps two bits.
            if (w % 8)
                row[full] = static_cast<uint8_t>(line[full] & (0xFF00 >> (w % 8)));
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            uint32_t colour = 0;
            if (rgb) {
                colour = uint32_t{line[x]} << 16 | uint32_t{line[planeBytes + x]} << 8 |
                         line[size_t{planeBytes} * 2 + x];
            } else if (planar) {
                uint32_t index = 0;
                // Bit p of the index comes from plane p, giving indices 0..15 with 4 planes.
                for (uint32_t p = 0; p < planes; ++p)
                    index |= (line[p * planeBytes + x / 8] >> (7 - x % 8) & 1u) << p;
                colour = palette[index];
            } else {
                // Pixels fill bytes from the high bits down: at 2 bits, pixel 5 has shift 8 - 2 -
                // 1 * 2 = 4 and is masked with 3.
                const uint32_t perByte = 8 / bits;
                const uint32_t shift = 8 - bits - (x % perByte) * bits;
                colour = palette[line[x / perByte] >> shift & ((1u << bits) - 1)];
            }
            row[x * 3] = static_cast<uint8_t>(colour >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(colour >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(colour);
        }
    }
    return {};
}

} // namespace

TDecodeResult DecodePcx(std::string_view bytes) {
    return RunDecoder([bytes](TDecodedPicture& out) { return Decode(bytes, out.Bitmap); });
}

} // namespace qv
