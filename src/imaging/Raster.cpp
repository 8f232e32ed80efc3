/*
 * Fills polygons by sampling each pixel row at its centre, collecting where the edges cross it and
 * painting spans between crossings. Strokes become filled rectangles, and pictures are stretched
 * by taking the nearest source pixel. Coordinates pass through Clamp first. Each operation adds
 * its pixels and rows to Work and stops once BudgetLeft turns false, so later calls on the same
 * canvas draw less or nothing.
 */
#include "imaging/Raster.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Far enough outside any picture that clipping is exact, near enough that
// every later conversion to an integer is defined.
constexpr double kFar = 1e7;

// NaN becomes 0 so that later comparisons and integer casts stay defined.
double Clamp(double v) {
    if (std::isnan(v))
        return 0;
    return std::clamp(v, -kFar, kFar);
}

// An edge is stored top to bottom. Direction is 1 when the polygon ran downward along it and -1
// when it ran upward; the non-zero rule sums these.
struct TEdge {
    double X0, Y0, X1, Y1;
    int Direction;
};

} // namespace

void TRasterCanvas::Span(int32_t y, double from, double to, uint32_t colour) {
    // A pixel belongs to the span when its centre lies inside.
    const double first = std::max(0.0, std::ceil(from - 0.5));
    const double last = std::min(double(Target.Width()), std::ceil(to - 0.5));
    if (first >= last)
        return;
    uint8_t* p = Target.ScanLine(y) + static_cast<size_t>(first) * 3;
    for (auto x = static_cast<int32_t>(first); x < static_cast<int32_t>(last); ++x, p += 3) {
        p[0] = static_cast<uint8_t>(colour >> 16);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour);
    }
    Work += static_cast<int64_t>(last - first);
}

void TRasterCanvas::Fill(const std::vector<TPolygon>& polygons, uint32_t colour, bool winding) {
    if (Target.Format() != TQVBitmap::TFormat::kRgb888 || !BudgetLeft())
        return;
    std::vector<TEdge> edges;
    double top = kFar;
    double bottom = -kFar;
    for (const TPolygon& polygon : polygons) {
        for (size_t i = 0; i < polygon.size(); ++i) {
            const TPointF& a = polygon[i];
            const TPointF& b = polygon[(i + 1) % polygon.size()];
            const double ay = Clamp(a.Y);
            const double by = Clamp(b.Y);
            // Horizontal edges cross no row centre, so they are left out.
            if (ay == by)
                continue;
            edges.push_back(ay < by ? TEdge{Clamp(a.X), ay, Clamp(b.X), by, 1}
                                    : TEdge{Clamp(b.X), by, Clamp(a.X), ay, -1});
            top = std::min(top, std::min(ay, by));
            bottom = std::max(bottom, std::max(ay, by));
        }
    }
    if (edges.empty())
        return;
    const auto firstRow = static_cast<int32_t>(std::max(0.0, std::floor(top)));
    // Rows run from the topmost edge to one past the bottom, clipped to the bitmap; the crossing
    // test decides which pixels get painted.
    const auto lastRow =
        static_cast<int32_t>(std::min(double(Target.Height()), std::ceil(bottom) + 1));
    std::sort(edges.begin(), edges.end(),
              [](const TEdge& l, const TEdge& r) { return l.Y0 < r.Y0; });
    std::vector<std::pair<double, int>> crossings;
    size_t started = 0;
    std::vector<const TEdge*> active;
    for (int32_t y = firstRow; y < lastRow && BudgetLeft(); ++y) {
        const double sample = y + 0.5;
        // Edges, sorted by top, join the active list once a row centre reaches them and leave once
        // it reaches their bottom, so a vertex shared by two edges is crossed only once.
        while (started < edges.size() && edges[started].Y0 <= sample)
            active.push_back(&edges[started++]);
        std::erase_if(active, [&](const TEdge* e) { return e->Y1 <= sample; });
        crossings.clear();
        for (const TEdge* e : active) {
            if (e->Y0 > sample)
                continue;
            const double t = (sample - e->Y0) / (e->Y1 - e->Y0);
            crossings.emplace_back(e->X0 + t * (e->X1 - e->X0), e->Direction);
        }
        Work += static_cast<int64_t>(active.size()) + 1;
        std::sort(crossings.begin(), crossings.end());
        int count = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            // The non-zero rule sums directions, while even-odd toggles. A left edge going down
            // (+1) and a right edge going up (-1) give a count of 1 between them, so that span is
            // painted.
            count = winding ? count + crossings[i].second : count ^ 1;
            if (count != 0)
                Span(y, crossings[i].first, crossings[i + 1].first, colour);
        }
    }
}

void TRasterCanvas::Stroke(const TPolygon& line, bool closed, double width, uint32_t colour) {
    if (line.empty())
        return;
    // Widths below 1, or NaN, give a half-width of 0.5; huge widths are capped at kFar.
    const double half = std::max(1.0, std::isnan(width) ? 1.0 : std::min(width, kFar)) / 2;
    // Integer coordinates name pixel centres for lines.
    auto at = [&](size_t i) {
        const TPointF& p = line[i % line.size()];
        return TPointF{Clamp(p.X) + 0.5, Clamp(p.Y) + 0.5};
    };
    // A single point has no segment, but the loop still runs once with both ends equal.
    const size_t segments = closed ? line.size() : line.size() - 1;
    std::vector<TPolygon> pieces;
    for (size_t i = 0; i < std::max<size_t>(segments, 1) && BudgetLeft(); ++i) {
        const TPointF a = at(i);
        const TPointF b = at(segments == 0 ? i : i + 1);
        double dx = b.X - a.X;
        double dy = b.Y - a.Y;
        const double length = std::hypot(dx, dy);
        // Each segment is a rectangle reaching half the width past its ends,
        // which also fills the joins well enough for thin pens.
        if (length > 0) {
            dx = dx / length * half;
            dy = dy / length * half;
        } else {
            dx = half;
            dy = 0;
        }
        // With d the unit direction times half and n = (-dy, dx), the corners are a-d+n, b+d+n,
        // b+d-n and a-d-n. A zero-length segment becomes a square of side 2 * half.
        pieces.assign(1, TPolygon{{a.X - dx - dy, a.Y - dy + dx},
                                  {b.X + dx - dy, b.Y + dy + dx},
                                  {b.X + dx + dy, b.Y + dy - dx},
                                  {a.X - dx + dy, a.Y - dy - dx}});
        // Non-zero filling makes the rectangle's orientation irrelevant.
        Fill(pieces, colour, true);
    }
}

void TRasterCanvas::Blit(const TQVBitmap& picture, double left, double top, double right,
                         double bottom) {
    if (picture.Empty() || Target.Format() != TQVBitmap::TFormat::kRgb888 || !BudgetLeft())
        return;
    left = Clamp(left);
    right = Clamp(right);
    top = Clamp(top);
    bottom = Clamp(bottom);
    // A reversed rectangle mirrors the picture, because u and v are measured from left and top.
    if (left == right || top == bottom)
        return;
    const double x0 = std::max(0.0, std::ceil(std::min(left, right) - 0.5));
    const double x1 = std::min(double(Target.Width()), std::ceil(std::max(left, right) - 0.5));
    const double y0 = std::max(0.0, std::ceil(std::min(top, bottom) - 0.5));
    const double y1 = std::min(double(Target.Height()), std::ceil(std::max(top, bottom) - 0.5));
    for (double y = y0; y < y1 && BudgetLeft(); ++y) {
        const double v = (y + 0.5 - top) / (bottom - top);
        const auto sy =
            static_cast<int32_t>(std::clamp(v * picture.Height(), 0.0, picture.Height() - 1.0));
        uint8_t* row = Target.ScanLine(static_cast<int32_t>(y));
        for (double x = x0; x < x1; ++x) {
            // Stretching a 4-pixel-wide picture across 0..8 maps target pixel 5 to u = 5.5 / 8 and
            // source column 2; with left 8 and right 0, the same pixel maps to column 1.
            const double u = (x + 0.5 - left) / (right - left);
            const auto sx =
                static_cast<int32_t>(std::clamp(u * picture.Width(), 0.0, picture.Width() - 1.0));
            const uint32_t c = picture.Pixel(sx, sy);
            uint8_t* p = row + static_cast<size_t>(x) * 3;
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
        // The budget is charged per row, so a large blit can stop between rows.
        Work += static_cast<int64_t>(x1 - x0) + 1;
    }
}

} // namespace qv
