#include "shell/host/WindowPump.h"

#include "script/ActionEval.h"
#include "script/qt/PlainEventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace qv {

TWindowPump::TWindowPump(const TActionEngine& engine, const IWindowState& window, QObject* parent)
    : QObject(parent), Engine(engine), Window(window) {
    YieldClock.start();
}

// The window goes: every wait still running ends, and none looks at this
// pump again.
TWindowPump::~TWindowPump() {
    for (TLoopWait* wait : Waits)
        wait->End();
    if (EventPump() == this)
        SetEventPump(nullptr);
}

void TWindowPump::YieldBetweenLines(bool suspended, bool messageWaiting) {
    // Suspended runs leave every event queued: Qt cannot look into its queue
    // for a single Escape press without taking the rest out too.
    if (suspended)
        return;
    if (!messageWaiting && YieldClock.elapsed() < kYieldIntervalMs)
        return;
    YieldClock.restart();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TWindowPump::ProcessPending() {
    QCoreApplication::processEvents();
}

void TWindowPump::ProcessEventsFor(int milliseconds, bool suspended) {
    if (milliseconds <= 0 || Window.ShuttingDown())
        return;
    QTimer timer;
    timer.setSingleShot(true);
    // The precision QTimer::singleShot would choose for the same wait.
    timer.setTimerType(milliseconds >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer);
    timer.start(milliseconds);
    WaitUntil([&timer] { return !timer.isActive(); }, suspended);
}

// A nested event loop whose end is checked at every pass of whichever loop
// runs (this one or one nested inside it): the dispatcher announces each
// pass. What was already so when the wait began does not end it: a box
// asked for after an abort still waits for its answer. A quit ends the loop
// through Qt itself, as it ends every loop.
bool TWindowPump::WaitUntil(const std::function<bool()>& done, bool suspended) {
    if (done())
        return true;
    const uint32_t generation = Engine.Generation();
    const bool wasAborted = Engine.Aborted();
    const bool wasClosing = Window.ShuttingDown();
    // Its loop lives on the waiting caller's stack.
    TLoopWait wait;
    auto over = [this, &done, generation, wasAborted, wasClosing] {
        return done() || Engine.Generation() != generation || (!wasAborted && Engine.Aborted()) ||
               (!wasClosing && Window.ShuttingDown());
    };
    Waits.push_back(&wait);
    const QPointer<TWindowPump> alive(this);
    wait.Run(over, suspended);
    // The window, and this pump with it, may have gone meanwhile.
    if (alive)
        Waits.erase(std::remove(Waits.begin(), Waits.end(), &wait), Waits.end());
    return done();
}

} // namespace qv
