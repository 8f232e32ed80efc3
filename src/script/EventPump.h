// Waits that keep the application alive: a modal box, a delay, anything that
// must let events happen until it is over. The shell's main window provides
// the one pump they all go through; code below the shell reaches it here.
#pragma once

#include <functional>

namespace qv {

class IEventPump {
public:
    virtual ~IEventPump() = default;

    // Handles events until `done` answers true, and answers whether it did.
    // The wait is cut short (false) when, while it waits, the publication is
    // aborted or started afresh, its window begins to close or goes, or the
    // application quits. Suspended: user input stays queued meanwhile.
    virtual bool WaitUntil(const std::function<bool()>& done, bool suspended) = 0;
};

// The pump of the running publication's window; null while there is none.
// Waits in the ui layer go through CurrentPump() (script/qt/PlainEventPump.h),
// which stands in a plain pump of the process then.
IEventPump* EventPump();
void SetEventPump(IEventPump* pump);
// Makes `slot` where SetEventPump keeps the pump (null: a default slot) and
// returns the slot that was current; the services object does this.
IEventPump** InstallEventPumpSlot(IEventPump** slot);

} // namespace qv
