#include "script/EventPump.h"

namespace qv {

namespace {

IEventPump* CurrentPump = nullptr;

} // namespace

IEventPump* EventPump() {
    return CurrentPump;
}

void SetEventPump(IEventPump* pump) {
    CurrentPump = pump;
}

} // namespace qv
