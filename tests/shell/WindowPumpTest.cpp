// The main window's event pump on its own: what ends a wait, what does not,
// and that waits nested inside each other end innermost first.
#include "shell/host/WindowPump.h"
#include "script/ActionEval.h"
#include "script/CommandTable.h"
#include "script/Vars.h"
#include "support/UiApp.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace qv;

namespace {

// An engine and a pump, as the window holds them.
struct TPumpFixture : IWindowState {
    TPumpFixture() { qvtest::UiApp(); }
    bool IsLoading() const override { return false; }
    bool IsCreated() const override { return true; }
    bool FirstPaintPending() const override { return false; }
    bool ShuttingDown() const override { return Closing; }

    TVarStore Vars;
    TCommandRegistry Registry;
    TActionEngine Engine{Vars, Registry};
    bool Closing = false;
    std::unique_ptr<TWindowPump> Pump = std::make_unique<TWindowPump>(Engine, *this);
    // Timers of one case; they go with it.
    QObject Timers;

    void At(int ms, std::function<void()> what) { QTimer::singleShot(ms, &Timers, what); }
};

// A wait that nothing else ends gives up here, so a fault fails the test
// instead of hanging it.
constexpr int kGiveUpMs = 3000;

} // namespace

TEST(EventPump, AWaitEndsWhenDoneOrWhenThePublicationStopsWhileItWaits) {
    struct TCase {
        const char* What;
        std::function<void(TPumpFixture&)> Before; // what was so when the wait began
        std::function<void(TPumpFixture&, bool& done)> During;
        bool Done; // what the wait answers
    } cases[] = {
        {"done", {}, [](TPumpFixture&, bool& done) { done = true; }, true},
        {"aborted", {}, [](TPumpFixture& f, bool&) { f.Engine.Abort(); }, false},
        {"started afresh", {}, [](TPumpFixture& f, bool&) { f.Engine.Reset(); }, false},
        {"window closing", {}, [](TPumpFixture& f, bool&) { f.Closing = true; }, false},
        {"window gone", {}, [](TPumpFixture& f, bool&) { f.Pump.reset(); }, false},
        // An abort or a close that came first leaves later waits alone: a box
        // asked for after a stop still waits for its answer.
        {"aborted before", [](TPumpFixture& f) { f.Engine.Abort(); },
         [](TPumpFixture&, bool& done) { done = true; }, true},
        {"closing before", [](TPumpFixture& f) { f.Closing = true; },
         [](TPumpFixture&, bool& done) { done = true; }, true},
    };
    for (const TCase& c : cases) {
        TPumpFixture f;
        if (c.Before)
            c.Before(f);
        bool done = false, gaveUp = false;
        f.At(20, [&] { c.During(f, done); });
        f.At(kGiveUpMs, [&] { gaveUp = true; });
        TWindowPump* pump = f.Pump.get();
        const bool answer = pump->WaitUntil([&] { return done || gaveUp; }, false);
        EXPECT_FALSE(gaveUp) << c.What;
        EXPECT_EQ(answer, c.Done) << c.What;
    }
}

TEST(EventPump, ProcessEventsForWaitsItsTimeUnlessTheWindowCloses) {
    TPumpFixture f;
    QElapsedTimer clock;
    clock.start();
    f.Pump->ProcessEventsFor(60, false);
    EXPECT_GE(clock.elapsed(), 60);

    f.At(20, [&] { f.Engine.Abort(); });
    clock.restart();
    f.Pump->ProcessEventsFor(kGiveUpMs, true);
    EXPECT_LT(clock.elapsed(), kGiveUpMs / 2);

    f.Closing = true;
    clock.restart();
    f.Pump->ProcessEventsFor(kGiveUpMs, false);
    EXPECT_LT(clock.elapsed(), 20);
}

TEST(EventPump, NestedWaitsEndInnermostFirst) {
    struct TCase {
        const char* What;
        std::function<void(TPumpFixture&, bool& outerDone)> OuterEnds;
        const char* Log;
    } cases[] = {
        // The outer wait is done first, but ends only after the inner one.
        {"done", [](TPumpFixture&, bool& outerDone) { outerDone = true; },
         "inner starts,inner ends 1,outer ends 1,"},
        {"aborted", [](TPumpFixture& f, bool&) { f.Engine.Abort(); },
         "inner starts,inner ends 0,outer ends 0,"},
    };
    for (const TCase& c : cases) {
        TPumpFixture f;
        std::string log;
        bool outerDone = false, innerDone = false, gaveUp = false;
        f.At(10, [&] {
            log += "inner starts,";
            const bool answer = f.Pump->WaitUntil([&] { return innerDone || gaveUp; }, false);
            log += "inner ends " + std::to_string(answer) + ",";
        });
        f.At(30, [&] { c.OuterEnds(f, outerDone); });
        f.At(60, [&] { innerDone = true; });
        f.At(kGiveUpMs, [&] { gaveUp = true; });
        const bool answer = f.Pump->WaitUntil([&] { return outerDone || gaveUp; }, false);
        log += "outer ends " + std::to_string(answer) + ",";
        EXPECT_FALSE(gaveUp) << c.What;
        EXPECT_EQ(log, c.Log) << c.What;
    }
}
