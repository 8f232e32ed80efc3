/*
 * Paints a page surface's background as a solid colour, a two-colour gradient or a wallpaper,
 * whether for a Qt paint event or for a caller that passes its own painter and bounds. It also
 * re-aligns the page's objects on resize and turns a transparent-object request into a repaint.
 * ParsePagePalette converts space-separated colour numbers into a 256-entry palette.
 */
#include "shell/pages/QuarvelBackground.h"

#include "objects/QuarvelObj.h"
#include "store/DefinitionKeys.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace qv {

TQuarvelBackground::TQuarvelBackground(QWidget* parent) : QWidget(parent) {
    // The surface paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt does no fill of its own before paintEvent, so whatever PaintBackground leaves unpainted
    // stays undefined.
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void TQuarvelBackground::PaintBackground(QPainter& painter, const QRect& bounds) const {
    // The wallpaper is drawn inside the page area, shifted by the top-left of `bounds` so it still
    // lands correctly when painting at an offset; colour and gradient fills cover all of `bounds`.
    const QRect area = PageArea.isEmpty() ? bounds : PageArea.translated(bounds.topLeft());
    if (Look.BackgroundStyle == TBkndStyle::pbGradient) {
        const bool vertical = Look.GradientAngle == TGradientAngle::G_Vert;
        // A horizontal gradient runs left to right along the top edge; a vertical one runs top to
        // bottom down the left edge.
        QLinearGradient gradient(bounds.topLeft(),
                                 vertical ? bounds.bottomLeft() : bounds.topRight());
        gradient.setColorAt(0, Look.GradientColor1);
        gradient.setColorAt(1, Look.GradientColor2);
        painter.fillRect(bounds, gradient);
        return;
    }
    if (Look.BackgroundStyle != TBkndStyle::pbWallpaper) {
        painter.fillRect(bounds, Look.Color);
        return;
    }
    const QImage picture = Pictures ? Pictures->WallpaperPicture(Look.WallpaperFile) : QImage();
    if (picture.isNull()) {
        painter.fillRect(bounds, Look.Color);
        return;
    }
    // The save/restore pair keeps the page-area clip from reaching the caller's painter.
    painter.save();
    painter.setClipRect(area);
    // See-through parts of a picture show the page colour.
    if (picture.hasAlphaChannel() && Look.WallpaperStyle != TWallpaperStyle::wsCenter)
        painter.fillRect(area, Look.Color);
    switch (Look.WallpaperStyle) {
    case TWallpaperStyle::wsTile:
        painter.drawTiledPixmap(area, QPixmap::fromImage(picture));
        break;
    case TWallpaperStyle::wsCenter: {
        painter.fillRect(area, Look.Color);
        QRect place(QPoint(0, 0), picture.size());
        place.moveCenter(area.center());
        painter.drawImage(place.topLeft(), picture);
        break;
    }
    case TWallpaperStyle::wsStretched:
        // Nearest pixel, as the picture unit stretches.
        painter.drawImage(area, picture);
        break;
    }
    painter.restore();
}

void TQuarvelBackground::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    PaintBackground(painter, rect());
}

bool TQuarvelBackground::event(QEvent* event) {
    // A transparent object asks for what lies behind it: Qt composes the
    // page and the objects below when that part is painted again.
    if (event->type() == QEvent::Type(kOmPaintTransparent)) {
        // The event is consumed even when it is not a TObjMessageEvent, so it never reaches
        // QWidget::event.
        if (auto* message = dynamic_cast<TObjMessageEvent*>(event))
            update(message->Rect);
        return true;
    }
    return QWidget::event(event);
}

void TQuarvelBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Objects are aligned to the page area when one is set, else to the whole surface.
    AlignObjects(ObjectsOf(this), PageArea.isEmpty() ? rect() : PageArea);
}

std::vector<QRgb> ParsePagePalette(const std::string& text) {
    std::vector<QRgb> palette(256, qRgb(0, 0, 0));
    size_t entry = 0;
    size_t start = 0;
    // The loop stops after 256 entries or at the end of the text; with a trailing space, `start`
    // then equals the size and the loop ends.
    while (entry < palette.size() && start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        int32_t value = 0;
        // An empty field (two spaces in a row) or one that does not parse leaves its entry black
        // but still uses up that slot.
        if (end > start &&
            ParseDefinitionInt(std::string_view(text).substr(start, end - start), value))
            palette[entry] = qRgb(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
        ++entry;
        start = end + 1;
    }
    return palette;
}

} // namespace qv
