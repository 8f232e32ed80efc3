/*
 * Builds a publication's cursor table by reading each named cursor file from the embedded store,
 * decoding its icon image and hotspot, and turning it into a QCursor. Any cursor that fails to
 * load keeps the built-in shape of TPublicationCursors.
 */
#include "shell/window/PublicationCursors.h"

#include "imaging/ImageLib.h"
#include "imaging/qt/PagePicture.h"
#include "platform/CursorFile.h"
#include "store/Definition.h"
#include "store/EmbeddedStore.h"
#include "system/PathMap.h"

#include <QPixmap>
#include <fstream>

namespace qv {

TPublicationCursors LoadPublicationCursors(TEmbeddedStore& store,
                                           const TPublicationSettings& settings) {
    TPublicationCursors cursors;
    if (auto cursor = LoadCursorFile(store, settings.AppCursor))
        cursors.App = *cursor;
    if (auto cursor = LoadCursorFile(store, settings.HotspotCursor))
        cursors.Hotspot = *cursor;
    if (auto cursor = LoadCursorFile(store, settings.DragCursor))
        cursors.Drag = *cursor;
    if (auto cursor = LoadCursorFile(store, settings.BusyCursor))
        cursors.Busy = *cursor;
    return cursors;
}

std::optional<QCursor> LoadCursorFile(TEmbeddedStore& store, const std::string& name) {
    if (name.empty())
        return std::nullopt;
    // Cursor files are a few kilobytes; anything this large is not one.
    constexpr std::streamsize kMaxCursorBytes = 4 << 20;
    std::string bytes;
    const TResolveResult where = store.ResolveFilePath(name);
    // Only a resolve with a non-empty path and a result of 1 or 2 is read; otherwise bytes stays
    // empty and the parse below fails.
    if (!where.Path.empty() && (where.Result == 1 || where.Result == 2)) {
        std::ifstream in(MapToHostPath(where.Path), std::ios::binary);
        bytes.resize(size_t(kMaxCursorBytes) + 1);
        // One byte past the limit is requested so an oversized file shows: a 5 MiB file yields
        // gcount 4194305, over the 4194304 limit, and is rejected.
        in.read(bytes.data(), kMaxCursorBytes + 1);
        bytes.resize(size_t(std::max<std::streamsize>(0, in.gcount())));
    }
    // The extracted copy served its purpose once read.
    store.DeleteExtracted(name);
    if (bytes.size() > size_t(kMaxCursorBytes))
        return std::nullopt;
    const std::optional<TCursorFile> cursor = ReadCursorFile(bytes);
    if (!cursor)
        return std::nullopt;
    const TDecodeResult decoded = DecodePicture(cursor->IconBytes, TPictureFormat::kIcon);
    if (!decoded.Ok() || decoded.Picture.Bitmap.Width() <= 0)
        return std::nullopt;
    QImage image = ToQImage(decoded.Picture.Bitmap);
    // A separate alpha mask is applied after converting to ARGB32, so the cursor gets per-pixel
    // transparency.
    if (decoded.Picture.Alpha) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        image.setAlphaChannel(ToQImage(*decoded.Picture.Alpha));
    }
    return QCursor(QPixmap::fromImage(image), cursor->HotspotX, cursor->HotspotY);
}

} // namespace qv
