// Pictures of the window and its pages (wallpapers, dialog pictures), decoded
// by the picture unit and handed to Qt.
#pragma once

#include <QImage>
#include <string>
#include <string_view>

namespace qv {

class IFileSource;
class TQVBitmap;

// The embedded picture `name` as a QImage, with its alpha channel when it
// has one; null when it is missing or cannot be decoded as a raster picture.
QImage LoadPagePicture(IFileSource& store, const std::string& name);
// The same from the file's bytes; safe on any thread for raster pictures.
QImage DecodePagePicture(std::string_view bytes);

// A copy of a decoded picture in the matching QImage format.
QImage ToQImage(const TQVBitmap& bitmap);

} // namespace qv
