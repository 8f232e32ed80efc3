/*
 * Draws the rounded rectangle, circle, line and polygon shapes and declares the line's and
 * polygon's stored keys. A line keeps its end points in parent coordinates and sizes its widget to
 * their box plus a margin for width and arrow heads, drawing relative to its own position. A
 * polygon parses its vertices from text, may draw a picture first, and masks its widget to the
 * picture's alpha or the outline so clicks elsewhere fall through; its clicks fire on release.
 */
#include "objects/shapes/QuarvelShapes.h"

#include "store/DefinitionKeys.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <cmath>

namespace qv {

namespace {

// The frame is drawn inside the shape's rectangle.
QRectF FrameRect(const QRect& r, const QPen& pen, int lineWidth) {
    // Without a pen there is no frame to keep inside, so the fill uses the full rectangle.
    if (pen.style() == Qt::NoPen)
        return QRectF(r);
    // Strokes are centred on the outline, so insetting by half the width keeps them inside: width
    // 4 moves each edge 2 in.
    const qreal half = lineWidth / 2.0;
    return QRectF(r).adjusted(half, half, -half, -half);
}

} // namespace

void TQuarvelRoundRect::DrawShape(QPainter& painter, const QPen& pen, const QBrush& brush) {
    painter.setPen(pen);
    painter.setBrush(brush);
    // The corner radii are a fixed 10 pixels whatever the shape's size.
    painter.drawRoundedRect(FrameRect(rect(), pen, LineW), 10, 10);
}

void TQuarvelCircle::DrawShape(QPainter& painter, const QPen& pen, const QBrush& brush) {
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawEllipse(FrameRect(rect(), pen, LineW));
}

// ---------------------------------------------------------------------------
// Lines

TQuarvelLine::TQuarvelLine(TObjectContext* context, QWidget* parent)
    : TQuarvelObj(kObjTypeLine, context, parent) {}

const TPropertyTable& TQuarvelLine::ClassProperties() {
    static const TObjProperty kOwn[] = {
        IntField<&TQuarvelLine::X1>("X1="),
        IntField<&TQuarvelLine::Y1>("Y1="),
        IntField<&TQuarvelLine::X2>("X2="),
        // The last of the four: the line takes both points now.
        SetterProperty<TQuarvelLine>(
            "Y2=", TPropertyKind::Integer,
            [](TQuarvelLine& o, const TKeyValue& v) {
                // Reads X1, Y1 and X2 as they stand, so those keys must already be applied; the
                // stored values exclude Origin, which the getter subtracts back.
                o.SetPoints(QPoint(o.X1, o.Y1) + o.Origin, QPoint(o.X2, v.Int) + o.Origin);
            },
            [](const TQuarvelLine& o) { return std::to_string(o.P2.y() - o.Origin.y()); }),
        SetterProperty<TQuarvelLine>(
            "ENDCAPS=", TPropertyKind::Integer,
            [](TQuarvelLine& o, const TKeyValue& v) {
                // Bit 0 gives a start arrow and bit 9 (0x200) an end arrow, so 513 sets both.
                o.StartArrow = v.Int & 1;
                o.EndArrow = v.Int & 0x200;
                // Arrows change the margin, so the geometry is laid out again, but only once
                // points exist.
                if (o.HasPoints)
                    o.SetPoints(o.P1, o.P2);
            },
            [](const TQuarvelLine& o) {
                return std::to_string((o.StartArrow ? 1 : 0) | (o.EndArrow ? 0x200 : 0));
            }),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(), {kOwn});
    return table;
}

void TQuarvelLine::SetLineWidth(int width) {
    TQuarvelObj::SetLineWidth(width);
    if (HasPoints)
        SetPoints(P1, P2);
}

void TQuarvelLine::SetPoints(QPoint start, QPoint end) {
    P1 = start;
    P2 = end;
    HasPoints = true;
    // Wide enough across the line for its width, and for the arrow heads.
    int margin = std::max(1, (LineW + 1) / 2);
    if (StartArrow || EndArrow)
        margin = std::max(margin, HeadLength() / 2 + 1);
    // normalized keeps the box valid when the end lies left of or above the start.
    QRect box = QRect(start, end).normalized();
    setGeometry(box.adjusted(-margin, -margin, margin, margin));
    update();
}

void TQuarvelLine::DrawShape(QPainter& painter, const QPen& pen, const QBrush&) {
    // Painting is in widget space, so the parent-coordinate points are shifted by the widget's
    // position.
    const QPointF a = P1 - pos();
    const QPointF b = P2 - pos();
    const QPointF along = b - a;
    const qreal length = std::hypot(along.x(), along.y());
    // A zero-length line has no direction and would divide by zero below.
    if (length <= 0)
        return;
    const QPointF unit = along / length;
    const QPointF normal(-unit.y(), unit.x());
    const qreal head = HeadLength();
    QPointF from = a, to = b;
    // Returns the head's base so the line stops there instead of running through the head under a
    // thick pen.
    auto drawHead = [&](QPointF tip, QPointF direction) {
        // The base of the head lies `head` back from the tip, half as wide
        // on each side as it is long.
        const QPointF base = tip - direction * head;
        QPolygonF triangle;
        triangle << tip << base + normal * (head / 2) << base - normal * (head / 2);
        painter.setPen(QPen(LineC, 1));
        painter.setBrush(LineC);
        painter.drawPolygon(triangle);
        return base;
    };
    if (StartArrow)
        from = drawHead(a, -unit);
    if (EndArrow)
        to = drawHead(b, unit);
    QPen linePen = pen;
    // A pen-less line that has a width still gets a solid pen in the line colour.
    if (linePen.style() == Qt::NoPen && LineW > 0)
        linePen = QPen(LineC, LineW);
    if (LineS > qvpsDashDotDot)
        linePen.setStyle(Qt::SolidLine);
    // Flat caps end the stroke exactly at the end points or head bases, not past them.
    linePen.setCapStyle(Qt::FlatCap);
    // Whole-pixel lines sit on pixel centres.
    const QPointF centre(0.5, 0.5);
    painter.setPen(linePen);
    painter.drawLine(from + centre, to + centre);
}

// ---------------------------------------------------------------------------
// Polygons

QPolygon ParsePolygonPoints(const std::string& text) {
    std::vector<int32_t> numbers;
    size_t start = 0;
    // The <= reads the field after the last comma too, so "2,1,2,3,4" gives five numbers.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        int32_t value = 0;
        // A field that does not parse counts as 0 instead of stopping, so later pairs keep their
        // places.
        if (!ParseDefinitionInt(std::string_view(text).substr(start, end - start), value))
            value = 0;
        numbers.push_back(value);
        start = end + 1;
    }
    QPolygon polygon;
    if (numbers.empty())
        return polygon;
    // The first number is the vertex count; a negative count gives none, and pairs are read only
    // while both exist, so "3,1,2,3" yields just (1,2).
    const size_t count = static_cast<size_t>(std::max(0, numbers[0]));
    for (size_t i = 0; i < count && 2 + 2 * i < numbers.size(); ++i)
        polygon << QPoint(numbers[1 + 2 * i], numbers[2 + 2 * i]);
    return polygon;
}

TQuarvelPolygon::TQuarvelPolygon(TObjectContext* context, QWidget* parent)
    : TQuarvelDragObj(kObjTypePolygon, context, parent) {}

const TPropertyTable& TQuarvelPolygon::ClassProperties() {
    // PICTSTYLE= keeps only whether it equals 1, so any other value reads back as 0.
    static const TObjProperty kOwn[] = {
        SetterProperty<TQuarvelPolygon>(
            "POINTS=", TPropertyKind::Text,
            [](TQuarvelPolygon& o, const TKeyValue& v) { o.Points = ParsePolygonPoints(v.Text); },
            [](const TQuarvelPolygon& o) {
                // Writes back the count-then-pairs form ParsePolygonPoints reads.
                std::string text = std::to_string(o.Points.size());
                for (const QPoint& p : o.Points)
                    text += "," + std::to_string(p.x()) + "," + std::to_string(p.y());
                return text;
            }),
        TextField<&TQuarvelPolygon::ImageFile>("FILENAME="),
        TextField<&TQuarvelPolygon::ClickAction>("OBJACTION="),
        TextField<&TQuarvelPolygon::RClickAction>("OBJRACTION="),
        // Picture style 1 makes the picture's shape the object's.
        SetterProperty<TQuarvelPolygon>(
            "PICTSTYLE=", TPropertyKind::Integer,
            [](TQuarvelPolygon& o, const TKeyValue& v) { o.UseImageRgn = v.Int == 1; },
            [](const TQuarvelPolygon& o) { return std::string(o.UseImageRgn ? "1" : "0"); }),
        ColorField<&TQuarvelPolygon::TransColor>("PICTTRANSCOLOR="),
        IntField<&TQuarvelPolygon::Opacity, 1, 255>("OPACITYEX="),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelDragObj::ClassProperties(),
                                      {HintProperties(), EnterExitProperties(), kOwn});
    return table;
}

QPolygon TQuarvelPolygon::Vertices() const {
    // Without stored points the whole widget rectangle serves as the outline.
    if (!Points.isEmpty())
        return Points;
    return QPolygon(rect());
}

bool TQuarvelPolygon::SetFileName(const std::string& file) {
    ImageFile = file;
    ReloadContents();
    return true;
}

void TQuarvelPolygon::ReloadContents() {
    // Drops the cached picture before the mask is rebuilt from the file.
    Image.Release();
    UpdateRegion();
    update();
}

void TQuarvelPolygon::Loaded() {
    // The mask depends on several keys, so it is built once loading has applied them all.
    UpdateRegion();
}

void TQuarvelPolygon::resizeEvent(QResizeEvent* event) {
    TQuarvelObj::resizeEvent(event);
    UpdateRegion();
}

// Clicks outside the shape fall through to what lies below.
void TQuarvelPolygon::UpdateRegion() {
    if (UseImageRgn) {
        // A picture that yields no image falls back to the outline below.
        const QImage image = PictureImage(Image, ImageFile, TransColor);
        if (!image.isNull()) {
            setMask(QRegion(QBitmap::fromImage(image.createAlphaMask())));
            return;
        }
    }
    // With no points the mask is cleared, so the whole rectangle takes clicks.
    if (Points.isEmpty())
        clearMask();
    else
        setMask(QRegion(Points));
}

void TQuarvelPolygon::DrawShape(QPainter& painter, const QPen& pen, const QBrush& brush) {
    const TPicture* picture = ShownPicture(Image, ImageFile);
    if (picture) {
        // The picture is drawn at its own size from the top-left, not scaled to the widget.
        Image.Draw(painter, QRect(QPoint(), Image.Size()), false,
                   Opacity < 255 ? Opacity : kOpacityNormal, PictureColor(TransColor));
        // With the picture as the shape, no outline is drawn over it.
        if (UseImageRgn)
            return;
    }
    painter.setPen(pen);
    // Over a picture only the outline is stroked, so the fill does not hide it.
    painter.setBrush(picture ? QBrush(Qt::NoBrush) : brush);
    painter.drawPolygon(QPolygonF(Vertices()).translated(0.5, 0.5));
}

void TQuarvelPolygon::mouseReleaseEvent(QMouseEvent* event) {
    // Acts only when the release falls inside the widget, so a press dragged off fires nothing.
    if (!Enabled || (Ctx && Ctx->IsClosing()) || !rect().contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton)
        FireAction(ClickAction, kObjClick);
    else if (event->button() == Qt::RightButton)
        FireAction(RClickAction, kObjRightClick);
}

} // namespace qv
