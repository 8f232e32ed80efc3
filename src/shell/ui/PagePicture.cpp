/*
 * Turns a picture embedded in the publication into a QImage: LoadPagePicture decodes the named
 * entry as a TQVPicture, and ToQImage copies its bitmap and any alpha bitmap into images that own
 * their pixels.
 */
#include "shell/ui/PagePicture.h"

#include "imaging/ImageLib.h"
#include "shell/EmbeddedStore.h"

namespace qv {

QImage ToQImage(const TQVBitmap& bitmap) {
    if (bitmap.Empty())
        return {};
    QImage::Format format = QImage::Format_RGB888;
    if (bitmap.Format() == TQVBitmap::TFormat::Mono)
        format = QImage::Format_Mono;
    else if (bitmap.Format() == TQVBitmap::TFormat::Grey8)
        format = QImage::Format_Grayscale8;
    // The view borrows the bitmap's rows; the copy stays valid once the picture is gone.
    const QImage view(bitmap.Bits().data(), bitmap.Width(), bitmap.Height(),
                      static_cast<qsizetype>(bitmap.Stride()), format);
    QImage copy = view.copy();
    if (format == QImage::Format_Mono)
        copy.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return copy;
}

QImage LoadPagePicture(TEmbeddedStore& store, const std::string& name) {
    std::string bytes;
    // Any load or decode failure, or a metafile, gives a null image.
    if (name.empty() || store.LoadEmbeddedToMemory(name, bytes) != 0)
        return {};
    TQVPicture picture;
    if (!picture.LoadPictureStream(bytes) || picture.BadImage() || picture.IsMetafile() ||
        picture.Empty())
        return {};
    QImage image = ToQImage(picture.Bitmap());
    if (picture.Alpha()) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        image.setAlphaChannel(ToQImage(*picture.Alpha()));
    }
    return image;
}

} // namespace qv
