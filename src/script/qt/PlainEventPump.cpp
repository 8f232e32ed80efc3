#include "script/qt/PlainEventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

namespace qv {

void TLoopWait::Run(const std::function<bool()>& over, bool suspended) {
    auto check = [this, &over] {
        if (!Ended && over())
            End();
    };
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &Loop, check);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &Loop, check);
    }
    Loop.exec(suspended ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

void TLoopWait::End() {
    Ended = true;
    Loop.exit();
}

bool TPlainEventPump::WaitUntil(const std::function<bool()>& done, bool suspended) {
    if (done())
        return true;
    // Without an application nothing could ever end the wait.
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance())
        return false;
    TLoopWait wait;
    wait.Run(done, suspended);
    return done();
}

IEventPump& CurrentPump() {
    static TPlainEventPump plain;
    if (IEventPump* pump = EventPump())
        return *pump;
    return plain;
}

void HandlePendingEvents(bool suspended) {
    // Not done when asked before the loop starts; done when asked at its
    // first pass, which still handles what is pending before it returns.
    int passes = 0;
    CurrentPump().WaitUntil([&passes] { return passes++ > 0; }, suspended);
}

} // namespace qv
