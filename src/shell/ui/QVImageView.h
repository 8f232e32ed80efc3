// The ui half of a picture: draws a decoded TQVPicture with QPainter at its
// natural size, stretched, blended with an opacity or through its alpha
// channel, and turns the cache's pixel runs into a QRegion mask.
#pragma once

#include "imaging/ImageLib.h"

#include <QImage>
#include <QRect>
#include <QRegion>

class QPainter;

namespace qv {

struct TPictureRegion;

// Opacity values: 0 to 254 blend, 255 draws normally (through the alpha
// channel when there is one), 256 draws opaque and ignores the channel.
constexpr int kOpacityNormal = 255;
constexpr int kOpacityOpaque = 256;

// A QImage over the bitmap's own rows, without a copy: valid while the
// bitmap lives and is not changed. Mono pictures get a black-and-white table.
QImage WrapBitmap(const TQVBitmap& bitmap);

// The runs as one region, united in batches so no single union grows large.
QRegion ToQRegion(const TPictureRegion& region);

// Lets the engine's metafile player draw text with Qt's fonts. Needs the
// application object; call once at start.
void InstallMetafileTextPainter();

class TQVImageView {
public:
    TQVPicture& Picture() { return Pic; }
    const TQVPicture& Picture() const { return Pic; }

    // At natural size with the top-left corner at (x, y).
    void DrawPicture(QPainter& painter, int x, int y, int opacity = kOpacityNormal) const;
    // Stretched into `rect`; `smooth` asks for high-quality interpolation.
    void DrawPictureRect(QPainter& painter, bool smooth, int opacity, const QRect& rect) const;

private:
    // Into `rect`: the bitmap itself at natural size, a stretched copy (or
    // the metafile played at that size) otherwise.
    void Draw(QPainter& painter, const QRect& rect, bool smooth, int opacity) const;

    TQVPicture Pic;
};

} // namespace qv
