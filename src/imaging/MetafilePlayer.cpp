// The metafile header reader and record player. WMF records are 16-bit
// words (size in words, function, parameters in reverse order); EMF records
// are a 32-bit type and byte size followed by their fields. Both drive one
// drawing state: pen, brush, fill mode, mapping, world transform and path.
#include "imaging/MetafilePlayer.h"

namespace qv {

namespace metafile {

TMetafileTextPainter& TextPainter() {
    static TMetafileTextPainter painter;
    return painter;
}

} // namespace metafile

using namespace metafile;

namespace {

int32_t Pixels(double v) {
    return static_cast<int32_t>(std::clamp(std::lround(v), 0L, long{INT32_MAX}));
}

} // namespace

bool ReadMetafile(std::string_view bytes, TMetafile& out) {
    out = {};
    const TBytes r{bytes};
    TEmfLayout emf;
    if (ReadEmfLayout(r, emf)) {
        const double frameW = double(emf.Frame[2]) - emf.Frame[0];
        const double frameH = double(emf.Frame[3]) - emf.Frame[1];
        out.Enhanced = true;
        out.Width = Pixels(frameW * kDotsPerInch / 2540);
        out.Height = Pixels(frameH * kDotsPerInch / 2540);
    } else {
        TWmfLayout wmf;
        if (!ReadWmfLayout(r, wmf))
            return false;
        if (wmf.Placeable) {
            const double inch = wmf.Inch ? wmf.Inch : 1440;
            out.Width = Pixels(std::abs(double(wmf.Right) - wmf.Left) * kDotsPerInch / inch);
            out.Height = Pixels(std::abs(double(wmf.Bottom) - wmf.Top) * kDotsPerInch / inch);
        } else if (!FindWmfExtent(r, wmf.Records, out.Width, out.Height)) {
            return false;
        }
    }
    if (out.Width <= 0 || out.Height <= 0) {
        out = {};
        return false;
    }
    out.Bytes = bytes;
    return true;
}

void SetMetafileTextPainter(TMetafileTextPainter painter) {
    TextPainter() = std::move(painter);
}

bool RenderMetafile(const TMetafile& metafile, int32_t width, int32_t height, TQVBitmap& out) {
    if (!out.Create(width, height, TQVBitmap::TFormat::kRgb888))
        return false;
    for (int32_t y = 0; y < height; ++y)
        std::fill_n(out.ScanLine(y), size_t(width) * 3, uint8_t{0xFF});
    const TBytes r{metafile.Bytes};
    TEmfLayout emf;
    if (metafile.Enhanced && ReadEmfLayout(r, emf)) {
        TPlayer player(out, emf.PixelsPerMm);
        // The frame, in device pixels, fills the output.
        const double left = emf.Frame[0] * emf.PixelsPerMm / 100;
        const double top = emf.Frame[1] * emf.PixelsPerMm / 100;
        const double right = emf.Frame[2] * emf.PixelsPerMm / 100;
        const double bottom = emf.Frame[3] * emf.PixelsPerMm / 100;
        player.DeviceOrigin = {left, top};
        player.ScaleX = right > left ? width / (right - left) : 1;
        player.ScaleY = bottom > top ? height / (bottom - top) : 1;
        PlayEmf(r, emf, player);
        return true;
    }
    TWmfLayout wmf;
    if (!ReadWmfLayout(r, wmf))
        return false;
    TPlayer player(out, kDotsPerInch / 25.4);
    // The window, set by the file or taken from the placeable bounds, fills
    // the output.
    player.S.MapMode = kMapAnisotropic;
    player.S.ViewportExt = {double(width), double(height)};
    if (wmf.Placeable) {
        player.S.WindowOrg = {double(wmf.Left), double(wmf.Top)};
        player.S.WindowExt = {double(wmf.Right) - wmf.Left, double(wmf.Bottom) - wmf.Top};
    } else {
        player.S.WindowExt = {double(metafile.Width), double(metafile.Height)};
    }
    PlayWmf(r, wmf, player);
    return true;
}

} // namespace qv
