// The invisible timer: it runs its action at its interval while its page
// shows, and writes the time since it started to its variable.
#pragma once

#include "objects/QuarvelObj.h"

#include <QElapsedTimer>
#include <QTimer>

namespace qv {

class TQuarvelTimer : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelTimer(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }

    int Interval = 1000;
    bool AutoStart = true, AutoStop = true, RunOnce = false;
    std::string TimerAction;
    // Marked running: started and not stopped since, even while paused or
    // between two ticks.
    bool Running() const { return MarkedRunning; }
    bool Ticking() const { return Clock.isActive(); }
    // Scripts start a timer at an interval (its variable reads "0" at once)
    // and stop it (its variable receives the milliseconds since the start).
    // An interval of 0 never fires.
    void StartAt(int interval);
    void StopAndReport();

protected:
    void PageExit() override;
    void Refresh(int param) override;
    void TimerPause(bool pause) override;
    void Closing() override { Halt(); }

private:
    void Fire();
    // The clock runs only for a timer marked running, not paused, whose
    // interval is not 0.
    void Resume();
    // Stopped and no longer marked running.
    void Halt();
    QTimer Clock;
    QElapsedTimer Started;
    bool Paused = false;
    bool MarkedRunning = false;
};

} // namespace qv
