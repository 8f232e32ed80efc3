/*
 * Keeps the one event pump pointer in a slot made on first use; reading, setting and replacing the
 * slot all go through it.
 */
#include "script/EventPump.h"

#include "common/ServiceSlot.h"

#include <utility>

namespace qv {

namespace {

TServiceSlot<IEventPump*>& PumpSlot() {
    static TServiceSlot<IEventPump*> slot;
    return slot;
}

} // namespace

IEventPump* EventPump() {
    return PumpSlot().Get();
}

void SetEventPump(IEventPump* pump) {
    PumpSlot().Get() = pump;
}

IEventPump** InstallEventPumpSlot(IEventPump** slot) {
    return PumpSlot().Install(slot);
}

} // namespace qv
