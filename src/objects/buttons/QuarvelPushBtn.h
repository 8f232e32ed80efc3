// Push buttons: a caption, pictures for the up, down and pointed-at looks,
// and a click and a right-click action.
#pragma once

#include "objects/buttons/QuarvelButton.h"

namespace qv {

class TQuarvelPushBtn : public TQuarvelButton {
    Q_OBJECT

public:
    TQuarvelPushBtn(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    // A themed button lets the page show around its rounded corners.
    bool IsTransparent() const override { return UseXPTheme || TQuarvelButton::IsTransparent(); }

    int ImageStyle = 0;
    int BevelWidth = 2;
    bool DepressEffect = true;
    bool OverlayText = false;
    std::string UpImage, DownImage, OverImage, LibImage;
    int32_t UpTransColor = kDefaultTransparentColor;
    int32_t DownTransColor = kDefaultTransparentColor;
    int32_t OverTransColor = kDefaultTransparentColor;
    // The library image with image style 1, the up image with style 2.
    bool SetFileName(const std::string& file) override;
    std::string ImageFileName() const;

protected:
    void DoClick() override;
    bool PaintsShape() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool HoverShows() const override { return UseXPTheme || ImageStyle != 0; }
    void ReleasePictures() override;

private:
    QImage StateImage() const;
    mutable TObjectPicture UpPicture, DownPicture, OverPicture, LibPicture;
};

} // namespace qv
