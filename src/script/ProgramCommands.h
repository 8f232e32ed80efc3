// Running programs and steering their windows: Run, DOSCommand,
// ExecuteAddOn, RunInRectangle, IsAppRunning, CloseApp, BringAppToFront,
// SendAppToBack, EnableApp, DisableApp, GetWindowPos, SetWindowPos,
// SendKeys, SendMenuCommand, DropFile, GetMousePos, SetMousePos, ClickMouse.
//
// A started program is a child process. Its end is learnt from a pidfd the
// window watches beside its other events, so nothing polls: a tracker is
// told the moment its program ends, sets the result variables and calls the
// end action. Children nobody tracks are still watched, only to be reaped.
#pragma once

#include "system/WindowSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qv {

class TActionEngine;
class TActionEval;

// What only the window layer can give.
class IProgramHost {
public:
    virtual ~IProgramHost() = default;

    // Calls `ready` on the GUI thread once `fd` becomes readable (a pidfd:
    // the process ended), then forgets it. Answers a watch id, 0 on failure.
    virtual int WatchReadable(int fd, std::function<void()> ready) = 0;
    virtual void Unwatch(int id) = 0;

    virtual IWindowSystem& Windows() = 0;
    // The folder extracted files go to, as a host path; empty for none.
    virtual std::string ExtractFolder() { return {}; }
    // A "Wait": busy cursor on and the page area disabled, or both undone.
    virtual void WaitingForProgram(bool /*waiting*/) {}
    // Handles events for `milliseconds` (through the one pump).
    virtual void ProcessEventsFor(int /*milliseconds*/) {}
    // The page area's top-left corner on the screen.
    virtual void PageOrigin(int& x, int& y) { x = y = 0; }

    // RunInRectangle. Whether the page object exists (when it does not, the
    // host reports it as the object commands do).
    virtual bool HostObjectExists(const std::string& /*name*/) { return false; }
    // Embeds the window in the object, `menuHeight` pixels of its top
    // (its menu bar) out of sight above it; false when it cannot.
    virtual bool EmbedWindow(const std::string& /*object*/, TWinHandle /*window*/,
                             int /*menuHeight*/, bool /*hideSizeBox*/) {
        return false;
    }
    virtual void ReleaseWindow(const std::string& /*object*/) {}
};

// One watched program.
struct TProgramTracker {
    int Handle = 0; // 0 until it is kept
    bool Terminate = false;
    bool Silent = false;
    std::string ProgramName; // file name without folder
    std::string ProgramPath; // what was started
    std::string ObjectName;  // RunInRectangle's object
    std::string ResultVar;
    std::string EndAction;
    pid_t Pid = 0;
    int PidFd = -1;
    int EndFd = -1; // watched for the end where there is no pidfd
    int WatchId = 0;
    bool OwnChild = true; // started by us (else found running)
    TWinHandle MainWindow = 0;
    int MenuHeight = 0; // hidden above an embedded window (HideMenu)
};

class TProgramSession {
public:
    TProgramSession(TActionEngine& engine, IProgramHost& host);
    // The window closes: every tracker closes silently; children that
    // ended are reaped, those still running go on by themselves.
    ~TProgramSession();

    TActionEngine& Engine;
    IProgramHost& Host;

    // The kept trackers by handle number.
    const std::map<int, std::unique_ptr<TProgramTracker>>& Trackers() const { return Kept; }
    // Children watched only so that they are reaped when they end.
    size_t UnwatchedChildren() const { return Orphans.size(); }

    // LaunchProgram; false when the start failed (LastError says why).
    bool Launch(TActionEval& run, const std::string& hostObject, const std::string& var,
                const std::string& program, const std::string& endAction,
                const std::string& options, const std::string& parameters);

    // FindApplication: a handle number, then a tracked program's file name
    // (the last started wins), then a running process's file name. Fills
    // the process and, when one is found, its main window; the tracker
    // when it is one of ours.
    struct TFound {
        pid_t Pid = 0;
        TWinHandle Window = 0;
        TProgramTracker* Tracker = nullptr;
    };
    bool Find(std::string_view name, TFound& found);

    // Closes a tracker: terminates its process when the flag is set, and
    // (unless silent) sets the end variables and calls the end action.
    void CloseTracker(int handle);
    void CloseAll();

private:
    std::map<int, std::unique_ptr<TProgramTracker>> Kept;
    struct TOrphan {
        int PidFd = -1;
        int WatchId = 0;
    };
    std::map<pid_t, TOrphan> Orphans;
    int NextHandle = 1;

    void Watch(TProgramTracker& tracker);
    void Ended(int handle);
    // The tracker of `handle`, out of the kept ones; null when there is none.
    std::unique_ptr<TProgramTracker> Take(int handle);
    void Finish(std::unique_ptr<TProgramTracker> tracker, int exitCode);
    void AdoptOrphan(pid_t pid, int pidFd);
    bool WaitForEnd(TProgramTracker& tracker, int& exitCode);
};

// Registers the handlers; the session lives as long as the engine uses them.
std::shared_ptr<TProgramSession> RegisterProgramCommands(TActionEngine& engine, IProgramHost& host);

// How a program text becomes a process, worked out before anything starts.
struct TLaunchPlan {
    std::vector<std::string> Argv;
    std::string ProgramName; // file name, for trackers and RunOnce
    bool DosWord = false;    // a command of the command interpreter
    int Error = 0;           // errno-like reason it cannot start
    std::string ErrorText;   // a reason of our own (no Wine, …)
};

// `pubFolder` and `extractFolder` are host paths where a bare program name
// is looked for first and last.
TLaunchPlan PlanLaunch(std::string_view program, std::string_view parameters,
                       const std::string& pubFolder, const std::string& extractFolder);

} // namespace qv
