/*
 * Push buttons: fill, frame and bevel from the object painter, or a style-drawn themed bevel, with
 * an optional picture and the caption laid out inside. ImageStyle picks the picture: 1 cuts a
 * three-frame library strip, 2 uses separate up, down and over images with fallbacks, any other
 * value shows none. A left click only fires the click action; a right release inside fires the
 * right-click action. Pictures sit in mutable TObjectPicture members, fetched while painting and
 * dropped by ReleasePictures or when SetFileName changes a file.
 */
#include "objects/buttons/QuarvelPushBtn.h"

#include "objects/ObjectPainting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace qv {

TQuarvelPushBtn::TQuarvelPushBtn(TObjectContext* context, QWidget* parent)
    : TQuarvelButton(kObjTypePushButton, context, parent) {
    // Centred captions and the classic look, unlike the button defaults of 1 and true.
    Alignment = 2;
    UseXPTheme = false;
}

const TPropertyTable& TQuarvelPushBtn::ClassProperties() {
    static const TObjProperty kOwn[] = {
        // No variable, no initial state, no auto size.
        Refused("VARNAME="),
        Refused("INITSTATE="),
        Refused("AUTOSIZE="),
        TextField<&TQuarvelPushBtn::RClickAction>("OBJRACTION="),
        IntField<&TQuarvelPushBtn::ImageStyle>("IMAGESTYLE="),
        TextField<&TQuarvelPushBtn::UpImage>("UPIMAGE="),
        TextField<&TQuarvelPushBtn::DownImage>("DOWNIMAGE="),
        TextField<&TQuarvelPushBtn::OverImage>("OVERIMAGE="),
        TextField<&TQuarvelPushBtn::LibImage>("LIBIMAGE="),
        ColorField<&TQuarvelPushBtn::UpTransColor>("UPTRANSCOLOR="),
        ColorField<&TQuarvelPushBtn::DownTransColor>("DOWNTRANSCOLOR="),
        ColorField<&TQuarvelPushBtn::OverTransColor>("OVERTRANSCOLOR="),
        BoolField<&TQuarvelPushBtn::OverlayText>("OVERLAYTEXT="),
        IntField<&TQuarvelPushBtn::BevelWidth, 0>("BEVELWIDTH="),
        BoolField<&TQuarvelPushBtn::DepressEffect>("DEPRESSEFFECT="),
    };
    // Built once; adds these fields on top of everything the button table holds.
    static const TPropertyTable table(staticMetaObject, &TQuarvelButton::ClassProperties(), {kOwn});
    return table;
}

void TQuarvelPushBtn::DoClick() {
    // No state change and nothing published: a push button keeps no value.
    FireAction(ClickAction, kObjClick);
}

void TQuarvelPushBtn::mouseReleaseEvent(QMouseEvent* event) {
    // The press handler never arms a right click, so any right release inside an enabled button
    // fires, with no matching press tracked.
    if (event->button() == Qt::RightButton && Enabled &&
        rect().contains(event->position().toPoint()) && !(Ctx && Ctx->IsClosing())) {
        FireAction(RClickAction, kObjRightClick);
        return;
    }
    TQuarvelButton::mouseReleaseEvent(event);
}

QImage TQuarvelPushBtn::StateImage() const {
    const bool down = Pressed && PressedInside;
    if (ImageStyle == 1) {
        const QImage strip = PictureImage(LibPicture, LibImage);
        if (strip.isNull())
            return strip;
        // Three equal frames side by side: 0 up, 1 pointed at, 2 down. A 90-pixel strip gives
        // 30-pixel frames and down copies x 60 to 89; columns left over by the division are never
        // shown.
        const int third = strip.width() / 3;
        const int index = down ? 2 : MouseInside ? 1 : 0;
        return strip.copy(third * index, 0, third, strip.height());
    }
    if (ImageStyle != 2)
        return {};
    QImage image;
    if (down)
        image = PictureImage(DownPicture, DownImage, DownTransColor);
    // A missing down image falls back to over, then either to up; a pointed-at button with no over
    // image shows up.
    if (image.isNull() && (down || MouseInside))
        image = PictureImage(OverPicture, OverImage, OverTransColor);
    if (image.isNull())
        image = PictureImage(UpPicture, UpImage, UpTransColor);
    if (!down && !MouseInside) {
        // Held ready, so that pressing or pointing shows them at once.
        ShownPicture(DownPicture, DownImage);
        ShownPicture(OverPicture, OverImage);
    }
    return image;
}

void TQuarvelPushBtn::ReleasePictures() {
    for (TObjectPicture* picture : {&UpPicture, &DownPicture, &OverPicture, &LibPicture})
        picture->Release();
}

void TQuarvelPushBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool down = Pressed && PressedInside;
    QRect inner;
    int bevel = 0, shift = 0;
    if (UseXPTheme) {
        // The style draws the button in its state instead of fill and frame.
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        if (MouseInside && Enabled)
            option.state |= QStyle::State_MouseOver;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        inner = rect().adjusted(2, 2, -2, -2);
        // No shift for a strip, whose down frame already shows the press.
        shift = down && DepressEffect && ImageStyle != 1 ? 1 : 0;
    } else {
        PaintObject(painter);
        inner = rect().adjusted(LineW, LineW, -LineW, -LineW);
        bevel = BevelWidth;
        if (bevel > 0) {
            if (down && LineW > 0) {
                // A framed button pressed: shadow bands along the top and left.
                painter.fillRect(QRect(inner.left(), inner.top(), inner.width(), bevel),
                                 QColor(kShadowGrey));
                painter.fillRect(QRect(inner.left(), inner.top(), bevel, inner.height()),
                                 QColor(kShadowGrey));
            } else {
                DrawBevel(painter, inner, bevel, !down);
            }
            // Framed: the content moves by the bevel width into the shadow bands; unframed: by one
            // pixel.
            shift = down ? (LineW > 0 ? bevel : 1) : 0;
        } else if (down && DepressEffect && ImageStyle != 1) {
            shift = 1;
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Adding shift to all four edges moves the content down and right without shrinking it: inner
    // at (2,2) sized 96x26, bevel 2 and shift 2 give content from (6,6) to (97,27).
    const QRect content =
        inner.adjusted(bevel + shift, bevel + shift, -bevel + shift, -bevel + shift);
    const QImage image = StateImage();
    const QString caption = Caption();
    const QSize textSize =
        caption.isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, caption);
    QRect imageRect, textRect;
    if (image.isNull() || OverlayText) {
        // The caption's own box, centred; over a picture it takes the whole
        // content and is centred there.
        textRect = content;
        if (image.isNull()) {
            textRect = QRect(QPoint(), textSize);
            textRect.moveCenter(content.center());
        } else {
            imageRect = QRect(QPoint(), image.size());
            imageRect.moveCenter(content.center());
            // Alignment 1 and 4 pin an overlaid picture to the left or right edge; the caption
            // stays centred over the whole content.
            if (Alignment == 1)
                imageRect.moveLeft(content.left());
            else if (Alignment == 4)
                imageRect.moveRight(content.right());
        }
    } else {
        const int gap = caption.isEmpty() ? 0 : 4;
        // Picture and caption form one block centred in content: stacked with a 4-pixel gap for
        // alignment 2, side by side otherwise. A 32x32 picture and 40x15 caption with alignment 1
        // give a 76x32 block, the caption starting 4 pixels right of the picture.
        QSize block = Alignment == 2 ? QSize(std::max(image.width(), textSize.width()),
                                             image.height() + gap + textSize.height())
                                     : QSize(image.width() + gap + textSize.width(),
                                             std::max(image.height(), textSize.height()));
        QRect blockRect(QPoint(), block);
        blockRect.moveCenter(content.center());
        if (Alignment == 2) {
            imageRect = QRect(blockRect.left() + (block.width() - image.width()) / 2,
                              blockRect.top(), image.width(), image.height());
            textRect = QRect(blockRect.left(), imageRect.bottom() + 1 + gap, block.width(),
                             textSize.height());
        } else {
            const bool imageRight = Alignment == 4;
            const int imageLeft =
                imageRight ? blockRect.right() + 1 - image.width() : blockRect.left();
            imageRect = QRect(imageLeft, blockRect.top() + (block.height() - image.height()) / 2,
                              image.width(), image.height());
            // Alignment 4 puts the picture on the right and the caption at the block's left edge.
            textRect = QRect(imageRight ? blockRect.left() : imageRect.right() + 1 + gap,
                             blockRect.top(), textSize.width(), block.height());
        }
    }
    // The focus dots run two pixels inside the bevel.
    DrawFocus(painter, inner.adjusted(bevel + 2, bevel + 2, -bevel - 2, -bevel - 2));
    if (!image.isNull()) {
        painter.drawImage(imageRect.topLeft(), image);
        if (!Enabled)
            painter.fillRect(imageRect, QColor(192, 192, 192, 128));
    }
    if (caption.isEmpty())
        return;
    int flags = Qt::TextShowMnemonic | Qt::AlignVCenter;
    flags |= Alignment == 2 ? Qt::AlignHCenter : Alignment == 4 ? Qt::AlignRight : Qt::AlignLeft;
    if (OverlayText && !image.isNull())
        flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignHCenter;
    if (!Enabled) {
        painter.setPen(Qt::white);
        // Disabled text is embossed: a white copy one pixel down and right, then grey on top.
        painter.drawText(textRect.translated(1, 1), flags, caption);
        painter.setPen(QColor(kShadowGrey));
    } else {
        painter.setPen(palette().color(QPalette::ButtonText));
    }
    painter.drawText(textRect, flags, caption);
}

bool TQuarvelPushBtn::SetFileName(const std::string& file) {
    if (ImageStyle == 1) {
        LibImage = file;
        // Dropping the held picture makes the next paint fetch the new file; other styles store
        // nothing, yet still repaint and report success.
        LibPicture.Release();
    } else if (ImageStyle == 2) {
        UpImage = file;
        UpPicture.Release();
    }
    update();
    return true;
}

std::string TQuarvelPushBtn::ImageFileName() const {
    // Other image styles report an empty name.
    return ImageStyle == 1 ? LibImage : ImageStyle == 2 ? UpImage : std::string();
}

} // namespace qv
