/*
 * Groups and containers pass their enabled state and a fixed set of object messages on to their
 * members. The member list is fetched again on every call, so forwarding always reaches the
 * current members. A container also works out its client area inside its frame and fires its size
 * action when its size changes.
 */
#include "objects/containers/Containers.h"

#include <QCoreApplication>

namespace qv {

std::vector<TQuarvelObj*> TQuarvelRepositor::Members() const {
    return ObjectsOf(this);
}

// The holder's own state is set first. A member that is itself a group or container passes the
// state on again through its own override.
void TQuarvelRepositor::SetEnabledState(bool enabled) {
    TQuarvelObj::SetEnabledState(enabled);
    for (TQuarvelObj* member : Members())
        member->SetEnabledState(enabled);
}

bool TQuarvelRepositor::event(QEvent* event) {
    const int type = static_cast<int>(event->type());
    // Members hear what their holder hears; variable changes reach the
    // bound members directly, and queued actions are the holder's own.
    const bool forwarded = type == kOmInit || type == kOmTimerPause || type == kOmPageExit ||
                           type == kOmPageEnter || type == kOmRefresh || type == kOmPlaced ||
                           type == kOmRealign || type == kOmHosted;
    if (!forwarded)
        return TQuarvelObj::event(event);
    // The holder handles the message before any member does. Only the holder's result is returned;
    // the members' results are ignored.
    const bool handled = TQuarvelObj::event(event);
    for (TQuarvelObj* member : Members()) {
        const TObjMessageEvent& message = TObjMessageEvent::Of(event);
        // Each member gets a new event built from the original's fields, so no member receives the
        // holder's event object itself.
        TObjMessageEvent copy(type, message.Name, message.Text, message.Param, message.Rect);
        QCoreApplication::sendEvent(member, &copy);
    }
    return handled;
}

TQuarvelGroup::TQuarvelGroup(TObjectContext* context, QWidget* parent)
    : TQuarvelRepositor(kObjTypeGroup, context, parent) {}

TQuarvelContainer::TQuarvelContainer(TObjectContext* context, QWidget* parent)
    : TQuarvelRepositor(kObjTypeContainer, context, parent) {}

const TPropertyTable& TQuarvelContainer::ClassProperties() {
    static const TObjProperty kOwn[] = {
        TextField<&TQuarvelContainer::SizeAction>("OBJACTION="),
        IntField<&TQuarvelContainer::HorzMargin>("HMARGIN="),
        IntField<&TQuarvelContainer::VertMargin>("VMARGIN="),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(),
                                      {EnterExitProperties(), kOwn});
    return table;
}

QRect TQuarvelContainer::ClientArea() const {
    // Example: LineW 1, HorzMargin 4 and VertMargin 2 on a 100x50 container give the rectangle at
    // (5,3), 90 wide and 44 high.
    return rect().adjusted(LineW + HorzMargin, LineW + VertMargin, -LineW - HorzMargin,
                           -LineW - VertMargin);
}

void TQuarvelContainer::resizeEvent(QResizeEvent* event) {
    TQuarvelObj::resizeEvent(event);
    // This goes out on every resize, even before Init and while closing. event() forwards it to
    // the members, so anchored members follow the new size.
    SendObjectMessage(this, kOmRealign);
    // RecordedSize stays invalid until Init records it, so resizes during loading fire nothing.
    // Example: recorded 200x100, resized to 250x100, it becomes 250x100 and the action fires once.
    // Because it is recorded before the action fires, a resize made inside the action is compared
    // with 250x100.
    if (RecordedSize.isValid() && size() != RecordedSize && Enabled && Ctx && !Ctx->IsClosing()) {
        RecordedSize = size();
        FireAction(SizeAction, kObjResized);
    }
}

} // namespace qv
