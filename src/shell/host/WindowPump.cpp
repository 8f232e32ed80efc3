#include "shell/host/WindowPump.h"

#include "script/ActionEval.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace qv {

// One running wait. Its loop lives on the waiting caller's stack.
struct TWindowPump::TWait {
    QEventLoop Loop;
    // The loop was told to end; nothing is checked any more.
    bool Ended = false;
};

TWindowPump::TWindowPump(const TActionEngine& engine, const IWindowState& window, QObject* parent)
    : QObject(parent), Engine(engine), Window(window) {
    YieldClock.start();
}

// The window goes: every wait still running ends, and none looks at this
// pump again.
TWindowPump::~TWindowPump() {
    for (TWait* wait : Waits) {
        wait->Ended = true;
        wait->Loop.exit();
    }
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
    TWait wait;
    auto check = [this, &wait, &done, generation, wasAborted, wasClosing] {
        if (wait.Ended)
            return;
        if (done() || Engine.Generation() != generation || (!wasAborted && Engine.Aborted()) ||
            (!wasClosing && Window.ShuttingDown())) {
            wait.Ended = true;
            wait.Loop.exit();
        }
    };
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &wait.Loop, check);
        connect(dispatcher, &QAbstractEventDispatcher::awake, &wait.Loop, check);
    }
    Waits.push_back(&wait);
    const QPointer<TWindowPump> alive(this);
    wait.Loop.exec(suspended ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    // The window, and this pump with it, may have gone meanwhile.
    if (alive)
        Waits.erase(std::remove(Waits.begin(), Waits.end(), &wait), Waits.end());
    return done();
}

} // namespace qv
