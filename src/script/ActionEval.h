// The action evaluator: one TActionEval per run of a script, and the engine
// that owns what all runs share (live runs, generation, abort flag,
// suspensions, command handlers, the parsed-script cache).
//
// Every run executes on the GUI thread. Between two lines a run hands control
// to the host, which may start further runs; they nest on the C++ stack and
// end before the interrupted run goes on.
#pragma once

#include "script/CommandTable.h"
#include "script/Messages.h"
#include "script/ScriptSyntax.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

class IFileSource;
class TVarStore;
class TVarStringList;
class TActionEval;
class TActionEngine;
class TFunctionLoader;
class IScriptLanguageHost;
struct TParsedScript;
struct TParsedLine;

// Flags of a run.
enum TRunFlag : uint8_t {
    kRunNoPageChange = 1, // page changes are refused (code -5)
    kRunFromWebLink = 2,  // started from a web-browser link: dangerous commands are refused
    kRunSuspended = 4,    // the run holds one suspension from its start
};

constexpr int kSubroutineSourceType = 26;

// Script errors (ReportActionError); every other code reads "Syntax Error!".
enum TActionError : int {
    kErrMissingQuote = -1,
    kErrParamCount = -2,
    kErrLoopVariable = -3,
    kErrUnknownCommand = -4,
    kErrPageChangeRefused = -5,
    kErrNoSuchPage = -6,
    kErrWebLinkRefused = -7,
    kErrNoSuchLabel = -8,
    kErrNoSuchSubroutine = -9,
    kErrMathSyntax = -10,
    kErrNoSuchFile = -11,
    kErrNoSuchFunction = -12,
    kErrInvalidKey = -13,
    kErrMissingBrace = -14,
    kErrBadOperator = -15,
    kErrMissingOperator = -16,
    kErrInvalidExpression = -17,
    kErrSinglePageNavigation = -18,
    kErrExitOutsideLoop = -19,
};

// The message of an error code. `text` fills the codes that name something
// (-6 page, -7 command, -11 file, -12 function, -15 operator); `number` fills -2.
std::string ActionErrorMessage(int code, std::string_view text, long long number);

// LastError when a run is refused for nesting too deeply.
extern const char* const kNestedTooDeepText;

// An action that must run later, at the next moment a run yields (message 1234).
// Event kind 58 to the main window carries a subroutine name instead of a script.
struct TPostedAction {
    std::string Script;
    uint8_t EventKind = 0;
    uint8_t Flags = 0;
};

// What the evaluator needs from the window layer.
class IActionHost {
public:
    virtual ~IActionHost() = default;

    // Before every line, so that no automatic return or screen timeout fires
    // while a script runs.
    virtual void RestartInactivityTimer() {}
    // Between two lines. Must never wait for an event. Not suspended: handle
    // what is pending (posted actions run here, nested). Suspended: handle
    // pending events only when an Escape key press may end the publication.
    virtual void YieldBetweenLines(bool /*suspended*/) {}
    // Queues an action for the main window (empty target) or an object.
    virtual void PostAction(std::string_view /*target*/, TPostedAction /*action*/) {}
    // Queues the deferred change to a page (1-based index) for after the run.
    virtual void PostPageChange(int /*pageIndex*/) {}
    // A preview that tests one page only: navigation is refused (code -18).
    virtual bool SinglePageTestMode() { return false; }
    // The debugger link asked to stop everything.
    virtual void CloseMainWindow() {}
    // Objects' timers pause while the debugger link shows an error (message 1225).
    virtual void SetTimersRunning(bool /*running*/) {}

    // Delay: handles events for at most `milliseconds`, waiting for them.
    // Suspended: only timer, paint and close events and an Escape key press
    // for the main window; the rest stays queued.
    virtual void ProcessEventsFor(int /*milliseconds*/, bool /*suspended*/) {}
    // The application is shutting down: waits end.
    virtual bool Terminating() { return false; }
    // The last suspension ended: mouse, key and menu input queued meanwhile is dropped.
    virtual void DiscardPendingInput() {}
    // An alert box with the publication's alert box settings (a breakpoint
    // without a debugger link).
    virtual void AlertBox(std::string_view /*title*/, std::string_view /*text*/) {}
};

// The hooks of the authoring tool's debugger link, in preview runs only.
class IDebugLink {
public:
    virtual ~IDebugLink() = default;
    enum TLineCode : int { kLineSkipped = 0, kLineExecuted = 1, kLineCommentOrLabel = 3 };
    enum TAnswer : int { kStopRun = 1, kStopAll = 3 };

    virtual void RunSequenceStarts() {}
    virtual void RunStarted(const TActionEval& /*run*/, int /*sourceType*/) {}
    virtual void LineReached(const TActionEval& /*run*/, TLineCode /*code*/) {}
    // After each executed line while debugging is on; may pause the run.
    virtual void Step(TActionEval& /*run*/) {}
    // An error or a breakpoint: the answer decides (kStopRun, kStopAll, else go on).
    virtual int ErrorReport(const TActionEval& /*run*/, const std::string& /*message*/,
                            bool /*breakpoint*/) {
        return kStopRun;
    }
    virtual void RunComplete(const TActionEval& /*run*/) {}
};

using TCommandHandler = std::function<void(TActionEval& run)>;

// Runs the commands of plug-in groups (the plug-in contract lives elsewhere).
using TPlugInRunner = std::function<void(TActionEval& run)>;

// One run of a script.
class TActionEval {
public:
    TActionEval(TActionEngine& engine, std::shared_ptr<const TParsedScript> script,
                std::string runName, uint8_t flags, uint8_t eventKind);
    ~TActionEval();
    TActionEval(const TActionEval&) = delete;
    TActionEval& operator=(const TActionEval&) = delete;

    TActionEngine& Engine() { return Owner; }
    TVarStore& Vars();

    const std::string& RunName() const { return Name; }
    uint8_t Flags() const { return RunFlags; }
    uint8_t EventKind() const { return Kind; }
    int RunNumber() const { return Number; }
    uint32_t Generation() const { return Gen; }
    std::string_view ScriptText() const;
    int LineCount() const;
    int DebugOffDepth() const { return DebugOff; }

    // The line being executed (from 1), and its text and command word.
    int CurrentLine() const { return Current; }
    void SetCurrentLine(int line) { Current = line; }
    int SkipCount() const { return Skip; }
    void SetSkipCount(int count) { Skip = count; }
    std::string_view CurrentLineText() const;
    std::string_view CommandWord() const { return Word; } // upper-cased

    // The command being executed and its parameters (1-based; empty past the count).
    const TCommandRef& Command() const { return Cmd; }
    int CommandId() const { return Cmd.Record ? Cmd.Record->Id : 0; }
    int ParamCount() const { return Count; }
    const std::string& Param(int index) const;
    bool Literal(int index) const;
    // The parameter as written, before preparation (Math, SetVar, DefineVar,
    // Call, IfEx and WhileEx prepare their own).
    std::string_view RawParam(int index) const;
    // Prepares raw parameter `index` by `kind`; the result replaces Param(index).
    const std::string& PrepareParam(int index, int kind, bool evaluate);
    // Assigns Param(index) to the variable `name` without copying it when the
    // run prepared it; the parameter is left empty.
    void MoveParamInto(int index, std::string_view name);
    // The line being executed, as parsed. Handlers of lazy lines (If, While,
    // Loop, Math) call PrepareParams before reading Param when they do not
    // read the line faster themselves.
    const TParsedLine& Line() const { return *Running; }
    void PrepareParams() { PrepareAll(*Running); }
    // The line's ready parameters, and the line caches worked out from them,
    // were prepared with the decimal separator in use. A run takes the script
    // read under a new separator at its next line, so this is false only
    // when DecimalSymbol changed during the line being run.
    bool ReadyParamsValid() const;

    // Ends the run with a script error, or lets the debugger link decide.
    void ReportActionError(int code, std::string_view text = {}, long long number = 0);
    // An error a script language reported while this run called it: LastError
    // becomes `message` and the run stops, or the debugger link decides.
    void ReportScriptError(std::string_view message);
    // Hands over to the debugger link as at an error, with the breakpoint
    // marker; false without a link.
    bool BreakPoint(std::string_view text);
    int ErrorCode() const { return Error; }
    bool Stopped() const { return Stop; }
    void SetReturn() { Returned = true; }

    // Suspensions this run holds in the engine's count.
    void Suspend();
    void Resume();
    int OwnSuspensions() const { return OwnSusp; }

    // Menu: `chosen` (1-based, 0 or less for none) of the `itemCount` lines
    // after the current one runs; the others are jumped over.
    void SteerMenu(int itemCount, int chosen);

    // A page change requested now: when this is a page's enter action and
    // nothing but empty lines, comments and labels follow, the change is
    // posted for after the run (true); otherwise the caller changes at once.
    bool DeferPageChange(int pageIndex);

    // Used by the flow commands.
    uint8_t& SkipState() { return SkipMode; }
    bool TakeLoopContinuation() {
        const bool was = LoopContinuation;
        LoopContinuation = false;
        return was;
    }
    // The line of a label (":" is put in front when missing); 0 for none.
    int FindLabel(std::string_view label) const;
    // The While/WhileEx or Loop above the current line that encloses it; 0 for none.
    int EnclosingOpener(bool loop) const;

private:
    friend class TActionEngine;

    void Execute();
    void ExecuteLine(const TParsedLine& line);
    void ExecuteCommandLine(const TParsedLine& resolved);
    void RunCommand(const TParsedLine& line);
    void BlockKeyword(const TParsedLine& line);
    void PrepareAll(const TParsedLine& line);
    bool Finished() const;
    // LastError becomes `shown` and the run ends with `code`; with the
    // debugger link, it is told `message` and its answer decides.
    void StopWithError(int code, const std::string& message, std::string_view shown);

    TActionEngine& Owner;
    std::shared_ptr<const TParsedScript> Script;
    std::string Name;
    uint8_t RunFlags = 0;
    uint8_t Kind = 0;
    bool OwnsSelf = false;
    int Number = 0;
    uint32_t Gen = 0;
    int DebugOff = 0;
    int Current = 0;
    int Skip = 0;
    std::string_view Word;
    bool Started = false;
    bool Returned = false;
    int Error = 0;
    bool Stop = false;
    int Count = 0;
    // Each parameter is either prepared into this run's own buffer or, when
    // it never changes, read straight from the parsed line.
    std::array<TPreparedParameter, kMaxParams> Params;
    std::array<const TPreparedParameter*, kMaxParams> Shown{};
    int IfDepth = 0, WhileDepth = 0, LoopDepth = 0;
    bool LoopContinuation = false;
    uint8_t SkipMode = 0;
    TCommandRef Cmd;
    const TParsedLine* Running = nullptr;
    std::unique_ptr<TVarStringList> SavedLocals;
    int OwnSusp = 0;
};

// What all runs share. One per main window.
class TActionEngine {
public:
    TActionEngine(TVarStore& vars, TCommandRegistry& registry);
    ~TActionEngine();

    TVarStore& Vars() { return VarStore; }
    TCommandRegistry& Registry() { return Commands; }
    IActionHost& Host() { return *HostPtr; }
    void SetHost(IActionHost* host) { HostPtr = host ? host : &NullHost; }
    IDebugLink* DebugLink() { return Debug; }
    void SetDebugLink(IDebugLink* link) { Debug = link; }
    IFileSource* Store() const { return EmbeddedStore; }
    void SetStore(IFileSource* store) { EmbeddedStore = store; }
    // The text of the publication's subroutine section.
    void SetSubroutines(std::string text);
    const std::string& Subroutines() const { return SubroutineText; }

    // Escape may end the publication (its setting, or a screen saver run).
    bool EscapeEndsPublication = false;

    // The handler of a built-in command; an empty one makes it unbuilt again.
    void SetHandler(int id, TCommandHandler handler);
    const TCommandHandler* Handler(int id) const;
    void SetPlugInRunner(TPlugInRunner runner) { PlugInRunner = std::move(runner); }

    // Runs a script to its end; the run's error code (0 when none stopped it).
    int RunAction(std::string_view script, uint8_t flags, uint8_t eventKind, int sourceType,
                  std::string_view runName);
    // The same, calling `beforeFirstLine` once the run's local scope exists
    // (a user function defines its parameters there).
    int RunAction(std::string_view script, uint8_t flags, uint8_t eventKind, int sourceType,
                  std::string_view runName, const std::function<void()>& beforeFirstLine);
    // Runs the subroutine section from the line after ":name"; false when there is none.
    bool RunSubroutine(std::string_view name, uint8_t flags);
    // Whether the subroutine section has the label ":name".
    bool SubroutineExists(std::string_view name);
    // The main window's handler of a posted action (message 1234).
    void RunPosted(const TPostedAction& action, int sourceType = kSubroutineSourceType,
                   std::string_view runName = {});
    // Queues an action through the host; it runs at the next yield.
    void PostAction(std::string_view target, TPostedAction action);

    // The main window initialises: runs of the previous generation stop at
    // their next line; abort, live runs and suspensions start again.
    void Reset();
    // Every run still on the stack ends at its next line.
    void Abort() { AbortFlag = true; }
    bool Aborted() const { return AbortFlag; }
    uint32_t Generation() const { return Gen; }
    int LiveRuns() const { return Live; }
    int SuspensionCount() const { return Suspensions; }
    // The outermost run is interrupted by nothing: no run is active.
    bool Idle() const { return Live == 0; }

    // Runs nest on the C++ stack; a script that recurses without end (a
    // subroutine calling itself) is refused a new run at this depth instead
    // of overflowing the stack: LastError says so and the caller goes on.
    static constexpr int kMaxNestedRuns = 500;

    // The user-function loader, made on first use and dropped by Reset.
    TFunctionLoader& Functions();
    // Runs functions in other script languages; null: none can run.
    IScriptLanguageHost* ScriptLanguageHost() const { return LanguageHost; }
    void SetScriptLanguageHost(IScriptLanguageHost* host) { LanguageHost = host; }
    // In a preview run, the authoring tool's folder of functions named
    // without a drive; empty otherwise.
    std::string FunctionFolder;

    // Random's generator; the window seeds it when it is first shown.
    std::mt19937_64 RandomGenerator;
    void SeedRandomFromClock();

    // How many parsed scripts are kept; entries beyond are dropped oldest first.
    static constexpr size_t kScriptCacheEntries = 1024;
    size_t CachedScripts() const { return Cache.size(); }

private:
    friend class TActionEval;

    // The script read with the decimal separator in use now.
    std::shared_ptr<const TParsedScript> Parse(std::string_view text);
    int Execute(TActionEval& run, int sourceType);

    IActionHost NullHost;
    TVarStore& VarStore;
    TCommandRegistry& Commands;
    IActionHost* HostPtr = &NullHost;
    IDebugLink* Debug = nullptr;
    IFileSource* EmbeddedStore = nullptr;
    std::string SubroutineText;
    std::vector<TCommandHandler> Handlers;
    TPlugInRunner PlugInRunner;
    std::unique_ptr<TFunctionLoader> FunctionLoader;
    IScriptLanguageHost* LanguageHost = nullptr;

    int Live = 0;
    uint32_t Gen = 0;
    bool AbortFlag = false;
    int Suspensions = 0;

    struct TCacheEntry {
        std::shared_ptr<const TParsedScript> Script;
        uint64_t Use = 0;
    };
    // Scripts are kept per decimal separator: their ready parameters were
    // prepared with it, and a script that switches separators goes on with
    // the other reading without reading its text again.
    struct TCacheKey {
        char Separator;
        std::string Text;
    };
    struct TCacheProbe {
        char Separator;
        std::string_view Text;
    };
    struct TCacheHash {
        using is_transparent = void;
        size_t operator()(const TCacheProbe& key) const {
            return std::hash<std::string_view>{}(key.Text) ^
                   static_cast<unsigned char>(key.Separator);
        }
        size_t operator()(const TCacheKey& key) const {
            return (*this)(TCacheProbe{key.Separator, key.Text});
        }
    };
    struct TCacheEqual {
        using is_transparent = void;
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return a.Separator == b.Separator &&
                   std::string_view(a.Text) == std::string_view(b.Text);
        }
    };
    std::unordered_map<TCacheKey, TCacheEntry, TCacheHash, TCacheEqual> Cache;
    uint64_t CacheClock = 0;
    size_t CacheBytes = 0;
};

// Registers the handlers of the flow commands (If, IfEx, While, WhileEx,
// ExitWhile, Loop, ExitLoop, GotoLine, GoSub, Return).
void RegisterFlowCommands(TActionEngine& engine);
// Registers the handlers of the text, variable, number, date and system
// commands (StrLen … SystemInfo).
void RegisterValueCommands(TActionEngine& engine);
// Registers the handlers of the text-file, file, folder and file-name
// commands (FileRead … ChangeFileExt).
void RegisterFileCommands(TActionEngine& engine);
// Registers RegistryRead and RegistryWrite.
void RegisterRegistryCommands(TActionEngine& engine);
// Registers Call (user functions).
void RegisterFunctionCommands(TActionEngine& engine);
// Every handler the engine itself provides; the window layer adds its own.
void RegisterBuiltInHandlers(TActionEngine& engine);

} // namespace qv
