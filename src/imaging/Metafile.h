// Windows metafiles (WMF, with or without the placeable header, and EMF):
// the header read gives the picture's natural size, and a player of our own
// draws the records pictures actually use into a 24-bit bitmap of any size.
//
// Played: lines, polylines, polygons and poly-polygons, rectangles, rounded
// rectangles, ellipses, arcs, chords, pies, Bézier curves and paths,
// device-independent bitmaps, pens, brushes (hatched and pattern brushes fill
// solid), saved states, the mapping modes and world transforms, and text
// through a painter the ui installs (the engine has no fonts). Regions and
// clipping are read past without drawing.
#pragma once

#include "imaging/QVBitmap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

struct TMetafile {
    bool Enhanced = false;
    int32_t Width = 0; // natural size in pixels at 96 dots per inch
    int32_t Height = 0;
    std::string Bytes;

    bool Empty() const { return Bytes.empty(); }
};

// Reads the header of either kind. False for anything that is not a
// metafile, and for one whose frame is empty.
bool ReadMetafile(std::string_view bytes, TMetafile& out);

// Plays the records into a new 24-bit bitmap of the given size on a white
// ground. False when the size is not positive or too large.
bool RenderMetafile(const TMetafile& metafile, int32_t width, int32_t height, TQVBitmap& out);

// One run of text a metafile draws, in output pixels.
struct TMetafileText {
    std::string Text;    // UTF-8
    double X = 0, Y = 0; // the reference point
    double Height = 0;   // the em height
    double Angle = 0;    // degrees, counter-clockwise
    int Weight = 400;    // 100 thin to 900 black
    bool Italic = false, Underline = false, StrikeOut = false;
    std::string FaceName; // UTF-8; empty for the default face
    uint32_t Color = 0;   // 0xRRGGBB
    uint32_t Align = 0;   // left 0, right 2, centre 6; top 0, bottom 8, baseline 24
    bool Opaque = false;  // the text's box is filled with Background first
    uint32_t Background = 0xFFFFFF;
};

// Draws text into a 24-bit bitmap. Without one installed, text is skipped.
using TMetafileTextPainter = std::function<void(TQVBitmap& target, const TMetafileText& text)>;
void SetMetafileTextPainter(TMetafileTextPainter painter);

} // namespace qv
