/*
 * Carries out what the evaluator asks of the main window. Actions, activation actions and page
 * changes are posted to this object as three private event types, and event() runs them once the
 * current handler returns. PendingPosted counts the ones still queued, and YieldBetweenLines
 * passes that on to the pump. An idle timer paired with a coarse activity clock runs the return
 * action after ReturnTime seconds with no call to RestartInactivityTimer. Errors thrown by the
 * engine or by a page change are shown in a box rather than passed on.
 */
#include "shell/host/ActionHost.h"

#include "objects/QuarvelObj.h"
#include "script/Messages.h"
#include "shell/host/WindowPump.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "store/Definition.h"

#include <QCoreApplication>
#include <exception>

namespace qv {

namespace {

// Posted by objects and by the command-line hand-over: runs an action later.
class TRunActionEvent : public QEvent {
public:
    TRunActionEvent(std::string target, TPostedAction action)
        : QEvent(QEvent::Type(kOmRunAction)), Target(std::move(target)), Action(std::move(action)) {
    }
    std::string Target;
    TPostedAction Action;
};

class TActivateActionEvent : public QEvent {
public:
    explicit TActivateActionEvent(int which)
        : QEvent(QEvent::Type(kMsgActivateAction)), Which(which) {}
    int Which; // 0 activate, 1 deactivate
};

class TPageChangeEvent : public QEvent {
public:
    explicit TPageChangeEvent(int index) : QEvent(QEvent::Type(kMsgPageChange)), Index(index) {}
    int Index;
};

} // namespace

// LastActivity starts here, so elapsed time has a base even before StartIdleTimer; the timer
// itself runs only once it is started.
TActionHost::TActionHost(TActionEngine& engine, const TPublicationModel& model, TQVPageList& pages,
                         TWindowPump& pump, const IWindowState& window, IWindowBoxes& boxes,
                         IPageNavigator& navigator, ICloseRequests& closer)
    : Engine(engine), Model(model), Pages(pages), Pump(pump), Window(window), Boxes(boxes),
      Navigator(navigator), Closer(closer) {
    IdleTimer.setSingleShot(false);
    connect(&IdleTimer, &QTimer::timeout, this, &TActionHost::IdleTimerTimer);
    LastActivity.start();
}

void TActionHost::RunPublicationAction(const std::string& text, const std::string& name,
                                       uint8_t flag, uint8_t kind) {
    if (Window.ShuttingDown() || text.empty())
        return;
    // Page enter and leave events run with source type 25, and all other kinds with 26.
    const int sourceType = kind == kEventPageEnter || kind == kEventPageLeave ? 25 : 26;
    try {
        Engine.RunAction(text, flag, kind, sourceType, name);
    } catch (const std::exception& e) {
        Boxes.ShowError(e.what());
    }
}

// Every Post is matched by one decrement in event(); actions posted straight to an object bypass
// Post and are not counted.
void TActionHost::Post(QEvent* event) {
    ++PendingPosted;
    QCoreApplication::postEvent(this, event);
}

void TActionHost::PostAction(std::string_view target, TPostedAction action) {
    // An object runs its own queued actions; a name that matches none runs
    // on the window under that name.
    if (!target.empty() && action.EventKind != kEventSubroutine) {
        if (TQuarvelObj* object = Navigator.FindObject(target)) {
            QCoreApplication::postEvent(
                object,
                new TObjActionEvent(std::move(action.Script), action.EventKind, action.Flags));
            return;
        }
    }
    Post(new TRunActionEvent(std::string(target), std::move(action)));
}

void TActionHost::PostPageChange(int pageIndex) {
    Post(new TPageChangeEvent(pageIndex));
}

// Nothing is posted for an empty action; in the event, 0 means activate and 1 means deactivate.
void TActionHost::PostActivateAction(bool active) {
    const TPublicationSettings& s = Model.Settings;
    const std::string& action = active ? s.ActivateAction : s.DeactivateAction;
    if (!action.empty() && !Window.ShuttingDown())
        Post(new TActivateActionEvent(active ? 0 : 1));
}

void TActionHost::ProcessAction(const TPostedAction& action, const std::string& target) {
    if (Window.ShuttingDown())
        return;
    Engine.RunPosted(action, kSubroutineSourceType, target);
}

void TActionHost::ProcessActivateAction(int which) {
    Pump.ProcessPending();
    const TPublicationSettings& s = Model.Settings;
    if (which == 0)
        RunPublicationAction(s.ActivateAction, {}, 0, kKindActivate);
    else
        RunPublicationAction(s.DeactivateAction, {}, 0, kKindDeactivate);
}

bool TActionHost::event(QEvent* event) {
    const int type = event->type();
    if (type != kOmRunAction && type != kMsgActivateAction && type != kMsgPageChange)
        return QObject::event(event);
    // The count drops before the handler runs, so a yield inside the handler reports only messages
    // posted after this one.
    --PendingPosted;
    // An error inside a handler is shown, and the publication goes on.
    try {
        if (type == kOmRunAction) {
            auto* run = static_cast<TRunActionEvent*>(event);
            ProcessAction(run->Action, run->Target);
        } else if (type == kMsgActivateAction) {
            ProcessActivateAction(static_cast<TActivateActionEvent*>(event)->Which);
        } else {
            Navigator.ChangePage(static_cast<TPageChangeEvent*>(event)->Index, true);
        }
    } catch (const std::exception& e) {
        Boxes.ShowError(e.what());
    }
    return true;
}

// Called before every script line and on every input event: only the moment
// is noted, and the timer, when it fires, waits out the rest of the period.
// Restarting a timer that often would cost more than the lines themselves.
void TActionHost::RestartInactivityTimer() {
    LastActivity.restart();
}

void TActionHost::StartIdleTimer() {
    const TPublicationSettings& s = Model.Settings;
    // ReturnTime is in seconds with a floor of one: 0 gives 1000 ms, and 30 gives 30000 ms.
    IdlePeriodMs = std::max(1, s.ReturnTime) * 1000;
    IdleTimer.setInterval(IdlePeriodMs);
    LastActivity.restart();
    // Without AutoReturn or a return action, the interval is set but the timer stays off.
    if (s.AutoReturn && !s.ReturnAction.empty())
        IdleTimer.start();
}

void TActionHost::IdleTimerTimer() {
    IdleTimer.stop();
    const qint64 quiet = LastActivity.elapsed();
    // With a 30000 ms period and the last activity 20000 ms into it, quiet is 10000 when the timer
    // fires, so the timer restarts for the remaining 20000 ms.
    if (quiet < IdlePeriodMs) {
        // Something happened since the timer started: wait out the rest.
        if (!Window.ShuttingDown())
            IdleTimer.start(static_cast<int>(IdlePeriodMs - quiet));
        return;
    }
    // When the return is held off, the period still counts as spent and a full new one begins.
    if (ReturnEnabled)
        RunPublicationAction(Model.Settings.ReturnAction, {}, 0, kKindReturn);
    LastActivity.restart();
    if (!Window.ShuttingDown())
        IdleTimer.start(IdlePeriodMs);
}

void TActionHost::YieldBetweenLines(bool suspended) {
    Pump.YieldBetweenLines(suspended, PendingPosted != 0);
}

void TActionHost::ProcessEventsFor(int milliseconds, bool suspended) {
    Pump.ProcessEventsFor(milliseconds, suspended);
}

bool TActionHost::Terminating() {
    return Window.ShuttingDown();
}

void TActionHost::CloseMainWindow() {
    Closer.CloseWith(kCloseWindows);
}

void TActionHost::SetTimersRunning(bool running) {
    // Every object on every page, from index 0 on, gets the pause message synchronously, with "1"
    // to run or "0" to pause.
    for (int i = 0; i < Pages.PageCount(); ++i) {
        for (TQuarvelObj* object : ObjectsOf(Pages.Page(i)->Surface())) {
            TObjMessageEvent event(kOmTimerPause, {}, running ? "1" : "0");
            QCoreApplication::sendEvent(object, &event);
        }
    }
}

void TActionHost::AlertBox(std::string_view title, std::string_view text) {
    Boxes.Ask(std::string(title), std::string(text), {Model.LanguageText(kTextOk)},
              Model.Settings.AlertBoxImage);
}

} // namespace qv
