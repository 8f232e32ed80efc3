// The page surface: fills its page with the page's background (a colour, a
// two-colour gradient or a wallpaper) and carries the page's objects.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace qv {

enum class TBkndStyle : uint8_t { pbSolid = 0, pbGradient = 1, pbWallpaper = 2 };
enum class TGradientAngle : uint8_t { G_Horz = 0, G_Vert = 1 };
enum class TWallpaperStyle : uint8_t { wsTile = 0, wsCenter = 1, wsStretched = 2 };

// The background settings of a page; the master page takes them over from
// the page it is shown behind.
struct TPageLook {
    TBkndStyle BackgroundStyle = TBkndStyle::pbSolid;
    QColor Color = Qt::white;
    QColor GradientColor1 = QColor(0, 0, 255);
    QColor GradientColor2 = QColor(255, 0, 0);
    TGradientAngle GradientAngle = TGradientAngle::G_Vert;
    QString WallpaperFile; // an embedded file name, as the definition gives it
    TWallpaperStyle WallpaperStyle = TWallpaperStyle::wsTile;
};

// Where page surfaces get the pictures of their wallpaper files.
class IWallpaperSource {
public:
    virtual ~IWallpaperSource() = default;
    // The picture of `fileName`; a null image when it cannot be had.
    virtual QImage WallpaperPicture(const QString& fileName) = 0;
};

class TQuarvelBackground : public QWidget {
    Q_OBJECT

public:
    explicit TQuarvelBackground(QWidget* parent = nullptr);

    TPageLook Look;
    QString Effect;        // the transition into this page
    QString EffectOptions; // its speed, 0 to 10 as text
    bool ShowMasterPage = true;
    bool ShowBorder = true;
    std::string EnterAction, ExitAction;
    TQuarvelBackground* MasterPage = nullptr;
    // The page's palette for 256-colour displays: read and kept, never
    // applied; empty (the default palette) unless the page gives one.
    std::vector<QRgb> Palette;
    // The part of the surface the page is drawn in; empty means all of it.
    QRect PageArea;

    // Without a source a wallpaper page shows its colour alone.
    void SetPictureSource(IWallpaperSource* source) { Pictures = source; }
    // Draws the background into `painter` over `bounds` (also used for
    // snapshots and printing at another scale).
    void PaintBackground(QPainter& painter, const QRect& bounds) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    IWallpaperSource* Pictures = nullptr;
};

// Reads a "PAGEPALETTE=" value: up to 256 colour numbers, each followed by
// one space; missing entries are black.
std::vector<QRgb> ParsePagePalette(const std::string& text);

} // namespace qv
