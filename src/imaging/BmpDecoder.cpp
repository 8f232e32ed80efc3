/*
 * Decodes BMP data into a TQVBitmap: 1-bit for a plain black-and-white picture, 24-bit RGB for
 * everything else. Packed DIBs and device-dependent bitmap bits are wrapped in a synthetic BMP
 * file so they take the same path. A TBmpDecoder holds the reader, the parsed header and the
 * palette. Decode calls ReadHeader first, checks the compression against the depth, sets default
 * masks and calls ReadMasksAndPalette, then hands the pixels to the RLE, black-and-white or row
 * decoder. Run discards the picture whenever Decode reports an error, so callers get either a
 * whole result or an error.
 */
#include "imaging/BmpDecoder.h"
#include "common/ByteReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// Offsets in this file count from the start of the file. The second header begins right after
// these 14 bytes, and its first four bytes give its size, which tells a core header (12) from an
// info header (40 and its extensions).
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

// Values of the header's compression field; Decode accepts only these five.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

using TReader = TByteReader;

// One colour channel of a bit-field pixel, scaled to 0..255.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint64_t Max = 0;

    // Shift is the position of the mask's lowest set bit and Max the channel's largest raw value:
    // mask 0x7C00 gives Shift 10 and Max 31. A zero mask leaves Max at 0, and Of then yields 0.
    explicit TChannel(uint32_t mask = 0) : Mask(mask) {
        if (mask == 0)
            return;
        Shift = std::countr_zero(mask);
        Max = mask >> Shift;
    }
    // Scales the raw value linearly to 0..255: with Max 31, a raw 31 gives 255 and a raw 16 gives
    // 16 * 255 / 31 = 131. The 64-bit product keeps a full 32-bit mask from overflowing.
    uint8_t Of(uint32_t pixel) const {
        if (Max == 0)
            return 0;
        return static_cast<uint8_t>(uint64_t{(pixel & Mask) >> Shift} * 255 / Max);
    }
};

// The header fields the decoder uses, filled from either header type; Masks hold red, green and
// blue in that order.
struct THeader {
    uint32_t Size = 0;
    int64_t Width = 0;
    int64_t Height = 0; // positive; TopDown tells the row order
    bool TopDown = false;
    uint32_t Bpp = 0;
    uint32_t Compression = kRgb;
    uint32_t ColorsUsed = 0;
    std::array<uint32_t, 3> Masks{};
};

using TPalette = std::vector<uint32_t>; // 0xRRGGBB

class TBmpDecoder {
public:
    explicit TBmpDecoder(std::string_view bytes) : R{bytes} {}

    TBmpResult Run() {
        TBmpResult result;
        // Decode fills the result's bitmap directly; on error Run resets the partly filled picture
        // below.
        result.Error = Decode(result.Picture.Bitmap);
        if (!result.Ok())
            result.Picture = {};
        return result;
    }

private:
    TReader R;
    THeader H;
    TPalette Palette;

    std::string Decode(TQVBitmap& out);
    std::string ReadHeader();
    std::string ReadMasksAndPalette(size_t& end);
    void PutIndex(TQVBitmap& out, int32_t x, int32_t y, uint32_t index) const;
    void DecodeRows(TQVBitmap& out, size_t offset);
    void DecodeRle(TQVBitmap& out, size_t offset);
    bool BlackAndWhite(bool& inverted) const;
};

// Needs the 14-byte file header plus the header-size field. A core header holds unsigned 16-bit
// width and height, so it is never top-down, while an info header's are signed 32-bit values.
std::string TBmpDecoder::ReadHeader() {
    if (!R.Has(0, kFileHeaderSize + 4) || R.B.substr(0, 2) != "BM")
        return "not a BMP file";
    H.Size = R.U32(kFileHeaderSize);
    const size_t h = kFileHeaderSize;
    if (H.Size == kCoreHeaderSize) {
        if (!R.Has(h, kCoreHeaderSize))
            return "truncated header";
        H.Width = R.U16(h + 4);
        H.Height = R.U16(h + 6);
        H.Bpp = R.U16(h + 10);
        return {};
    }
    // The info header and its V2..V5 extensions share their first 40 bytes.
    if (H.Size != 40 && H.Size != 52 && H.Size != 56 && H.Size != 108 && H.Size != 124)
        return "unsupported header size";
    if (!R.Has(h, H.Size))
        return "truncated header";
    // The casts make the 32-bit fields signed before they widen, so a stored height of -100
    // arrives as -100, not 4294967196.
    H.Width = static_cast<int32_t>(R.U32(h + 4));
    H.Height = static_cast<int32_t>(R.U32(h + 8));
    if (H.Height < 0) {
        H.TopDown = true;
        H.Height = -H.Height;
    }
    H.Bpp = R.U16(h + 14);
    H.Compression = R.U32(h + 16);
    H.ColorsUsed = R.U32(h + 32);
    // Headers of 52 bytes and more carry the red, green and blue masks at header offsets 40, 44
    // and 48. A 40-byte header with bit fields has them after it instead, and ReadMasksAndPalette
    // reads them there.
    if (H.Size >= 52)
        H.Masks = {R.U32(h + 40), R.U32(h + 44), R.U32(h + 48)};
    return {};
}

// Reads the bit masks (when they follow an info header) and the palette; end
// receives the offset just past them.
std::string TBmpDecoder::ReadMasksAndPalette(size_t& end) {
    // Starts right after the header. For a 40-byte header with bit fields the masks follow: three
    // for kBitFields, four for kAlphaBitFields. The fourth (alpha) mask is not stored, but its 4
    // bytes are counted in end.
    end = kFileHeaderSize + H.Size;
    const bool fields = H.Compression == kBitFields || H.Compression == kAlphaBitFields;
    if (fields && H.Size == kInfoHeaderSize) {
        const size_t count = H.Compression == kAlphaBitFields ? 4 : 3;
        if (!R.Has(end, count * 4))
            return "truncated bit masks";
        H.Masks = {R.U32(end), R.U32(end + 4), R.U32(end + 8)};
        end += count * 4;
    }
    // A palette is read here only at depths of 8 bits or less, even when ColorsUsed is set.
    if (H.Bpp > 8)
        return {};
    const uint32_t most = 1u << H.Bpp;
    // A count of 0, or one above what the depth can index, means the full 1 << Bpp entries: 8 bits
    // with ColorsUsed 0 gives 256.
    uint32_t count = H.ColorsUsed == 0 || H.ColorsUsed > most ? most : H.ColorsUsed;
    // Core palettes hold 3-byte entries; info palettes hold 4-byte ones with a spare fourth byte.
    const size_t entry = H.Size == kCoreHeaderSize ? 3 : 4;
    // A core header has no colour count: the palette fills the gap up to the
    // pixels, and may be shorter than the depth allows.
    const size_t offset = R.U32(10);
    // For example, an 8-bit core picture whose pixels start 14 + 12 + 48 bytes in gets 48 / 3 = 16
    // entries.
    if (H.Size == kCoreHeaderSize && offset > end)
        count = static_cast<uint32_t>(std::min<size_t>(most, (offset - end) / entry));
    if (!R.Has(end, count * entry))
        return "truncated palette";
    Palette.resize(count);
    // Entries are stored blue, green, red, and are packed here as 0xRRGGBB.
    for (uint32_t i = 0; i < count; ++i, end += entry)
        Palette[i] = uint32_t{R.U8(end + 2)} << 16 | uint32_t{R.U8(end + 1)} << 8 | R.U8(end);
    return {};
}

// A two-colour palette of exactly black and white keeps the picture 1-bit.
bool TBmpDecoder::BlackAndWhite(bool& inverted) const {
    // Only uncompressed 1-bit pictures with exactly two entries qualify. inverted reports that
    // index 0 is white, so the bits must be flipped to match the layout of a black-first palette.
    if (H.Bpp != 1 || H.Compression != kRgb || Palette.size() != 2)
        return false;
    if (Palette[0] == 0 && Palette[1] == 0xFFFFFF) {
        inverted = false;
        return true;
    }
    if (Palette[0] == 0xFFFFFF && Palette[1] == 0) {
        inverted = true;
        return true;
    }
    return false;
}

// Indexes beyond a short palette are black.
void TBmpDecoder::PutIndex(TQVBitmap& out, int32_t x, int32_t y, uint32_t index) const {
    const uint32_t c = index < Palette.size() ? Palette[index] : 0;
    // Writes one RGB888 pixel as red, green and blue bytes; x and y must already lie inside the
    // bitmap.
    uint8_t* p = out.ScanLine(y) + static_cast<size_t>(x) * 3;
    p[0] = static_cast<uint8_t>(c >> 16);
    p[1] = static_cast<uint8_t>(c >> 8);
    p[2] = static_cast<uint8_t>(c);
}

std::string TBmpDecoder::Decode(TQVBitmap& out) {
    if (std::string e = ReadHeader(); !e.empty())
        return e;
    // The sign of the height has already been folded into TopDown, so only a negative width or a
    // zero dimension fails here.
    if (H.Width <= 0 || H.Height <= 0)
        return "empty or negative size";
    // Both operands are 64-bit and each dimension fits in 32 bits, so the product cannot overflow.
    if (H.Width * H.Height > kMaxPicturePixels)
        return "picture too large";

    const bool rle = H.Compression == kRle8 || H.Compression == kRle4;
    switch (H.Compression) {
    case kRgb:
        if (H.Bpp != 1 && H.Bpp != 4 && H.Bpp != 8 && H.Bpp != 16 && H.Bpp != 24 && H.Bpp != 32)
            return "unsupported bit depth";
        break;
    case kRle8:
    case kRle4:
        if (H.Bpp != (H.Compression == kRle8 ? 8u : 4u))
            return "RLE compression does not match the bit depth";
        // Run-length rows can only run upwards.
        if (H.TopDown)
            return "top-down RLE picture";
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (H.Bpp != 16 && H.Bpp != 32)
            return "bit fields need 16 or 32 bits per pixel";
        break;
    default:
        return "unsupported compression";
    }
    if (H.Size == kCoreHeaderSize && H.Compression != kRgb)
        return "unsupported compression";
    // Uncompressed 16- and 32-bit pictures get the fixed 5-5-5 and 8-8-8 layouts. Bit-field
    // pictures keep the masks their header gave, or read them next.
    if (H.Compression == kRgb && H.Bpp == 16)
        H.Masks = {0x7C00, 0x03E0, 0x001F};
    else if (H.Compression == kRgb && H.Bpp == 32)
        H.Masks = {0xFF0000, 0x00FF00, 0x0000FF};

    size_t end = 0;
    if (std::string e = ReadMasksAndPalette(end); !e.empty())
        return e;

    // A zero offset is written by some tools; the pixels then follow the palette.
    size_t offset = R.U32(10);
    if (offset == 0)
        offset = end;
    // The offset is checked only against the file size here; the truncation test and the per-row
    // checks below handle rows that run past the end.
    if (offset > R.B.size())
        return "pixel data offset beyond the file";

    const auto width = static_cast<int32_t>(H.Width);
    const auto height = static_cast<int32_t>(H.Height);
    if (rle) {
        if (!out.Create(width, height, TQVBitmap::TFormat::kRgb888))
            return "picture too large";
        DecodeRle(out, offset);
        return {};
    }

    // Uncompressed data may lack at most its last row (writers that leave out
    // the final padding); anything shorter lies about its size.
    const uint64_t stride = (static_cast<uint64_t>(H.Width) * H.Bpp + 31) / 32 * 4;
    const uint64_t need = stride * static_cast<uint64_t>(H.Height);
    // offset is known to be at most the size, so the subtraction cannot wrap. With stride 32 and
    // 10 rows (need 320), 288 bytes after the offset still pass.
    if (R.B.size() - offset + stride < need)
        return "pixel data truncated";

    bool inverted = false;
    if (BlackAndWhite(inverted)) {
        if (!out.Create(width, height, TQVBitmap::TFormat::kMono))
            return "picture too large";
        const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        for (int32_t r = 0; r < height; ++r) {
            const uint64_t at = offset + stride * static_cast<uint64_t>(r);
            // A row that runs past the end stops the copy; rows not reached keep what Create gave
            // them.
            if (!R.Has(at, rowBytes))
                break;
            uint8_t* dst = out.ScanLine(H.TopDown ? r : height - 1 - r);
            // After the copy, the bits past the width are cleared. For width 10, 2 bits are used
            // in the last byte, and 0xFF00 >> 2 cut to 8 bits is 0xC0, which keeps just those two
            // top bits.
            for (size_t i = 0; i < rowBytes; ++i)
                dst[i] = inverted ? static_cast<uint8_t>(~R.U8(at + i)) : R.U8(at + i);
            // Bits past the width are padding; keep them clear.
            if (width % 8)
                dst[rowBytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
        }
        return {};
    }
    if (!out.Create(width, height, TQVBitmap::TFormat::kRgb888))
        return "picture too large";
    DecodeRows(out, offset);
    return {};
}

void TBmpDecoder::DecodeRows(TQVBitmap& out, size_t offset) {
    const int32_t width = out.Width();
    const int32_t height = out.Height();
    // The same stride as in Decode. rowBytes is the unpadded part that must be present for a row
    // to be decoded at all.
    const uint64_t stride = (static_cast<uint64_t>(width) * H.Bpp + 31) / 32 * 4;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * H.Bpp + 7) / 8;
    const TChannel red(H.Masks[0]), green(H.Masks[1]), blue(H.Masks[2]);
    for (int32_t r = 0; r < height; ++r) {
        const uint64_t at = offset + stride * static_cast<uint64_t>(r);
        if (!R.Has(at, rowBytes))
            break;
        // Bottom-up files store the picture's last row first.
        const int32_t y = H.TopDown ? r : height - 1 - r;
        uint8_t* dst = out.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            switch (H.Bpp) {
            case 1:
            case 4:
            case 8: {
                // Indexed pixels are packed most significant bits first. At 4 bits, x 2 reads the
                // high nibble of byte 1 (shift 8 - 4 - 0 = 4), and x 3 reads its low nibble (shift
                // 0).
                const uint64_t bit = static_cast<uint64_t>(x) * H.Bpp;
                const uint8_t byte = R.U8(at + bit / 8);
                const uint32_t index = byte >> (8 - H.Bpp - bit % 8) & ((1u << H.Bpp) - 1);
                PutIndex(out, x, y, index);
                break;
            }
            case 24: {
                // 24-bit pixels are stored blue, green, red and are written out in reverse order.
                const size_t p = at + static_cast<size_t>(x) * 3;
                dst[x * size_t{3}] = R.U8(p + 2);
                dst[x * size_t{3} + 1] = R.U8(p + 1);
                dst[x * size_t{3} + 2] = R.U8(p);
                break;
            }
            default: {
                // 16- and 32-bit pixels are read as little-endian words and split by the masks;
                // for 32-bit RGB the default masks leave the top byte unused.
                const size_t p = at + static_cast<size_t>(x) * (H.Bpp / 8);
                const uint32_t v = H.Bpp == 16 ? R.U16(p) : R.U32(p);
                dst[x * size_t{3}] = red.Of(v);
                dst[x * size_t{3} + 1] = green.Of(v);
                dst[x * size_t{3} + 2] = blue.Of(v);
                break;
            }
            }
        }
    }
}

// Runs, absolute runs and the escapes (end of line, end of picture, delta).
// Pixels past a row's end are dropped; the stream ends at the end of the
// picture, the end of the data or the top row, whichever comes first.
void TBmpDecoder::DecodeRle(TQVBitmap& out, size_t pos) {
    // Widened to 64 bits so that delta escapes and clipped runs can move x and row far past the
    // bitmap without overflow.
    const int64_t width = out.Width();
    const int64_t height = out.Height();
    const bool four = H.Compression == kRle4;
    int64_t x = 0;
    int64_t row = 0; // from the bottom
    // put writes only inside the row but always advances x, so pixels past the width are counted
    // and dropped.
    auto put = [&](uint32_t index) {
        if (x < width)
            PutIndex(out, static_cast<int32_t>(x), static_cast<int32_t>(height - 1 - row), index);
        ++x;
    };
    // row counts up from the bottom row, so reaching height means the top row has been passed.
    while (row < height && R.Has(pos, 2)) {
        const uint32_t count = R.U8(pos);
        const uint32_t value = R.U8(pos + 1);
        pos += 2;
        if (count > 0) {
            // n clips the run to what is left of the row, and is zero once x is past it. The rest
            // of count is added to x afterwards, so x still ends count pixels on. RLE4 runs
            // alternate the high and low nibble of value.
            const int64_t n = std::min<int64_t>(count, std::max<int64_t>(width - x, 0));
            for (int64_t i = 0; i < n; ++i)
                put(four ? (i % 2 ? value & 0x0F : value >> 4) : value);
            x += count - n;
            continue;
        }
        if (value == 0) {
            x = 0;
            ++row;
            continue;
        }
        if (value == 1)
            return;
        // A delta moves right by its first byte and up by its second, both unsigned; the position
        // may land outside the picture.
        if (value == 2) {
            if (!R.Has(pos, 2))
                return;
            x += R.U8(pos);
            row += R.U8(pos + 1);
            pos += 2;
            continue;
        }
        // An absolute run of `value` pixels, padded to a 16-bit boundary.
        const size_t bytes = four ? (value + 1) / 2 : value;
        if (!R.Has(pos, bytes))
            return;
        for (uint32_t i = 0; i < value && x < width; ++i) {
            const uint8_t b = R.U8(pos + (four ? i / 2 : i));
            put(four ? (i % 2 ? b & 0x0F : b >> 4) : b);
        }
        // Absolute data is padded to an even byte count: an RLE4 run of 5 pixels takes 3 bytes
        // plus 1 pad byte. Pixels past the width are not drawn, but pos still skips all of them.
        pos += bytes + (bytes & 1);
    }
}

} // namespace

TBmpResult DecodeBmp(std::string_view bytes) {
    return TBmpDecoder(bytes).Run();
}

} // namespace qv

namespace qv {

// Works the pixel start out from the header alone. A core header carries 3-byte entries for all 1
// << bpp colours, so an 8-bit core DIB starts at 12 + 768 = 780. An 8-bit info header with count 0
// starts at 40 + 1024 = 1064. A result past the data is returned as 0.
size_t PackedDibPixelOffset(std::string_view dib) {
    const TReader r{dib};
    if (!r.Has(0, 4))
        return 0;
    const uint32_t size = r.U32(0);
    if (size == kCoreHeaderSize) {
        if (!r.Has(0, kCoreHeaderSize))
            return 0;
        const uint32_t bpp = r.U16(10);
        return kCoreHeaderSize + (bpp <= 8 ? size_t{3} << bpp : 0);
    }
    if (size < kInfoHeaderSize || !r.Has(0, kInfoHeaderSize))
        return 0;
    const uint32_t bpp = r.U16(14);
    const uint32_t compression = r.U32(16);
    // Deeper pictures may still carry a colour table, as a hint for displays.
    const uint64_t used = r.U32(32);
    // Above 8 bits the count field alone sizes the table, and 0 there means no table.
    const uint64_t most = bpp <= 8 ? uint64_t{1} << bpp : used;
    const uint64_t palette = used == 0 || used > most ? most : used;
    uint64_t offset = size + palette * 4;
    // Only a 40-byte header is followed by masks: 12 bytes for three, 16 for four.
    if (size == kInfoHeaderSize && (compression == kBitFields || compression == kAlphaBitFields))
        offset += compression == kBitFields ? 12 : 16;
    return offset > dib.size() ? 0 : static_cast<size_t>(offset);
}

namespace {

// Writes count little-endian bytes of value starting at at; the string must already be long
// enough.
void PutLittleEndian(std::string& bytes, size_t at, uint32_t value, size_t count) {
    for (size_t k = 0; k < count; ++k)
        bytes[at + k] = static_cast<char>(value >> (8 * k) & 0xFF);
}

// A BMP file header for `size` bytes after it whose pixels start `offset`
// bytes in.
std::string FileHeader(size_t size, size_t offset) {
    // The total-size field is clamped to 32 bits. The pixel-offset field also counts the 14
    // file-header bytes.
    std::string header(kFileHeaderSize, '\0');
    header[0] = 'B';
    header[1] = 'M';
    PutLittleEndian(header, 2,
                    static_cast<uint32_t>(std::min<size_t>(kFileHeaderSize + size, UINT32_MAX)), 4);
    PutLittleEndian(header, 10, static_cast<uint32_t>(kFileHeaderSize + offset), 4);
    return header;
}

} // namespace

TDecodeResult DecodePackedDib(std::string_view dib, int32_t height) {
    const size_t offset = PackedDibPixelOffset(dib);
    if (offset == 0) {
        TDecodeResult bad;
        bad.Error = "bad bitmap header";
        return bad;
    }
    // A file header in front lets the BMP decoder read it as it stands.
    std::string file = FileHeader(dib.size(), offset);
    file += dib;
    // The override goes into the info header's height field, 8 bytes into the DIB; core headers
    // keep their own height.
    if (height > 0 && TReader{dib}.U32(0) >= kInfoHeaderSize)
        PutLittleEndian(file, kFileHeaderSize + 8, static_cast<uint32_t>(height), 4);
    return DecodeBmp(file);
}

TDecodeResult DecodeDeviceBitmap(std::string_view bits, int32_t width, int32_t height,
                                 int bitsPerPixel, int widthBytes) {
    TDecodeResult bad;
    const int bpp = bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 24 && bpp != 32) {
        bad.Error = "unsupported device bitmap depth";
        return bad;
    }
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPicturePixels) {
        bad.Error = "bad bitmap size";
        return bad;
    }
    const int64_t rowBits = int64_t{width} * bpp;
    // Source rows are widthBytes apart or, by default, padded to 16 bits; the BMP rows written
    // here are padded to 32 bits. Width 10 at 1 bit gives from 2 and to 4.
    const int64_t from = widthBytes > 0 ? widthBytes : (rowBits + 15) / 16 * 2;
    const int64_t to = (rowBits + 31) / 32 * 4;
    // A row spacing too small for the row's pixels is refused.
    if (from * 8 < rowBits) {
        bad.Error = "rows too short";
        return bad;
    }
    // The size comes from the text around the bits: bits that cannot fill it
    // are damage, not a picture to make up in black.
    if (int64_t(bits.size()) < from * height) {
        bad.Error = "bitmap data cut short";
        return bad;
    }
    // As a BMP file drawn from the top: its rows are 4-byte aligned.
    static constexpr uint8_t kStandard16[16][3] = {
        {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
        {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    // 1-bit pictures get a black-and-white palette, so DecodeBmp keeps them 1-bit. 4-bit pictures
    // get the 16 colours above. 24- and 32-bit pictures get no palette.
    const int colours = bpp == 1 ? 2 : bpp == 4 ? 16 : 0;
    const size_t header = kInfoHeaderSize + size_t(colours) * 4;
    const size_t pixels = size_t(to) * size_t(height);
    std::string file = FileHeader(header + pixels, header);
    file.resize(kFileHeaderSize + header + pixels, '\0');
    auto put = [&file](size_t at, uint32_t v, size_t n) {
        PutLittleEndian(file, kFileHeaderSize + at, v, n);
    };
    put(0, kInfoHeaderSize, 4);
    put(4, static_cast<uint32_t>(width), 4);
    // A negative height marks the rows as stored from the top, matching the source order. The
    // compression field stays 0 (uncompressed), and the plane count is 1.
    put(8, static_cast<uint32_t>(-height), 4);
    put(12, 1, 2);
    put(14, static_cast<uint32_t>(bpp), 2);
    put(32, static_cast<uint32_t>(colours), 4);
    for (int i = 0; i < colours; ++i) {
        const uint8_t* c = bpp == 1 ? kStandard16[i == 0 ? 0 : 15] : kStandard16[i];
        // Palette entries are stored blue, green, red, with a zero fourth byte.
        put(kInfoHeaderSize + size_t(i) * 4,
            uint32_t{c[2]} | uint32_t{c[1]} << 8 | uint32_t{c[0]} << 16, 4);
    }
    char* out = file.data() + kFileHeaderSize + header;
    // Copies min(from, to) bytes per row and leaves the rest zero. from covers at least the row's
    // bits, so every pixel comes across.
    const size_t row = static_cast<size_t>(std::min(from, to));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(out + size_t(to) * size_t(y), bits.data() + from * y, row);
    return DecodeBmp(file);
}

} // namespace qv
