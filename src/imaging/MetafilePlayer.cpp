// The metafile header reader and record player. WMF records are 16-bit
// words (size in words, function, parameters in reverse order); EMF records
// are a 32-bit type and byte size followed by their fields. Both drive one
// drawing state: pen, brush, fill mode, mapping, world transform and path.
#include "imaging/BmpDecoder.h"
#include "imaging/ByteReader.h"
#include "imaging/Metafile.h"

#include "common/CodePage.h"
#include "imaging/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace qv {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;
constexpr double kDotsPerInch = 96;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;
// More points in one record than this is not clip-art; it is an attack on
// the rasteriser's memory.
constexpr uint64_t kMaxPoints = 1u << 20;

using TBytes = TByteReader;

// A float field; anything but a finite number reads as 0.
double F32(const TBytes& r, size_t i) {
    const uint32_t bits = r.U32(i);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? f : 0.0;
}

// COLORREF is 0x00BBGGRR; the bitmaps hold 0xRRGGBB.
uint32_t FromColorRef(uint32_t c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

struct TFont {
    double Height = 0;     // logical units; negative: the em height, positive: the cell height
    double Escapement = 0; // tenths of a degree
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    int Charset = 0;
    std::string Face; // UTF-8
};

TMetafileTextPainter& TextPainter() {
    static TMetafileTextPainter painter;
    return painter;
}

// UTF-16LE code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const TBytes& r, size_t at, uint64_t units) {
    std::string out;
    for (uint64_t i = 0; i < units; ++i) {
        uint32_t c = r.U16(at + size_t(i) * 2);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const uint32_t low = r.U16(at + size_t(i + 1) * 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// 8-bit text of a font's character set to UTF-8, up to a terminating zero.
std::string AnsiText(const TBytes& r, size_t at, uint64_t length, int charset) {
    std::string bytes;
    for (uint64_t i = 0; i < length; ++i) {
        const char c = char(r.U8(at + size_t(i)));
        if (c == 0)
            break;
        bytes += c;
    }
    return AnsiToUtf8(bytes, CharsetCodePage(charset));
}

// The common part of LOGFONT in both kinds: after the height, width,
// escapement, orientation and weight (each `field` bytes wide) come italic,
// underline, strike-out and the character set, then four bytes, then the face.
TFont ReadFont(const TBytes& r, size_t at, size_t field, bool wide) {
    TFont f;
    auto value = [&](size_t i) {
        return field == 2 ? double(r.S16(at + i * 2)) : double(r.S32(at + i * 4));
    };
    f.Height = value(0);
    f.Escapement = value(2);
    f.Weight = int(value(4));
    const size_t flags = at + 5 * field;
    f.Italic = r.U8(flags) != 0;
    f.Underline = r.U8(flags + 1) != 0;
    f.StrikeOut = r.U8(flags + 2) != 0;
    f.Charset = r.U8(flags + 3);
    const size_t face = flags + 8;
    if (wide) {
        uint64_t units = 0;
        while (units < 32 && r.Has(face + size_t(units) * 2, 2) && r.U16(face + size_t(units) * 2))
            ++units;
        f.Face = Utf16ToUtf8(r, face, units);
    } else {
        uint64_t bytes = 0;
        while (bytes < 32 && r.Has(face + size_t(bytes), 1) && r.U8(face + size_t(bytes)))
            ++bytes;
        f.Face = AnsiText(r, face, bytes, 0);
    }
    return f;
}

struct TPen {
    bool Visible = true;
    double Width = 0; // logical units; 0 is one pixel whatever the mapping
    uint32_t Colour = 0;
};

struct TBrush {
    bool Visible = true;
    uint32_t Colour = 0xFFFFFF;
};

struct TObject {
    enum class TKind { Free, Pen, Brush, Font, Other } Kind = TKind::Free;
    TPen Pen;
    TBrush Brush;
    TFont Font;
};

struct TXform {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

    TPointF Apply(TPointF p) const {
        return {p.X * M11 + p.Y * M21 + Dx, p.X * M12 + p.Y * M22 + Dy};
    }
    // This transform, then `next`.
    TXform Then(const TXform& n) const {
        return {M11 * n.M11 + M12 * n.M21,      M11 * n.M12 + M12 * n.M22,
                M21 * n.M11 + M22 * n.M21,      M21 * n.M12 + M22 * n.M22,
                Dx * n.M11 + Dy * n.M21 + n.Dx, Dx * n.M12 + Dy * n.M22 + n.Dy};
    }
};

enum : int { kMapText = 1, kMapIsotropic = 7, kMapAnisotropic = 8 };

struct TState {
    TPen Pen;
    TBrush Brush;
    TFont Font;
    uint32_t TextColour = 0;
    uint32_t Background = 0xFFFFFF;
    bool Opaque = true; // the background mode
    uint32_t TextAlign = 0;
    bool Winding = false;
    TPointF Position;
    int MapMode = kMapText;
    TPointF WindowOrg{0, 0};
    TPointF WindowExt{1, 1};
    TPointF ViewportOrg{0, 0};
    TPointF ViewportExt{1, 1};
    TXform World;
};

// The drawing state and the operations both record formats share.
class TPlayer {
public:
    TPlayer(TQVBitmap& target, double devicePixelsPerMm)
        : PixelsPerMm(devicePixelsPerMm), Target(target), Canvas(target) {}

    TState S;
    // Device coordinates to output pixels.
    TPointF DeviceOrigin;
    double ScaleX = 1;
    double ScaleY = 1;
    std::vector<TObject> Objects;

    bool Busy() const { return Canvas.BudgetLeft(); }

    void Save() {
        if (Saved.size() < 1024)
            Saved.push_back(S);
    }
    // Negative: that many levels back; positive: the n-th saved state.
    void Restore(int32_t which) {
        int64_t index = which < 0 ? int64_t(Saved.size()) + which : int64_t{which} - 1;
        if (index < 0 || index >= int64_t(Saved.size()))
            return;
        S = Saved[size_t(index)];
        Saved.resize(size_t(index));
    }

    void Select(const TObject& object) {
        if (object.Kind == TObject::TKind::Pen)
            S.Pen = object.Pen;
        else if (object.Kind == TObject::TKind::Brush)
            S.Brush = object.Brush;
        else if (object.Kind == TObject::TKind::Font)
            S.Font = object.Font;
    }

    TPointF ToOutput(TPointF p) const {
        p = S.World.Apply(p);
        TPointF device = p;
        if (S.MapMode != kMapText) {
            const TPointF scale = PageScale();
            device = {(p.X - S.WindowOrg.X) * scale.X + S.ViewportOrg.X,
                      (p.Y - S.WindowOrg.Y) * scale.Y + S.ViewportOrg.Y};
        }
        return {(device.X - DeviceOrigin.X) * ScaleX, (device.Y - DeviceOrigin.Y) * ScaleY};
    }

    void MoveTo(TPointF p) {
        S.Position = p;
        if (InPath)
            Figures.push_back({{p}, false});
    }

    // A line or curve from the current position through `points`.
    void LineTo(const std::vector<TPointF>& points) {
        if (points.empty())
            return;
        if (InPath) {
            if (Figures.empty())
                Figures.push_back({{S.Position}, false});
            Figures.back().Points.insert(Figures.back().Points.end(), points.begin(), points.end());
        } else {
            std::vector<TPointF> line{S.Position};
            line.insert(line.end(), points.begin(), points.end());
            StrokeLogical(line, false);
        }
        S.Position = points.back();
    }

    // Closed shapes are filled and outlined, open ones outlined.
    void Shape(const std::vector<std::vector<TPointF>>& figures, bool closed) {
        if (InPath) {
            for (const auto& f : figures)
                Figures.push_back({f, closed});
            return;
        }
        if (closed && S.Brush.Visible)
            FillLogical(figures, S.Brush.Colour);
        for (const auto& f : figures)
            StrokeLogical(f, closed);
    }

    void BeginPath() {
        InPath = true;
        Figures.clear();
    }
    void EndPath() { InPath = false; }
    void CloseFigure() {
        if (InPath && !Figures.empty())
            Figures.back().Closed = true;
    }
    void DrawPath(bool fill, bool stroke) {
        InPath = false;
        std::vector<std::vector<TPointF>> all;
        for (const TFigure& f : Figures)
            all.push_back(f.Points);
        if (fill && S.Brush.Visible)
            FillLogical(all, S.Brush.Colour);
        if (stroke)
            for (const TFigure& f : Figures)
                StrokeLogical(f.Points, f.Closed || fill);
        Figures.clear();
    }

    // Text at a logical point, already in UTF-8.
    void Text(TPointF at, std::string utf8) {
        const TMetafileTextPainter& painter = TextPainter();
        if (!painter || utf8.empty())
            return;
        TMetafileText t;
        t.Text = std::move(utf8);
        const TPointF o = ToOutput(at);
        t.X = o.X;
        t.Y = o.Y;
        // The font's height through the mapping; a cell height holds some
        // leading above the em.
        const TPointF zero = ToOutput({0, 0});
        const TPointF tall = ToOutput({0, std::abs(S.Font.Height)});
        double height = std::hypot(tall.X - zero.X, tall.Y - zero.Y);
        if (S.Font.Height > 0)
            height *= 0.85;
        t.Height = S.Font.Height == 0 ? 12 : height;
        t.Angle = S.Font.Escapement / 10;
        t.Weight = S.Font.Weight > 0 ? std::clamp(S.Font.Weight, 100, 900) : 400;
        t.Italic = S.Font.Italic;
        t.Underline = S.Font.Underline;
        t.StrikeOut = S.Font.StrikeOut;
        t.FaceName = S.Font.Face;
        t.Colour = S.TextColour;
        t.Align = S.TextAlign & 0x1E; // without "update the current position"
        t.Opaque = S.Opaque;
        t.Background = S.Background;
        if (t.Height > 0 && t.Height < 4096 && std::isfinite(t.X) && std::isfinite(t.Y))
            painter(Target, t);
    }

    void Bitmap(const TQVBitmap& picture, TPointF topLeft, TPointF bottomRight) {
        const TPointF a = ToOutput(topLeft);
        const TPointF b = ToOutput(bottomRight);
        Canvas.Blit(picture, a.X, a.Y, b.X, b.Y);
    }

    double PixelsPerMm;

private:
    struct TFigure {
        std::vector<TPointF> Points;
        bool Closed = false;
    };

    TPointF PageScale() const {
        const double wx = S.WindowExt.X ? S.WindowExt.X : 1;
        const double wy = S.WindowExt.Y ? S.WindowExt.Y : 1;
        double sx = S.ViewportExt.X / wx;
        double sy = S.ViewportExt.Y / wy;
        if (S.MapMode == kMapIsotropic) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        } else if (S.MapMode != kMapAnisotropic) {
            // The metric and English modes: fixed units with y pointing up.
            static constexpr double kMmPerUnit[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
            const double mm = S.MapMode >= 2 && S.MapMode <= 6 ? kMmPerUnit[S.MapMode] : 1;
            sx = mm * PixelsPerMm;
            sy = -mm * PixelsPerMm;
        }
        return {sx, sy};
    }

    void FillLogical(const std::vector<std::vector<TPointF>>& figures, uint32_t colour) {
        std::vector<TPolygon> polygons;
        for (const auto& f : figures) {
            TPolygon& p = polygons.emplace_back();
            for (const TPointF& q : f)
                p.push_back(ToOutput(q));
        }
        Canvas.Fill(polygons, colour, S.Winding);
    }

    void StrokeLogical(const std::vector<TPointF>& line, bool closed) {
        if (!S.Pen.Visible || line.empty())
            return;
        TPolygon out;
        for (const TPointF& q : line)
            out.push_back(ToOutput(q));
        double width = 1;
        if (S.Pen.Width > 0) {
            const TPointF o = ToOutput({0, 0});
            const TPointF x = ToOutput({S.Pen.Width, 0});
            const TPointF y = ToOutput({0, S.Pen.Width});
            width = (std::hypot(x.X - o.X, x.Y - o.Y) + std::hypot(y.X - o.X, y.Y - o.Y)) / 2;
        }
        Canvas.Stroke(out, closed, width, S.Pen.Colour);
    }

    TQVBitmap& Target;
    TRasterCanvas Canvas;
    std::vector<TState> Saved;
    bool InPath = false;
    std::vector<TFigure> Figures;
};

std::vector<TPointF> Ellipse(TPointF a, TPointF b) {
    const double cx = (a.X + b.X) / 2;
    const double cy = (a.Y + b.Y) / 2;
    const double rx = std::abs(b.X - a.X) / 2;
    const double ry = std::abs(b.Y - a.Y) / 2;
    const int steps = 64;
    std::vector<TPointF> points;
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * std::numbers::pi * i / steps;
        points.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
    }
    return points;
}

std::vector<TPointF> RoundRect(TPointF a, TPointF b, double w, double h) {
    const double l = std::min(a.X, b.X), r = std::max(a.X, b.X);
    const double t = std::min(a.Y, b.Y), bo = std::max(a.Y, b.Y);
    const double rx = std::min(std::abs(w) / 2, (r - l) / 2);
    const double ry = std::min(std::abs(h) / 2, (bo - t) / 2);
    std::vector<TPointF> points;
    const TPointF centres[] = {
        {r - rx, t + ry}, {r - rx, bo - ry}, {l + rx, bo - ry}, {l + rx, t + ry}};
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= 8; ++i) {
            const double angle = std::numbers::pi / 2 * (corner - 1 + i / 8.0);
            points.push_back({centres[corner].X + rx * std::cos(angle),
                              centres[corner].Y + ry * std::sin(angle)});
        }
    return points;
}

std::vector<TPointF> Rect(TPointF a, TPointF b) {
    return {a, {b.X, a.Y}, b, {a.X, b.Y}};
}

enum class TArcKind { Arc, Chord, Pie };

// The part of the ellipse in the box from the ray through `start` to the ray
// through `end`, counter-clockwise as seen on the page; a chord closes it
// straight, a pie through the centre.
void ArcShape(TPlayer& p, TArcKind kind, TPointF a, TPointF b, TPointF start, TPointF end) {
    const double cx = (a.X + b.X) / 2;
    const double cy = (a.Y + b.Y) / 2;
    const double rx = std::abs(b.X - a.X) / 2;
    const double ry = std::abs(b.Y - a.Y) / 2;
    const double from = std::atan2(cy - start.Y, start.X - cx);
    double to = std::atan2(cy - end.Y, end.X - cx);
    if (to <= from)
        to += 2 * std::numbers::pi;
    std::vector<TPointF> points;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const double t = from + (to - from) * i / steps;
        points.push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
    }
    if (kind == TArcKind::Pie)
        points.push_back({cx, cy});
    p.Shape({points}, kind != TArcKind::Arc);
}

// Flattens cubic Bézier segments that continue from `start`; a trailing
// incomplete segment is dropped.
std::vector<TPointF> Bezier(TPointF start, const std::vector<TPointF>& controls) {
    std::vector<TPointF> points;
    for (size_t i = 0; i + 2 < controls.size(); i += 3) {
        const TPointF p0 = start, p1 = controls[i], p2 = controls[i + 1], p3 = controls[i + 2];
        for (int k = 1; k <= 16; ++k) {
            const double t = k / 16.0, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            points.push_back({a * p0.X + b * p1.X + c * p2.X + d * p3.X,
                              a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
        }
        start = p3;
    }
    return points;
}

// ---- WMF -------------------------------------------------------------------

struct TWmfLayout {
    size_t Records = 0; // offset of the first record
    uint32_t Objects = 0;
    bool Placeable = false;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    uint32_t Inch = 0;
};

bool ReadWmfLayout(const TBytes& r, TWmfLayout& out) {
    size_t at = 0;
    if (r.Has(0, kPlaceableSize) && r.U32(0) == kPlaceableKey) {
        out.Placeable = true;
        out.Left = r.S16(6);
        out.Top = r.S16(8);
        out.Right = r.S16(10);
        out.Bottom = r.S16(12);
        out.Inch = r.U16(14);
        at = kPlaceableSize;
    }
    if (!r.Has(at, kWmfHeaderSize))
        return false;
    const uint32_t type = r.U16(at);
    if ((type != 1 && type != 2) || r.U16(at + 2) != 9)
        return false;
    out.Objects = r.U16(at + 10);
    out.Records = at + kWmfHeaderSize;
    return true;
}

// A WMF without the placeable header has no size but its window extent.
bool FindWmfExtent(const TBytes& r, size_t at, int32_t& w, int32_t& h) {
    while (r.Has(at, 6)) {
        const uint64_t size = uint64_t{r.U32(at)} * 2;
        const uint32_t function = r.U16(at + 4);
        if (size < 6 || !r.Has(at, size) || function == 0)
            return false;
        if (function == 0x020C && size >= 10) {
            h = std::abs(r.S16(at + 6));
            w = std::abs(r.S16(at + 8));
            return true;
        }
        at += size;
    }
    return false;
}

void AddWmfObject(TPlayer& p, const TObject& object) {
    for (TObject& slot : p.Objects)
        if (slot.Kind == TObject::TKind::Free) {
            slot = object;
            return;
        }
}

void PlayWmf(const TBytes& r, const TWmfLayout& layout, TPlayer& p) {
    p.Objects.assign(layout.Objects, {});
    size_t at = layout.Records;
    auto point = [&](size_t i) { return TPointF{double(r.S16(i)), double(r.S16(i + 2))}; };
    auto points = [&](size_t from, uint64_t count, uint64_t end) {
        std::vector<TPointF> out;
        if (count > kMaxPoints || from + count * 4 > end)
            return out;
        for (uint64_t i = 0; i < count; ++i)
            out.push_back(point(from + i * 4));
        return out;
    };
    while (r.Has(at, 6) && p.Busy()) {
        const uint64_t size = uint64_t{r.U32(at)} * 2;
        const uint32_t function = r.U16(at + 4);
        if (function == 0 || size < 6 || !r.Has(at, size))
            break;
        const size_t q = at + 6; // parameters
        const uint64_t end = at + size;
        const uint64_t n = (size - 6) / 2; // parameter words
        auto box = [&](size_t i) {
            // Parameters run bottom, right, top, left.
            return std::pair{TPointF{double(r.S16(i + 6)), double(r.S16(i + 4))},
                             TPointF{double(r.S16(i + 2)), double(r.S16(i))}};
        };
        switch (function) {
        case 0x020B: // SetWindowOrg
        case 0x020C: // SetWindowExt
            if (n >= 2)
                (function == 0x020B ? p.S.WindowOrg : p.S.WindowExt) =
                    TPointF{double(r.S16(q + 2)), double(r.S16(q))};
            break;
        case 0x0106: // SetPolyFillMode
            if (n >= 1)
                p.S.Winding = r.U16(q) == 2;
            break;
        case 0x001E: // SaveDC
            p.Save();
            break;
        case 0x0127: // RestoreDC
            if (n >= 1)
                p.Restore(r.S16(q));
            break;
        case 0x02FA: // CreatePenIndirect: style, width (x, y), colour
            if (n >= 5) {
                TObject pen{TObject::TKind::Pen};
                pen.Pen = {(r.U16(q) & 0xF) != 5, double(std::abs(r.S16(q + 2))),
                           FromColorRef(r.U32(q + 6))};
                AddWmfObject(p, pen);
            }
            break;
        case 0x02FC: // CreateBrushIndirect: style, colour, hatch
            if (n >= 3) {
                TObject brush{TObject::TKind::Brush};
                brush.Brush = {r.U16(q) != 1, FromColorRef(r.U32(q + 2))};
                AddWmfObject(p, brush);
            }
            break;
        case 0x0142: // DibCreatePatternBrush
        case 0x01F9: // CreatePatternBrush
        {
            TObject brush{TObject::TKind::Brush};
            brush.Brush = {true, 0x808080};
            AddWmfObject(p, brush);
            break;
        }
        case 0x02FB: // CreateFontIndirect: a LOGFONT with 16-bit fields
            if (n >= 9) {
                TObject font{TObject::TKind::Font};
                font.Font = ReadFont(r, q, 2, false);
                AddWmfObject(p, font);
            } else {
                AddWmfObject(p, {TObject::TKind::Other});
            }
            break;
        case 0x0209: // SetTextColor
        case 0x0201: // SetBkColor
            if (n >= 2)
                (function == 0x0209 ? p.S.TextColour : p.S.Background) = FromColorRef(r.U32(q));
            break;
        case 0x0102: // SetBkMode: 1 transparent, 2 opaque
            if (n >= 1)
                p.S.Opaque = r.U16(q) == 2;
            break;
        case 0x012E: // SetTextAlign
            if (n >= 1)
                p.S.TextAlign = r.U16(q);
            break;
        case 0x0521: // TextOut: length, text (padded to a word), y, x
            if (n >= 1) {
                const uint64_t length = r.U16(q);
                const uint64_t padded = (length + 1) & ~uint64_t{1};
                const size_t after = size_t(q + 2 + padded);
                if (after + 4 <= end)
                    p.Text({double(r.S16(after + 2)), double(r.S16(after))},
                           AnsiText(r, q + 2, length, p.S.Font.Charset));
            }
            break;
        case 0x0A32: // ExtTextOut: y, x, length, options, [rectangle], text
            if (n >= 4) {
                const uint64_t length = r.U16(q + 4);
                const uint32_t options = r.U16(q + 6);
                const size_t text = q + 8 + ((options & 0x6) ? 8 : 0);
                if (text + length <= end)
                    p.Text({double(r.S16(q + 2)), double(r.S16(q))},
                           AnsiText(r, text, length, p.S.Font.Charset));
            }
            break;
        case 0x00F7: // CreatePalette
        case 0x06FF: // CreateRegion
            AddWmfObject(p, {TObject::TKind::Other});
            break;
        case 0x012D: // SelectObject
            if (n >= 1 && r.U16(q) < p.Objects.size())
                p.Select(p.Objects[r.U16(q)]);
            break;
        case 0x01F0: // DeleteObject
            if (n >= 1 && r.U16(q) < p.Objects.size())
                p.Objects[r.U16(q)] = {};
            break;
        case 0x0214: // MoveTo
            if (n >= 2)
                p.MoveTo({double(r.S16(q + 2)), double(r.S16(q))});
            break;
        case 0x0213: // LineTo
            if (n >= 2)
                p.LineTo({{double(r.S16(q + 2)), double(r.S16(q))}});
            break;
        case 0x041B: // Rectangle
        case 0x0418: // Ellipse
            if (n >= 4) {
                const auto [a, b] = box(q);
                p.Shape({function == 0x041B ? Rect(a, b) : Ellipse(a, b)}, true);
            }
            break;
        case 0x061C: // RoundRect: height, width, then the box
            if (n >= 6) {
                const auto [a, b] = box(q + 4);
                p.Shape({RoundRect(a, b, r.S16(q + 2), r.S16(q))}, true);
            }
            break;
        case 0x0817: // Arc: end y, x, start y, x, then the box
        case 0x0830: // Chord
        case 0x081A: // Pie
            if (n >= 8) {
                const auto [a, b] = box(q + 8);
                const TArcKind kind = function == 0x0817   ? TArcKind::Arc
                                      : function == 0x0830 ? TArcKind::Chord
                                                           : TArcKind::Pie;
                ArcShape(p, kind, a, b, {double(r.S16(q + 6)), double(r.S16(q + 4))},
                         {double(r.S16(q + 2)), double(r.S16(q))});
            }
            break;
        case 0x0324: // Polygon
        case 0x0325: // Polyline
            if (n >= 1) {
                auto pts = points(q + 2, r.U16(q), end);
                if (!pts.empty())
                    p.Shape({pts}, function == 0x0324);
            }
            break;
        case 0x0538: // PolyPolygon: count, point counts, points
            if (n >= 1) {
                const uint32_t polygons = r.U16(q);
                size_t from = q + 2 + size_t{polygons} * 2;
                if (from > end)
                    break;
                std::vector<std::vector<TPointF>> figures;
                for (uint32_t i = 0; i < polygons; ++i) {
                    const uint32_t count = r.U16(q + 2 + size_t{i} * 2);
                    figures.push_back(points(from, count, end));
                    from += size_t{count} * 4;
                }
                p.Shape(figures, true);
            }
            break;
        case 0x0F43: // StretchDIB: rop, usage, source h, w, y, x, dest h, w, y, x, DIB
        case 0x0B41: // DibStretchBlt: rop, source h, w, y, x, dest h, w, y, x, DIB
        {
            const size_t fields = q + 4 + (function == 0x0F43 ? 2 : 0);
            const size_t dib = fields + 16;
            if (dib >= end)
                break;
            TDecodeResult picture = DecodePackedDib(r.B.substr(dib, end - dib));
            if (!picture.Ok())
                break;
            const TPointF origin{double(r.S16(fields + 14)), double(r.S16(fields + 12))};
            const TPointF extent{double(r.S16(fields + 10)), double(r.S16(fields + 8))};
            p.Bitmap(picture.Picture.Bitmap, origin, {origin.X + extent.X, origin.Y + extent.Y});
            break;
        }
        default:
            break;
        }
        at = static_cast<size_t>(end);
    }
}

// ---- EMF -------------------------------------------------------------------

struct TEmfLayout {
    int32_t Bounds[4] = {};
    int32_t Frame[4] = {}; // 0.01 mm
    uint32_t Handles = 0;
    double PixelsPerMm = kDotsPerInch / 25.4;
    uint32_t HeaderSize = 0;
};

bool ReadEmfLayout(const TBytes& r, TEmfLayout& out) {
    if (!r.Has(0, 88) || r.U32(0) != 1 || r.U32(40) != kEmfSignature)
        return false;
    out.HeaderSize = r.U32(4);
    if (out.HeaderSize < 88 || out.HeaderSize % 4 || !r.Has(0, out.HeaderSize))
        return false;
    for (int i = 0; i < 4; ++i) {
        out.Bounds[i] = r.S32(8 + size_t(i) * 4);
        out.Frame[i] = r.S32(24 + size_t(i) * 4);
    }
    out.Handles = r.U16(52);
    const int32_t devicePixels = r.S32(72);
    const int32_t deviceMm = r.S32(80);
    if (devicePixels > 0 && deviceMm > 0)
        out.PixelsPerMm = double(devicePixels) / deviceMm;
    return true;
}

TObject StockObject(uint32_t index) {
    TObject o;
    static constexpr uint32_t kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (index <= 5) {
        o.Kind = TObject::TKind::Brush;
        o.Brush = {index != 5, index < 5 ? kGreys[index] : 0};
    } else if (index <= 8) {
        o.Kind = TObject::TKind::Pen;
        o.Pen = {index != 8, 0, index == 6 ? 0xFFFFFFu : 0u};
    }
    return o;
}

void PlayEmf(const TBytes& r, const TEmfLayout& layout, TPlayer& p) {
    p.Objects.assign(size_t{layout.Handles} + 1, {});
    size_t at = layout.HeaderSize;
    auto pointsAt = [&](size_t from, uint64_t count, uint64_t end, bool small) {
        std::vector<TPointF> out;
        const uint64_t each = small ? 4 : 8;
        if (count > kMaxPoints || from + count * each > end)
            return out;
        for (uint64_t i = 0; i < count; ++i) {
            const size_t k = from + size_t(i * each);
            out.push_back(small ? TPointF{double(r.S16(k)), double(r.S16(k + 2))}
                                : TPointF{double(r.S32(k)), double(r.S32(k + 4))});
        }
        return out;
    };
    auto xform = [&](size_t k) {
        return TXform{F32(r, k),      F32(r, k + 4),  F32(r, k + 8),
                      F32(r, k + 12), F32(r, k + 16), F32(r, k + 20)};
    };
    while (r.Has(at, 8) && p.Busy()) {
        const uint32_t type = r.U32(at);
        const uint64_t size = r.U32(at + 4);
        if (size < 8 || size % 4 || !r.Has(at, size) || type == 14) // 14: end of file
            break;
        const size_t q = at + 8;
        const uint64_t end = at + size;
        const uint64_t n = size - 8; // parameter bytes
        auto pt = [&](size_t k) { return TPointF{double(r.S32(k)), double(r.S32(k + 4))}; };
        switch (type) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6: // PolyBezier, Polygon, Polyline, PolyBezierTo, PolylineTo
        case 85:
        case 86:
        case 87:
        case 88:
        case 89: // the same with 16-bit points
            if (n >= 20) {
                const bool small = type >= 85;
                const uint32_t kind = small ? type - 83 : type;
                auto pts = pointsAt(q + 20, r.U32(q + 16), end, small);
                if (pts.empty())
                    break;
                if (kind == 2)
                    p.Shape({Bezier(pts[0], {pts.begin() + 1, pts.end()})}, false);
                else if (kind == 3 || kind == 4)
                    p.Shape({pts}, kind == 3);
                else
                    p.LineTo(kind == 5 ? Bezier(p.S.Position, pts) : pts);
            }
            break;
        case 7:
        case 8:
        case 90:
        case 91: // PolyPolyline, PolyPolygon and their 16-bit forms
            if (n >= 24) {
                const bool small = type >= 90;
                const uint64_t polygons = r.U32(q + 16);
                if (polygons > kMaxPoints || q + 24 + polygons * 4 > end)
                    break;
                uint64_t from = q + 24 + polygons * 4;
                std::vector<std::vector<TPointF>> figures;
                for (uint64_t i = 0; i < polygons && from <= end; ++i) {
                    const uint32_t count = r.U32(q + 24 + size_t(i) * 4);
                    figures.push_back(pointsAt(size_t(from), count, end, small));
                    from += uint64_t{count} * (small ? 4 : 8);
                }
                p.Shape(figures, type == 8 || type == 91);
            }
            break;
        case 9:
        case 10:
        case 11:
        case 12: // window and viewport extents and origins
            if (n >= 8) {
                TPointF* fields[] = {&p.S.WindowExt, &p.S.WindowOrg, &p.S.ViewportExt,
                                     &p.S.ViewportOrg};
                *fields[type - 9] = pt(q);
            }
            break;
        case 17: // SetMapMode
            if (n >= 4)
                p.S.MapMode = static_cast<int>(r.U32(q));
            break;
        case 19: // SetPolyFillMode
            if (n >= 4)
                p.S.Winding = r.U32(q) == 2;
            break;
        case 27: // MoveToEx
            if (n >= 8)
                p.MoveTo(pt(q));
            break;
        case 54: // LineTo
            if (n >= 8)
                p.LineTo({pt(q)});
            break;
        case 33: // SaveDC
            p.Save();
            break;
        case 34: // RestoreDC
            if (n >= 4)
                p.Restore(r.S32(q));
            break;
        case 35: // SetWorldTransform
            if (n >= 24)
                p.S.World = xform(q);
            break;
        case 36: // ModifyWorldTransform: transform, mode
            if (n >= 28) {
                const TXform x = xform(q);
                const uint32_t mode = r.U32(q + 24);
                if (mode == 1)
                    p.S.World = {};
                else if (mode == 2)
                    p.S.World = x.Then(p.S.World);
                else if (mode == 3)
                    p.S.World = p.S.World.Then(x);
                else if (mode == 4)
                    p.S.World = x;
            }
            break;
        case 37: // SelectObject
            if (n >= 4) {
                const uint32_t index = r.U32(q);
                if (index & 0x80000000u)
                    p.Select(StockObject(index & 0x7FFFFFFFu));
                else if (index < p.Objects.size())
                    p.Select(p.Objects[index]);
            }
            break;
        case 40: // DeleteObject
            if (n >= 4 && r.U32(q) < p.Objects.size())
                p.Objects[r.U32(q)] = {};
            break;
        case 38: // CreatePen: index, style, width (x, y), colour
        case 95: // ExtCreatePen: index, bitmap fields, style, width, brush style, colour
            if (n >= (type == 38 ? 20u : 36u) && r.U32(q) < p.Objects.size()) {
                TObject pen{TObject::TKind::Pen};
                const size_t f = type == 38 ? q + 4 : q + 20;
                const uint32_t style = r.U32(f) & 0xF;
                const double width = std::abs(double(r.S32(f + 4)));
                const uint32_t colour = r.U32(f + 12);
                pen.Pen = {style != 5, width, FromColorRef(colour)};
                p.Objects[r.U32(q)] = pen;
            }
            break;
        case 39: // CreateBrushIndirect: index, style, colour, hatch
            if (n >= 16 && r.U32(q) < p.Objects.size()) {
                TObject brush{TObject::TKind::Brush};
                brush.Brush = {r.U32(q + 4) != 1, FromColorRef(r.U32(q + 8))};
                p.Objects[r.U32(q)] = brush;
            }
            break;
        case 93: // CreateMonoBrush
        case 94: // CreateDibPatternBrushPt
            if (n >= 4 && r.U32(q) < p.Objects.size()) {
                TObject brush{TObject::TKind::Brush};
                brush.Brush = {true, 0x808080};
                p.Objects[r.U32(q)] = brush;
            }
            break;
        case 82: // ExtCreateFontIndirectW: handle, a LOGFONT with 32-bit fields
            if (n >= 4 + 28 + 64 && r.U32(q) < p.Objects.size()) {
                TObject font{TObject::TKind::Font};
                font.Font = ReadFont(r, q + 4, 4, true);
                p.Objects[r.U32(q)] = font;
            }
            break;
        case 49: // CreatePalette
            if (n >= 4 && r.U32(q) < p.Objects.size())
                p.Objects[r.U32(q)] = {TObject::TKind::Other};
            break;
        case 24: // SetTextColor
        case 25: // SetBkColor
            if (n >= 4)
                (type == 24 ? p.S.TextColour : p.S.Background) = FromColorRef(r.U32(q));
            break;
        case 18: // SetBkMode
            if (n >= 4)
                p.S.Opaque = r.U32(q) == 2;
            break;
        case 22: // SetTextAlign
            if (n >= 4)
                p.S.TextAlign = r.U32(q);
            break;
        case 83: // ExtTextOutA
        case 84: // ExtTextOutW: bounds, graphics mode, scales, then the text record:
                 // reference point, count, offset of the string, options, rectangle, offset of dx
            if (n >= 16 + 12 + 40) {
                const size_t t = q + 28;
                const uint64_t count = r.U32(t + 8);
                const uint64_t offset = r.U32(t + 12);
                const uint64_t bytes = type == 84 ? count * 2 : count;
                if (count <= kMaxPoints && offset >= 8 && at + offset + bytes <= end)
                    p.Text(pt(t), type == 84
                                      ? Utf16ToUtf8(r, size_t(at + offset), count)
                                      : AnsiText(r, size_t(at + offset), count, p.S.Font.Charset));
            }
            break;
        case 42: // Ellipse
        case 43: // Rectangle
            if (n >= 16)
                p.Shape({type == 42 ? Ellipse(pt(q), pt(q + 8)) : Rect(pt(q), pt(q + 8))}, true);
            break;
        case 45: // Arc: box, start, end
        case 46: // Chord
        case 47: // Pie
            if (n >= 32) {
                const TArcKind kind = type == 45   ? TArcKind::Arc
                                      : type == 46 ? TArcKind::Chord
                                                   : TArcKind::Pie;
                ArcShape(p, kind, pt(q), pt(q + 8), pt(q + 16), pt(q + 24));
            }
            break;
        case 44: // RoundRect: box, corner size
            if (n >= 24)
                p.Shape({RoundRect(pt(q), pt(q + 8), r.S32(q + 16), r.S32(q + 20))}, true);
            break;
        case 59: // BeginPath
            p.BeginPath();
            break;
        case 60: // EndPath
            p.EndPath();
            break;
        case 61: // CloseFigure
            p.CloseFigure();
            break;
        case 62: // FillPath
        case 63: // StrokeAndFillPath
        case 64: // StrokePath
            p.DrawPath(type != 64, type != 62);
            break;
        case 68: // AbortPath
            p.BeginPath();
            p.EndPath();
            break;
        case 81: // StretchDIBits: bounds, dest x, y, source x, y, w, h, bmi and bits, usage, rop,
                 // dest w, h
            if (n >= 72) {
                const uint64_t bmiAt = at + uint64_t{r.U32(q + 40)};
                const uint64_t bmiSize = r.U32(q + 44);
                const uint64_t bitsAt = at + uint64_t{r.U32(q + 48)};
                const uint64_t bitsSize = r.U32(q + 52);
                if (bmiAt + bmiSize > end || bitsAt + bitsSize > end || bmiSize == 0)
                    break;
                std::string dib(r.B.substr(size_t(bmiAt), size_t(bmiSize)));
                dib.append(r.B.substr(size_t(bitsAt), size_t(bitsSize)));
                TDecodeResult picture = DecodePackedDib(dib);
                if (!picture.Ok())
                    break;
                const TPointF origin = pt(q + 16);
                const TPointF extent{double(r.S32(q + 64)), double(r.S32(q + 68))};
                p.Bitmap(picture.Picture.Bitmap, origin,
                         {origin.X + extent.X, origin.Y + extent.Y});
            }
            break;
        default:
            break;
        }
        at = static_cast<size_t>(end);
    }
}

int32_t Pixels(double v) {
    return static_cast<int32_t>(std::clamp(std::lround(v), 0L, long{INT32_MAX}));
}

} // namespace

bool ReadMetafile(std::string_view bytes, TMetafile& out) {
    out = {};
    const TBytes r{bytes};
    TEmfLayout emf;
    if (ReadEmfLayout(r, emf)) {
        const double frameW = double(emf.Frame[2]) - emf.Frame[0];
        const double frameH = double(emf.Frame[3]) - emf.Frame[1];
        out.Enhanced = true;
        out.Width = Pixels(frameW * kDotsPerInch / 2540);
        out.Height = Pixels(frameH * kDotsPerInch / 2540);
    } else {
        TWmfLayout wmf;
        if (!ReadWmfLayout(r, wmf))
            return false;
        if (wmf.Placeable) {
            const double inch = wmf.Inch ? wmf.Inch : 1440;
            out.Width = Pixels(std::abs(double(wmf.Right) - wmf.Left) * kDotsPerInch / inch);
            out.Height = Pixels(std::abs(double(wmf.Bottom) - wmf.Top) * kDotsPerInch / inch);
        } else if (!FindWmfExtent(r, wmf.Records, out.Width, out.Height)) {
            return false;
        }
    }
    if (out.Width <= 0 || out.Height <= 0) {
        out = {};
        return false;
    }
    out.Bytes = bytes;
    return true;
}

void SetMetafileTextPainter(TMetafileTextPainter painter) {
    TextPainter() = std::move(painter);
}

bool RenderMetafile(const TMetafile& metafile, int32_t width, int32_t height, TQVBitmap& out) {
    if (!out.Create(width, height, TQVBitmap::TFormat::Rgb888))
        return false;
    for (int32_t y = 0; y < height; ++y)
        std::fill_n(out.ScanLine(y), size_t(width) * 3, uint8_t{0xFF});
    const TBytes r{metafile.Bytes};
    TEmfLayout emf;
    if (metafile.Enhanced && ReadEmfLayout(r, emf)) {
        TPlayer player(out, emf.PixelsPerMm);
        // The frame, in device pixels, fills the output.
        const double left = emf.Frame[0] * emf.PixelsPerMm / 100;
        const double top = emf.Frame[1] * emf.PixelsPerMm / 100;
        const double right = emf.Frame[2] * emf.PixelsPerMm / 100;
        const double bottom = emf.Frame[3] * emf.PixelsPerMm / 100;
        player.DeviceOrigin = {left, top};
        player.ScaleX = right > left ? width / (right - left) : 1;
        player.ScaleY = bottom > top ? height / (bottom - top) : 1;
        PlayEmf(r, emf, player);
        return true;
    }
    TWmfLayout wmf;
    if (!ReadWmfLayout(r, wmf))
        return false;
    TPlayer player(out, kDotsPerInch / 25.4);
    // The window, set by the file or taken from the placeable bounds, fills
    // the output.
    player.S.MapMode = kMapAnisotropic;
    player.S.ViewportExt = {double(width), double(height)};
    if (wmf.Placeable) {
        player.S.WindowOrg = {double(wmf.Left), double(wmf.Top)};
        player.S.WindowExt = {double(wmf.Right) - wmf.Left, double(wmf.Bottom) - wmf.Top};
    } else {
        player.S.WindowExt = {double(metafile.Width), double(metafile.Height)};
    }
    PlayWmf(r, wmf, player);
    return true;
}

} // namespace qv
