/*
 * Keeps the Qt control hosted inside an object's frame in step with the object: its enabled state,
 * focus, geometry inside the frame, fill and text colours. Each method here except AdoptInner does
 * nothing to a control until a subclass has passed one in.
 */
#include "objects/inputs/HostingObj.h"

#include <QMouseEvent>

namespace qv {

void THostingObj::SetEnabledState(bool enabled) {
    TQuarvelObj::SetEnabledState(enabled);
    if (Inner)
        Inner->setEnabled(enabled);
}

void THostingObj::AdoptInner(QWidget* inner) {
    Inner = inner;
    // Strong focus is the starting policy. UpdateTabStop later lowers it to click focus while the
    // object lies outside the visible page area.
    Inner->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(Inner);
}

void THostingObj::UpdateTabStop() {
    if (Inner)
        Inner->setFocusPolicy(InVisiblePageArea() ? Qt::StrongFocus : Qt::ClickFocus);
}

bool THostingObj::TakeShortcut() {
    if (Inner)
        Inner->setFocus(Qt::ShortcutFocusReason);
    // False tells the caller that no control took the focus.
    return Inner != nullptr;
}

// A click on the frame around the control gives the control the focus.
void THostingObj::mousePressEvent(QMouseEvent* event) {
    if (Inner && Enabled)
        Inner->setFocus(Qt::MouseFocusReason);
    TQuarvelObj::mousePressEvent(event);
}

void THostingObj::PlaceInner() {
    if (Inner)
        Inner->setGeometry(rect().adjusted(LineW, LineW, -LineW, -LineW));
}

void THostingObj::resizeEvent(QResizeEvent* event) {
    TQuarvelObj::resizeEvent(event);
    PlaceInner();
}

void THostingObj::FillChanged() {
    if (Inner) {
        QPalette p = Inner->palette();
        p.setColor(QPalette::Base, FillC);
        p.setColor(QPalette::Button, FillC);
        p.setColor(QPalette::Window, FillC);
        Inner->setPalette(p);
    }
    update();
}

void THostingObj::LineChanged() {
    PlaceInner();
    update();
}

void THostingObj::FontChanged() {
    if (!Inner)
        return;
    Inner->setFont(font());
    QPalette p = Inner->palette();
    // The object's font colour lives in WindowText, but the control draws its text from Text and
    // ButtonText.
    p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    p.setColor(QPalette::ButtonText, palette().color(QPalette::WindowText));
    Inner->setPalette(p);
    // PlaceInner is virtual, so a subclass that sizes its control from the font can follow the new
    // font.
    PlaceInner();
}

} // namespace qv
