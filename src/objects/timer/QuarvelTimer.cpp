#include "objects/timer/QuarvelTimer.h"

#include <QPointer>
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

void TQuarvelTimer::Resume() {
    // A zero-interval QTimer would fire at every turn of the event loop.
    if (MarkedRunning && !Paused && Interval > 0 && !Clock.isActive())
        Clock.start();
}

void TQuarvelTimer::StartAt(int interval) {
    Clock.stop();
    Paused = false;
    Interval = interval == INT32_MIN ? INT32_MAX : std::abs(interval);
    Clock.setInterval(Interval);
    Started.start();
    MarkedRunning = true;
    Resume();
    PublishValue("0");
}

void TQuarvelTimer::StopAndReport() {
    Halt();
    PublishValue(std::to_string(Started.isValid() ? Started.elapsed() : 0));
}

// The clock waits while the action runs, so ticks never pile up behind a
// slow action; the action may stop or restart the timer itself.
void TQuarvelTimer::Fire() {
    Clock.stop();
    if (RunOnce)
        MarkedRunning = false;
    if (Ctx && Ctx->IsClosing())
        return;
    const QPointer<TQuarvelTimer> self(this);
    PublishValue(std::to_string(Started.isValid() ? Started.elapsed() : 0));
    FireAction(TimerAction, kObjTimer, 0, true);
    if (self)
        Resume();
}

// Leaving the page stops the timer quietly: its variable keeps the last
// tick's count.
void TQuarvelTimer::PageExit() {
    if (AutoStop)
        Halt();
}

// Shown again: a timer left running goes on where it was, a stopped one
// starts afresh.
void TQuarvelTimer::Refresh(int param) {
    if (param != 0 || !AutoStart)
        return;
    if (MarkedRunning) {
        Paused = false;
        Resume();
    } else {
        StartAt(Interval);
    }
}

void TQuarvelTimer::TimerPause(bool pause) {
    if (!MarkedRunning)
        return;
    Paused = pause;
    if (pause)
        Clock.stop();
    else
        Resume();
}

void TQuarvelTimer::Halt() {
    Clock.stop();
    Paused = false;
    MarkedRunning = false;
}

} // namespace qv
