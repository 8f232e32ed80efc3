// The ui half of a picture: draws a decoded TPicture with QPainter at its
// natural size, stretched, blended with an opacity or through its alpha
// channel, and turns the cache's pixel runs into a QRegion mask.
#pragma once

#include "imaging/ImageLib.h"
#include "imaging/PictureCache.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <optional>
#include <string>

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
    TQVImageView() = default;
    // A view of a picture held elsewhere (the picture cache's): it draws
    // that picture, without a copy, while the picture lives.
    explicit TQVImageView(const TPicture& shown) : Shown(&shown) {}

    // The picture this view owns: decoding goes here.
    TPicture& Picture() { return Pic; }
    // The picture it draws.
    const TPicture& Picture() const { return Shown ? *Shown : Pic; }

    // At natural size with the top-left corner at (x, y).
    void DrawPicture(QPainter& painter, int x, int y, int opacity = kOpacityNormal) const;
    // Stretched into `rect`; `smooth` asks for high-quality interpolation.
    void DrawPictureRect(QPainter& painter, bool smooth, int opacity, const QRect& rect) const;

private:
    // Into `rect`: the bitmap itself at natural size, a stretched copy (or
    // the metafile played at that size) otherwise.
    void Draw(QPainter& painter, const QRect& rect, bool smooth, int opacity) const;

    TPicture Pic;
    const TPicture* Shown = nullptr;
};

// A picture a page object shows: taken from the window's picture cache by
// name and held in use there, so it is never evicted under the object, until
// released (the page is left, the name changes, the object goes). It draws
// through TQVImageView, without the pixels of its transparent colour.
class TObjectPicture {
public:
    TObjectPicture() = default;
    TObjectPicture(const TObjectPicture&) = delete;
    TObjectPicture& operator=(const TObjectPicture&) = delete;
    ~TObjectPicture() { Release(); }

    // The picture of `name` (variables already substituted), looked up the
    // first time it is asked for; null when no such file exists, or it holds
    // no picture. A file that exists but does not decode is the placeholder.
    // With a `drawn` size smaller than the picture, and no colour to leave
    // out, it may be a copy decoded smaller (never below that size), which
    // costs less to decode, hold and draw; its size queries still answer
    // the picture's own size.
    const TPicture* Get(const std::string& name, QSize drawn = {});
    // Has the picture cache start decoding what Get(name, drawn) will ask for.
    void Prefetch(const std::string& name, QSize drawn = {});
    // The size of `name`'s picture from its header or the store's directory,
    // without decoding it; empty when unknown.
    QSize NaturalSize(const std::string& name);
    // Lets the cache evict the picture; the next Get looks it up again.
    void Release();
    // The size of the picture last got; empty when there is none.
    QSize Size() const;

    // Into `rect`, stretched when that is not the picture's size (the
    // placeholder always at its own). `colour` is a cache colour value:
    // kNoTransparentColor, kDefaultTransparentColor or 0xRRGGBB; pictures
    // with an alpha channel use that instead.
    void Draw(QPainter& painter, const QRect& rect, bool smooth, int opacity, uint32_t colour);
    // The picture drawn at `size` into a clear image: transparent pixels
    // stay clear. A null image when there is no picture.
    QImage Render(QSize size, bool smooth, int opacity, uint32_t colour);

private:
    const QRegion* Mask(QSize size, uint32_t colour);

    const TPictureProbe& Probe(const std::string& name);
    void ReleasePicture();
    int ReductionFor(const std::string& name, QSize drawn);

    std::string Name;
    bool Looked = false;
    int Reduction = 1;
    const TPicture* Pic = nullptr;
    // The last name probed, and what the probe found.
    std::optional<std::string> ProbedName;
    TPictureProbe Probed;
    // The mask of the last size and colour drawn.
    bool HasMask = false;
    QSize MaskSize;
    uint32_t MaskColor = 0;
    QRegion MaskRegion;
};

} // namespace qv
