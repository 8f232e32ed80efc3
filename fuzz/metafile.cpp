// Reads arbitrary bytes as a WMF or EMF file and, when the header holds,
// plays the records into a small bitmap: the player must stay inside its
// buffers and within its work budget whatever the records say.
#include "imaging/Metafile.h"
#include "PictureFuzz.h"

#include <algorithm>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Text reaches a painter that checks what it is given, as the ui's would.
    static const bool painter = [] {
        qv::SetMetafileTextPainter([](qv::TQVBitmap& target, const qv::TMetafileText& t) {
            qvfuzz::Check(!target.Empty() && std::isfinite(t.X) && std::isfinite(t.Y));
            qvfuzz::Check(t.Height > 0 && t.Height < 4096 && std::isfinite(t.Angle));
            qvfuzz::Check(t.Weight >= 100 && t.Weight <= 900 && !t.Text.empty());
        });
        return true;
    }();
    (void)painter;
    qv::TMetafile metafile;
    if (!qv::ReadMetafile(std::string_view(reinterpret_cast<const char*>(data), size), metafile))
        return 0;
    qvfuzz::Check(metafile.Width > 0 && metafile.Height > 0);
    // A small output keeps each run fast; every record is still played.
    qv::TQVBitmap bitmap;
    if (qv::RenderMetafile(metafile, std::min(metafile.Width, 64), std::min(metafile.Height, 64),
                           bitmap))
        qvfuzz::CheckBitmap(bitmap);
    return 0;
}
