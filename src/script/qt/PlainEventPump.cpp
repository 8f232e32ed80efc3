#include "script/qt/PlainEventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

namespace qv {

// A nested event loop that looks at `done` at every pass of whichever loop
// runs, as the window's pump does; a quit ends it through Qt itself.
bool TPlainEventPump::WaitUntil(const std::function<bool()>& done, bool suspended) {
    if (done())
        return true;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Without an application nothing could ever end the wait.
    if (!QCoreApplication::instance() || !dispatcher)
        return false;
    QEventLoop loop;
    bool ended = false;
    auto check = [&] {
        if (!ended && done()) {
            ended = true;
            loop.exit();
        }
    };
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &loop, check);
    loop.exec(suspended ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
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
