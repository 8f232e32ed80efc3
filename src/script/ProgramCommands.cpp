#include "script/ProgramCommands.h"

#include "common/CodePage.h"
#include "common/Digits.h"
#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "script/EventPump.h"
#include "script/ValueCommands.h"
#include "script/Vars.h"
#include "system/ChildProcess.h"
#include "system/PathMap.h"
#include "system/ProcessList.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr const char* kNoAppText = "Cannot find application.";                             // 332
constexpr const char* kNoMainWindowText = "Could not identify application's main window."; // 331
constexpr const char* kAttachedText = "An application is already attached to %s.";         // 333
constexpr const char* kNoMenuText = "This application does not have a menu.";              // 334
constexpr const char* kNoDropText = "Application does not accept dropped files.";          // 335
constexpr const char* kSyntaxErrorText = "Syntax Error!";                                  // 242

// The words the command interpreter runs itself ("DIR." … "VOL.").
constexpr std::string_view kDosWords =
    ".DIR.COPY.DEL.TYPE.VER.ERASE.TREE.CHCP.CHDIR.CD.DATE.MKDIR.MD.RENAME.REN.RMDIR.RD.TIME.VOL.";

// What each interpreter word does in the POSIX shell.
struct TDosWord {
    const char* Word;
    const char* Shell;
};
constexpr TDosWord kDosShell[] = {
    {"DIR", "ls -l"},   {"COPY", "cp"},       {"DEL", "rm"},        {"ERASE", "rm"},
    {"TYPE", "cat"},    {"VER", "uname -sr"}, {"TREE", "find"},     {"CHCP", "locale charmap"},
    {"CHDIR", "cd"},    {"CD", "cd"},         {"DATE", "date +%x"}, {"TIME", "date +%X"},
    {"MKDIR", "mkdir"}, {"MD", "mkdir"},      {"RENAME", "mv"},     {"REN", "mv"},
    {"RMDIR", "rmdir"}, {"RD", "rmdir"},      {"VOL", "df -h ."},
};

// Windows programs, run through Wine when it is installed.
constexpr std::string_view kWindowsPrograms = ".EXE.COM.SCR.BAT.LNK.PIF.MSI.CPL.";

bool InDotList(std::string_view list, std::string_view word) {
    if (word.empty() || word.find('.') != std::string_view::npos)
        return false;
    const std::string key = "." + AnsiUpperCase(word) + ".";
    return list.find(key) != std::string_view::npos;
}

std::string ExtensionOf(std::string_view fileName) {
    const std::string ext = ExtractFileExt(fileName);
    return ext.empty() ? ext : ext.substr(1);
}

std::string ShellQuote(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

bool LooksLikeWindowsPath(std::string_view text) {
    return (text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) &&
            text[1] == ':' && text[2] == '\\') ||
           text.find('\\') != std::string_view::npos;
}

// The words whose file parameters may be "*" and "?" patterns.
constexpr std::string_view kPatternWords = ".DIR.COPY.DEL.ERASE.TYPE.";

// One parameter as a single shell word that no character in it can break
// out of. In a pattern the "*" and "?" stay outside the quotes so that the
// shell matches them; what it matches is never read as a command again.
std::string ShellWord(std::string_view text, bool pattern) {
    std::string name(text);
    pattern = pattern && name.find_first_of("*?") != std::string::npos;
    // A name starting with "-" (or a pattern that may match one) would be
    // read as an option of the command.
    if (!name.empty() && name.front() != '/' &&
        (name.front() == '-' || (pattern && (name.front() == '*' || name.front() == '?'))))
        name.insert(0, "./");
    if (!pattern)
        return ShellQuote(name);
    // "*.*" is every file to the interpreter, also one without an extension.
    if (name.ends_with("/*.*"))
        name.resize(name.size() - 2);
    std::string word, run;
    for (const char c : name) {
        if (c != '*' && c != '?') {
            run += c;
            continue;
        }
        if (!run.empty())
            word += ShellQuote(run);
        run.clear();
        word += c;
    }
    if (!run.empty())
        word += ShellQuote(run);
    return word;
}

// The interpreter word in shell terms. Every parameter is one quoted shell
// word (a Windows path made a host path); the interpreter's "/X" switches
// are left out; a ">", ">>" or "<" standing alone redirects to or from the
// file that follows it, as in the interpreter.
std::string DosShellLine(std::string_view word, std::string_view parameters) {
    std::string line;
    const std::string upper = AnsiUpperCase(word);
    for (const TDosWord& entry : kDosShell)
        if (upper == entry.Word)
            line = entry.Shell;
    const bool patterns = InDotList(kPatternWords, upper);
    bool redirect = false;
    std::string_view rest = parameters;
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        if (rest.empty())
            break;
        size_t end = 0;
        bool quoted = false;
        while (end < rest.size() && (quoted || rest[end] != ' ')) {
            if (rest[end] == '"')
                quoted = !quoted;
            ++end;
        }
        const std::string token(rest.substr(0, end));
        rest.remove_prefix(end);
        if (token == ">" || token == ">>" || token == "<") {
            line += ' ' + token;
            redirect = true;
            continue;
        }
        std::string bare = token;
        std::erase(bare, '"');
        if (!redirect && bare.size() == 2 && bare[0] == '/')
            continue;
        std::string host = bare;
        if (redirect && AnsiUpperCase(bare) == "NUL") {
            host = "/dev/null";
        } else if (LooksLikeWindowsPath(bare)) {
            const std::string mapped = MapToHostPath(bare);
            if (!mapped.empty())
                host = mapped;
        }
        line += ' ' + ShellWord(host, patterns && !redirect);
        redirect = false;
    }
    return line;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsAddress(std::string_view text) {
    return text.find("://") != std::string_view::npos ||
           (text.size() > 4 && StartsWithTextLocale(text, "www.")) ||
           (text.size() > 7 && StartsWithTextLocale(text, "mailto:"));
}

// A host path for a program written with a folder, or found for a bare name.
std::string ResolveProgram(const std::string& program, const std::string& pubFolder,
                           const std::string& extractFolder) {
    const bool hasFolder = program.find_first_of("\\/:") != std::string::npos;
    if (hasFolder) {
        if (program.front() == '/' && Exists(program))
            return program;
        return MapToHostPath(program);
    }
    if (!pubFolder.empty() && Exists(pubFolder + "/" + program))
        return pubFolder + "/" + program;
    if (std::string found = FindInPath(program); !found.empty())
        return found;
    if (!extractFolder.empty() && Exists(extractFolder + "/" + program))
        return extractFolder + "/" + program;
    return program;
}

// The system's text for a failed start, in the wording scripts expect.
std::string StartErrorText(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "The system cannot find the file specified.";
    case EACCES:
    case EPERM:
        return "Access is denied.";
    case ENOEXEC:
        return "The specified executable is not a valid application for this OS platform.";
    case ENOMEM:
    case EAGAIN:
        return "Not enough memory resources are available to process this command.";
    default:
        return std::string("The program could not be started: ") + std::strerror(error) + ".";
    }
}

bool SignalProcess(pid_t pid, int pidFd, int signal) {
#ifdef SYS_pidfd_send_signal
    if (pidFd >= 0)
        return ::syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0) == 0;
#endif
    return ::kill(pid, signal) == 0;
}

// Scripts compare LastError with the texts they know, so it takes the
// message alone; why this display could not do it goes to standard error for
// whoever runs the publication.
void ExplainOnStandardError(const char* message, const std::string& why) {
    if (!why.empty())
        std::fprintf(stderr, "quarvel: %s %s\n", message, why.c_str());
}

// LastError for a window the display cannot reach.
std::string WindowFailure(IWindowSystem& windows, const char* message) {
    ExplainOnStandardError(message, windows.Unsupported());
    return message;
}

// With "HideMenu", how far the embedded window goes up so that its menu
// bar falls outside the object; 0 without the option or a menu bar.
int HiddenMenuHeight(IWindowSystem& windows, TProgramTracker& tracker, std::string_view options) {
    if (!HasOption(options, "HideMenu"))
        return 0;
    tracker.MenuHeight = windows.MenuBarHeight(tracker.MainWindow, tracker.Pid);
    return tracker.MenuHeight;
}

} // namespace

TLaunchPlan PlanLaunch(std::string_view programText, std::string_view parameters,
                       const std::string& pubFolder, const std::string& extractFolder) {
    TLaunchPlan plan;
    std::string program(Trim(programText));
    std::erase(program, '"');
    plan.ProgramName = ExtractFileName(program);
    const std::vector<std::string> args = SplitCommandLine(parameters);
    if (program.empty()) {
        plan.Error = ENOENT;
        return plan;
    }
    if (InDotList(kDosWords, program)) {
        plan.DosWord = true;
        plan.Argv = {"/bin/sh", "-c", DosShellLine(program, parameters)};
        return plan;
    }
    if (IsAddress(program)) {
        plan.Argv = {"xdg-open", program};
        return plan;
    }
    const std::string host = ResolveProgram(program, pubFolder, extractFolder);
    if (IsFolder(host)) {
        plan.Argv = {"xdg-open", host};
        return plan;
    }
    const std::string ext = ExtensionOf(plan.ProgramName);
    if (InDotList(kWindowsPrograms, ext)) {
        const std::string wine = FindInPath("wine");
        if (wine.empty()) {
            plan.Error = ENOEXEC;
            plan.ErrorText = "\"" + plan.ProgramName +
                             "\" is a Windows program, and Wine is not installed to run it.";
            return plan;
        }
        if (!Exists(host)) {
            plan.Error = ENOENT;
            return plan;
        }
        const std::string upper = AnsiUpperCase(ext);
        if (upper == "EXE" || upper == "COM" || upper == "SCR")
            plan.Argv = {wine, host};
        else if (upper == "BAT")
            plan.Argv = {wine, "cmd", "/C", host};
        else
            plan.Argv = {wine, "start", "/unix", host};
        plan.Argv.insert(plan.Argv.end(), args.begin(), args.end());
        return plan;
    }
    if (IsExecutableFile(host) || host == program) {
        // A bare name found nowhere is left to the system's search (and fails there).
        // Programs of this system know nothing of drive letters: "C:\..."
        // parameters become the host paths they stand for.
        plan.Argv = {host};
        for (const std::string& arg : args) {
            const bool drivePath = arg.size() >= 3 &&
                                   std::isalpha(static_cast<unsigned char>(arg[0])) &&
                                   arg[1] == ':' && arg[2] == '\\';
            const std::string mapped = drivePath ? MapToHostPath(arg) : std::string();
            plan.Argv.push_back(mapped.empty() ? arg : mapped);
        }
        return plan;
    }
    if (!Exists(host)) {
        plan.Error = ENOENT;
        return plan;
    }
    // A document: the desktop's opener picks the program.
    const std::string upper = AnsiUpperCase(ext);
    plan.Argv = {"xdg-open", upper == "HTML" || upper == "HTM" ? "file://" + host : host};
    return plan;
}

// ---------------------------------------------------------------------------
// The session

TProgramSession::TProgramSession(TActionEngine& engine, IProgramHost& host)
    : Engine(engine), Host(host) {}

TProgramSession::~TProgramSession() {
    CloseAll();
    for (auto& [pid, orphan] : Orphans) {
        if (orphan.WatchId)
            Host.Unwatch(orphan.WatchId);
        int code = 0;
        ReapChild(pid, code);
        if (orphan.PidFd >= 0)
            ::close(orphan.PidFd);
    }
    Orphans.clear();
}

void TProgramSession::AdoptOrphan(pid_t pid, int pidFd) {
    if (pid <= 0)
        return;
    int code = 0;
    if (ReapChild(pid, code)) {
        if (pidFd >= 0)
            ::close(pidFd);
        return;
    }
    if (pidFd < 0)
        pidFd = OpenEndFd(pid, true);
    if (pidFd < 0)
        return;
    TOrphan& orphan = Orphans[pid];
    orphan.PidFd = pidFd;
    orphan.WatchId = Host.WatchReadable(pidFd, [this, pid] {
        auto it = Orphans.find(pid);
        if (it == Orphans.end())
            return;
        int exitCode = 0;
        ReapChild(pid, exitCode);
        ::close(it->second.PidFd);
        Orphans.erase(it);
    });
}

void TProgramSession::Watch(TProgramTracker& tracker) {
    int fd = tracker.PidFd;
    if (fd < 0)
        fd = tracker.EndFd = OpenEndFd(tracker.Pid, tracker.OwnChild);
    if (fd < 0)
        return;
    const int handle = tracker.Handle;
    tracker.WatchId = Host.WatchReadable(fd, [this, handle] { Ended(handle); });
}

std::unique_ptr<TProgramTracker> TProgramSession::Take(int handle) {
    auto it = Kept.find(handle);
    if (it == Kept.end())
        return nullptr;
    std::unique_ptr<TProgramTracker> tracker = std::move(it->second);
    Kept.erase(it);
    return tracker;
}

void TProgramSession::Ended(int handle) {
    std::unique_ptr<TProgramTracker> tracker = Take(handle);
    if (!tracker)
        return;
    tracker->WatchId = 0;
    int code = 0;
    if (tracker->OwnChild)
        ReapChild(tracker->Pid, code);
    Finish(std::move(tracker), code);
}

void TProgramSession::Finish(std::unique_ptr<TProgramTracker> tracker, int exitCode) {
    if (tracker->WatchId)
        Host.Unwatch(tracker->WatchId);
    if (tracker->PidFd >= 0)
        ::close(tracker->PidFd);
    if (tracker->EndFd >= 0)
        ::close(tracker->EndFd);
    if (!tracker->ObjectName.empty())
        Host.ReleaseWindow(tracker->ObjectName);
    if (tracker->Silent)
        return;
    if (!tracker->ResultVar.empty()) {
        TVarStore& vars = Engine.Vars();
        const std::string& v = tracker->ResultVar;
        vars.SetVariable(v + ".ExitCode", std::to_string(exitCode));
        vars.SetVariable(v + ".WinHandle", "");
        vars.SetVariable(v + ".ProcessHandle", "");
        vars.SetVariable(v + ".ProcessID", "");
        vars.SetVariable(v, "");
    }
    if (!tracker->EndAction.empty())
        Engine.RunSubroutine(tracker->EndAction, 0);
}

void TProgramSession::CloseTracker(int handle) {
    std::unique_ptr<TProgramTracker> tracker = Take(handle);
    if (!tracker)
        return;
    if (tracker->WatchId) {
        Host.Unwatch(tracker->WatchId);
        tracker->WatchId = 0;
    }
    int code = 0;
    if (tracker->Terminate && !tracker->Silent) {
        SignalProcess(tracker->Pid, tracker->PidFd, SIGKILL);
        // It ends in a moment; it is reaped then, and reports what a
        // terminated program reports.
        if (tracker->OwnChild) {
            AdoptOrphan(tracker->Pid, ::dup(tracker->PidFd));
        }
    } else if (tracker->OwnChild && ReapChild(tracker->Pid, code)) {
        // It had ended already.
    } else if (tracker->OwnChild) {
        AdoptOrphan(tracker->Pid, ::dup(tracker->PidFd));
        code = 0;
    }
    Finish(std::move(tracker), code);
}

void TProgramSession::CloseAll() {
    while (!Kept.empty()) {
        const int handle = Kept.begin()->first;
        Kept.begin()->second->Silent = true;
        CloseTracker(handle);
    }
}

bool TProgramSession::WaitForEnd(TProgramTracker& tracker, int& exitCode) {
    exitCode = 0;
    bool ended = false;
    if (tracker.PidFd >= 0 && EventPump()) {
        const int id = Host.WatchReadable(tracker.PidFd, [&ended] { ended = true; });
        if (id != 0) {
            EventPump()->WaitUntil([&ended] { return ended; }, false);
            if (!ended) {
                Host.Unwatch(id);
                return false;
            }
        }
    }
    if (!ended && tracker.PidFd >= 0 && !EventPump()) {
        // No window: nothing else needs to happen meanwhile.
        pollfd fd{tracker.PidFd, POLLIN, 0};
        while (::poll(&fd, 1, -1) < 0 && errno == EINTR) {
        }
        ended = true;
    }
    if (!ended) {
        // No pidfd: look every 150 ms, as the original did.
        while (
            !(tracker.OwnChild ? ReapChild(tracker.Pid, exitCode) : !ProcessAlive(tracker.Pid))) {
            if (Engine.Host().Terminating())
                return false;
            Host.ProcessEventsFor(150);
        }
        return true;
    }
    if (tracker.OwnChild)
        ReapChild(tracker.Pid, exitCode);
    return true;
}

bool TProgramSession::Launch(TActionEval& run, const std::string& hostObject,
                             const std::string& var, const std::string& program,
                             const std::string& endAction, const std::string& options,
                             const std::string& parameters) {
    TVarStore& vars = run.Vars();
    vars.SetLastErrorText("");
    const bool runOnce = HasOption(options, "RunOnce");
    const bool wait = HasOption(options, "Wait");
    const bool loadComplete = HasOption(options, "LoadComplete");
    const TShowMode mode = HasOption(options, "Minimized") ? TShowMode::kMinimized
                           : HasOption(options, "Hidden")  ? TShowMode::kHidden
                                                           : TShowMode::kNormal;
    IWindowSystem& windows = Host.Windows();

    std::string pubFolder;
    if (const std::string pubFile = vars.Facts().PubFile; !pubFile.empty()) {
        pubFolder = MapToHostPath(ExtractFilePath(pubFile));
        while (pubFolder.size() > 1 && pubFolder.back() == '/')
            pubFolder.pop_back();
    }
    TLaunchPlan plan = PlanLaunch(program, parameters, pubFolder, Host.ExtractFolder());

    if (runOnce && !plan.DosWord) {
        for (auto it = Kept.rbegin(); it != Kept.rend(); ++it) {
            TProgramTracker& tracker = *it->second;
            if (!SameTextLocale(tracker.ProgramName, plan.ProgramName))
                continue;
            TWinHandle window =
                tracker.MainWindow ? tracker.MainWindow : windows.MainWindowOf(tracker.Pid);
            if (window) {
                if (mode == TShowMode::kNormal)
                    windows.BringToFront(window);
                else
                    windows.Show(window, mode);
            }
            return true;
        }
    }
    if (!hostObject.empty()) {
        for (const auto& [handle, tracker] : Kept) {
            if (SameTextLocale(tracker->ObjectName, hostObject)) {
                std::string text = kAttachedText;
                text.replace(text.find("%s"), 2, hostObject);
                vars.SetLastErrorText(text);
                return false;
            }
        }
        if (!Host.HostObjectExists(hostObject))
            return false;
    }

    auto tracker = std::make_unique<TProgramTracker>();
    tracker->ProgramName = plan.ProgramName;
    tracker->ProgramPath = plan.Argv.empty() ? program : plan.Argv.front();
    tracker->ResultVar = var;
    tracker->EndAction = endAction;
    tracker->ObjectName = hostObject;

    pid_t running = 0;
    if (runOnce && !plan.DosWord)
        running = FindProcessByName(plan.ProgramName);
    if (running) {
        tracker->Pid = running;
        tracker->OwnChild = false;
        tracker->PidFd = OpenPidFd(running);
    } else {
        if (plan.Error) {
            vars.SetLastErrorText(plan.ErrorText.empty() ? StartErrorText(plan.Error)
                                                         : plan.ErrorText);
            return false;
        }
        const TSpawnedProcess started = SpawnProgram(plan.Argv);
        if (started.Error) {
            vars.SetLastErrorText(StartErrorText(started.Error));
            return false;
        }
        tracker->Pid = started.Pid;
        tracker->PidFd = started.PidFd;
    }

    // Ready for input: the program has shown its main window.
    const bool findWindow = (!hostObject.empty() || !var.empty()) && !plan.DosWord;
    // Programs here choose how they first show; a minimised or hidden start
    // is applied to the main window once it is there.
    const bool showAsked = mode != TShowMode::kNormal && !plan.DosWord;
    if ((findWindow || loadComplete || showAsked) && windows.Unsupported().empty() && !running) {
        constexpr int kStepMs = 50, kMaxMs = 10000;
        for (int waited = 0; waited < kMaxMs; waited += kStepMs) {
            if (windows.MainWindowOf(tracker->Pid) || !ProcessAlive(tracker->Pid))
                break;
            Host.ProcessEventsFor(kStepMs);
        }
        Host.ProcessEventsFor(500);
    }
    if (findWindow || showAsked) {
        tracker->MainWindow = windows.MainWindowOf(tracker->Pid);
        if (showAsked && !running && tracker->MainWindow)
            windows.Show(tracker->MainWindow, mode);
        if (running && tracker->MainWindow) {
            if (mode == TShowMode::kNormal)
                windows.BringToFront(tracker->MainWindow);
            else
                windows.Show(tracker->MainWindow, mode);
        }
    }
    if (!hostObject.empty() &&
        (!tracker->MainWindow || !Host.EmbedWindow(hostObject, tracker->MainWindow,
                                                   HiddenMenuHeight(windows, *tracker, options),
                                                   HasOption(options, "HideSizeBox")))) {
        vars.SetLastErrorText(WindowFailure(windows, kNoMainWindowText));
        if (tracker->OwnChild)
            AdoptOrphan(tracker->Pid, tracker->PidFd);
        else if (tracker->PidFd >= 0)
            ::close(tracker->PidFd);
        return false;
    }

    if (wait) {
        Host.WaitingForProgram(true);
        int code = 0;
        const bool ended = WaitForEnd(*tracker, code);
        Host.WaitingForProgram(false);
        if (!ended) {
            // The window is going: the program runs on by itself.
            tracker->Silent = true;
            if (tracker->OwnChild) {
                AdoptOrphan(tracker->Pid, tracker->PidFd);
                tracker->PidFd = -1;
            }
        }
        Finish(std::move(tracker), code);
        return true;
    }
    if (var.empty() && endAction.empty() && hostObject.empty()) {
        if (tracker->OwnChild)
            AdoptOrphan(tracker->Pid, tracker->PidFd);
        else if (tracker->PidFd >= 0)
            ::close(tracker->PidFd);
        return true;
    }
    tracker->Handle = NextHandle++;
    if (!var.empty()) {
        vars.SetVariable(var, std::to_string(tracker->Handle));
        vars.SetVariable(var + ".ExitCode", "");
        vars.SetVariable(var + ".WinHandle", std::to_string(tracker->MainWindow));
        vars.SetVariable(var + ".ProcessHandle", std::to_string(tracker->PidFd));
        vars.SetVariable(var + ".ProcessID", std::to_string(tracker->Pid));
    }
    TProgramTracker& kept = *tracker;
    Kept[kept.Handle] = std::move(tracker);
    Watch(kept);
    return true;
}

bool TProgramSession::Find(std::string_view nameText, TFound& found) {
    found = {};
    const std::string name(Trim(nameText));
    if (name.empty())
        return false;
    IWindowSystem& windows = Host.Windows();
    auto take = [&](TProgramTracker& tracker) {
        found.Tracker = &tracker;
        found.Pid = tracker.Pid;
        if (!tracker.MainWindow)
            tracker.MainWindow = windows.MainWindowOf(tracker.Pid);
        found.Window = tracker.MainWindow;
        return true;
    };
    if (AllDigits(name)) {
        auto it = Kept.find(std::atoi(name.c_str()));
        if (it != Kept.end())
            return take(*it->second);
    }
    const std::string fileName = ExtractFileName(name);
    for (auto it = Kept.rbegin(); it != Kept.rend(); ++it)
        if (SameTextLocale(it->second->ProgramName, fileName))
            return take(*it->second);
    if (AllDigits(name))
        return false;
    found.Pid = FindProcessByName(fileName);
    if (!found.Pid)
        return false;
    found.Window = windows.MainWindowOf(found.Pid);
    return true;
}

// ---------------------------------------------------------------------------
// The commands

namespace {

std::string PublicationName(TActionEval& run) {
    std::string name = ExtractFileName(run.Vars().Facts().PubFile);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    return name;
}

// Finds the application of parameter 1 and its main window; false (with
// LastError) when either is missing. SendKeys, SendMenuCommand and DropFile
// start a program they cannot find (`startIfMissing`) and look again.
bool FindWindowOf(TProgramSession& session, TActionEval& run, TProgramSession::TFound& found,
                  bool startIfMissing = false) {
    TVarStore& vars = run.Vars();
    const std::string program = run.Param(1);
    if (!session.Find(program, found) &&
        (!startIfMissing || !session.Launch(run, {}, {}, program, {}, "LOADCOMPLETE", {}) ||
         !session.Find(program, found))) {
        if (vars.GetVariable("LastError").empty() || !startIfMissing)
            vars.SetLastErrorText(kNoAppText);
        return false;
    }
    if (!found.Window) {
        vars.SetLastErrorText(WindowFailure(session.Host.Windows(), kNoMainWindowText));
        return false;
    }
    return true;
}

int ToIntOr(std::string_view text, int otherwise) {
    const std::string_view t = Trim(text);
    if (t.empty())
        return otherwise;
    size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (i == t.size())
        return otherwise;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9')
            return otherwise;
    return static_cast<int>(std::strtol(std::string(t).c_str(), nullptr, 10));
}

void CloseApp(TProgramSession& session, TActionEval& run) {
    TVarStore& vars = run.Vars();
    vars.SetLastErrorText("");
    TProgramSession::TFound found;
    if (!session.Find(run.Param(1), found)) {
        vars.SetLastErrorText(kNoAppText);
        return;
    }
    IWindowSystem& windows = session.Host.Windows();
    if (HasOption(run.Param(2), "RequestClose")) {
        if (!found.Window) {
            vars.SetLastErrorText(WindowFailure(windows, kNoMainWindowText));
            return;
        }
        if (!found.Tracker || found.Tracker->ObjectName.empty())
            windows.BringToFront(found.Window);
        windows.RequestClose(found.Window);
        return;
    }
    if (found.Tracker) {
        found.Tracker->Terminate = true;
        session.CloseTracker(found.Tracker->Handle);
        return;
    }
    if (::kill(found.Pid, SIGKILL) != 0)
        vars.SetLastErrorText(StartErrorText(errno));
}

void SetWindowPos(TProgramSession& session, TActionEval& run) {
    run.Vars().SetLastErrorText("");
    TProgramSession::TFound found;
    if (!FindWindowOf(session, run, found))
        return;
    IWindowSystem& windows = session.Host.Windows();
    TWinRect now;
    if (!windows.Geometry(found.Window, now)) {
        run.Vars().SetLastErrorText(WindowFailure(windows, kNoMainWindowText));
        return;
    }
    TWinRect rect;
    const int left = ToIntOr(run.Param(2), -1), top = ToIntOr(run.Param(3), -1);
    const int width = ToIntOr(run.Param(4), -1), height = ToIntOr(run.Param(5), -1);
    rect.Width = width == -1 ? now.Width : width;
    rect.Height = height == -1 ? now.Height : height;
    const TWinRect area = (left == -1 || top == -1) ? windows.WorkArea(found.Window) : TWinRect{};
    rect.Left = left == -1 ? area.Left + (area.Width - rect.Width) / 2 : left;
    rect.Top = top == -1 ? area.Top + (area.Height - rect.Height) / 2 : top;
    windows.SetGeometry(found.Window, rect);
}

void GetWindowPos(TProgramSession& session, TActionEval& run) {
    run.Vars().SetLastErrorText("");
    TProgramSession::TFound found;
    if (!FindWindowOf(session, run, found))
        return;
    TWinRect rect;
    if (!session.Host.Windows().Geometry(found.Window, rect)) {
        run.Vars().SetLastErrorText(WindowFailure(session.Host.Windows(), kNoMainWindowText));
        return;
    }
    StoreResult(run, 2, std::to_string(rect.Left));
    StoreResult(run, 3, std::to_string(rect.Top));
    StoreResult(run, 4, std::to_string(rect.Width));
    StoreResult(run, 5, std::to_string(rect.Height));
}

void SendKeys(TProgramSession& session, TActionEval& run) {
    TVarStore& vars = run.Vars();
    vars.SetLastErrorText("");
    std::vector<TKeyStroke> strokes;
    const int error = ParseSendKeys(ConvertSendKeys(run.Param(2)), strokes);
    if (error != 0) {
        run.ReportActionError(error);
        return;
    }
    IWindowSystem& windows = session.Host.Windows();
    if (!windows.Unsupported().empty()) {
        vars.SetLastErrorText("Keys cannot be sent: " + windows.Unsupported());
        return;
    }
    if (!Trim(run.Param(1)).empty()) {
        TProgramSession::TFound found;
        if (!FindWindowOf(session, run, found, true))
            return;
        windows.BringToFront(found.Window);
    }
    if (const int sent = windows.SendStrokes(strokes); sent != 0)
        run.ReportActionError(sent);
}

void DropFile(TProgramSession& session, TActionEval& run) {
    TVarStore& vars = run.Vars();
    vars.SetLastErrorText("");
    std::vector<std::string> files;
    for (const std::string& name : SplitFields(run.Param(2), '|'))
        if (!Trim(name).empty())
            files.push_back(MapToHostPath(Trim(name)));
    if (files.empty())
        return;
    TProgramSession::TFound found;
    if (!FindWindowOf(session, run, found, true))
        return;
    IWindowSystem& windows = session.Host.Windows();
    if (!windows.AcceptsDrops(found.Window)) {
        vars.SetLastErrorText(kNoDropText);
        return;
    }
    if (!windows.DropFiles(found.Window, files, [&] { session.Host.ProcessEventsFor(10); }))
        vars.SetLastErrorText(kNoDropText);
}

void SendMenuCommand(TProgramSession& session, TActionEval& run) {
    TVarStore& vars = run.Vars();
    vars.SetLastErrorText("");
    TProgramSession::TFound found;
    if (!FindWindowOf(session, run, found, true))
        return;
    std::vector<std::string> path;
    for (const std::string& step : SplitFields(run.Param(2), ','))
        path.push_back(Cp1252ToUtf8(Trim(step)));
    IWindowSystem& windows = session.Host.Windows();
    std::string why;
    const TMenuChoice choice = windows.ChooseMenuItem(
        found.Window, found.Pid, path, [&] { windows.BringToFront(found.Window); }, why);
    switch (choice) {
    case TMenuChoice::kChosen:
    case TMenuChoice::kNoFirstItem:
        break;
    case TMenuChoice::kNoLaterItem:
        vars.SetLastErrorText(kSyntaxErrorText);
        break;
    case TMenuChoice::kNoMenu:
        vars.SetLastErrorText(kNoMenuText);
        break;
    case TMenuChoice::kUnreachable:
        ExplainOnStandardError(kNoMenuText, why);
        vars.SetLastErrorText(kNoMenuText);
        break;
    }
}

// The cursor's screen position and the page area's corner; false (with
// LastError saying what could not be done) where the display hides the cursor.
bool CursorAndPage(TProgramSession& session, TActionEval& run, const char* failure, int& x, int& y,
                   int& originX, int& originY) {
    IWindowSystem& windows = session.Host.Windows();
    run.Vars().SetLastErrorText("");
    if (!windows.CursorPos(x, y)) {
        run.Vars().SetLastErrorText(failure + windows.Unsupported());
        return false;
    }
    session.Host.PageOrigin(originX, originY);
    return true;
}

void SetMousePos(TProgramSession& session, TActionEval& run) {
    int x = 0, y = 0, originX = 0, originY = 0;
    if (!CursorAndPage(session, run, "The mouse cannot be moved: ", x, y, originX, originY))
        return;
    const int targetX = ToIntOr(run.Param(1), 0) + originX;
    const int targetY = ToIntOr(run.Param(2), 0) + originY;
    const int largest = std::max(std::abs(targetX - x), std::abs(targetY - y));
    if (largest == 0)
        return;
    // Eight pixels along the longer axis per step, one step every 15 ms;
    // the cut steps never pass the target, and the last one lands on it.
    IWindowSystem& windows = session.Host.Windows();
    const int steps = std::max(1, largest / 8);
    const int stepX = (targetX - x) / steps, stepY = (targetY - y) / steps;
    for (int i = 1; i <= steps; ++i) {
        windows.SetCursorPos(x + stepX * i, y + stepY * i);
        session.Host.ProcessEventsFor(15);
    }
    windows.SetCursorPos(targetX, targetY);
}

void GetMousePos(TProgramSession& session, TActionEval& run) {
    int x = 0, y = 0, originX = 0, originY = 0;
    if (!CursorAndPage(session, run, "The mouse position cannot be read: ", x, y, originX, originY))
        return;
    StoreResult(run, 1, std::to_string(x - originX));
    StoreResult(run, 2, std::to_string(y - originY));
}

void ClickMouse(TProgramSession& session, TActionEval& run) {
    IWindowSystem& windows = session.Host.Windows();
    run.Vars().SetLastErrorText("");
    if (!windows.LeftButton(true)) {
        run.Vars().SetLastErrorText("The mouse cannot be clicked: " + windows.Unsupported());
        return;
    }
    session.Host.ProcessEventsFor(100);
    windows.LeftButton(false);
}

// BringAppToFront, SendAppToBack, EnableApp and DisableApp.
void SteerWindow(TProgramSession& session, TActionEval& run, int id) {
    run.Vars().SetLastErrorText("");
    TProgramSession::TFound found;
    if (!FindWindowOf(session, run, found))
        return;
    IWindowSystem& windows = session.Host.Windows();
    bool done = false;
    switch (id) {
    case kCmdBringAppToFront:
        done = windows.BringToFront(found.Window);
        break;
    case kCmdSendAppToBack:
        done = windows.SendToBack(found.Window);
        break;
    case kCmdEnableApp:
    case kCmdDisableApp:
        done = windows.SetEnabled(found.Window, id == kCmdEnableApp);
        break;
    default:
        break;
    }
    if (!done)
        run.Vars().SetLastErrorText(WindowFailure(windows, kNoMainWindowText));
}

} // namespace

std::shared_ptr<TProgramSession> RegisterProgramCommands(TActionEngine& engine,
                                                         IProgramHost& host) {
    auto session = std::make_shared<TProgramSession>(engine, host);
    TProgramSession* s = session.get();
    engine.SetHandler(kCmdRun, [s](TActionEval& run) {
        s->Launch(run, {}, run.Param(5), run.Param(1), run.Param(4), run.Param(3), run.Param(2));
    });
    engine.SetHandler(kCmdDOSCommand, [s](TActionEval& run) {
        s->Launch(run, {}, {}, run.Param(1), {}, run.Param(3), run.Param(2));
    });
    engine.SetHandler(kCmdRunInRectangle, [s](TActionEval& run) {
        s->Launch(run, run.Param(1), run.Param(6), run.Param(2), run.Param(5), run.Param(4),
                  run.Param(3));
    });
    engine.SetHandler(kCmdExecuteAddOn, [s](TActionEval& run) {
        s->Launch(run, {}, {}, run.Param(1), {}, "Wait",
                  "'" + PublicationName(run) + "' " + run.Param(2));
    });
    engine.SetHandler(kCmdIsAppRunning, [s](TActionEval& run) {
        TProgramSession::TFound found;
        StoreResult(run, 2, s->Find(run.Param(1), found) ? "True" : "False");
    });
    engine.SetHandler(kCmdCloseApp, [s](TActionEval& run) { CloseApp(*s, run); });
    engine.SetHandler(kCmdSetWindowPos, [s](TActionEval& run) { SetWindowPos(*s, run); });
    engine.SetHandler(kCmdGetWindowPos, [s](TActionEval& run) { GetWindowPos(*s, run); });
    for (const int id : {kCmdBringAppToFront, kCmdSendAppToBack, kCmdEnableApp, kCmdDisableApp})
        engine.SetHandler(id, [s, id](TActionEval& run) { SteerWindow(*s, run, id); });
    engine.SetHandler(kCmdSendKeys, [s](TActionEval& run) { SendKeys(*s, run); });
    engine.SetHandler(kCmdSendMenuCommand, [s](TActionEval& run) { SendMenuCommand(*s, run); });
    engine.SetHandler(kCmdDropFile, [s](TActionEval& run) { DropFile(*s, run); });
    engine.SetHandler(kCmdSetMousePos, [s](TActionEval& run) { SetMousePos(*s, run); });
    engine.SetHandler(kCmdGetMousePos, [s](TActionEval& run) { GetMousePos(*s, run); });
    engine.SetHandler(kCmdClickMouse, [s](TActionEval& run) { ClickMouse(*s, run); });
    return session;
}

} // namespace qv
