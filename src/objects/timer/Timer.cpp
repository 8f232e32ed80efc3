/*
 * Implements the invisible timer object: a QTimer drives Fire, which writes the milliseconds since
 * Started to the variable and runs TimerAction. Scripts use StartAt and StopAndReport, which also
 * set MarkedRunning. Page changes use Refresh, PageExit and TimerPause, which start, stop or pause
 * the clock without touching MarkedRunning.
 */
#include "objects/timer/Timer.h"

#include <cstdint>
#include <cstdlib>

namespace qv {

TQuarvelTimer::TQuarvelTimer(TObjectContext* context, QWidget* parent)
    : TQuarvelObj(kObjTypeTimer, context, parent) {
    resize(32, 32);
    hide();
    Clock.setInterval(Interval);
    connect(&Clock, &QTimer::timeout, this, &TQuarvelTimer::Fire);
}

const TPropertyTable& TQuarvelTimer::ClassProperties() {
    static const TObjProperty kOwn[] = {
        TextField<&TQuarvelTimer::TimerAction>("OBJACTION="),
        // A negative interval counts as positive.
        SetterProperty<TQuarvelTimer>(
            "INTERVAL=", TPropertyKind::Integer,
            [](TQuarvelTimer& o, const TKeyValue& v) {
                // std::abs(INT32_MIN) overflows int, so that single value becomes INT32_MAX.
                o.Interval = v.Int == INT32_MIN ? INT32_MAX : std::abs(v.Int);
                o.Clock.setInterval(o.Interval);
            },
            [](const TQuarvelTimer& o) { return std::to_string(o.Interval); }),
        BoolField<&TQuarvelTimer::AutoStart>("AUTOSTART="),
        BoolField<&TQuarvelTimer::AutoStop>("AUTOSTOP="),
        BoolField<&TQuarvelTimer::RunOnce>("RUNONCE="),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(),
                                      {VarProperties(), kOwn});
    return table;
}

void TQuarvelTimer::Start() {
    Paused = false;
    // Restarting Started resets the count Fire reports, so each showing counts from zero again.
    Started.start();
    Clock.start();
}

void TQuarvelTimer::Stop() {
    Paused = false;
    Clock.stop();
}

void TQuarvelTimer::StartAt(int interval) {
    Stop();
    Interval = interval == INT32_MIN ? INT32_MAX : std::abs(interval);
    Clock.setInterval(Interval);
    Started.start();
    // A zero-interval QTimer would fire at every turn of the event loop.
    if (Interval > 0)
        Clock.start();
    MarkedRunning = true;
    PublishValue("0");
}

void TQuarvelTimer::StopAndReport() {
    Stop();
    MarkedRunning = false;
    PublishValue(std::to_string(Started.isValid() ? Started.elapsed() : 0));
}

void TQuarvelTimer::Fire() {
    // A run-once timer stops before its action runs, so it fires once per start.
    if (RunOnce)
        Clock.stop();
    if (Ctx && Ctx->IsClosing())
        return;
    PublishValue(std::to_string(Started.isValid() ? Started.elapsed() : 0));
    FireAction(TimerAction, kObjTimer, 0, true);
}

void TQuarvelTimer::PageExit() {
    if (AutoStop)
        Stop();
}

void TQuarvelTimer::Refresh(int param) {
    if (param == 0 && AutoStart)
        Start();
}

void TQuarvelTimer::TimerPause(bool pause) {
    // Only a clock that was actually running is marked paused, and only a paused one restarts, so
    // an idle timer stays idle across a pause and resume.
    if (pause && Clock.isActive()) {
        Clock.stop();
        Paused = true;
    } else if (!pause && Paused) {
        Paused = false;
        Clock.start();
    }
}

} // namespace qv
