// The drawing state and the operations that the WMF and EMF players share,
// for the metafile player's own files (MetafilePlayer.cpp, WmfPlayer.cpp,
// EmfPlayer.cpp). Not for use elsewhere: Metafile.h is the interface.
#pragma once

#include "common/ByteReader.h"
#include "imaging/BmpDecoder.h"
#include "imaging/Metafile.h"

#include "common/CodePage.h"
#include "imaging/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace qv::metafile {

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
inline double F32(const TBytes& r, size_t i) {
    const uint32_t bits = r.U32(i);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? f : 0.0;
}

// COLORREF is 0x00BBGGRR; the bitmaps hold 0xRRGGBB.
inline uint32_t FromColorRef(uint32_t c) {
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

// The painter the ui installed; empty when it installed none.
TMetafileTextPainter& TextPainter();

// UTF-16LE code units to UTF-8; unpaired surrogates become U+FFFD.
inline std::string Utf16ToUtf8(const TBytes& r, size_t at, uint64_t units) {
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
inline std::string AnsiText(const TBytes& r, size_t at, uint64_t length, int charset) {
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
inline TFont ReadFont(const TBytes& r, size_t at, size_t field, bool wide) {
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
    uint32_t Color = 0;
};

struct TBrush {
    bool Visible = true;
    uint32_t Color = 0xFFFFFF;
};

struct TObject {
    enum class TKind { kFree, kPen, kBrush, kFont, kOther } Kind = TKind::kFree;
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
    uint32_t TextColor = 0;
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
        if (object.Kind == TObject::TKind::kPen)
            S.Pen = object.Pen;
        else if (object.Kind == TObject::TKind::kBrush)
            S.Brush = object.Brush;
        else if (object.Kind == TObject::TKind::kFont)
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
            FillLogical(figures, S.Brush.Color);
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
            FillLogical(all, S.Brush.Color);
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
        t.Color = S.TextColor;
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
        Canvas.Stroke(out, closed, width, S.Pen.Color);
    }

    TQVBitmap& Target;
    TRasterCanvas Canvas;
    std::vector<TState> Saved;
    bool InPath = false;
    std::vector<TFigure> Figures;
};

inline std::vector<TPointF> Ellipse(TPointF a, TPointF b) {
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

inline std::vector<TPointF> RoundRect(TPointF a, TPointF b, double w, double h) {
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

inline std::vector<TPointF> Rect(TPointF a, TPointF b) {
    return {a, {b.X, a.Y}, b, {a.X, b.Y}};
}

enum class TArcKind { kArc, kChord, kPie };

// The part of the ellipse in the box from the ray through `start` to the ray
// through `end`, counter-clockwise as seen on the page; a chord closes it
// straight, a pie through the centre.
inline void ArcShape(TPlayer& p, TArcKind kind, TPointF a, TPointF b, TPointF start, TPointF end) {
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
    if (kind == TArcKind::kPie)
        points.push_back({cx, cy});
    p.Shape({points}, kind != TArcKind::kArc);
}

// Flattens cubic Bézier segments that continue from `start`; a trailing
// incomplete segment is dropped.
inline std::vector<TPointF> Bezier(TPointF start, const std::vector<TPointF>& controls) {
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

// ---- The two record formats -------------------------------------------------

struct TWmfLayout {
    size_t Records = 0; // offset of the first record
    uint32_t Objects = 0;
    bool Placeable = false;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    uint32_t Inch = 0;
};

bool ReadWmfLayout(const TBytes& r, TWmfLayout& out);
// The extent a placeable-less WMF sets for its window; false when none.
bool FindWmfExtent(const TBytes& r, size_t at, int32_t& w, int32_t& h);
void PlayWmf(const TBytes& r, const TWmfLayout& layout, TPlayer& p);

struct TEmfLayout {
    int32_t Bounds[4] = {};
    int32_t Frame[4] = {}; // 0.01 mm
    uint32_t Handles = 0;
    double PixelsPerMm = kDotsPerInch / 25.4;
    uint32_t HeaderSize = 0;
};

bool ReadEmfLayout(const TBytes& r, TEmfLayout& out);
void PlayEmf(const TBytes& r, const TEmfLayout& layout, TPlayer& p);

} // namespace qv::metafile
