/*
 * Check boxes, and through Radio() the radio buttons built on them: a 13-pixel glyph beside or
 * above a caption, drawn by the platform style or as a flat classic glyph. Clicking toggles from
 * the state before the press, publishes "Checked" or an empty value and then fires the click
 * action; a change of the variable from outside only sets the state and repaints. With auto size
 * the widget is resized to glyph plus caption when the text, its variables or the font change and
 * when loading ends.
 */
#include "objects/buttons/QuarvelCheckBox.h"

#include "objects/ObjectPainting.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace qv {

namespace {

// Side of the square glyph in pixels, shared by sizing and painting.
constexpr int kGlyph = 13;

} // namespace

TQuarvelCheckBox::TQuarvelCheckBox(TObjectContext* context, QWidget* parent, TObjectType objType)
    : TQuarvelButton(objType, context, parent) {}

void TQuarvelCheckBox::FitSize() {
    if (!AutoSize)
        return;
    const QString caption = Caption();
    if (caption.isEmpty()) {
        resize(kGlyph, fontMetrics().height());
        return;
    }
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, caption);
    // Alignment 2 stacks glyph over caption, any other sets them side by side; 17 is the glyph
    // plus the 4-pixel gap paintEvent leaves, with 3 spare. A 40x15 caption beside the glyph gives
    // 60x18.
    if (Alignment == 2)
        resize(std::max(text.width() + 3, kGlyph), std::max(text.height() + 17 + 3, kGlyph));
    else
        resize(std::max(text.width() + 17 + 3, kGlyph), std::max(text.height() + 3, kGlyph));
}

void TQuarvelCheckBox::DoClick() {
    // Toggles from the pre-press state, so a grayed box becomes checked; the value is published
    // before the action runs.
    State = StateBeforePress == qvbsDown ? qvbsUp : qvbsDown;
    update();
    PublishValue(State == qvbsDown ? "Checked" : "");
    FireAction(ClickAction, kObjClick);
}

void TQuarvelCheckBox::Init() {
    State = InitialState;
    // Unchecked and grayed boxes clear the variable only in a chained context; otherwise its value
    // is left as it is.
    if (State == qvbsDown)
        PublishValue("Checked");
    else if (Ctx && Ctx->Chained)
        PublishValue("");
    update();
}

void TQuarvelCheckBox::TextVarChanged() {
    FitSize();
    update();
}

void TQuarvelCheckBox::SetTxt(const std::string& text) {
    TQuarvelButton::SetTxt(text);
    FitSize();
}

void TQuarvelCheckBox::VarChanged(const std::string&, const std::string& value) {
    // Sets the look only: nothing is published and no action fires, so the change cannot loop
    // back. A grayed box always leaves the grayed state here.
    const uint8_t state = ValueIsTrue(value) ? qvbsDown : qvbsUp;
    if (state == State)
        return;
    State = state;
    update();
}

void TQuarvelCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString caption = Caption();
    QRect glyph(0, 0, kGlyph, kGlyph);
    QRect textRect;
    // Alignment 2: glyph centred at the top, caption below; 4: glyph at the right edge, caption to
    // its left; any other: glyph left, caption right. A 100x20 box with alignment 1 gives glyph
    // (0,3,13,13) and caption (17,0,83,20).
    if (Alignment == 2) {
        glyph.moveLeft((width() - kGlyph) / 2);
        textRect = QRect(0, kGlyph + 4, width(), height() - kGlyph - 4);
    } else {
        glyph.moveTop((height() - kGlyph) / 2);
        if (Alignment == 4) {
            glyph.moveRight(width() - 1);
            textRect = QRect(0, 0, width() - kGlyph - 4, height());
        } else {
            textRect = QRect(kGlyph + 4, 0, width() - kGlyph - 4, height());
        }
    }
    const bool pressing = Pressed && PressedInside;
    if (UseXPTheme) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = glyph;
        // Grayed maps to the style's no-change mark.
        option.state |= State == qvbsDown     ? QStyle::State_On
                        : State == qvbsGrayed ? QStyle::State_NoChange
                                              : QStyle::State_Off;
        if (pressing)
            option.state |= QStyle::State_Sunken;
        if (MouseInside && Enabled)
            option.state |= QStyle::State_MouseOver;
        style()->drawPrimitive(Radio() ? QStyle::PE_IndicatorRadioButton
                                       : QStyle::PE_IndicatorCheckBox,
                               &option, &painter, this);
    } else {
        DrawClassicGlyph(painter, glyph, pressing);
    }
    // The focus outline surrounds the whole widget, glyph and caption together.
    DrawFocus(painter, rect());
    if (caption.isEmpty())
        return;
    int flags = Qt::TextShowMnemonic | Qt::AlignVCenter | Qt::TextWordWrap;
    flags |= Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.setPen(Enabled ? palette().color(QPalette::WindowText) : QColor(kShadowGrey));
    painter.drawText(textRect, flags, caption);
}

// The flat glyph of the system without themes.
void TQuarvelCheckBox::DrawClassicGlyph(QPainter& painter, QRect glyph, bool pressing) {
    // Grey face when disabled, pressed or grayed; white otherwise.
    const QColor face =
        !Enabled || pressing || State == qvbsGrayed ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white);
    const QColor mark = Enabled ? QColor(Qt::black) : QColor(kShadowGrey);
    painter.setPen(QColor(kShadowGrey));
    painter.setBrush(face);
    // The half-pixel inset puts the one-pixel outline on pixel centres, inside the glyph.
    const QRectF box = QRectF(glyph).adjusted(0.5, 0.5, -0.5, -0.5);
    if (Radio()) {
        painter.drawEllipse(box);
        if (State == qvbsDown) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark);
            // An inset of 4 leaves a 5x5 dot in the 13-pixel glyph.
            painter.drawEllipse(QRectF(glyph).adjusted(4, 4, -4, -4));
        }
    } else {
        painter.drawRect(box);
        // Both checked and grayed show the tick; grayed draws it grey.
        if (State != qvbsUp) {
            QPainterPath tick;
            tick.moveTo(glyph.left() + 3, glyph.top() + 6.5);
            tick.lineTo(glyph.left() + 5.5, glyph.top() + 9);
            tick.lineTo(glyph.left() + 10, glyph.top() + 3.5);
            painter.setPen(QPen(State == qvbsGrayed ? QColor(kShadowGrey) : mark, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        }
    }
}

} // namespace qv
