/*
 * Implements the interactive page objects: push buttons, check boxes, radio buttons, edit fields,
 * list and combo boxes, track bars and timers. Each class takes its definition keys through
 * ApplyTypeKey, finishes itself in Loaded and sets its starting value in Init. It keeps a bound
 * variable in step both ways: a user action publishes a value with PublishValue and fires the
 * object's action, while VarChanged mirrors a variable's new value back into the widget. A Taking
 * flag in the edit, list and combo classes marks changes made by code, so their change handlers
 * neither publish nor fire. Objects that wrap a Qt control share THostingObj, which forwards
 * focus, enablement, palette and font to that control.
 */
#include "objects/QuarvelControls.h"

#include "common/TextUtils.h"
#include "objects/inputs/EditMask.h"
#include "script/ActionEval.h"
#include "system/PathMap.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace qv {

namespace {

// The grey used for shadows, disabled text and the flat combo button's frame.
constexpr QRgb kShadow = 0xFF808080;
// The side, in pixels, of the check box and radio glyph square.
constexpr int kGlyph = 13;

// Splits at CR LF, CR or LF.
std::vector<std::string> SplitLines(const std::string& text) {
    // A trailing break adds no empty line, but a blank line in the middle is kept: "a\r\nb\n"
    // gives {a, b}, and "a\n\nb" gives {a, "", b}.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end;
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

// Fields are kept as they are, empty ones included, and n separators always give n+1 fields:
// "a||b" gives {a, "", b}.
std::vector<std::string> SplitFields(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The text is put through Trim first, then all of the rest must be one base-10 integer within long
// long. " 42 " passes; "42x", "+5" and blank text fail.
bool ParseInt(std::string_view text, long long& value) {
    text = Trim(text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Draws the same rings as the shared bevel: ring i is inset i pixels, and the light edges go first
// so the dark ones take the shared corners.
void DrawBevel(QPainter& painter, QRect r, int width, bool raised) {
    const QColor topLeft = raised ? QColor(Qt::white) : QColor(kShadow);
    const QColor bottomRight = raised ? QColor(kShadow) : QColor(Qt::white);
    for (int i = 0; i < width; ++i) {
        const QRect e = r.adjusted(i, i, -i, -i);
        painter.fillRect(QRect(e.left(), e.top(), e.width(), 1), topLeft);
        painter.fillRect(QRect(e.left(), e.top(), 1, e.height()), topLeft);
        painter.fillRect(QRect(e.left(), e.bottom(), e.width(), 1), bottomRight);
        painter.fillRect(QRect(e.right(), e.top(), 1, e.height()), bottomRight);
    }
}

// A numbers-only field: typing takes digits, pasting takes an integer and
// inserts it as a number (leading zeros dropped); anything else beeps.
class TNumberEdit : public QLineEdit {
public:
    // The validator accepts typed text only as digits, so a typed minus sign is refused.
    explicit TNumberEdit(QWidget* parent) : QLineEdit(parent) {
        setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Every key except the paste shortcut goes to the line edit as usual; paste is handled
        // here instead.
        if (!event->matches(QKeySequence::Paste)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        // The trimmed clipboard text must be a whole integer: "007" inserts 7, "-3" inserts -3,
        // and "abc" beeps and inserts nothing.
        const std::string pasted = QGuiApplication::clipboard()->text().trimmed().toStdString();
        long long number = 0;
        if (!ParseInt(pasted, number)) {
            QApplication::beep();
            return;
        }
        // The validator takes digits only; a pasted negative number is let in.
        const QValidator* digits = validator();
        // The validator is lifted only around the insert and then restored, so later typing is
        // again limited to digits.
        setValidator(nullptr);
        insert(QString::number(number));
        setValidator(digits);
    }
};

// A field with an input mask. Esc while what is typed does not fill the
// mask brings back the text the field had when editing began; leaving the
// field changed and incomplete reports the invalid value.
class TMaskedEdit : public QLineEdit {
public:
    // Invalid is called when focus leaves with changed text that does not fill the mask.
    TMaskedEdit(QWidget* parent, std::function<void()> invalid)
        : QLineEdit(parent), Invalid(std::move(invalid)) {}

protected:
    // Before is taken on every focus-in, so Esc and the invalid check compare against the text as
    // it was when this round of editing began.
    void focusInEvent(QFocusEvent* event) override {
        Before = text();
        QLineEdit::focusInEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Esc on a complete entry is left to the line edit. Only an incomplete entry is reverted,
        // and the event is then accepted so it does not reach the parent.
        if (event->key() == Qt::Key_Escape && !hasAcceptableInput()) {
            setText(Before);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        // The base handler runs first. Invalid is called only when the text differs from what it
        // was at focus-in and still does not satisfy the mask, so leaving an untouched field never
        // reports.
        QLineEdit::focusOutEvent(event);
        if (text() != Before && !hasAcceptableInput() && Invalid)
            Invalid();
    }

private:
    std::function<void()> Invalid;
    QString Before;
};

} // namespace

// ---------------------------------------------------------------------------
// Buttons

TQuarvelButton::TQuarvelButton(int objType, TObjectContext* context, QWidget* parent)
    : TQuarvelObj(objType, context, parent) {}

// The initial state is clamped to 0..2, so a written 5 becomes 2. Keys not handled here fall to
// ApplyCommonKey, limited to the font, hint, enter/exit, shortcut and variable groups.
bool TQuarvelButton::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 26:
        SetTxt(key.Text);
        return true;
    case 27:
        ClickAction = key.Text;
        return true;
    case 40:
        Alignment = key.Int;
        return true;
    case 211:
        UseXPTheme = key.Bool();
        return true;
    case 58:
        InitialState = static_cast<uint8_t>(std::clamp(key.Int, 0, 2));
        return true;
    case 851:
        AutoSize = key.Bool();
        return true;
    default:
        return ApplyCommonKey(key, kFontKeys | kHintKey | kEnterExitKeys | kShortcutKey | kVarKey);
    }
}

// Variables are substituted first. Then every "&" is doubled before each "^" becomes "&", so "^"
// marks the mnemonic: "Save ^As & Exit" shows "Save As & Exit" with the A underlined.
QString TQuarvelButton::Caption() const {
    std::string text = Ctx ? Ctx->Substitute(Text) : Text;
    QString caption = ToUnicode(text);
    caption.replace('&', "&&");
    caption.replace('^', '&');
    return caption;
}

// StateBeforePress is saved first, so a check box toggles from the state it had before this press.
// DoClick is skipped if the context began closing during the pause.
void TQuarvelButton::PressAndClick(int ms) {
    StateBeforePress = State;
    Pressed = PressedInside = true;
    repaint();
    // msleep blocks the GUI thread for the whole delay. repaint, unlike update, draws the pressed
    // look before the pause starts.
    QThread::msleep(static_cast<unsigned long>(ms));
    Pressed = false;
    repaint();
    if (!(Ctx && Ctx->IsClosing()))
        DoClick();
}

// The button shows itself pressed for a moment, then clicks.
bool TQuarvelButton::TakeShortcut() {
    PressAndClick(150);
    return true;
}

void TQuarvelButton::UpdateTabStop() {
    // A button is a tab stop only when keyboard navigation is on and the button lies in the
    // visible page area. Otherwise it cannot take focus at all.
    const bool stop = Ctx && Ctx->KeyboardNavigation && InVisiblePageArea();
    setFocusPolicy(stop ? Qt::StrongFocus : Qt::NoFocus);
}

void TQuarvelButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Space, Return and Enter click the button, with a 100 ms press, only when it is enabled and
    // keyboard navigation is on. Any other key, or these keys when no click happens, goes to the
    // base object.
    if (Enabled && Ctx && Ctx->KeyboardNavigation &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        PressAndClick(100);
        return;
    }
    TQuarvelObj::keyPressEvent(event);
}

void TQuarvelButton::DrawFocus(QPainter& painter, QRect area) {
    // The dotted rectangle is drawn only while the button has focus and keyboard navigation is on.
    // Antialiasing is turned off so the dots land on whole pixels.
    if (!hasFocus() || !Ctx || !Ctx->KeyboardNavigation)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.restore();
}

void TQuarvelButton::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a press. A second press while one is held, or a press on a
    // disabled button, is ignored.
    if (event->button() != Qt::LeftButton || Pressed || !Enabled)
        return;
    Pressed = PressedInside = true;
    StateBeforePress = State;
    update();
}

void TQuarvelButton::mouseMoveEvent(QMouseEvent* event) {
    if (!Pressed)
        return;
    // Dragging out of the button redraws it raised and dragging back redraws it pressed; nothing
    // fires until release.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != PressedInside) {
        PressedInside = inside;
        update();
    }
}

void TQuarvelButton::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs the left button pressed and released over the button. Releasing outside only
    // cancels the press.
    if (event->button() != Qt::LeftButton || !Pressed)
        return;
    Pressed = false;
    const bool inside = rect().contains(event->position().toPoint());
    update();
    if (inside && !(Ctx && Ctx->IsClosing()))
        DoClick();
}

TQuarvelPushBtn::TQuarvelPushBtn(TObjectContext* context, QWidget* parent)
    : TQuarvelButton(3, context, parent) {
    // Alignment 2 is the centred layout in paintEvent: the image above, with the text centred
    // below it.
    Alignment = 2;
    UseXPTheme = false;
}

bool TQuarvelPushBtn::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 56: // no variable, no initial state, no auto size
    case 58:
    case 851:
        // These keys are reported as not taken, instead of being passed on to the base button.
        return false;
    case 210:
        RClickAction = key.Text;
        return true;
    case 200:
        ImageStyle = key.Int;
        return true;
    case 201:
        UpImage = key.Text;
        return true;
    case 202:
        DownImage = key.Text;
        return true;
    case 203:
        OverImage = key.Text;
        return true;
    case 207:
        LibImage = key.Text;
        return true;
    case 204:
        UpTransColor = key.Int;
        return true;
    case 205:
        DownTransColor = key.Int;
        return true;
    case 206:
        OverTransColor = key.Int;
        return true;
    case 208:
        OverlayText = key.Bool();
        return true;
    case 209:
        // A negative bevel width is stored as 0, which draws no bevel.
        BevelWidth = std::max(0, key.Int);
        return true;
    case 212:
        DepressEffect = key.Bool();
        return true;
    default:
        return TQuarvelButton::ApplyTypeKey(key);
    }
}

void TQuarvelPushBtn::DoClick() {
    FireAction(ClickAction, kObjClick);
}

void TQuarvelPushBtn::mouseReleaseEvent(QMouseEvent* event) {
    // A right-button release inside an enabled button fires the right-click action at once, with
    // no press phase. Every other release goes to the left-click logic.
    if (event->button() == Qt::RightButton && Enabled &&
        rect().contains(event->position().toPoint()) && !(Ctx && Ctx->IsClosing())) {
        FireAction(RClickAction, kObjRightClick);
        return;
    }
    TQuarvelButton::mouseReleaseEvent(event);
}

void TQuarvelPushBtn::enterEvent(QEnterEvent* event) {
    TQuarvelButton::enterEvent(event);
    // Image styles 1 and 2 choose their picture from MouseInside in StateImage, so only those
    // buttons redraw on entering or leaving.
    if (ImageStyle != 0)
        update();
}

void TQuarvelPushBtn::leaveEvent(QEvent* event) {
    TQuarvelButton::leaveEvent(event);
    if (ImageStyle != 0)
        update();
}

// Style 1 cuts a library strip into three equal columns: up, over and down. A 90-pixel strip gives
// 30-pixel frames, with the down frame at x 60. Style 2 tries the down picture when pressed, then
// the over picture when pressed or pointed at, then the up picture. Any other style has no image.
QImage TQuarvelPushBtn::StateImage() const {
    const bool down = Pressed && PressedInside;
    if (ImageStyle == 1) {
        const QImage strip = PictureImage(LibPicture, LibImage);
        if (strip.isNull())
            return strip;
        const int third = strip.width() / 3;
        const int index = down ? 2 : MouseInside ? 1 : 0;
        return strip.copy(third * index, 0, third, strip.height());
    }
    if (ImageStyle != 2)
        return {};
    QImage image;
    if (down)
        image = PictureImage(DownPicture, DownImage, DownTransColor);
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

// Releases every picture the button may hold, including the strip.
void TQuarvelPushBtn::ReleasePictures() {
    for (TObjectPicture* picture : {&UpPicture, &DownPicture, &OverPicture, &LibPicture})
        picture->Release();
}

void TQuarvelPushBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool down = Pressed && PressedInside;
    QRect inner;
    int bevel = 0, shift = 0;
    // With the theme, the style draws the bevel and the content sits 2 pixels in. The content
    // moves 1 pixel down-right when pressed with DepressEffect, except for image style 1.
    if (UseXPTheme) {
        // The style draws the button in its state instead of fill and frame.
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        if (MouseInside && Enabled)
            option.state |= QStyle::State_MouseOver;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        inner = rect().adjusted(2, 2, -2, -2);
        shift = down && DepressEffect && ImageStyle != 1 ? 1 : 0;
    } else {
        PaintObject(painter);
        // In the classic look, PaintObject draws the fill and line, and the content sits inside
        // the line width. With a bevel, a pressed button sinks by the bevel width, or by 1 when
        // there is no line: LineW 1 with bevel 2 gives a shift of 2.
        inner = rect().adjusted(LineW, LineW, -LineW, -LineW);
        bevel = BevelWidth;
        if (bevel > 0) {
            DrawBevel(painter, inner, bevel, !down);
            shift = down ? (LineW > 0 ? bevel : 1) : 0;
        } else if (down && DepressEffect && ImageStyle != 1) {
            shift = 1;
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The shift moves the content rect without resizing it. On a 100x50 inner rect with bevel 2,
    // the content is (2,2)-(97,47) unpressed and (4,4)-(99,49) with shift 2.
    const QRect content =
        inner.adjusted(bevel + shift, bevel + shift, -bevel + shift, -bevel + shift);
    const QImage image = StateImage();
    const QString caption = Caption();
    const QSize textSize =
        caption.isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, caption);
    QRect imageRect, textRect;
    // With no image, or with text drawn over the image, the text takes the whole content. The
    // image is then centred, or placed at the left for alignment 1 and at the right for alignment
    // 4.
    if (image.isNull() || OverlayText) {
        textRect = content;
        if (!image.isNull()) {
            imageRect = QRect(QPoint(), image.size());
            imageRect.moveCenter(content.center());
            if (Alignment == 1)
                imageRect.moveLeft(content.left());
            else if (Alignment == 4)
                imageRect.moveRight(content.right());
        }
    } else {
        // Otherwise the image and text form one block centred in the content, 4 pixels apart when
        // there is a caption. A 32x32 image with 60x14 text gives a 60x50 block stacked at
        // alignment 2, and a 96x32 block side by side otherwise.
        const int gap = caption.isEmpty() ? 0 : 4;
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
            // Alignment 4 puts the image on the right with the text before it; any other value
            // except 2 puts the image first.
            const bool imageRight = Alignment == 4;
            const int imageLeft =
                imageRight ? blockRect.right() + 1 - image.width() : blockRect.left();
            imageRect = QRect(imageLeft, blockRect.top() + (block.height() - image.height()) / 2,
                              image.width(), image.height());
            textRect = QRect(imageRight ? blockRect.left() : imageRect.right() + 1 + gap,
                             blockRect.top(), textSize.width(), block.height());
        }
    }
    // The focus frame sits 2 pixels inside the bevel.
    DrawFocus(painter, inner.adjusted(bevel + 2, bevel + 2, -bevel - 2, -bevel - 2));
    if (!image.isNull()) {
        painter.drawImage(imageRect.topLeft(), image);
        // A disabled image is washed over with a half-transparent light grey.
        if (!Enabled)
            painter.fillRect(imageRect, QColor(192, 192, 192, 128));
    }
    if (caption.isEmpty())
        return;
    int flags = Qt::TextShowMnemonic | Qt::AlignVCenter;
    flags |= Alignment == 2 ? Qt::AlignHCenter : Alignment == 4 ? Qt::AlignRight : Qt::AlignLeft;
    // Without an image, the caption is always centred across the content.
    if (image.isNull())
        flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignHCenter;
    // Disabled text is drawn twice: first in white, offset one pixel down and right, then in grey
    // on top, for an engraved look.
    if (!Enabled) {
        painter.setPen(Qt::white);
        painter.drawText(textRect.translated(1, 1), flags, caption);
        painter.setPen(QColor(kShadow));
    } else {
        painter.setPen(palette().color(QPalette::ButtonText));
    }
    painter.drawText(textRect, flags, caption);
}

TQuarvelCheckBox::TQuarvelCheckBox(TObjectContext* context, QWidget* parent, int objType)
    : TQuarvelButton(objType, context, parent) {}

void TQuarvelCheckBox::Loaded() {
    // With AutoSize, the object is fitted to the caption plus a 17-pixel glyph allowance and 3
    // pixels. A 50x13 caption gives 70x16 beside the glyph and 53x33 at alignment 2, with the
    // glyph above. With no caption the object is the glyph's width by one line.
    if (!AutoSize)
        return;
    const QString caption = Caption();
    if (caption.isEmpty()) {
        resize(kGlyph, fontMetrics().height());
        return;
    }
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, caption);
    if (Alignment == 2)
        resize(std::max(text.width() + 3, kGlyph), std::max(text.height() + 17 + 3, kGlyph));
    else
        resize(std::max(text.width() + 17 + 3, kGlyph), std::max(text.height() + 3, kGlyph));
}

void TQuarvelCheckBox::DoClick() {
    // Toggles against the state at press time, not the current state, so a greyed box becomes
    // checked. It then publishes "Checked" or an empty value and fires the click action.
    State = StateBeforePress == qvbsDown ? qvbsUp : qvbsDown;
    update();
    PublishValue(State == qvbsDown ? "Checked" : "");
    FireAction(ClickAction, kObjClick);
}

void TQuarvelCheckBox::Init() {
    // A box that starts checked publishes "Checked". An unchecked box clears the variable only in
    // a chained publication; otherwise the variable keeps its value.
    State = InitialState;
    if (State == qvbsDown)
        PublishValue("Checked");
    else if (Ctx && Ctx->Chained)
        PublishValue("");
    update();
}

void TQuarvelCheckBox::TextVarChanged() {
    // A change in a caption variable can change the caption's size, so an auto-sized box is fitted
    // again.
    if (AutoSize)
        Loaded();
    update();
}

void TQuarvelCheckBox::VarChanged(const std::string&, const std::string& value) {
    // Any value that ValueIsTrue accepts checks the box; the variable never makes it greyed. The
    // state changes without publishing or firing the action.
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
    // Alignment 2 centres the glyph at the top with the text below it. Alignment 4 puts the glyph
    // at the right edge with the text to its left. Any other value puts the glyph at the left,
    // vertically centred, with the text 4 pixels after it.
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
        // Down maps to on, greyed to the partial state, and anything else to off.
        option.state |= State == qvbsDown     ? QStyle::State_On
                        : State == qvbsGrayed ? QStyle::State_NoChange
                                              : QStyle::State_Off;
        if (pressing)
            option.state |= QStyle::State_Sunken;
        if (MouseInside && Enabled)
            option.state |= QStyle::State_MouseOver;
        // Radio() chooses the round indicator, so radio buttons share this whole paint path.
        style()->drawPrimitive(Radio() ? QStyle::PE_IndicatorRadioButton
                                       : QStyle::PE_IndicatorCheckBox,
                               &option, &painter, this);
    } else {
        DrawClassicGlyph(painter, glyph, pressing);
    }
    // The focus frame surrounds the whole object, not just the glyph.
    DrawFocus(painter, rect());
    if (caption.isEmpty())
        return;
    int flags = Qt::TextShowMnemonic | Qt::AlignVCenter | Qt::TextWordWrap;
    // The text wraps within its area and is left-aligned for alignment 4 as well as alignment 1.
    flags |= Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.setPen(Enabled ? palette().color(QPalette::WindowText) : QColor(kShadow));
    painter.drawText(textRect, flags, caption);
}

// The flat glyph of the system without themes.
void TQuarvelCheckBox::DrawClassicGlyph(QPainter& painter, QRect glyph, bool pressing) {
    // The face is light grey when the box is disabled, being pressed or greyed, and white
    // otherwise.
    const QColor face =
        !Enabled || pressing || State == qvbsGrayed ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white);
    const QColor mark = Enabled ? QColor(Qt::black) : QColor(kShadow);
    painter.setPen(QColor(kShadow));
    painter.setBrush(face);
    // The box is inset by half a pixel so the antialiased one-pixel outline falls on whole pixels
    // inside the glyph square.
    const QRectF box = QRectF(glyph).adjusted(0.5, 0.5, -0.5, -0.5);
    if (Radio()) {
        painter.drawEllipse(box);
        if (State == qvbsDown) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark);
            // The dot is the glyph square inset 4 pixels on each side, 5 pixels across for the
            // 13-pixel glyph.
            painter.drawEllipse(QRectF(glyph).adjusted(4, 4, -4, -4));
        }
    } else {
        painter.drawRect(box);
        // A tick is drawn for both checked and greyed boxes; a greyed box draws it in shadow grey.
        if (State != qvbsUp) {
            QPainterPath tick;
            tick.moveTo(glyph.left() + 3, glyph.top() + 6.5);
            tick.lineTo(glyph.left() + 5.5, glyph.top() + 9);
            tick.lineTo(glyph.left() + 10, glyph.top() + 3.5);
            painter.setPen(QPen(State == qvbsGrayed ? QColor(kShadow) : mark, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        }
    }
}

TQuarvelRadioBtn::TQuarvelRadioBtn(TObjectContext* context, QWidget* parent)
    : TQuarvelCheckBox(context, parent, 13) {}

// Gives the same text as Caption, but as a byte string: this is the value a radio button publishes
// and compares with its variable. "A^b&c" gives "A&b&&c".
std::string TQuarvelRadioBtn::CaptionValue() const {
    std::string text = Ctx ? Ctx->Substitute(Text) : Text;
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&&";
        else
            out += c == '^' ? '&' : c;
    }
    return out;
}

void TQuarvelRadioBtn::DoClick() {
    // Clicking a button that is already down only keeps it down: nothing is published, redrawn or
    // fired.
    if (StateBeforePress == qvbsDown) {
        State = qvbsDown;
        return; // an already selected button fires nothing
    }
    State = qvbsDown;
    update();
    // With a variable, the group is every button bound to it, and each one compares its own
    // caption value in VarChanged. Without a variable, the other unbound radio buttons of the same
    // parent are released here.
    if (!BoundVar.empty())
        PublishValue(CaptionValue());
    else // without a variable the buttons of one parent form the group
        for (TQuarvelObj* sibling : ObjectsOf(parentWidget()))
            if (auto* radio = qobject_cast<TQuarvelRadioBtn*>(sibling);
                radio && radio != this && radio->BoundVar.empty() && radio->State != qvbsUp) {
                radio->State = qvbsUp;
                radio->update();
            }
    FireAction(ClickAction, kObjClick);
}

void TQuarvelRadioBtn::Init() {
    // The initial state is drawn first. A button that starts down publishes its caption value and
    // so sets the group's choice.
    State = InitialState;
    update();
    if (State == qvbsDown) {
        PublishValue(CaptionValue());
        return;
    }
    // A new publication clears what the old one left in the group's
    // variable, but never the choice of a button of its own group.
    if (!Ctx || !Ctx->Chained || BoundVar.empty())
        return;
    // If any button bound to the same variable starts down, it publishes the choice in its own
    // Init, so this button leaves the variable alone.
    for (TQuarvelObj* member : Ctx->BoundTo(UpperVar))
        if (auto* radio = qobject_cast<TQuarvelRadioBtn*>(member);
            radio && radio->InitialState == qvbsDown)
            return;
    PublishValue("");
}

void TQuarvelRadioBtn::VarChanged(const std::string&, const std::string& value) {
    // A button is down exactly when SameTextLocale finds the variable equal to its caption value.
    // A value that matches no caption releases every button in the group.
    const uint8_t state = SameTextLocale(value, CaptionValue()) ? qvbsDown : qvbsUp;
    if (state == State)
        return;
    State = state;
    update();
}

void TQuarvelRadioBtn::TextVarChanged() {
    TQuarvelCheckBox::TextVarChanged();
    // After the caption changes, a selected bound button publishes its new caption value so that
    // the variable still names it.
    if (State == qvbsDown && !BoundVar.empty() && Ctx &&
        Ctx->GetVariable(BoundVar) != CaptionValue())
        PublishValue(CaptionValue());
}

// ---------------------------------------------------------------------------
// Objects with an inner control

void THostingObj::SetEnabledState(bool enabled) {
    // The inner control is enabled and disabled along with the object, so it accepts or refuses
    // input too.
    TQuarvelObj::SetEnabledState(enabled);
    if (Inner)
        Inner->setEnabled(enabled);
}

void THostingObj::AdoptInner(QWidget* inner) {
    // `inner` must not be null. The control takes strong focus and becomes the focus proxy, so
    // focusing the object focuses the control.
    Inner = inner;
    Inner->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(Inner);
}

void THostingObj::UpdateTabStop() {
    // Outside the visible page area, the control can still be clicked into but is skipped by Tab.
    if (Inner)
        Inner->setFocusPolicy(InVisiblePageArea() ? Qt::StrongFocus : Qt::ClickFocus);
}

bool THostingObj::TakeShortcut() {
    if (Inner)
        Inner->setFocus(Qt::ShortcutFocusReason);
    // True only when there is a control to focus.
    return Inner != nullptr;
}

// A click on the frame around the control gives the control the focus.
void THostingObj::mousePressEvent(QMouseEvent* event) {
    if (Inner && Enabled)
        Inner->setFocus(Qt::MouseFocusReason);
    TQuarvelObj::mousePressEvent(event);
}

void THostingObj::PlaceInner() {
    // The control fills the object inside its line width: a 100x30 object with LineW 2 places it
    // at (2,2), 96x26.
    if (Inner)
        Inner->setGeometry(rect().adjusted(LineW, LineW, -LineW, -LineW));
}

void THostingObj::resizeEvent(QResizeEvent* event) {
    TQuarvelObj::resizeEvent(event);
    PlaceInner();
}

void THostingObj::FillChanged() {
    if (Inner) {
        // The fill colour goes to the base, button and window roles, so the control's background
        // matches the fill.
        QPalette p = Inner->palette();
        p.setColor(QPalette::Base, FillC);
        p.setColor(QPalette::Button, FillC);
        p.setColor(QPalette::Window, FillC);
        Inner->setPalette(p);
    }
    update();
}

void THostingObj::LineChanged() {
    // The control is placed again when the line width changes, because it sits inside the line.
    PlaceInner();
    update();
}

void THostingObj::FontChanged() {
    if (!Inner)
        return;
    // The control takes the object's font and uses its WindowText colour as text colour. It is
    // then placed again, since a single-line field's height follows the font.
    Inner->setFont(font());
    QPalette p = Inner->palette();
    p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    p.setColor(QPalette::ButtonText, palette().color(QPalette::WindowText));
    Inner->setPalette(p);
    PlaceInner();
}

TQuarvelEditField::TQuarvelEditField(TObjectContext* context, QWidget* parent)
    : THostingObj(9, context, parent) {
    // Edit fields default to a white fill.
    FillC = Qt::white;
}

bool TQuarvelEditField::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 26:
        Text = key.Text;
        return true;
    case 27:
        ChangeAction = key.Text;
        return true;
    case 20:
        WordWrap = key.Bool();
        return true;
    case 104:
        ScrollBar = key.Bool();
        return true;
    case 350:
        MaxLength = std::max(0, key.Int);
        return true;
    case 351:
        EditMask = key.Text;
        return true;
    case 352:
        MultiLine = key.Bool();
        return true;
    case 354:
        CharCase = key.Int;
        return true;
    case 355:
        Password = key.Bool();
        // Password clears any edit mask, and Number clears both the mask and Password. Each clears
        // only what was set before it, so a mask or password key written later still takes effect.
        if (Password)
            EditMask.clear();
        return true;
    case 356:
        Number = key.Bool();
        if (Number) {
            EditMask.clear();
            Password = false;
        }
        return true;
    default:
        return ApplyCommonKey(key, kFontKeys | kHintKey | kEnterExitKeys | kShortcutKey | kVarKey);
    }
}

// The inner control is made once the keys are known: single and multi-line
// fields are different controls here.
void TQuarvelEditField::Loaded() {
    // A multi-line field gets a frameless plain-text editor. With the scroll bar on, the vertical
    // bar is always shown, and the horizontal bar only when lines do not wrap.
    if (MultiLine) {
        Lines = new QPlainTextEdit(this);
        Lines->setFrameShape(QFrame::NoFrame);
        Lines->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        Lines->setVerticalScrollBarPolicy(ScrollBar ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
        Lines->setHorizontalScrollBarPolicy(ScrollBar && !WordWrap ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
        connect(Lines, &QPlainTextEdit::textChanged, this, &TQuarvelEditField::UserEdited);
        AdoptInner(Lines);
    } else {
        // The single-line control is chosen in this order: numbers-only, then masked, then a plain
        // line edit.
        if (Number)
            Line = new TNumberEdit(this);
        else if (!EditMask.empty())
            Line = new TMaskedEdit(this, [this] {
                // The masked field reports through the context when focus leaves it incomplete.
                if (Ctx)
                    Ctx->ReportError("Invalid input value. Use ESC to abandon changes.");
            });
        else
            Line = new QLineEdit(this);
        Line->setFrame(false);
        // A maximum length of 0 sets no limit.
        if (MaxLength > 0)
            Line->setMaxLength(MaxLength);
        if (Password) {
            Line->setEchoMode(QLineEdit::Password);
            Line->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        }
        if (!EditMask.empty())
            Line->setInputMask(ConvertEditMask(ToUnicode(EditMask)).QtMask);
        connect(Line, &QLineEdit::textChanged, this, &TQuarvelEditField::UserEdited);
        AdoptInner(Line);
    }
    // The control starts with the object's enabled state and with drops refused. The event filter
    // lets eventFilter below handle file drops before the control does.
    Inner->setEnabled(Enabled);
    Inner->setAcceptDrops(false);
    Inner->installEventFilter(this);
    // Fill and font are pushed now, because the control did not exist when those keys were
    // applied.
    FillChanged();
    FontChanged();
}

void TQuarvelEditField::PageEnter() {
    // Drops are accepted only while the page is entered, and eventFilter checks the same flag.
    if (Inner)
        Inner->setAcceptDrops(true);
}

void TQuarvelEditField::PageExit() {
    if (Inner)
        Inner->setAcceptDrops(false);
}

// Dropped files replace the text with their names, one a line; dropped text
// goes in where it falls, as the control does it.
bool TQuarvelEditField::eventFilter(QObject* watched, QEvent* event) {
    // Events from other watched objects, and any event while drops are off, go to the base filter.
    // Only drag enter, drag move and drop are handled here.
    if (watched != Inner || !Inner->acceptDrops())
        return THostingObj::eventFilter(watched, event);
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
        event->type() != QEvent::Drop)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    QStringList names;
    // Each local file's path is converted with HostToWindowsPath; URLs that are not local files
    // are ignored.
    if (drop->mimeData()->hasUrls())
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                names << QString::fromStdString(HostToWindowsPath(url.toLocalFile().toStdString()));
    // When no local file is dropped, returning false lets the control handle the drop itself, as
    // it does for text.
    if (names.isEmpty())
        return false;
    drop->acceptProposedAction();
    // Only the drop itself replaces the text, with the names joined by CR LF. Taking is not set
    // here, so the change publishes and fires the change action as typing does.
    if (event->type() == QEvent::Drop)
        SetEditText(FromUnicode(names.join("\r\n")));
    return true;
}

void TQuarvelEditField::PlaceInner() {
    if (!Inner)
        return;
    if (Lines) {
        THostingObj::PlaceInner();
        return;
    }
    // A single line is one "Mg" line high plus 1, vertically centred, and 4 pixels in from the
    // line. A 100-pixel-wide field with LineW 1 gets x 5 and width 93.
    const int h = QFontMetrics(font()).size(0, "Mg").height() + 1;
    Inner->setGeometry(LineW + 4, (height() - h) / 2, std::max(0, width() - 2 * LineW - 5), h);
}

std::string TQuarvelEditField::EditText() const {
    // Multi-line text comes back with CR LF breaks, and a masked line returns MaskedValue of the
    // displayed text. Before Loaded creates a control, the Text key's value is returned.
    if (Lines) {
        QString text = Lines->toPlainText();
        text.replace('\n', "\r\n");
        return FromUnicode(text);
    }
    if (Line && !EditMask.empty())
        return FromUnicode(MaskedValue(ConvertEditMask(ToUnicode(EditMask)), Line->displayText()));
    return Line ? FromUnicode(Line->text()) : Text;
}

void TQuarvelEditField::SetEditText(const std::string& text) {
    // CR LF and a lone CR both become LF for the editor, and the cursor is moved to the end in
    // either control.
    const QString shown = ToUnicode(text);
    if (Lines) {
        QString plain = shown;
        plain.replace("\r\n", "\n").replace('\r', '\n');
        Lines->setPlainText(plain);
        Lines->moveCursor(QTextCursor::End);
    } else if (Line) {
        Line->setText(shown);
        Line->end(false);
    }
}

void TQuarvelEditField::UserEdited() {
    // Changes made under Taking, by Init, VarChanged or Fill, neither publish nor fire.
    if (Taking)
        return;
    // CharCase 1 upper-cases the text and 2 lower-cases it; any other value leaves the text as
    // typed.
    if (CharCase == 1 || CharCase == 2) {
        const QString typed = Line ? Line->text() : Lines->toPlainText();
        const QString cased = CharCase == 1 ? typed.toUpper() : typed.toLower();
        // The new text comes back through this handler.
        if (cased != typed && Line) {
            // The caret keeps its position. The return ends this pass, so only the pass started by
            // setText publishes and fires.
            const int pos = Line->cursorPosition();
            Line->setText(cased);
            Line->setCursorPosition(pos);
            return;
        }
        if (cased != typed && Lines) {
            const int pos = Lines->textCursor().position();
            Lines->setPlainText(cased);
            QTextCursor cursor = Lines->textCursor();
            // The old position is clamped to the new text's length, since casing can change the
            // length.
            cursor.setPosition(std::min(pos, static_cast<int>(cased.size())));
            Lines->setTextCursor(cursor);
            return;
        }
    }
    const std::string text = EditText();
    if (!BoundVar.empty() && Ctx) {
        // When the variable already holds this text, neither a publish nor the action follows. A
        // field with no variable always fires.
        if (Ctx->GetVariable(BoundVar) == text)
            return;
        PublishValue(text);
    }
    // The change action is not fired while the context is closing.
    if (Ctx && !Ctx->IsClosing())
        FireAction(ChangeAction, kObjEditChange);
}

void TQuarvelEditField::Init() {
    // The initial text is set under Taking so the control's change signal does not publish. The
    // value is then published once as EditText reads it back, which for a masked field is its
    // masked value.
    Taking = true;
    SetEditText(Text);
    Taking = false;
    // An empty initial text clears the variable only in a chained publication.
    if (!Text.empty())
        PublishValue(EditText());
    else if (Ctx && Ctx->Chained)
        PublishValue("");
}

void TQuarvelEditField::VarChanged(const std::string&, const std::string& value) {
    // A value equal to the current text changes nothing, so the caret stays where it is.
    if (value == EditText())
        return;
    std::string text;
    // Every lone LF or lone CR becomes CR LF, and existing CR LF pairs are kept: "a\nb\rc" becomes
    // "a\r\nb\r\nc".
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\n' && (i == 0 || value[i - 1] != '\r'))
            text += '\r';
        text += value[i];
        if (value[i] == '\r' && (i + 1 >= value.size() || value[i + 1] != '\n'))
            text += '\n';
    }
    // The text is cut to MaxLength bytes, or to 60000 bytes when no limit is set.
    text.resize(std::min(text.size(), size_t(MaxLength > 0 ? MaxLength : 60000)));
    Taking = true;
    SetEditText(text);
    Taking = false;
}

// ---------------------------------------------------------------------------
// List and combo boxes

bool TQuarvelListObj::ApplyTypeKey(const TKeyValue& key) {
    // The items are the caption text, one per line. Variable type 1 makes the value hold 1-based
    // item numbers instead of item texts.
    switch (key.Code) {
    case 26:
        SetTxt(key.Text);
        return true;
    case 27:
        ChangeAction = key.Text;
        return true;
    case 500:
        VariableType = key.Int;
        return true;
    case 501:
        Sorted = key.Bool();
        return true;
    default:
        return ApplyCommonKey(key, kFontKeys | kHintKey | kEnterExitKeys | kShortcutKey | kVarKey);
    }
}

void TQuarvelListObj::Init() {
    // Lists have no initial value: a new publication starts them empty.
    if (Ctx && Ctx->Chained)
        PublishValue("");
    // Rebuild refills the control with the substituted items.
    Rebuild();
}

std::vector<std::string> TQuarvelListObj::Items(bool substitute) const {
    // Items are split at line breaks. Sorting is stable and compares AnsiUpperCase forms, so "b",
    // "A", "a" sort to "A", "a", "b", and equal items keep their written order.
    std::vector<std::string> items = SplitLines(substitute && Ctx ? Ctx->Substitute(Text) : Text);
    if (Sorted)
        std::stable_sort(items.begin(), items.end(),
                         [](const std::string& a, const std::string& b) {
                             return AnsiUpperCase(a) < AnsiUpperCase(b);
                         });
    return items;
}

TQuarvelListBox::TQuarvelListBox(TObjectContext* context, QWidget* parent)
    : TQuarvelListObj(10, context, parent), ListWidget(new QListWidget(this)) {
    FillC = Qt::white;
    ListWidget->setFrameShape(QFrame::NoFrame);
    AdoptInner(ListWidget);
    connect(ListWidget, &QListWidget::itemSelectionChanged, this, &TQuarvelListBox::UserSelected);
    // A double-click fires the double-click action unless the publication is closing; it publishes
    // nothing.
    connect(ListWidget, &QListWidget::itemDoubleClicked, this, [this] {
        if (Ctx && !Ctx->IsClosing())
            FireAction(DblClickAction, kObjListDblClick);
    });
    FillChanged();
}

bool TQuarvelListBox::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 123:
        DblClickAction = key.Text;
        return true;
    case 502:
        MultiSelect = key.Bool();
        return true;
    default:
        return TQuarvelListObj::ApplyTypeKey(key);
    }
}

void TQuarvelListBox::Loaded() {
    // More than one item can be chosen only with multi-select.
    ListWidget->setSelectionMode(MultiSelect ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
    FontChanged();
    // Filled at once with the items as written; OM_INIT substitutes them.
    Fill(false);
}

void TQuarvelListBox::Rebuild() {
    Fill(true);
}

void TQuarvelListBox::Fill(bool substitute) {
    // The list is refilled under Taking, so clearing and adding items does not publish. The bound
    // variable's value is then applied again to reselect matching items.
    Taking = true;
    ListWidget->clear();
    for (const std::string& item : Items(substitute))
        ListWidget->addItem(ToUnicode(item));
    Taking = false;
    if (!BoundVar.empty() && Ctx)
        VarChanged(UpperVar, Ctx->GetVariable(BoundVar));
}

std::string TQuarvelListBox::SelectionValue() const {
    // The selected items are joined by CR in row order, using their 1-based numbers for variable
    // type 1: rows 0 and 2 selected give "1\r3".
    std::string value;
    for (int i = 0; i < ListWidget->count(); ++i) {
        if (!ListWidget->item(i)->isSelected())
            continue;
        if (!value.empty())
            value += '\r';
        value +=
            VariableType == 1 ? std::to_string(i + 1) : FromUnicode(ListWidget->item(i)->text());
    }
    return value;
}

void TQuarvelListBox::UserSelected() {
    // Selection changes made by code, or made while the context is closing, are ignored.
    if (Taking || (Ctx && Ctx->IsClosing()))
        return;
    const std::string value = SelectionValue();
    if (!BoundVar.empty() && Ctx) {
        // An unchanged value stops here, action included; a list with no variable always fires.
        if (Ctx->GetVariable(BoundVar) == value)
            return;
        PublishValue(value);
    }
    FireAction(ChangeAction, kObjListChange);
}

void TQuarvelListBox::VarChanged(const std::string&, const std::string& value) {
    // Any CR, LF or CR LF in the value becomes a single "|", so "a\r\nb" and "a\nb" both read as
    // "a|b". The current selection is put into the same form for the comparison.
    std::string wanted;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' || value[i] == '\n') {
            if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            wanted += '|';
        } else {
            wanted += value[i];
        }
    }
    std::string current = SelectionValue();
    std::replace(current.begin(), current.end(), '\r', '|');
    // When the variable already names the current selection, the selection is left alone.
    if (SameTextLocale(wanted, current))
        return;
    Taking = true;
    ListWidget->clearSelection();
    std::vector<std::string> parts;
    // A multi-select list matches each "|" field separately. A single-select list matches the
    // value as given, line breaks and all.
    if (MultiSelect)
        parts = SplitFields(wanted, '|');
    else
        parts.push_back(value);
    for (const std::string& part : parts) {
        long long number = 0;
        // Each part selects only its first matching row: by 1-based number for variable type 1,
        // otherwise by SameTextLocale text. Parts that match nothing are skipped, so a value with
        // no match leaves nothing selected.
        for (int i = 0; i < ListWidget->count(); ++i) {
            const bool match = VariableType == 1
                                   ? ParseInt(part, number) && number == i + 1
                                   : SameTextLocale(FromUnicode(ListWidget->item(i)->text()), part);
            if (match) {
                ListWidget->item(i)->setSelected(true);
                if (!MultiSelect)
                    ListWidget->setCurrentRow(i);
                break;
            }
        }
    }
    Taking = false;
}

namespace {

// Items of a flat combo box's list: one line of "M" high, on the list's
// fill in the font colour, the chosen one in the highlight colours.
class TFlatItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Rows are as high as an "M" in the list font, and keep the style's width.
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                option.fontMetrics.boundingRect(QLatin1Char('M')).height()};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool chosen = option.state & QStyle::State_Selected;
        const bool enabled = option.state & QStyle::State_Enabled;
        const QPalette& p = option.palette;
        // The text is inset 2 pixels at each side. A disabled item is drawn in shadow grey whether
        // or not it is selected.
        painter->fillRect(option.rect,
                          chosen ? p.color(QPalette::Highlight) : p.color(QPalette::Base));
        painter->setPen(!enabled ? QColor(kShadow)
                        : chosen ? p.color(QPalette::HighlightedText)
                                 : p.color(QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
    }
};

} // namespace

// Without the theme the box is drawn flat: the chosen item on the fill in
// the font colour, and a flat button with its arrow at the right.
class TSpecialComboBox : public QComboBox {
public:
    // Themed keeps the combo box's starting delegate, so switching back to the theme restores it.
    explicit TSpecialComboBox(TQuarvelComboBox* owner)
        : QComboBox(owner), Owner(owner), Themed(itemDelegate()),
          FlatItems(new TFlatItemDelegate(this)) {}
    bool Flat = false;

    void SetFlat(bool flat) {
        // updateGeometry makes layouts pick up the changed size hint.
        Flat = flat;
        // The box keeps both delegates; it owns neither.
        setItemDelegate(flat ? FlatItems : Themed);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        // A flat box is one "M" line plus 6 pixels high and keeps the themed width.
        if (!Flat)
            return QComboBox::sizeHint();
        return {QComboBox::sizeHint().width(),
                fontMetrics().boundingRect(QLatin1Char('M')).height() + 6};
    }
    QSize minimumSizeHint() const override {
        return Flat ? sizeHint() : QComboBox::minimumSizeHint();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!Flat) {
            QComboBox::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QPalette& p = palette();
        // The button at the right is one scroll bar wide but never wider than the box; the field
        // takes the rest.
        const int buttonWidth = std::min(width(), style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        const QRect field(0, 0, width() - buttonWidth, height());
        const QRect button(field.right() + 1, 0, buttonWidth, height());
        painter.fillRect(field, p.color(QPalette::Base));
        const QRect text = field.adjusted(2, 2, -2, -2);
        const bool focused = hasFocus() && currentIndex() >= 0;
        // With focus and an item chosen, the text area is filled with the highlight colour.
        if (focused)
            painter.fillRect(text, p.color(QPalette::Highlight));
        painter.setPen(!isEnabled() ? QColor(kShadow)
                       : focused    ? p.color(QPalette::HighlightedText)
                                    : p.color(QPalette::Text));
        painter.drawText(text.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         currentText());
        // The dotted focus frame also needs keyboard navigation on in the owner's context.
        if (hasFocus() && Owner->Context() && Owner->Context()->KeyboardNavigation) {
            painter.setPen(QPen(p.color(QPalette::Text), 1, Qt::DotLine));
            painter.drawRect(text.adjusted(0, 0, -1, -1));
        }
        // The flat button: face, a one-pixel shadow line, the arrow.
        painter.fillRect(button, QApplication::palette().color(QPalette::Button));
        painter.setPen(QColor(kShadow));
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        const QPoint c = button.center();
        // The arrow is a downward triangle 6 pixels wide around the button's centre.
        QPolygon arrow(
            {QPoint(c.x() - 3, c.y() - 1), QPoint(c.x() + 3, c.y() - 1), QPoint(c.x(), c.y() + 2)});
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? p.color(QPalette::ButtonText) : QColor(kShadow));
        painter.drawPolygon(arrow);
    }

private:
    TQuarvelComboBox* Owner;
    QAbstractItemDelegate* Themed;
    QAbstractItemDelegate* FlatItems;
};

TQuarvelComboBox::TQuarvelComboBox(TObjectContext* context, QWidget* parent)
    : TQuarvelListObj(11, context, parent), ComboWidget(new TSpecialComboBox(this)) {
    FillC = Qt::white;
    // Combo boxes start flat; the theme key switches them to the themed look.
    ComboWidget->SetFlat(true);
    AdoptInner(ComboWidget);
    // Qt emits activated only for a user's choice, so index changes made by code never reach
    // UserSelected.
    connect(ComboWidget, &QComboBox::activated, this, [this] { UserSelected(); });
    FillChanged();
}

QComboBox* TQuarvelComboBox::Combo() const {
    return ComboWidget;
}

bool TQuarvelComboBox::ApplyTypeKey(const TKeyValue& key) {
    // The theme key records the choice, switches the drawing at once, and fits the object again,
    // since flat and themed boxes differ in height.
    if (key.Code == 211) {
        UseXPTheme = key.Bool();
        ComboWidget->SetFlat(!UseXPTheme);
        PlaceInner();
        return true;
    }
    return TQuarvelListObj::ApplyTypeKey(key);
}

void TQuarvelComboBox::PlaceInner() {
    // The object's height follows the drop-down's.
    const int h = ComboWidget->sizeHint().height();
    ComboWidget->setGeometry(LineW, LineW, std::max(0, width() - 2 * LineW), h);
    // resize calls resizeEvent, which calls PlaceInner again, and that second call finds the
    // height matching and stops. A 20-pixel hint with LineW 1 makes the object 22 pixels high.
    if (height() != h + 2 * LineW)
        resize(width(), h + 2 * LineW);
}

void TQuarvelComboBox::Rebuild() {
    Taking = true;
    ComboWidget->clear();
    for (const std::string& item : Items())
        ComboWidget->addItem(ToUnicode(item));
    // After a rebuild no item is chosen, whatever the variable holds.
    ComboWidget->setCurrentIndex(-1);
    Taking = false;
}

void TQuarvelComboBox::UserSelected() {
    if (Taking || (Ctx && Ctx->IsClosing()))
        return;
    const int index = ComboWidget->currentIndex();
    // With no item chosen the value is empty. Variable type 1 gives the 1-based index; otherwise
    // the value is the item text.
    const std::string value = index < 0           ? std::string()
                              : VariableType == 1 ? std::to_string(index + 1)
                                                  : FromUnicode(ComboWidget->itemText(index));
    if (!BoundVar.empty() && Ctx) {
        if (Ctx->GetVariable(BoundVar) == value)
            return;
        PublishValue(value);
    }
    FireAction(ChangeAction, kObjListChange);
}

void TQuarvelComboBox::VarChanged(const std::string&, const std::string& value) {
    int index = -1;
    long long number = 0;
    if (VariableType == 1) {
        // A number outside 1..count, a non-number, or a text that matches no item gives index -1
        // and clears the choice. A text chooses its first SameTextLocale match.
        if (ParseInt(value, number) && number >= 1 && number <= ComboWidget->count())
            index = static_cast<int>(number - 1);
    } else {
        for (int i = 0; i < ComboWidget->count() && index < 0; ++i)
            if (SameTextLocale(FromUnicode(ComboWidget->itemText(i)), value))
                index = i;
    }
    Taking = true;
    // Set under Taking so that nothing is published.
    ComboWidget->setCurrentIndex(index);
    Taking = false;
}

// ---------------------------------------------------------------------------
// Track bars

TQuarvelTrackBar::TQuarvelTrackBar(TObjectContext* context, QWidget* parent)
    : TQuarvelObj(16, context, parent) {}

bool TQuarvelTrackBar::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 27:
        ChangeAction = key.Text;
        return true;
    case 234:
        ChangingAction = key.Text;
        return true;
    case 40:
        // Alignment 1 makes the bar vertical; any other value makes it horizontal.
        Vertical = key.Int == 1;
        return true;
    case 58:
        InitialValue = key.Int;
        return true;
    case 226:
        Minimum = key.Int;
        // Setting one bound past the other pushes the other bound one step beyond it, so the range
        // never inverts: a minimum of 10 over a maximum of 5 makes the maximum 11. The position is
        // then clamped to the new range.
        if (Maximum < Minimum)
            Maximum = Minimum + 1;
        SetValue(Position);
        return true;
    case 227:
        Maximum = key.Int;
        if (Maximum < Minimum)
            Minimum = Maximum - 1;
        SetValue(Position);
        return true;
    case 228:
        // One key sets both width and height, at least 1 pixel each.
        ThumbWidth = ThumbHeight = std::max(1, key.Int);
        return true;
    case 229:
        TrackWidth = TrackHeight = std::max(1, key.Int);
        return true;
    case 230:
        ThumbImageFile = key.Text;
        return true;
    case 231:
        TrackImageFile = key.Text;
        return true;
    case 232:
        ThumbTransColor = key.Int;
        return true;
    case 233:
        TrackTransColor = key.Int;
        return true;
    default:
        return ApplyCommonKey(key, kHintKey | kEnterExitKeys | kVarKey);
    }
}

// A track or thumb picture gives the track or thumb its size.
void TQuarvelTrackBar::Loaded() {
    // This runs after all keys, so a picture that shows overrides the size keys whatever order
    // they came in.
    if (ShownPicture(TrackPicture, TrackImageFile)) {
        TrackWidth = TrackPicture.Size().width();
        TrackHeight = TrackPicture.Size().height();
    }
    if (ShownPicture(ThumbPicture, ThumbImageFile)) {
        ThumbWidth = ThumbPicture.Size().width();
        ThumbHeight = ThumbPicture.Size().height();
    }
}

void TQuarvelTrackBar::ReleasePictures() {
    TrackPicture.Release();
    ThumbPicture.Release();
}

void TQuarvelTrackBar::SetValue(int value) {
    // The value is clamped to the range, and an unchanged value causes no repaint.
    const int clamped = std::clamp(value, Minimum, Maximum);
    if (clamped == Position)
        return;
    Position = clamped;
    update();
}

QRect TQuarvelTrackBar::TrackRect() const {
    // The track is centred across the bar and runs its full length.
    if (Vertical)
        return QRect((width() - TrackWidth) / 2, 0, TrackWidth, height());
    return QRect(0, (height() - TrackHeight) / 2, width(), TrackHeight);
}

QRect TQuarvelTrackBar::ThumbRect() const {
    // The thumb travels the length minus its own size, and a vertical bar has its minimum at the
    // bottom. Range 0..10 at position 5, width 110 and thumb 10 puts the thumb at x 50. The span
    // is at least 1, so equal bounds do not divide by zero.
    const double span = std::max(1, Maximum - Minimum);
    const double part = (Position - Minimum) / span;
    if (Vertical) {
        const int top = static_cast<int>(std::lround((1 - part) * (height() - ThumbHeight)));
        return QRect(0, top, width(), ThumbHeight);
    }
    return QRect(static_cast<int>(std::lround(part * (width() - ThumbWidth))), 0, ThumbWidth,
                 height());
}

void TQuarvelTrackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without pictures, the track is drawn sunken and the thumb raised, both in the fill colour.
    if (ShownPicture(TrackPicture, TrackImageFile)) {
        TrackPicture.Draw(painter, TrackRect(), false, kOpacityNormal,
                          PictureColour(TrackTransColor));
    } else {
        painter.fillRect(TrackRect(), FillC);
        DrawBevel(painter, TrackRect(), 1, false);
    }
    if (ShownPicture(ThumbPicture, ThumbImageFile)) {
        ThumbPicture.Draw(painter, ThumbRect(), false, kOpacityNormal,
                          PictureColour(ThumbTransColor));
    } else {
        painter.fillRect(ThumbRect(), FillC);
        DrawBevel(painter, ThumbRect(), 1, true);
    }
    if (!Enabled)
        painter.fillRect(rect(), QColor(192, 192, 192, 128));
}

void TQuarvelTrackBar::UserChanged(bool dragging) {
    // Every change is published. A click or release fires the change action, and a drag fires the
    // changing action.
    PublishValue(std::to_string(Position));
    if (Ctx && Ctx->IsClosing())
        return;
    if (!dragging) {
        FireAction(ChangeAction, kObjTrackChange);
        return;
    }
    // InChanging keeps a changing action from starting again inside itself; moves made during it
    // still publish.
    if (InChanging)
        return;
    InChanging = true;
    // The action runs inside this handler and may end the publication.
    const QPointer<TQuarvelTrackBar> alive(this);
    FireAction(ChangingAction, kObjTrackChanging, kRunNoPageChange, true);
    // If the action destroyed the bar, alive is null and the flag is left untouched.
    if (alive)
        InChanging = false;
}

void TQuarvelTrackBar::mousePressEvent(QMouseEvent* event) {
    // A press on the thumb starts a drag. A press elsewhere moves one step toward the pointer, and
    // on a vertical bar a press above the thumb steps up, since the maximum is at the top.
    if (event->button() != Qt::LeftButton || !Enabled)
        return;
    const QPoint p = event->position().toPoint();
    const QRect thumb = ThumbRect();
    if (thumb.contains(p)) {
        Dragging = true;
        DragOffset = Vertical ? p.y() - thumb.top() : p.x() - thumb.left();
        ValueAtPress = Position;
        return;
    }
    const int before = Position;
    if (Vertical)
        SetValue(Position + (p.y() < thumb.top() ? 1 : -1));
    else
        SetValue(Position + (p.x() < thumb.left() ? -1 : 1));
    if (Position != before)
        UserChanged(false);
}

void TQuarvelTrackBar::mouseMoveEvent(QMouseEvent* event) {
    if (!Dragging)
        return;
    const QPoint p = event->position().toPoint();
    // The number of steps is the pointer's travel over the free length, scaled to the range. With
    // free length 100, range 0..10 and the pointer 47 pixels along after the offset, the result is
    // 5. The free length is at least 1.
    const int free = std::max(1, Vertical ? height() - ThumbHeight : width() - ThumbWidth);
    const int along = (Vertical ? p.y() : p.x()) - DragOffset;
    const int steps = static_cast<int>(std::lround(double(along) / free * (Maximum - Minimum)));
    const int before = Position;
    // Vertical positions count down from the maximum at the top.
    SetValue(Vertical ? Maximum - steps : Minimum + steps);
    if (Position != before)
        UserChanged(true);
}

void TQuarvelTrackBar::mouseReleaseEvent(QMouseEvent*) {
    if (!Dragging)
        return;
    Dragging = false;
    // A drag that ends where it started fires no change action.
    if (Position != ValueAtPress)
        UserChanged(false);
}

void TQuarvelTrackBar::Init() {
    // The initial value is clamped and always published, chained or not.
    Position = std::clamp(InitialValue, Minimum, Maximum);
    PublishValue(std::to_string(Position));
    update();
}

void TQuarvelTrackBar::VarChanged(const std::string&, const std::string& value) {
    long long number = 0;
    // Variable changes are ignored during a drag so the thumb stays with the pointer, and
    // non-numbers are ignored. A number is clamped to the int range, then to the bar's range.
    if (Dragging || !ParseInt(value, number))
        return;
    SetValue(static_cast<int>(std::clamp<long long>(number, INT32_MIN, INT32_MAX)));
}

// ---------------------------------------------------------------------------
// Timers

TQuarvelTimer::TQuarvelTimer(TObjectContext* context, QWidget* parent)
    : TQuarvelObj(15, context, parent) {
    // Timers get a fixed size and stay hidden; BuildObjects never shows them either.
    resize(32, 32);
    hide();
    Clock.setInterval(Interval);
    connect(&Clock, &QTimer::timeout, this, &TQuarvelTimer::Fire);
}

bool TQuarvelTimer::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 27:
        TimerAction = key.Text;
        return true;
    case 450:
        // The interval is stored as a positive number: -500 becomes 500. The smallest int, which
        // has no positive counterpart, becomes the largest.
        Interval = key.Int == INT32_MIN ? INT32_MAX : std::abs(key.Int);
        Clock.setInterval(Interval);
        return true;
    case 121:
        AutoStart = key.Bool();
        return true;
    case 452:
        AutoStop = key.Bool();
        return true;
    case 451:
        RunOnce = key.Bool();
        return true;
    default:
        return ApplyCommonKey(key, kVarKey);
    }
}

void TQuarvelTimer::Start() {
    // Start also restarts the elapsed clock, so the published value counts from the latest start.
    Paused = false;
    Started.start();
    Clock.start();
}

void TQuarvelTimer::Stop() {
    // Stop also clears a pause, so TimerPause(false) will not restart a stopped timer.
    Paused = false;
    Clock.stop();
}

void TQuarvelTimer::Fire() {
    // A run-once timer stops before its action runs, so a Start from inside the action is not
    // undone.
    if (RunOnce)
        Clock.stop();
    if (Ctx && Ctx->IsClosing())
        return;
    // The published value is the milliseconds since the latest Start, or 0 if the timer has never
    // started.
    PublishValue(std::to_string(Started.isValid() ? Started.elapsed() : 0));
    FireAction(TimerAction, kObjTimer, 0, true);
}

void TQuarvelTimer::PageExit() {
    if (AutoStop)
        Stop();
}

void TQuarvelTimer::Refresh(int param) {
    // Only param 0 starts an auto-start timer; any other param does nothing here.
    if (param == 0 && AutoStart)
        Start();
}

void TQuarvelTimer::TimerPause(bool pause) {
    // Pausing only stops a running timer and marks it Paused. Resuming only restarts a timer this
    // method paused, with a full interval rather than the time that remained.
    if (pause && Clock.isActive()) {
        Clock.stop();
        Paused = true;
    } else if (!pause && Paused) {
        Paused = false;
        Clock.start();
    }
}

} // namespace qv
