// TWindowPump: the one place where the main window lets events happen while
// something waits: between two script lines, during Delay, the first-paint
// pause, and inside modal boxes. Every wait ends as soon as what it waits for
// is done, or when the publication is aborted or started afresh, the window
// begins to close or goes, or the application quits.
#pragma once

#include "platform/CoarseClock.h"
#include "script/EventPump.h"
#include "shell/host/WindowServices.h"

#include <QObject>
#include <functional>
#include <vector>

namespace qv {

class TLoopWait;

class TActionEngine;

class TWindowPump : public QObject, public IEventPump {
    Q_OBJECT

public:
    // `window` tells whether the window is shutting down: waits end then.
    TWindowPump(const TActionEngine& engine, const IWindowState& window, QObject* parent = nullptr);
    ~TWindowPump() override;

    // Between two lines: pending events are handled at most once per
    // kYieldIntervalMs, unless one of the window's own messages is waiting.
    // A suspended run leaves everything queued.
    void YieldBetweenLines(bool suspended, bool messageWaiting);
    // Handles the events pending now, without waiting for more.
    void ProcessPending();
    // Handles events for `milliseconds`; a window already closing does not wait.
    void ProcessEventsFor(int milliseconds, bool suspended);
    bool WaitUntil(const std::function<bool()>& done, bool suspended) override;

    static constexpr int kYieldIntervalMs = 5;

private:
    const TActionEngine& Engine;
    const IWindowState& Window;
    // The waits running now, innermost last; they nest on the stack.
    std::vector<TLoopWait*> Waits;
    // Read before every script line: the coarse clock is enough.
    TCoarseTimer YieldClock;
};

} // namespace qv
