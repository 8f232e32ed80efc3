#include "script/EventPump.h"

#include <utility>

namespace qv {

namespace {

IEventPump* DefaultSlot = nullptr;
IEventPump** CurrentSlot = &DefaultSlot;

} // namespace

IEventPump* EventPump() {
    return *CurrentSlot;
}

void SetEventPump(IEventPump* pump) {
    *CurrentSlot = pump;
}

IEventPump** InstallEventPumpSlot(IEventPump** slot) {
    return std::exchange(CurrentSlot, slot ? slot : &DefaultSlot);
}

} // namespace qv
