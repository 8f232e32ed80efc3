// A small scan-line rasteriser onto a 24-bit TQVBitmap: filled polygons (even-
// odd or non-zero), strokes of a given width, and stretched pictures. It is
// what the metafile player draws with, since the engine has no painter.
//
// Coordinates are doubles in pixel units, (0, 0) the top-left corner of the
// top-left pixel. Every operation clips to the bitmap, and a work budget
// bounds the total cost so a hostile file cannot keep it busy forever.
#pragma once

#include "imaging/QVBitmap.h"

#include <cstdint>
#include <vector>

namespace qv {

struct TPointF {
    double X = 0;
    double Y = 0;
};

using TPolygon = std::vector<TPointF>;

class TRasterCanvas {
public:
    explicit TRasterCanvas(TQVBitmap& target) : Target(target) {}

    void Fill(const std::vector<TPolygon>& polygons, uint32_t colour, bool winding);
    // Strokes the polyline, closing it when asked. Widths below 1 draw 1 pixel.
    void Stroke(const TPolygon& line, bool closed, double width, uint32_t colour);
    // Draws `picture` stretched into the rectangle (nearest pixel).
    void Blit(const TQVBitmap& picture, double left, double top, double right, double bottom);

    bool BudgetLeft() const { return Work < kMaxWork; }

private:
    // Enough for thousands of full-picture fills of a large clip-art.
    static constexpr int64_t kMaxWork = int64_t{1} << 32;

    void Span(int32_t y, double from, double to, uint32_t colour);

    TQVBitmap& Target;
    int64_t Work = 0;
};

} // namespace qv
