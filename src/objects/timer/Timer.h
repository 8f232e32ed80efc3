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
    bool Running() const { return Clock.isActive(); }
    void Start();
    void Stop();
    // Scripts start a timer at an interval (its variable reads "0" at once)
    // and stop it (its variable receives the milliseconds since the start).
    // An interval of 0 never fires.
    void StartAt(int interval);
    void StopAndReport();
    bool Marked() const { return MarkedRunning; }

protected:
    void PageExit() override;
    void Refresh(int param) override;
    void TimerPause(bool pause) override;
    void Closing() override { Stop(); }

private:
    void Fire();
    QTimer Clock;
    QElapsedTimer Started;
    bool Paused = false;
    bool MarkedRunning = false;
};

} // namespace qv
