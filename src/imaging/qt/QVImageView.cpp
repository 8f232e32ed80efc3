/*
 * Draws decoded pictures through QPainter and holds the pictures page objects take from the
 * picture cache. A view wraps a bitmap's rows in a QImage without copying. Draw chooses between
 * Qt's smooth stretch, a stretched copy from the picture, and a per-pixel weighted ARGB image when
 * opacity or alpha must be blended. TObjectPicture keeps the last probe, the cached picture with
 * its reduction, and the last mask. Get must run before Draw, Mask or Size have anything to show,
 * and ReleasePicture drops the picture and its mask together.
 */
#include "imaging/qt/QVImageView.h"

#include "imaging/PictureCache.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace qv {

namespace {

// Rectangles per union: keeps each region operation small.
constexpr size_t kRegionBatch = 2000;

// The weight of each pixel as an ARGB image: colour from the picture, alpha
// the smaller of the opacity and the pixel's alpha value, so that drawing it
// over the page moves each pixel towards the picture by that weight.
QImage Weighted(const TQVBitmap& picture, const TQVBitmap* alpha, int opacity) {
    QImage out(picture.Width(), picture.Height(), QImage::Format_ARGB32);
    // Opacity above 255, such as kOpacityOpaque (256), is capped at 255, fully opaque.
    const int cap = std::clamp(opacity, 0, 255);
    for (int32_t y = 0; y < picture.Height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uint8_t* a = alpha ? alpha->ScanLine(y) : nullptr;
        for (int32_t x = 0; x < picture.Width(); ++x) {
            const uint32_t c = picture.Pixel(x, y);
            // For example, opacity 128 with pixel alpha 200 gives 128, and with alpha 40 gives 40.
            const int w = a ? std::min<int>(cap, a[x]) : cap;
            row[x] = qRgba(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                           static_cast<int>(c & 0xFF), w);
        }
    }
    return out;
}

} // namespace

QImage WrapBitmap(const TQVBitmap& bitmap) {
    if (bitmap.Empty())
        return {};
    QImage::Format format = QImage::Format_RGB888;
    if (bitmap.Format() == TQVBitmap::TFormat::kMono)
        format = QImage::Format_Mono;
    else if (bitmap.Format() == TQVBitmap::TFormat::kGrey8)
        format = QImage::Format_Grayscale8;
    // Any format other than mono and grey 8 is treated as RGB888. Built over const data, the image
    // is read-only and shares the bitmap's rows.
    QImage view(bitmap.Bits().data(), bitmap.Width(), bitmap.Height(),
                static_cast<qsizetype>(bitmap.Stride()), format);
    if (format == QImage::Format_Mono)
        view.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return view;
}

void InstallMetafileTextPainter() {
    SetMetafileTextPainter([](TQVBitmap& target, const TMetafileText& t) {
        // Only RGB888 targets are painted; text on any other format is dropped.
        if (target.Format() != TQVBitmap::TFormat::kRgb888 || target.Empty())
            return;
        // Painted in place: the image shares the bitmap's rows.
        QImage canvas(target.ScanLine(0), target.Width(), target.Height(),
                      static_cast<qsizetype>(target.Stride()), QImage::Format_RGB888);
        QFont font(QString::fromStdString(t.FaceName));
        // The height is rounded to the nearest pixel, with a minimum of 1; for example, 11.5 gives
        // 12.
        font.setPixelSize(std::max(1, static_cast<int>(t.Height + 0.5)));
        // Clamped to QFont's weight scale of 100 to 900.
        font.setWeight(static_cast<QFont::Weight>(std::clamp(t.Weight, 100, 900)));
        font.setItalic(t.Italic);
        font.setUnderline(t.Underline);
        font.setStrikeOut(t.StrikeOut);
        const QString text = QString::fromStdString(t.Text);
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(text);
        double dx = 0, dy = 0;
        // Align follows the WMF text-align bits. 6 centres, 2 right-aligns and anything else is
        // left-aligned; for example, text 40 wide and centred gets dx of -20. Vertically, 24 is
        // baseline, 8 is bottom and anything else is top.
        if ((t.Align & 6) == 6)
            dx = -width / 2;
        else if (t.Align & 2)
            dx = -width;
        if ((t.Align & 24) == 24)
            dy = 0; // baseline
        else if (t.Align & 8)
            dy = -metrics.descent();
        else
            dy = metrics.ascent();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.translate(t.X, t.Y);
        // The angle is negated because QPainter's positive angles turn clockwise on screen.
        painter.rotate(-t.Angle);
        if (t.Opaque)
            painter.fillRect(QRectF(dx, dy - metrics.ascent(), width, metrics.height()),
                             QColor::fromRgb(t.Background));
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(t.Color));
        painter.drawText(QPointF(dx, dy), text);
    });
}

QRegion ToQRegion(const TPictureRegion& region) {
    QRegion out;
    std::vector<QRect> batch;
    batch.reserve(kRegionBatch);
    auto flush = [&] {
        QRegion part;
        part.setRects(batch.data(), static_cast<int>(batch.size()));
        out += part;
        batch.clear();
    };
    for (const TRegionRun& run : region.Runs) {
        // Each run is a one-pixel-high span from Left up to, but not including, Right; for
        // example, Left 3 and Right 7 give a rectangle 4 wide.
        batch.emplace_back(run.Left, run.Y, run.Right - run.Left, 1);
        if (batch.size() == kRegionBatch)
            flush();
    }
    if (!batch.empty())
        flush();
    return out;
}

// Nearest-pixel stretch of an alpha channel, as the colours are stretched.
static TQVBitmap StretchChannel(const TQVBitmap& alpha, int32_t width, int32_t height) {
    TQVBitmap out;
    if (!out.Create(width, height, TQVBitmap::TFormat::kGrey8))
        return out;
    for (int32_t y = 0; y < height; ++y) {
        // Each target row and column maps back by integer scaling. For example, stretching a 4-row
        // channel to 10 rows takes rows 0,0,0,1,1,2,2,2,3,3.
        const uint8_t* from =
            alpha.ScanLine(static_cast<int32_t>(int64_t{y} * alpha.Height() / height));
        uint8_t* to = out.ScanLine(y);
        for (int32_t x = 0; x < width; ++x)
            to[x] = from[int64_t{x} * alpha.Width() / width];
    }
    return out;
}

void TQVImageView::Draw(QPainter& painter, const QRect& rect, bool smooth, int opacity) const {
    const TPicture& pic = Picture();
    if (rect.width() <= 0 || rect.height() <= 0 || pic.Bitmap().Empty())
        return;
    // Natural means the bitmap is drawn as it is. A metafile is never natural, so it always goes
    // through ResizedPictureCopy.
    const bool natural = !pic.IsMetafile() && rect.width() == pic.Bitmap().Width() &&
                         rect.height() == pic.Bitmap().Height();
    // A metafile's alpha channel is ignored here.
    const bool hasAlpha = pic.Alpha().has_value() && !pic.IsMetafile();
    const bool blend =
        NeedsBlend(hasAlpha, opacity) && pic.Bitmap().Format() != TQVBitmap::TFormat::kGrey8;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Qt's smooth stretch is used only for a raster picture that needs no blending.
    if (!blend && !natural && smooth && !pic.IsMetafile()) {
        // Smooth stretching straight from the decoded rows.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(rect, WrapBitmap(pic.Bitmap()));
        painter.restore();
        return;
    }
    TQVBitmap copy;
    // copy lives until the end of the method, because raster may refer to it.
    if (!natural)
        copy = pic.ResizedPictureCopy(rect.width(), rect.height());
    const TQVBitmap& raster = natural ? pic.Bitmap() : copy;
    if (raster.Empty()) {
        painter.restore();
        return;
    }
    if (!blend) {
        painter.drawImage(rect.topLeft(), WrapBitmap(raster));
    } else {
        TQVBitmap stretchedAlpha;
        const TQVBitmap* alpha = nullptr;
        // At kOpacityOpaque the alpha channel is ignored, so only the opacity, capped at 255 by
        // Weighted, weights the pixels.
        if (hasAlpha && opacity != kOpacityOpaque) {
            alpha = &*pic.Alpha();
            if (alpha->Width() != raster.Width() || alpha->Height() != raster.Height()) {
                stretchedAlpha = StretchChannel(*alpha, raster.Width(), raster.Height());
                // If the stretched channel cannot be created, the pixels are weighted by opacity
                // alone.
                alpha = stretchedAlpha.Empty() ? nullptr : &stretchedAlpha;
            }
        }
        painter.drawImage(rect.topLeft(), Weighted(raster, alpha, opacity));
    }
    painter.restore();
}

void TQVImageView::DrawPicture(QPainter& painter, int x, int y, int opacity) const {
    const TPicture& pic = Picture();
    // A metafile is played one pixel short of its size each way.
    const int w = pic.IsMetafile() ? pic.Width() - 1 : pic.Width();
    const int h = pic.IsMetafile() ? pic.Height() - 1 : pic.Height();
    Draw(painter, QRect(x, y, w, h), false, opacity);
}

void TQVImageView::DrawPictureRect(QPainter& painter, bool smooth, int opacity,
                                   const QRect& rect) const {
    const TPicture& pic = Picture();
    // A bad picture is the placeholder: always at its own size.
    if (pic.BadImage()) {
        Draw(painter, QRect(rect.topLeft(), QSize(pic.Width(), pic.Height())), false, opacity);
        return;
    }
    Draw(painter, rect, smooth, opacity);
}

// ---------------------------------------------------------------------------
// Pictures of page objects

const TPictureProbe& TObjectPicture::Probe(const std::string& name) {
    // The probe is kept per name, so repeated calls with the same name do not reach the cache.
    if (!ProbedName || *ProbedName != name) {
        // An empty name is never probed and counts as not found.
        Probed = name.empty() ? TPictureProbe{} : PictureCache().ProbePicture(name);
        ProbedName = name;
    }
    return Probed;
}

QSize TObjectPicture::NaturalSize(const std::string& name) {
    const TPictureProbe& probe = Probe(name);
    return probe.Found ? QSize(probe.Width, probe.Height) : QSize();
}

int TObjectPicture::ReductionFor(const std::string& name, QSize drawn) {
    // With no drawn size, the reduction is 1.
    if (drawn.isEmpty())
        return 1;
    const QSize natural = NaturalSize(name);
    return PictureReduction(natural.width(), natural.height(), drawn.width(), drawn.height());
}

void TObjectPicture::Prefetch(const std::string& name, QSize drawn) {
    // Nothing is prefetched when the picture's size is unknown.
    if (!NaturalSize(name).isEmpty())
        PictureCache().PrefetchPicture(name, ReductionFor(name, drawn));
}

const TPicture* TObjectPicture::Get(const std::string& name, QSize drawn) {
    const int reduction = ReductionFor(name, drawn);
    // The same name and reduction reuse the held result, even a null one. A change of drawn size
    // that changes the reduction reloads the picture.
    if (Looked && name == Name && reduction == Reduction)
        return Pic;
    // Drops the held picture and its mask first, so a failed lookup leaves nothing held.
    ReleasePicture();
    Name = name;
    Looked = true;
    Reduction = reduction;
    // A missing file shows nothing: only existing ones reach the decoder,
    // whose failures show the placeholder.
    if (name.empty() || !Probe(name).Found)
        return nullptr;
    const TCachedPicture got = PictureCache().GetCachedPicture(name, std::nullopt, true, -1, -1,
                                                               kNoTransparentColor, reduction);
    if (!got.Ok)
        return nullptr;
    Pic = got.Picture;
    // An embedded file of no known format leaves a dot, not a picture.
    if (Pic->Empty() && !Pic->BadImage()) {
        PictureCache().ReleaseCachedPicture(Pic);
        Pic = nullptr;
    }
    return Pic;
}

void TObjectPicture::ReleasePicture() {
    if (Pic)
        PictureCache().ReleaseCachedPicture(Pic);
    Pic = nullptr;
    Looked = false;
    HasMask = false;
    MaskRegion = QRegion();
}

void TObjectPicture::Release() {
    ReleasePicture();
    ProbedName.reset(); // the file may come or go before the next look
}

QSize TObjectPicture::Size() const {
    // FullWidth and FullHeight give the picture's own size even for a reduced copy.
    return Pic ? QSize(Pic->FullWidth(), Pic->FullHeight()) : QSize();
}

// The region of the pixels that are not of the colour, at the size drawn:
// the cache's when it can give one (it keeps one per picture), else built
// here. None for pictures that carry their own transparency.
const QRegion* TObjectPicture::Mask(QSize size, uint32_t colour) {
    // There is no mask without a picture or a colour to leave out, and none for a picture with an
    // alpha channel or for the placeholder.
    if (!Pic || colour == kNoTransparentColor || Pic->Alpha() || Pic->BadImage())
        return nullptr;
    if (HasMask && MaskSize == size && MaskColor == colour)
        return &MaskRegion;
    const TCachedPicture got = PictureCache().GetCachedPicture(
        Name, std::nullopt, false, size.width(), size.height(), colour, Reduction);
    // The cache's region is used only when it belongs to the very picture held here.
    const TPictureRegion* runs = got.Ok && got.Picture == Pic ? got.Region : nullptr;
    std::optional<TPictureRegion> own;
    if (!runs) {
        // The bitmap is used as it is only at its own size, and not for metafiles or mono bitmaps,
        // which go through ResizedPictureCopy.
        const bool natural = size == QSize(Pic->Width(), Pic->Height()) && !Pic->IsMetafile() &&
                             Pic->Bitmap().Format() != TQVBitmap::TFormat::kMono;
        own = PictureRegion(
            natural ? Pic->Bitmap() : Pic->ResizedPictureCopy(size.width(), size.height()), colour);
        // When PictureRegion gives nothing, the picture is drawn without a mask.
        runs = own ? &*own : nullptr;
    }
    if (!runs)
        return nullptr; // drawn without a mask
    // The region is kept together with its size and colour, so later draws with the same size and
    // colour skip the rebuild.
    MaskRegion = ToQRegion(*runs);
    MaskSize = size;
    MaskColor = colour;
    HasMask = true;
    return &MaskRegion;
}

void TObjectPicture::Draw(QPainter& painter, const QRect& rect, bool smooth, int opacity,
                          uint32_t colour) {
    if (!Pic || rect.isEmpty())
        return;
    const TQVImageView view(*Pic);
    painter.save();
    if (const QRegion* mask = Mask(rect.size(), colour))
        painter.setClipRegion(mask->translated(rect.topLeft()),
                              painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    view.DrawPictureRect(painter, smooth, opacity, rect);
    painter.restore();
}

QImage TObjectPicture::Render(QSize size, bool smooth, int opacity, uint32_t colour) {
    if (!Pic || size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The image starts clear, so masked-out pixels stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Draw(painter, QRect(QPoint(), size), smooth, opacity, colour);
    // The painter must end before the image is returned.
    painter.end();
    return image;
}

} // namespace qv
