// The pump every wait of the ui layer goes through. While a window runs a
// publication that is the window's own pump; before there is one, after it
// has gone, and in tests that build no window, a plain pump of the process
// takes its place, so that a wait never needs a loop of its own.
#pragma once

#include "script/EventPump.h"

#include <QEventLoop>
#include <functional>

namespace qv {

// One wait of a pump: a nested event loop that asks `over` at every pass of
// whichever loop runs (a loop nested in it included), and ends when it
// answers true, when End() is called or when the application quits.
class TLoopWait {
public:
    void Run(const std::function<bool()>& over, bool suspended);
    void End();

private:
    QEventLoop Loop;
    bool Ended = false; // nothing is asked any more
};

// Handles events until the wait is over or the application quits; it knows
// of no publication, so neither abort nor a fresh start ends it.
class TPlainEventPump : public IEventPump {
public:
    bool WaitUntil(const std::function<bool()>& done, bool suspended) override;
};

// The window's pump when there is one, else the process's plain pump.
IEventPump& CurrentPump();

// Handles the events pending now, once, through the current pump: what a
// long piece of work does so that the window shows its progress.
void HandlePendingEvents(bool suspended);

} // namespace qv
