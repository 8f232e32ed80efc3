#include "objects/timer/Timer.h"

#include <cstdlib>

namespace qv {

TQuarvelTimer::TQuarvelTimer(TObjectContext* context, QWidget* parent)
    : TQuarvelObj(kObjTypeTimer, context, parent) {
    resize(32, 32);
    hide();
    Clock.setInterval(Interval);
    connect(&Clock, &QTimer::timeout, this, &TQuarvelTimer::Fire);
}

bool TQuarvelTimer::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 27:
        TimerAction = key.Text;
        return true;
    case 450:
        Interval = key.Int == INT32_MIN ? INT32_MAX : std::abs(key.Int);
        Clock.setInterval(Interval);
        return true;
    case 121:
        AutoStart = key.Bool();
        return true;
    case 452:
        AutoStop = key.Bool();
        return true;
    case 451:
        RunOnce = key.Bool();
        return true;
    default:
        return ApplyCommonKey(key, kVarKey);
    }
}

void TQuarvelTimer::Start() {
    Paused = false;
    Started.start();
    Clock.start();
}

void TQuarvelTimer::Stop() {
    Paused = false;
    Clock.stop();
}

void TQuarvelTimer::Fire() {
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
    if (pause && Clock.isActive()) {
        Clock.stop();
        Paused = true;
    } else if (!pause && Paused) {
        Paused = false;
        Clock.start();
    }
}

} // namespace qv
