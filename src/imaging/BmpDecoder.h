// Our own BMP decoder: every bit depth of the Windows and OS/2 formats, RLE4 and
// RLE8, bit fields, and the core, info, V4 and V5 headers.
#pragma once

#include "imaging/QVBitmap.h"

#include <string_view>

namespace qv {

using TBmpResult = TDecodeResult;

// Decodes a whole BMP file held in memory. A two-colour picture whose colours
// are black and white stays 1-bit; everything else becomes 24-bit. A BMP never
// gives an alpha channel: the fourth byte of 32-bit pixels is ignored.
//
// Pixels the file leaves out (rows missing from the end of uncompressed data,
// pixels an RLE stream skips or never reaches) are black.
TBmpResult DecodeBmp(std::string_view bytes);

} // namespace qv

namespace qv {

// Where the pixels of a packed DIB (a BMP without its file header, as icons
// and metafiles hold them) start: past the header, the bit masks of a 40-byte
// header with bit fields, and the palette. 0 when the header is unreadable.
size_t PackedDibPixelOffset(std::string_view dib);

// Decodes a packed DIB. A positive `height` replaces the header's (an icon's
// header counts its mask rows too).
TDecodeResult DecodePackedDib(std::string_view dib, int32_t height = 0);

// Decodes the bits of a device-dependent bitmap (as rich text's \wbitmap
// holds them): rows from the top, `widthBytes` apart (0: word-aligned), of
// 1 (black and white), 4 (the 16 standard colours), 24 or 32 bits a pixel.
// Bits too few for the size are refused.
TDecodeResult DecodeDeviceBitmap(std::string_view bits, int32_t width, int32_t height,
                                 int bitsPerPixel, int widthBytes);

} // namespace qv
