// A script engine without any window: variables, the built-in commands, and a
// host that records what the evaluator asks of it. Posted actions wait in a
// queue and run at the next yield, as a window's message loop would run them.
#pragma once

#include "script/ActionEval.h"
#include "script/Vars.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

class TFakeActionHost : public qv::IActionHost, public qv::IVarHost {
public:
    qv::TActionEngine* Engine = nullptr;

    std::deque<qv::TPostedAction> Posted;
    std::vector<int> PageChanges;
    std::vector<std::string> Errors; // LastError shown while ShowErrors is on
    std::vector<std::string> Events; // what the evaluator asked, in order
    int Yields = 0;
    int SuspendedYields = 0;
    bool SinglePage = false;
    bool Closed = false;
    bool InputDiscarded = false;
    int WaitedMs = 0;
    // Called at every yield (with the count so far), before posted actions run.
    std::function<void(int)> OnYield;
    // What Terminating() answers.
    bool Terminate = false;
    int ProcessCalls = 0;
    // Called at every ProcessEventsFor (with its wait and whether the run is
    // suspended), before posted actions run.
    std::function<void(int, bool)> OnProcessEvents;

    void RestartInactivityTimer() override {}
    void YieldBetweenLines(bool suspended) override {
        ++Yields;
        if (suspended) {
            ++SuspendedYields;
            return;
        }
        if (OnYield)
            OnYield(Yields);
        RunPosted();
    }
    void PostAction(std::string_view target, qv::TPostedAction action) override {
        Events.push_back("post " + std::string(target));
        Posted.push_back(std::move(action));
    }
    void PostPageChange(int pageIndex) override { PageChanges.push_back(pageIndex); }
    bool SinglePageTestMode() override { return SinglePage; }
    void CloseMainWindow() override { Closed = true; }
    void SetTimersRunning(bool running) override {
        Events.push_back(running ? "timers on" : "timers off");
    }
    void ProcessEventsFor(int milliseconds, bool suspended) override {
        WaitedMs += milliseconds;
        ++ProcessCalls;
        if (OnProcessEvents)
            OnProcessEvents(milliseconds, suspended);
        if (!suspended)
            RunPosted();
    }
    bool Terminating() override { return Terminate; }
    void DiscardPendingInput() override {
        InputDiscarded = true;
        Posted.clear();
    }

    void AlertBox(std::string_view title, std::string_view text) override {
        Alerts.push_back(std::string(title) + ": " + std::string(text));
    }
    std::vector<std::string> Alerts;

    void ShowError(const std::string& text) override { Errors.push_back(text); }

    void RunPosted() {
        while (!Posted.empty() && Engine) {
            qv::TPostedAction action = std::move(Posted.front());
            Posted.pop_front();
            Engine->RunPosted(action);
        }
    }
};

// The engine with every built handler registered.
struct TScriptRig {
    TFakeActionHost Host;
    qv::TVarStore Vars{&Host};
    qv::TCommandRegistry Registry;
    qv::TActionEngine Engine{Vars, Registry};

    TScriptRig() {
        qv::RegisterBuiltInCommands(Registry);
        qv::RegisterBuiltInHandlers(Engine);
        Engine.SetHost(&Host);
        Host.Engine = &Engine;
        Vars.ShowErrors = false;
    }

    // Runs a script as an action of the main window; its error code.
    int Run(std::string_view script, uint8_t flags = 0, uint8_t eventKind = 0) {
        return Engine.RunAction(script, flags, eventKind, 0, "Test");
    }
    std::string Get(std::string_view name) { return Vars.GetVariable(name); }
    std::string LastError() { return Vars.GetVariable("LastError"); }
};

} // namespace qvtest
