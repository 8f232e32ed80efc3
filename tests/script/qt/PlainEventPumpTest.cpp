// The pump waits use while no window's pump is there: a wait ends once it is
// done and not before, the window's pump takes the waits over while it is
// there, and handling what is pending does not wait for more.
#include "script/qt/PlainEventPump.h"
#include "support/UiApp.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A wait that nothing else ends gives up here, so a fault fails the test
// instead of hanging it.
constexpr int kGiveUpMs = 3000;

// Makes a window's pump current for the life of one case.
struct TWindowPumpSlot {
    explicit TWindowPumpSlot(IEventPump* pump) : Saved(InstallEventPumpSlot(&Slot)) {
        SetEventPump(pump);
    }
    ~TWindowPumpSlot() { InstallEventPumpSlot(Saved); }
    IEventPump* Slot = nullptr;
    IEventPump** Saved;
};

} // namespace

TEST(PlainEventPump, AWaitEndsOnceItIsDone) {
    qvtest::UiApp();
    struct TCase {
        const char* What;
        std::function<void(QObject& timers, bool& done)> Start;
    } cases[] = {
        {"done already", [](QObject&, bool& done) { done = true; }},
        {"by a timer",
         [](QObject& timers, bool& done) {
             QTimer::singleShot(30, &timers, [&done] { done = true; });
         }},
        {"by a queued call",
         [](QObject& timers, bool& done) {
             QMetaObject::invokeMethod(
                 &timers, [&done] { done = true; }, Qt::QueuedConnection);
         }},
    };
    for (const TCase& c : cases) {
        QObject timers;
        bool done = false, gaveUp = false;
        c.Start(timers, done);
        QTimer::singleShot(kGiveUpMs, &timers, [&gaveUp] { gaveUp = true; });
        EXPECT_TRUE(CurrentPump().WaitUntil([&] { return done || gaveUp; }, false)) << c.What;
        EXPECT_TRUE(done) << c.What;
        EXPECT_FALSE(gaveUp) << c.What;
    }
}

TEST(PlainEventPump, TheWindowsPumpTakesTheWaitsWhileItIsThere) {
    qvtest::UiApp();
    // Ends every wait at once, as the window's pump does after an abort.
    struct TStoppedPump : IEventPump {
        bool WaitUntil(const std::function<bool()>& done, bool) override { return done(); }
    } stopped;
    {
        TWindowPumpSlot window(&stopped);
        // The plain pump would wait here until it gave up.
        bool gaveUp = false;
        QObject timers;
        QTimer::singleShot(kGiveUpMs, &timers, [&gaveUp] { gaveUp = true; });
        EXPECT_FALSE(CurrentPump().WaitUntil([&] { return gaveUp; }, false));
        HandlePendingEvents(true);
    }
    // Gone again: the plain pump waits until the wait is done.
    bool done = false;
    QObject timers;
    QTimer::singleShot(20, &timers, [&done] { done = true; });
    EXPECT_TRUE(CurrentPump().WaitUntil([&] { return done; }, false));
}

TEST(PlainEventPump, PendingEventsAreHandledWithoutWaitingForMore) {
    qvtest::UiApp();
    for (const bool suspended : {false, true}) {
        QObject receiver;
        bool ran = false, late = false;
        QMetaObject::invokeMethod(
            &receiver, [&ran] { ran = true; }, Qt::QueuedConnection);
        QTimer::singleShot(500, &receiver, [&late] { late = true; });
        QElapsedTimer clock;
        clock.start();
        HandlePendingEvents(suspended);
        EXPECT_TRUE(ran) << suspended;
        EXPECT_FALSE(late) << suspended;
        EXPECT_LT(clock.elapsed(), 400) << suspended;
        // Nothing pending at all: it returns all the same.
        HandlePendingEvents(suspended);
    }
}
