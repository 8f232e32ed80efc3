// TActionHost: what the evaluator asks of the main window. It runs the
// window's actions, queues actions and page changes as messages that run
// once the current handler is done, lets events happen between script lines
// and during Delay through the window's pump, and runs the return action
// after a quiet spell.
#pragma once

#include "platform/CoarseClock.h"
#include "script/ActionEval.h"
#include "shell/host/WindowServices.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>

namespace qv {

class TQVPageList;
class TWindowPump;
struct TPublicationModel;

class TActionHost : public QObject, public IActionHost, public IActionRunner {
    Q_OBJECT

public:
    TActionHost(TActionEngine& engine, const TPublicationModel& model, TQVPageList& pages,
                TWindowPump& pump, const IWindowState& window, IWindowBoxes& boxes,
                IPageNavigator& navigator, ICloseRequests& closer);

    // Runs an action of the window, unless the window is shutting down.
    void RunPublicationAction(const std::string& text, const std::string& name, uint8_t flag,
                              uint8_t kind) override;
    // The application gained or lost the focus: its action runs later.
    void PostActivateAction(bool active);

    // The idle timer runs when the publication returns after a quiet spell.
    void StartIdleTimer();
    void StopIdleTimer() { IdleTimer.stop(); }
    // Whether the idle timer's return action may run; held while a popup is open.
    void SetReturnEnabled(bool enabled) { ReturnEnabled = enabled; }

    // IActionHost
    void RestartInactivityTimer() override;
    void YieldBetweenLines(bool suspended) override;
    void PostAction(std::string_view target, TPostedAction action) override;
    void PostPageChange(int pageIndex) override;
    void CloseMainWindow() override;
    void ProcessEventsFor(int milliseconds, bool suspended) override;
    bool Terminating() override;
    void SetTimersRunning(bool running) override;
    void AlertBox(std::string_view title, std::string_view text) override;

protected:
    bool event(QEvent* event) override;

private:
    void Post(QEvent* event);
    void ProcessAction(const TPostedAction& action, const std::string& target);
    void ProcessActivateAction(int which);
    void IdleTimerTimer();

    TActionEngine& Engine;
    const TPublicationModel& Model;
    TQVPageList& Pages;
    TWindowPump& Pump;
    const IWindowState& Window;
    IWindowBoxes& Boxes;
    IPageNavigator& Navigator;
    ICloseRequests& Closer;
    // Messages posted and not yet handled: the next yield handles events.
    int PendingPosted = 0;
    QTimer IdleTimer;
    TCoarseTimer LastActivity; // the last input or script line, for the idle timer
    int IdlePeriodMs = 1000;
    bool ReturnEnabled = true;
};

} // namespace qv
