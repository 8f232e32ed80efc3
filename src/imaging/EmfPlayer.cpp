// The EMF records: a 32-bit type and byte size followed by their fields.
#include "imaging/MetafilePlayer.h"

namespace qv::metafile {

// Accepts data only if it opens with a header record (type 1) that has the EMF signature at offset
// 40 and a header size of at least 88 bytes, a multiple of 4, within the data. Bounds and Frame
// are four signed 32-bit values each, read from offsets 8 and 24. PixelsPerMm is set only when the
// device's pixel and millimetre widths are both positive; otherwise it keeps its previous value.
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

// Stock indexes 0 to 4 give brushes from white to black and 5 a brush that is not drawn. Indexes 6
// and 7 give white and black pens, and 8 a pen that is not drawn. Any other index gives a default
// TObject.
static TObject StockObject(uint32_t index) {
    TObject o;
    static constexpr uint32_t kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (index <= 5) {
        o.Kind = TObject::TKind::kBrush;
        o.Brush = {index != 5, index < 5 ? kGreys[index] : 0};
    } else if (index <= 8) {
        o.Kind = TObject::TKind::kPen;
        o.Pen = {index != 8, 0, index == 6 ? 0xFFFFFFu : 0u};
    }
    return o;
}

void PlayEmf(const TBytes& r, const TEmfLayout& layout, TPlayer& p) {
    // Slots 0 through Handles are accepted as object indexes; records that name any other slot are
    // ignored.
    p.Objects.assign(size_t{layout.Handles} + 1, {});
    size_t at = layout.HeaderSize;
    // Reads count points of 4 bytes (16-bit) or 8 bytes (32-bit) each. A count above kMaxPoints,
    // or points running past the record's end, give an empty list.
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
    // Six 32-bit floats, taken in the record's order.
    auto xform = [&](size_t k) {
        return TXform{F32(r, k),      F32(r, k + 4),  F32(r, k + 8),
                      F32(r, k + 12), F32(r, k + 16), F32(r, k + 20)};
    };
    // Records are walked until the data runs out, the player stops being busy, a record is
    // malformed (size under 8, not a multiple of 4, or past the data) or the end-of-file record
    // comes.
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
            // The bounds take 16 bytes and the point count 4, so the points start at q + 20. The
            // 16-bit types map onto the 32-bit ones: 87 - 83 = 4, a polyline. Kind 2 starts a
            // Bezier at its first point, 3 and 4 are closed and open shapes, and 5 and 6 continue
            // from the current position.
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
            // After the bounds come the polygon count and the total point count, then one 32-bit
            // count per polygon, then all the points. A figure whose points overrun the record
            // comes out empty, and the loop stops once the points pass end.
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
                // Record types 9 to 12 index this array in order.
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
                // Mode 1 resets the transform to identity, 2 and 3 combine the given transform on
                // either side of the current one, and 4 replaces it. Other modes change nothing.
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
                // The high bit marks a stock object, and the low bits choose it in StockObject.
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
            // Both records end with the same fields in the same order: style, width, one skipped
            // 4-byte field, then colour. The pen is marked not drawn when the low 4 bits of its
            // style are 5, and a negative width counts as its absolute value.
            if (n >= (type == 38 ? 20u : 36u) && r.U32(q) < p.Objects.size()) {
                TObject pen{TObject::TKind::kPen};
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
                TObject brush{TObject::TKind::kBrush};
                // Style 1 marks a brush that is not drawn.
                brush.Brush = {r.U32(q + 4) != 1, FromColorRef(r.U32(q + 8))};
                p.Objects[r.U32(q)] = brush;
            }
            break;
        case 93: // CreateMonoBrush
        case 94: // CreateDibPatternBrushPt
            if (n >= 4 && r.U32(q) < p.Objects.size()) {
                TObject brush{TObject::TKind::kBrush};
                // Pattern brushes fill with a flat mid grey; their bitmaps are not read.
                brush.Brush = {true, 0x808080};
                p.Objects[r.U32(q)] = brush;
            }
            break;
        case 82: // ExtCreateFontIndirectW: handle, a LOGFONT with 32-bit fields
            // The record must hold 4 bytes of handle, 28 bytes of LOGFONT fields and 64 bytes of
            // face name.
            if (n >= 4 + 28 + 64 && r.U32(q) < p.Objects.size()) {
                TObject font{TObject::TKind::kFont};
                font.Font = ReadFont(r, q + 4, 4, true);
                p.Objects[r.U32(q)] = font;
            }
            break;
        case 49: // CreatePalette
            if (n >= 4 && r.U32(q) < p.Objects.size())
                p.Objects[r.U32(q)] = {TObject::TKind::kOther};
            break;
        case 24: // SetTextColor
        case 25: // SetBkColor
            if (n >= 4)
                (type == 24 ? p.S.TextColor : p.S.Background) = FromColorRef(r.U32(q));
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
                const TArcKind kind = type == 45   ? TArcKind::kArc
                                      : type == 46 ? TArcKind::kChord
                                                   : TArcKind::kPie;
                // Passes the box corners, then the start and end points.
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
            // Fills for every record except StrokePath, and strokes for every record except
            // FillPath.
            p.DrawPath(type != 64, type != 62);
            break;
        case 68: // AbortPath
            // AbortPath is played as an empty BeginPath and EndPath pair.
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
                // Joining the header and the bits gives one packed DIB, whose pixel offset
                // DecodePackedDib works out from the header itself.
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
        // Moving on by the record's own size also skips every record type not handled above.
        at = static_cast<size_t>(end);
    }
}

} // namespace qv::metafile
