#include "imaging/qt/PagePicture.h"

#include "imaging/ImageLib.h"
#include "imaging/PictureFormat.h"
#include "imaging/qt/QVImageView.h"
#include "system/FileSource.h"

namespace qv {

QImage ToQImage(const TQVBitmap& bitmap) {
    return WrapBitmap(bitmap).copy();
}

QImage LoadPagePicture(IFileSource& store, const std::string& name) {
    std::string bytes;
    if (name.empty() || store.LoadEmbeddedToMemory(name, bytes) != 0)
        return {};
    return DecodePagePicture(bytes);
}

QImage DecodePagePicture(std::string_view bytes) {
    // Metafiles are left out before they are read: their text would need
    // the ui's fonts, which other threads must not touch.
    if (IsMetafileFormat(FormatBySignature(bytes)))
        return {};
    TPicture picture;
    if (!picture.LoadPictureStream(bytes) || picture.BadImage() || picture.Empty())
        return {};
    QImage image = ToQImage(picture.Bitmap());
    if (picture.Alpha()) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        image.setAlphaChannel(ToQImage(*picture.Alpha()));
    }
    return image;
}

} // namespace qv
