/*
 * Shared behaviour of push buttons, check boxes and radio buttons: the property table, the caption
 * as shown with its access key, and the press-then-click cycle driven by mouse, shortcut or
 * keyboard. A left press sets Pressed and PressedInside, moves keep PressedInside current, and a
 * left release inside calls the subclass's DoClick. PressAndClick does the same from the keyboard,
 * holding the press for a set time while HeldByKey shuts the mouse handlers out. StateBeforePress
 * is saved at each press so DoClick can decide from the state the button had before it was
 * touched.
 */
#include "objects/buttons/QuarvelButton.h"

#include "script/ActionEval.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace qv {

TQuarvelButton::TQuarvelButton(TObjectType objType, TObjectContext* context, QWidget* parent)
    : TQuarvelObj(objType, context, parent) {}

const TPropertyTable& TQuarvelButton::ClassProperties() {
    // Built once, on the first call; the table chains to the base object's table and adds the
    // shared groups before the button's own fields.
    static const TObjProperty kOwn[] = {
        TextField<&TQuarvelButton::ClickAction>("OBJACTION="),
        IntField<&TQuarvelButton::Alignment>("ALIGN="),
        BoolField<&TQuarvelButton::UseXPTheme>("XPTHEME="),
        IntField<&TQuarvelButton::InitialState, qvbsUp, qvbsGrayed>("INITSTATE="),
        BoolField<&TQuarvelButton::AutoSize>("AUTOSIZE="),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(),
                                      {FontProperties(), HintProperties(), EnterExitProperties(),
                                       ShortcutProperties(), VarProperties(), CaptionProperties(),
                                       kOwn});
    return table;
}

QString TQuarvelButton::Caption() const {
    std::string text = Ctx ? Ctx->Substitute(Text) : Text;
    QString caption = ToUnicode(text);
    // Order matters: doubling first keeps a literal "&" from becoming the mark, then "^" becomes
    // it, so "Save ^As & Quit" gives "Save &As && Quit".
    caption.replace('&', "&&");
    caption.replace('^', '&');
    return caption;
}

int TQuarvelButton::AccessKey() const {
    const QString caption = Caption();
    // The first lone "&" decides: the next character, upper-cased, is the key if it is an ASCII
    // letter or digit, else 0 with no further search. "Save &As && Quit" gives 'A' (65), "R&&D"
    // gives 0, and a trailing "&" is never examined.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i; // a doubled "&" is a plain one
            continue;
        }
        const QChar c = caption[i + 1].toUpper();
        return c.isLetterOrNumber() && c.unicode() < 128 ? c.unicode() : 0;
    }
    return 0;
}

void TQuarvelButton::PressAndClick(int ms) {
    // A press that comes while the button is held is part of that press.
    if (HeldByKey)
        return;
    // Saved so that DoClick, run after the hold, works from the state before this press.
    StateBeforePress = State;
    Pressed = PressedInside = HeldByKey = true;
    repaint();
    // The window goes on meanwhile, through its one event pump; without an
    // engine there is no window to keep alive and no wait. The publication
    // may close, or the page with this button go, while it is held.
    const QPointer<TQuarvelButton> alive(this);
    if (Ctx && Ctx->Engine)
        Ctx->Engine->Host().ProcessEventsFor(ms, false);
    // The guarded pointer turns null if the events pumped above deleted the button, and then
    // nothing of it is touched.
    if (!alive)
        return;
    Pressed = HeldByKey = false;
    repaint();
    // A closing context still gets the released look, but no click.
    if (!(Ctx && Ctx->IsClosing()))
        DoClick();
}

// The button shows itself pressed for a moment, then clicks.
bool TQuarvelButton::TakeShortcut() {
    PressAndClick(150);
    return true;
}

void TQuarvelButton::UpdateTabStop() {
    // Focus only while keyboard navigation is on and the button lies in the visible page area;
    // otherwise tabbing skips it.
    const bool stop = Ctx && Ctx->KeyboardNavigation && InVisiblePageArea();
    setFocusPolicy(stop ? Qt::StrongFocus : Qt::NoFocus);
}

void TQuarvelButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (Enabled && Ctx && Ctx->KeyboardNavigation &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // A shorter hold than the 150 ms of a shortcut; other keys, and these keys when disabled
        // or without navigation, go to the base handler.
        PressAndClick(100);
        return;
    }
    TQuarvelObj::keyPressEvent(event);
}

void TQuarvelButton::DrawFocus(QPainter& painter, QRect area) {
    if (!hasFocus() || !Ctx || !Ctx->KeyboardNavigation)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one pixel because a one-pixel pen outlines width plus one columns, which would
    // fall outside area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.restore();
}

void TQuarvelButton::mousePressEvent(QMouseEvent* event) {
    // Only an enabled button's left press starts a press, and a second press while one is active
    // is ignored.
    if (event->button() != Qt::LeftButton || Pressed || !Enabled)
        return;
    Pressed = PressedInside = true;
    StateBeforePress = State;
    update();
}

void TQuarvelButton::mouseMoveEvent(QMouseEvent* event) {
    // A keyboard hold ignores the pointer, so moving the mouse cannot change its pressed look.
    if (!Pressed || HeldByKey)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != PressedInside) {
        PressedInside = inside;
        update();
    }
}

void TQuarvelButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !Pressed || HeldByKey)
        return;
    // The press ends wherever the release happens; only a release inside, outside a closing
    // context, clicks.
    Pressed = false;
    const bool inside = rect().contains(event->position().toPoint());
    update();
    if (inside && !(Ctx && Ctx->IsClosing()))
        DoClick();
}

void TQuarvelButton::enterEvent(QEnterEvent* event) {
    TQuarvelObj::enterEvent(event);
    if (HoverShows())
        update();
}

void TQuarvelButton::leaveEvent(QEvent* event) {
    TQuarvelObj::leaveEvent(event);
    if (HoverShows())
        update();
}

} // namespace qv
