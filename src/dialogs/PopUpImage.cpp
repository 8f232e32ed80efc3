/*
 * Shows a picture in a popup, optionally brought in by a page transition over what lay behind it.
 * AboutToShow renders the picture at the popup's size and prepares the first and final frames.
 * PopupShown plays the effect, then settles on the final frame. TImageArea paints whichever frame
 * is current.
 */
#include "dialogs/PopUpImage.h"

#include "common/ColorRef.h"
#include "dialogs/PopUpHost.h"
#include "imaging/qt/QVImageView.h"

#include <QBitmap>
#include <QPainter>
#include <QResizeEvent>

namespace qv {

namespace {

const QLatin1String kTransparentEffect("Transparent");

} // namespace

// The paint box the picture shows in.
class TPopUpImageForm::TImageArea : public QWidget {
public:
    TImageArea(TPopUpImageForm& form) : QWidget(&form), Form(form) {
        setObjectName(QStringLiteral("ImageArea"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (Form.Frame.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(0, 0, Form.Frame);
    }

private:
    TPopUpImageForm& Form;
};

TPopUpImageForm::TPopUpImageForm(QWidget* owner, IPopUpHost& host)
    : TPopUpPalette(owner), Host(host), ImageArea(new TImageArea(*this)) {}

void TPopUpImageForm::resizeEvent(QResizeEvent* event) {
    ImageArea->setGeometry(rect());
    TPopUpPalette::resizeEvent(event);
}

void TPopUpImageForm::AboutToShow() {
    TObjectPicture picture;
    picture.Get(FileName);
    // Rendered opaque, with no transparent colour, at the popup's size.
    Picture = picture.Render(size(), false, kOpacityOpaque, kNoTransparentColor)
                  .convertToFormat(QImage::Format_RGB32);
    Final = Picture;
    Opaque = QRegion();
    if (EffectName.isEmpty()) {
        Frame = Final;
        return;
    }
    // The effect starts from what the popup covers.
    Behind = ScreenBehind(parentWidget(), geometry());
    Frame = Behind;
    // For Transparent, the alpha mask of a rendering with the default transparent colour gives the
    // region the picture covers. The final frame is the screen behind with the picture drawn only
    // there.
    if (EffectName.compare(kTransparentEffect, Qt::CaseInsensitive) == 0) {
        const QImage see = picture.Render(size(), false, kOpacityNormal, kDefaultTransparentColor);
        Opaque = QRegion(QBitmap::fromImage(see.createAlphaMask()));
        Final = Behind;
        QPainter painter(&Final);
        painter.setClipRegion(Opaque);
        painter.drawImage(0, 0, Picture);
    }
}

void TPopUpImageForm::PopupShown() {
    if (!EffectName.isEmpty()) {
        // Painted at once, so the screen behind shows before the effect begins.
        ImageArea->repaint();
        Host.PlayEffect(ImageArea, Behind, Picture, EffectName, EffectParam, Opaque);
    }
    // The area ends on the final frame whether or not the effect drew.
    Frame = Final;
    ImageArea->update();
}

} // namespace qv
