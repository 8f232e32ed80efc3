// The WMF records: 16-bit words (size in words, function, parameters in
// reverse order), with or without the placeable header.
#include "imaging/MetafilePlayer.h"

namespace qv::metafile {

// Finds where the records begin. If the placeable key sits at offset 0, it reads the placeable
// bounds and units per inch and skips that header. The standard header must then follow, with type
// 1 or 2 and a header size of 9 words. It fills in the object table size and the offset of the
// first record.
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
    // Walks the records starting at at. Each record begins with its size in words as 32 bits,
    // followed by the function. It returns false at a record shorter than 6 bytes, at one running
    // past the data, or at the end record (function 0).
    while (r.Has(at, 6)) {
        const uint64_t size = uint64_t{r.U32(at)} * 2;
        const uint32_t function = r.U16(at + 4);
        if (size < 6 || !r.Has(at, size) || function == 0)
            return false;
        // SetWindowExt stores height before width, and negative extents are taken by their
        // magnitude.
        if (function == 0x020C && size >= 10) {
            h = std::abs(r.S16(at + 6));
            w = std::abs(r.S16(at + 8));
            return true;
        }
        at += size;
    }
    return false;
}

// Puts the object in the lowest free slot, which keeps the indexes of later SelectObject and
// DeleteObject records in step. When no slot is free, the object is dropped.
static void AddWmfObject(TPlayer& p, const TObject& object) {
    for (TObject& slot : p.Objects)
        if (slot.Kind == TObject::TKind::kFree) {
            slot = object;
            return;
        }
}

void PlayWmf(const TBytes& r, const TWmfLayout& layout, TPlayer& p) {
    // The table has exactly the size the header declared, and every slot is default-constructed,
    // the same value DeleteObject stores. Records that index past the table are ignored.
    p.Objects.assign(layout.Objects, {});
    size_t at = layout.Records;
    auto point = [&](size_t i) { return TPointF{double(r.S16(i)), double(r.S16(i + 2))}; };
    // Returns an empty list when the count exceeds kMaxPoints or the points would run past the
    // record's end. Each point takes 4 bytes, so for example 3 points from offset 20 need end of
    // 32 or more.
    auto points = [&](size_t from, uint64_t count, uint64_t end) {
        std::vector<TPointF> out;
        if (count > kMaxPoints || from + count * 4 > end)
            return out;
        for (uint64_t i = 0; i < count; ++i)
            out.push_back(point(from + i * 4));
        return out;
    };
    // p.Busy() is checked before each record, so playback can stop between records.
    while (r.Has(at, 6) && p.Busy()) {
        const uint64_t size = uint64_t{r.U32(at)} * 2;
        const uint32_t function = r.U16(at + 4);
        // Playback ends at the end record, at a record shorter than its own 6-byte head, or at one
        // running past the data.
        if (function == 0 || size < 6 || !r.Has(at, size))
            break;
        const size_t q = at + 6; // parameters
        const uint64_t end = at + size;
        // For example, a 10-byte record has 2 parameter words.
        const uint64_t n = (size - 6) / 2; // parameter words
        auto box = [&](size_t i) {
            // Parameters run bottom, right, top, left.
            return std::pair{TPointF{double(r.S16(i + 6)), double(r.S16(i + 4))},
                             TPointF{double(r.S16(i + 2)), double(r.S16(i))}};
        };
        switch (function) {
        case 0x020B: // SetWindowOrg
        case 0x020C: // SetWindowExt
            // The parameters arrive y first, then x.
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
                TObject pen{TObject::TKind::kPen};
                // Style 5 (PS_NULL) draws no line, and only the low four bits hold the style. The
                // width is the x of the width point, taken by magnitude; the y word at q+4 is not
                // read.
                pen.Pen = {(r.U16(q) & 0xF) != 5, double(std::abs(r.S16(q + 2))),
                           FromColorRef(r.U32(q + 6))};
                AddWmfObject(p, pen);
            }
            break;
        case 0x02FC: // CreateBrushIndirect: style, colour, hatch
            if (n >= 3) {
                TObject brush{TObject::TKind::kBrush};
                // Style 1 (BS_NULL) paints nothing, and the hatch word is not read.
                brush.Brush = {r.U16(q) != 1, FromColorRef(r.U32(q + 2))};
                AddWmfObject(p, brush);
            }
            break;
        case 0x0142: // DibCreatePatternBrush
        case 0x01F9: // CreatePatternBrush
        {
            // A pattern brush becomes a solid grey brush. The pattern is not read, but the slot is
            // still filled so later indexes stay right.
            TObject brush{TObject::TKind::kBrush};
            brush.Brush = {true, 0x808080};
            AddWmfObject(p, brush);
            break;
        }
        case 0x02FB: // CreateFontIndirect: a LOGFONT with 16-bit fields
            if (n >= 9) {
                TObject font{TObject::TKind::kFont};
                font.Font = ReadFont(r, q, 2, false);
                AddWmfObject(p, font);
            } else {
                // A short font record still takes a slot, so the indexes of later objects stay in
                // step.
                AddWmfObject(p, {TObject::TKind::kOther});
            }
            break;
        case 0x0209: // SetTextColor
        case 0x0201: // SetBkColor
            if (n >= 2)
                (function == 0x0209 ? p.S.TextColor : p.S.Background) = FromColorRef(r.U32(q));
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
                // Rounds the length up to even so the y and x words after the text can be found;
                // for example, length 5 takes 6 bytes.
                const uint64_t padded = (length + 1) & ~uint64_t{1};
                const size_t after = size_t(q + 2 + padded);
                // Text too short to carry its position is dropped.
                if (after + 4 <= end)
                    p.Text({double(r.S16(after + 2)), double(r.S16(after))},
                           AnsiText(r, q + 2, length, p.S.Font.Charset));
            }
            break;
        case 0x0A32: // ExtTextOut: y, x, length, options, [rectangle], text
            if (n >= 4) {
                const uint64_t length = r.U16(q + 4);
                const uint32_t options = r.U16(q + 6);
                // Option bits 0x2 (opaque) or 0x4 (clipped) mean a rectangle of four words comes
                // before the text.
                const size_t text = q + 8 + ((options & 0x6) ? 8 : 0);
                // Any character spacing array after the text is not read.
                if (text + length <= end)
                    p.Text({double(r.S16(q + 2)), double(r.S16(q))},
                           AnsiText(r, text, length, p.S.Font.Charset));
            }
            break;
        case 0x00F7: // CreatePalette
        case 0x06FF: // CreateRegion
            AddWmfObject(p, {TObject::TKind::kOther});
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
                // box turns the reversed parameters into the top-left and bottom-right corners.
                const auto [a, b] = box(q);
                p.Shape({function == 0x041B ? Rect(a, b) : Ellipse(a, b)}, true);
            }
            break;
        case 0x061C: // RoundRect: height, width, then the box
            if (n >= 6) {
                // The box starts after the two corner-rounding words.
                const auto [a, b] = box(q + 4);
                p.Shape({RoundRect(a, b, r.S16(q + 2), r.S16(q))}, true);
            }
            break;
        case 0x0817: // Arc: end y, x, start y, x, then the box
        case 0x0830: // Chord
        case 0x081A: // Pie
            if (n >= 8) {
                const auto [a, b] = box(q + 8);
                const TArcKind kind = function == 0x0817   ? TArcKind::kArc
                                      : function == 0x0830 ? TArcKind::kChord
                                                           : TArcKind::kPie;
                // Passes the start point, then the end point, each rebuilt as x, y from the
                // reversed words.
                ArcShape(p, kind, a, b, {double(r.S16(q + 6)), double(r.S16(q + 4))},
                         {double(r.S16(q + 2)), double(r.S16(q))});
            }
            break;
        case 0x0324: // Polygon
        case 0x0325: // Polyline
            if (n >= 1) {
                // The count word is followed by x, y pairs.
                auto pts = points(q + 2, r.U16(q), end);
                if (!pts.empty())
                    p.Shape({pts}, function == 0x0324);
            }
            break;
        case 0x0538: // PolyPolygon: count, point counts, points
            if (n >= 1) {
                const uint32_t polygons = r.U16(q);
                // The points begin after the table of per-polygon counts. A table that runs past
                // the record abandons this record.
                size_t from = q + 2 + size_t{polygons} * 2;
                if (from > end)
                    break;
                std::vector<std::vector<TPointF>> figures;
                for (uint32_t i = 0; i < polygons; ++i) {
                    const uint32_t count = r.U16(q + 2 + size_t{i} * 2);
                    // A polygon whose points do not fit leaves an empty figure, and from still
                    // advances by its count.
                    figures.push_back(points(from, count, end));
                    from += size_t{count} * 4;
                }
                p.Shape(figures, true);
            }
            break;
        case 0x0F43: // StretchDIB: rop, usage, source h, w, y, x, dest h, w, y, x, DIB
        case 0x0B41: // DibStretchBlt: rop, source h, w, y, x, dest h, w, y, x, DIB
        {
            // Skips the 32-bit raster operation, and for StretchDIB also the usage word. fields
            // then starts at the source height, and the eight 16-bit fields end where the DIB
            // begins.
            const size_t fields = q + 4 + (function == 0x0F43 ? 2 : 0);
            const size_t dib = fields + 16;
            if (dib >= end)
                break;
            TDecodeResult picture = DecodePackedDib(r.B.substr(dib, end - dib));
            if (!picture.Ok())
                break;
            const TPointF origin{double(r.S16(fields + 14)), double(r.S16(fields + 12))};
            const TPointF extent{double(r.S16(fields + 10)), double(r.S16(fields + 8))};
            // Draws into the destination box only; the source rectangle is not read, so the whole
            // DIB is stretched into it.
            p.Bitmap(picture.Picture.Bitmap, origin, {origin.X + extent.X, origin.Y + extent.Y});
            break;
        }
        default:
            break;
        }
        // Advancing by the record's own size keeps the walk in step, even for records the switch
        // did not read.
        at = static_cast<size_t>(end);
    }
}

} // namespace qv::metafile
