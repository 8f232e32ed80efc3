// Pictures: an image drawn by paint mode, zoomed, see-through or faded,
// panned with the mouse or scrolled in a box.
#pragma once

#include "objects/QuarvelObj.h"

#include <optional>

class QScrollArea;

namespace qv {

enum TPicturePaintMode : uint8_t {
    pNormal,
    pStretch,
    pStretchAspect,
    pTile,
    pTileHorz,
    pTileVert,
    pAuto
};

// A zoom value as pictures take it: its absolute value, 10 to 10000 percent.
int ZoomPercent(int value);

class TQuarvelPicture : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelPicture(TObjectContext* context, QWidget* parent,
                    TObjectType objType = kObjTypePicture);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    std::string ImageFile;
    uint8_t PaintMode = pNormal;
    int ZoomFactor = 100;
    int Opacity = 255; // 1 to 255
    int32_t TransColor = kNoTransparentColor;
    bool ScrollBars = false, MouseScrollable = false, Centered = false, Resample = false;
    bool IsTransparent() const override;
    TCursorKind CursorKind() const override;
    QPoint PanOffset() const { return Pan; }
    // The picture shows its image in a scrolling box.
    bool Scrolls() const { return Scroll != nullptr; }
    QScrollArea* ScrollBox() const { return Scroll; }

    // The image, examined when first asked for (its file name's variables
    // substituted): a missing file has none, and a size of 0 x 0.
    bool FileExists() const { return Picture() != nullptr; }
    int ImageWidth() const { return ImageSize().width(); }
    int ImageHeight() const { return ImageSize().height(); }
    bool HasAlphaMask() const { return Picture() && Picture()->Alpha().has_value(); }
    bool SetFileName(const std::string& file) override;
    void ReloadContents() override;
    // The zoom in percent (see ZoomPercent) for pictures at their own size.
    void SetZoomFactor(int percent);
    // Has the picture cache start decoding the image as it will be drawn,
    // while the page waits to be shown.
    void PrefetchPicture();

protected:
    const std::string& WatchedText() const override { return ImageFile; }
    void TextVarChanged() override;
    void Loaded() override;
    bool PaintsShape() const override { return false; }
    void Refresh(int param) override;
    void ReleasePictures() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The image to draw: a copy decoded smaller when it is only ever drawn
    // smaller (see DrawnSize); its size queries answer the image's own size.
    const TPicture* Picture() const;
    QSize ImageSize() const { return Picture() ? Shown.Size() : QSize(0, 0); }
    QSize ZoomedSize() const;
    // Where the image may show: inside the frame.
    QRect ImageArea() const { return rect().adjusted(LineW, LineW, -LineW, -LineW); }

private:
    void BuildScrollBox();
    // The size the image is drawn at, when zoom, panning, scrolling and a
    // colour left out never ask for more of it: the stretching modes; empty
    // when it is drawn whole.
    QSize DrawnSize(const std::string& name) const;
    mutable TObjectPicture Shown;
    QPoint Pan;
    std::optional<QPoint> PanFrom;
    QScrollArea* Scroll = nullptr;
};

} // namespace qv
