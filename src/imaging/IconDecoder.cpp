// Our own Windows icon decoder. The directory (IconDirectory.h) points at
// pictures that are PNG files or headerless BMPs whose height counts the
// colour rows and the AND mask's rows together.
#include "common/ByteReader.h"
#include "imaging/BmpDecoder.h"
#include "imaging/IconDirectory.h"
#include "imaging/PictureDecoders.h"

#include <algorithm>

namespace qv {

namespace {

// The entry with the largest picture, the deepest among equals; null for
// none.
const TIconEntry* PickEntry(const TIconDirectory& dir) {
    // The key puts Area() above the 16-bit bit count, so a larger Area() always wins and depth
    // only breaks ties; on equal keys the first entry stays.
    const TIconEntry* best = nullptr;
    uint64_t bestKey = 0;
    for (const TIconEntry& entry : dir.Entries) {
        const uint64_t key = entry.Area() << 16 | entry.BitCount;
        if (!best || key > bestKey) {
            best = &entry;
            bestKey = key;
        }
    }
    return best;
}

// A fully opaque grey mask, used whenever the picture brings no alpha of its own.
TQVBitmap OpaqueAlpha(int32_t width, int32_t height) {
    TQVBitmap alpha;
    alpha.Create(width, height, TQVBitmap::TFormat::kGrey8);
    for (int32_t y = 0; y < height; ++y)
        std::fill_n(alpha.ScanLine(y), width, uint8_t{0xFF});
    return alpha;
}

std::string DecodeDib(std::string_view dib, TDecodedPicture& out) {
    if (dib.size() < 40)
        return "truncated icon header";
    const auto width = static_cast<int32_t>(Le32(dib, 4));
    const auto fullHeight = static_cast<int32_t>(Le32(dib, 8));
    const uint32_t bpp = Le16(dib, 14);
    const uint32_t compression = Le32(dib, 16);
    if (Le32(dib, 0) < 40 || width <= 0 || fullHeight < 2)
        return "bad icon header";
    // The header height counts colour and mask rows together: a full height of 64 gives 32.
    const int32_t height = fullHeight / 2;
    if (int64_t{width} * height > kMaxPicturePixels)
        return "picture too large";
    TDecodeResult colour = DecodePackedDib(dib, height);
    if (!colour.Ok())
        return colour.Error;
    out.Bitmap = std::move(colour.Picture.Bitmap);
    if (out.Bitmap.Width() != width || out.Bitmap.Height() != height)
        return "unexpected icon size";

    const uint64_t xorStart = PackedDibPixelOffset(dib);
    // Rows are padded to 4 bytes: a width of 5 at 24 bpp takes 15 bytes, stored as 16, and its
    // mask row takes 4.
    const uint64_t xorStride = (uint64_t{static_cast<uint32_t>(width)} * bpp + 31) / 32 * 4;
    const uint64_t andStart = xorStart + xorStride * static_cast<uint64_t>(height);
    const uint64_t andStride = (uint64_t{static_cast<uint32_t>(width)} + 31) / 32 * 4;
    TQVBitmap alpha = OpaqueAlpha(width, height);
    // An uncompressed 32 bpp picture takes alpha from each pixel's fourth byte; other depths use
    // the AND mask only when all its rows lie within the data.
    const bool fromPixels = bpp == 32 && compression == 0 && andStart <= dib.size();
    const bool fromMask =
        !fromPixels && andStart + andStride * static_cast<uint64_t>(height) <= dib.size();
    // Rows are stored bottom-up. Without a mask the icon is opaque.
    for (int32_t y = 0; y < height && (fromPixels || fromMask); ++y) {
        uint8_t* to = alpha.ScanLine(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            if (fromPixels) {
                to[x] = static_cast<uint8_t>(dib[xorStart + xorStride * y + size_t(x) * 4 + 3]);
                continue;
            }
            const auto maskByte =
                static_cast<uint8_t>(dib[andStart + andStride * y + size_t(x) / 8]);
            // Bits run from the most significant one first, and a set bit marks a clear pixel.
            to[x] = (maskByte >> (7 - x % 8) & 1) ? 0 : 0xFF;
        }
    }
    out.Alpha = std::move(alpha);
    return {};
}

std::string Decode(std::string_view b, TDecodedPicture& out) {
    const std::optional<TIconDirectory> dir = ReadIconDirectory(b);
    // Only a directory of the icon type is accepted; any other type, or a directory without
    // entries, is refused.
    const TIconEntry* entry = dir && dir->Type == kIconDirectoryIcon ? PickEntry(*dir) : nullptr;
    if (!entry)
        return "not an icon file";
    const uint64_t size = entry->Size;
    const uint64_t offset = entry->Offset;
    if (offset >= b.size())
        return "icon data beyond the file";
    // substr cuts the size down to the bytes that remain, so a size that runs past the end is not
    // read beyond the file.
    const std::string_view data = b.substr(offset, size);
    // Data with the PNG signature goes to the PNG decoder; anything else is taken as a headerless
    // BMP.
    if (data.substr(0, 8) != "\x89PNG\r\n\x1a\n")
        return DecodeDib(data, out);
    TDecodeResult png = DecodePng(data);
    if (!png.Ok())
        return png.Error;
    out = std::move(png.Picture);
    // A PNG without alpha gets an opaque mask, so every decoded icon carries one.
    if (!out.Alpha)
        out.Alpha = OpaqueAlpha(out.Bitmap.Width(), out.Bitmap.Height());
    return {};
}

} // namespace

TDecodeResult DecodeIcon(std::string_view bytes) {
    return RunDecoder([bytes](TDecodedPicture& out) { return Decode(bytes, out); });
}

} // namespace qv
