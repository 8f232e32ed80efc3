/*
 * Shows a picture from a file. Shown holds and caches the image, and Picture() asks it for a file
 * name and a drawn size. Painting places the image by PaintMode, zoom, centring and the Pan
 * offset. With scroll bars, BuildScrollBox instead puts the whole zoomed image in a QScrollArea
 * child, and painting then leaves the image to that box. PanFrom is set by a left press and lasts
 * until release, and while it is set, moves shift Pan. ReleasePictures and ReloadContents drop the
 * image and the box, and the next Picture() or BuildScrollBox fetches them anew.
 */
#include "objects/pictures/QuarvelPicture.h"

#include "imaging/PictureCache.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

namespace qv {

TQuarvelPicture::TQuarvelPicture(TObjectContext* context, QWidget* parent, TObjectType objType)
    : TQuarvelObj(objType, context, parent) {}

const TPropertyTable& TQuarvelPicture::ClassProperties() {
    static const TObjProperty kOwn[] = {
        SetterProperty<TQuarvelPicture>(
            "FILENAME=", TPropertyKind::Text,
            [](TQuarvelPicture& o, const TKeyValue& v) {
                // A new name drops the held image and starts over at the top-left corner of the
                // image.
                o.ImageFile = v.Text;
                o.Shown.Release();
                o.Pan = QPoint();
                o.UpdateWatch();
            },
            [](const TQuarvelPicture& o) { return o.ImageFile; }),
        TextField<&TQuarvelPicture::ClickAction>("OBJACTION="),
        TextField<&TQuarvelPicture::RClickAction>("OBJRACTION="),
        BoolField<&TQuarvelPicture::ScrollBars>("SCROLLBAR="),
        IntField<&TQuarvelPicture::PaintMode, pNormal, pAuto>("PICTSTYLE="),
        ColorField<&TQuarvelPicture::TransColor>("PICTTRANSCOLOR="),
        BoolField<&TQuarvelPicture::MouseScrollable>("PICTMOUSEPAN="),
        SetterProperty<TQuarvelPicture>(
            "PICTZOOMFACTOR=", TPropertyKind::Integer,
            [](TQuarvelPicture& o, const TKeyValue& v) { o.ZoomFactor = ZoomPercent(v.Int); },
            [](const TQuarvelPicture& o) { return std::to_string(o.ZoomFactor); }),
        BoolField<&TQuarvelPicture::Centered>("CENTERED="),
        IntField<&TQuarvelPicture::Opacity, 1, 255>("OPACITYEX="),
        BoolField<&TQuarvelPicture::Resample>("RESAMPLE="),
    };
    // The picture's keys come after the hint and enter/exit groups, chained to the base object's
    // table.
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(),
                                      {HintProperties(), EnterExitProperties(), kOwn});
    return table;
}

// A variable of the file name changed: the name may now stand for another
// picture, examined again when next shown.
void TQuarvelPicture::TextVarChanged() {
    // A box holds an image rendered from the old name, so it is rebuilt. Without a box, painting
    // asks for the picture again.
    if (Scroll)
        BuildScrollBox();
    update();
}

bool TQuarvelPicture::SetFileName(const std::string& file) {
    ImageFile = file;
    Pan = QPoint();
    UpdateWatch();
    // Unlike the FILENAME= key, this also rebuilds the scroll box at once.
    ReloadContents();
    return true;
}

// The image is read again from its file, as when the page is shown anew.
void TQuarvelPicture::ReloadContents() {
    Shown.Release();
    // The box is rebuilt when one exists or scroll bars are wanted. BuildScrollBox decides whether
    // one is made.
    if (Scroll || ScrollBars)
        BuildScrollBox();
    update();
}

// A negative zoom counts as positive; 10% at least, and at most 100 times,
// beyond which no picture could be held at its zoomed size.
int ZoomPercent(int value) {
    // INT32_MIN has no positive int, so it maps to the top. For example, -50 becomes 50, 5 becomes
    // 10, and 20000 becomes 10000.
    return value == INT32_MIN ? 10000 : std::clamp(std::abs(value), 10, 10000);
}

// With scroll bars the same part of the picture stays in view.
void TQuarvelPicture::SetZoomFactor(int percent) {
    const int old = ZoomFactor;
    ZoomFactor = ZoomPercent(percent);
    Pan = QPoint();
    if (Scroll) {
        const QPoint at(Scroll->horizontalScrollBar()->value(),
                        Scroll->verticalScrollBar()->value());
        BuildScrollBox();
        // BuildScrollBox may leave no box, for example when the render fails.
        if (Scroll) {
            // The scroll position scales with the zoom. With 100% going to 200%, x = 40 becomes
            // 80. 64-bit arithmetic keeps the product from overflowing.
            Scroll->horizontalScrollBar()->setValue(int(int64_t{at.x()} * ZoomFactor / old));
            Scroll->verticalScrollBar()->setValue(int(int64_t{at.y()} * ZoomFactor / old));
        }
    }
    update();
}

void TQuarvelPicture::Loaded() {
    // A picture that scrolls paints its background: no hollow or
    // see-through fill.
    if ((ScrollBars || MouseScrollable) && (Pattern == 1 || TransparentFill)) {
        // Pattern 1 is dropped to 0, and any other pattern is kept.
        Pattern = Pattern == 1 ? 0 : Pattern;
        TransparentFill = false;
    }
    BuildScrollBox();
}

QSize TQuarvelPicture::DrawnSize(const std::string& name) const {
    const QRect area = ImageArea();
    // An empty size asks the cache for the picture at its own size. This happens with scrolling, a
    // transparent colour or no room.
    if (area.isEmpty() || ScrollBars || MouseScrollable ||
        PictureColor(TransColor) != kNoTransparentColor)
        return {};
    const QSize natural = Shown.NaturalSize(name);
    if (natural.isEmpty())
        return {};
    // For example, a 400x200 picture in a 100x100 area fits as 100x50.
    const QSize aspect = natural.scaled(area.size(), Qt::KeepAspectRatio);
    switch (PaintMode) {
    case pStretch:
        return area.size();
    case pStretchAspect:
        return aspect;
    case pAuto: {
        const QSize zoomed = natural * (ZoomFactor / 100.0);
        // This matches the pAuto branch of paintEvent: the picture shrinks to fit only when its
        // zoomed size does not fit.
        return zoomed.width() > area.width() || zoomed.height() > area.height() ? aspect : QSize();
    }
    default:
        return {};
    }
}

const TPicture* TQuarvelPicture::Picture() const {
    const std::string name = ShownFileName(ImageFile);
    return Shown.Get(name, DrawnSize(name));
}

void TQuarvelPicture::PrefetchPicture() {
    const std::string name = ShownFileName(ImageFile);
    // The name and size are the same ones Picture() asks for.
    Shown.Prefetch(name, DrawnSize(name));
}

QSize TQuarvelPicture::ZoomedSize() const {
    return ImageSize() * (ZoomFactor / 100.0);
}

// Scroll bars serve pictures shown at their own size only.
void TQuarvelPicture::BuildScrollBox() {
    delete Scroll;
    Scroll = nullptr;
    // Tiled, stretched and auto modes get no box, and neither does a file that yields no picture.
    if (!ScrollBars || PaintMode != pNormal || !Picture())
        return;
    const QImage image =
        Shown.Render(ZoomedSize(), Resample, kOpacityNormal, PictureColor(TransColor));
    // With no image there is no box, and paintEvent draws the picture directly.
    if (image.isNull())
        return; // drawn without scrolling
    Scroll = new QScrollArea(this);
    Scroll->setFrameShape(QFrame::NoFrame);
    QPalette back = Scroll->palette();
    // Around a picture smaller than the box, the object's fill colour shows.
    back.setColor(QPalette::Window, FillC);
    Scroll->setPalette(back);
    auto* view = new QLabel;
    view->setPixmap(QPixmap::fromImage(image));
    view->resize(image.size());
    Scroll->setWidget(view);
    // The box covers only the image area, so the frame line stays visible.
    Scroll->setGeometry(ImageArea());
    Scroll->show();
}

void TQuarvelPicture::Refresh(int param) {
    if (param == 0 && ScrollBars)
        BuildScrollBox(); // shown again: the scroll positions start over
}

// Off the screen a picture holds neither its image nor its scroll box;
// showing the page again builds them anew.
void TQuarvelPicture::ReleasePictures() {
    delete Scroll;
    Scroll = nullptr;
    Shown.Release();
}

void TQuarvelPicture::resizeEvent(QResizeEvent* event) {
    TQuarvelObj::resizeEvent(event);
    if (Scroll)
        Scroll->setGeometry(ImageArea());
}

void TQuarvelPicture::mousePressEvent(QMouseEvent* event) {
    // PanFrom is set only when panning is on and a picture exists. Move and release test it.
    if (MouseScrollable && event->button() == Qt::LeftButton && Picture())
        PanFrom = event->position().toPoint();
}

// Dragging moves the image with the pointer, as far as it reaches.
void TQuarvelPicture::mouseMoveEvent(QMouseEvent* event) {
    if (!PanFrom)
        return;
    const QPoint at = event->position().toPoint();
    // Pan is limited to how far the zoomed image plus its frame exceeds the object. A zoomed width
    // of 300 with LineW 1 in a 200-wide object allows up to 102.
    const QSize room = ZoomedSize() + QSize(2 * LineW, 2 * LineW) - size();
    // Moving the pointer right lowers Pan, so the image follows the pointer. Dragging 20 left from
    // 0 gives 20.
    Pan = QPoint(std::clamp(Pan.x() - (at.x() - PanFrom->x()), 0, std::max(0, room.width())),
                 std::clamp(Pan.y() - (at.y() - PanFrom->y()), 0, std::max(0, room.height())));
    PanFrom = at;
    update();
}

TQuarvelObj::TCursorKind TQuarvelPicture::CursorKind() const {
    if (MouseScrollable && Picture())
        return kPanCursor;
    return ClickAction.empty() ? kAppCursor : kHotspotCursor;
}

bool TQuarvelPicture::IsTransparent() const {
    const TPicture* picture = Picture();
    // The picture counts as transparent when it is missing, has alpha, is drawn below full opacity
    // or has a transparent colour.
    return !picture || picture->Alpha() || Opacity < 255 ||
           PictureColor(TransColor) != kNoTransparentColor;
}

void TQuarvelPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TPicture* picture = Picture();
    const uint32_t colour = PictureColor(TransColor);
    // A see-through picture without a fill shows the page around its pixels.
    const bool seeThrough = picture && (colour != kNoTransparentColor || picture->Alpha());
    // The fill is skipped under a scroll box and under a see-through picture with pattern 1.
    // Without a picture, only the object is painted.
    if (!picture || !(Scroll || (seeThrough && Pattern == 1)))
        PaintObject(painter);
    if (!picture || Scroll)
        return;
    const QRect area = ImageArea();
    if (area.isEmpty())
        return;
    painter.setClipRect(area);
    // Full opacity is passed as kOpacityNormal.
    const int opacity = Opacity < 255 ? Opacity : kOpacityNormal;
    const QSize natural = ImageSize();
    const QSize zoomed = ZoomedSize();
    auto aspect = [&] {
        QRect fit(area.topLeft(), natural.scaled(area.size(), Qt::KeepAspectRatio));
        if (Centered)
            fit.moveCenter(area.center());
        return fit;
    };
    auto normal = [&] {
        QRect place(area.topLeft(), zoomed);
        // Centring does not apply with scroll bars on, since the box handles placement there.
        if (Centered && !ScrollBars)
            place.moveCenter(area.center());
        return place.translated(-Pan);
    };
    switch (PaintMode) {
    case pStretch:
        Shown.Draw(painter, area, Resample, opacity, colour);
        break;
    case pStretchAspect:
        Shown.Draw(painter, aspect(), Resample, opacity, colour);
        break;
    case pTile:
    case pTileHorz:
    case pTileVert: {
        // One tile, drawn once and laid side by side from the corner.
        const QSize tile = PaintMode == pTileHorz   ? QSize(zoomed.width(), area.height())
                           : PaintMode == pTileVert ? QSize(area.width(), zoomed.height())
                                                    : zoomed;
        const QImage piece = Shown.Render(tile, Resample, opacity, colour);
        if (!piece.isNull())
            painter.drawTiledPixmap(area, QPixmap::fromImage(piece));
        break;
    }
    case pAuto:
        Shown.Draw(painter,
                   zoomed.width() > area.width() || zoomed.height() > area.height() ? aspect()
                                                                                    : normal(),
                   Resample, opacity, colour);
        break;
    default:
        // pNormal and any other mode draw at the zoomed size, moved by Pan.
        Shown.Draw(painter, normal(), Resample, opacity, colour);
        break;
    }
}

void TQuarvelPicture::mouseReleaseEvent(QMouseEvent* event) {
    // The release that ends a pan is not a click.
    if (PanFrom) {
        PanFrom.reset();
        return;
    }
    // Clicks inside a scrolling box belong to the box.
    if (Scroll || !Enabled || (Ctx && Ctx->IsClosing()) ||
        !rect().contains(event->position().toPoint()))
        return;
    // Only plain picture objects fire the right-click action. Other types, such as the animator,
    // do not.
    if (event->button() == Qt::LeftButton)
        FireAction(ClickAction, kObjClick);
    else if (event->button() == Qt::RightButton && Type == kObjTypePicture)
        FireAction(RClickAction, kObjRightClick);
}

} // namespace qv
