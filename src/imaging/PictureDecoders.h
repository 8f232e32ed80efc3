// The raster decoders besides BMP. Each takes a whole file held in memory and
// returns a 1- or 24-bit picture, plus an alpha channel where the format's
// rules give one. None allocates a picture beyond kMaxPicturePixels, and each
// fails (never crashes) on truncated or inconsistent data.
#pragma once

#include "imaging/QVBitmap.h"

#include <string_view>

namespace qv {

// libpng. The alpha channel is kept only for colour types 4 and 6 (grey or
// colour with alpha) and only when some pixel is not fully opaque; a tRNS
// chunk never gives one.
TDecodeResult DecodePng(std::string_view bytes);

// libjpeg. Grey, colour and CMYK (Adobe's inverted form too) all become 24-bit.
TDecodeResult DecodeJpeg(std::string_view bytes);
// A reduction of 2, 4 or 8 decodes the picture at that fraction of its size
// (each side rounded up); any other value decodes it whole.
TDecodeResult DecodeJpegReduced(std::string_view bytes, int reduction);

// libtiff: the first directory, any compression libtiff reads (LZW and the
// CCITT group 3 and 4 codings included). One-bit, one-sample pictures stay
// 1-bit; an alpha sample is dropped.
TDecodeResult DecodeTiff(std::string_view bytes);

// giflib: the first image of the file on the logical screen, which is filled
// with the background colour where the image does not cover it.
TDecodeResult DecodeGif(std::string_view bytes);

// ZSoft PCX: 1, 2, 4 and 8 bits with 1 to 4 planes, run-length coded or not.
TDecodeResult DecodePcx(std::string_view bytes);

// Windows icons: the largest picture of the directory (the deepest one among
// equals), in BMP or PNG form. An icon always has an alpha channel: from the
// fourth byte of 32-bit pixels, else from the AND mask (0 where a bit is set).
TDecodeResult DecodeIcon(std::string_view bytes);

} // namespace qv

namespace qv {

// The size of the first TIFF directory's picture, read without decoding it.
bool ProbeTiffSize(std::string_view bytes, int32_t& width, int32_t& height);

} // namespace qv
