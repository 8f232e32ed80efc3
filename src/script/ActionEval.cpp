#include "script/ActionEval.h"

#include "script/DateTime.h"
#include "script/FunctionLoader.h"
#include "script/ParsedScript.h"
#include "script/Vars.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace qv {

namespace {

const std::string kEmpty;

// Bytes of script text the cache may hold before it drops its oldest entries.
constexpr size_t kScriptCacheBytes = size_t{32} << 20;

struct TErrorText {
    int Code;
    const char* Text;
};

constexpr TErrorText kErrorTexts[] = {
    {kErrMissingQuote, "This expression is missing a quotation mark."},
    {kErrParamCount, "This action requires %s parameter(s)."},
    {kErrLoopVariable, "Loop action requires a variable."},
    {kErrUnknownCommand, "I don't understand this command!"},
    {kErrPageChangeRefused, "Page change actions are not allowed here."},
    {kErrNoSuchPage, "\"%s\"\rThis page does not exist."},
    {kErrWebLinkRefused, "The %s action cannot originate from a Web Browser link."},
    {kErrNoSuchLabel, "Action references a label that does not exist."},
    {kErrNoSuchSubroutine, "Action references a subroutine that does not exist."},
    {kErrMathSyntax, "This mathematical equation contains a syntax error."},
    {kErrNoSuchFile, "\"%s\"\r\rThis file does not exist!"},
    {kErrNoSuchFunction, "\"%s\"\rA function with this name does not exist."},
    {kErrInvalidKey, "Invalid key"},
    {kErrMissingBrace, "Missing \"}\""},
    {kErrBadOperator, "%s is not a valid operator."},
    {kErrMissingOperator, "Expression is missing an operator."},
    {kErrInvalidExpression, "Invalid expression."},
    {kErrSinglePageNavigation, "Page navigation is not allowed in single page test mode."},
    {kErrExitOutsideLoop, "Exit action is not valid outside of loop."},
};

} // namespace

std::string ActionErrorMessage(int code, std::string_view text, long long number) {
    for (const TErrorText& e : kErrorTexts) {
        if (e.Code != code)
            continue;
        const std::string filler =
            code == kErrParamCount ? std::to_string(number) : std::string(text);
        const std::string_view pattern = e.Text;
        const size_t at = pattern.find("%s");
        if (at == std::string_view::npos)
            return std::string(pattern);
        std::string out(pattern.substr(0, at));
        out += filler;
        out += pattern.substr(at + 2);
        return out;
    }
    return "Syntax Error!";
}

// ---------------------------------------------------------------------------
// TActionEval

TActionEval::TActionEval(TActionEngine& engine, std::shared_ptr<const TParsedScript> script,
                         std::string runName, uint8_t flags, uint8_t eventKind)
    : Owner(engine), Script(std::move(script)), Name(std::move(runName)), RunFlags(flags),
      Kind(eventKind) {
    Number = ++Owner.Live;
    Gen = Owner.Gen;
    TVarStore& vars = Owner.VarStore;
    if (Kind >= kEventObjectFirst && Kind <= kEventObjectLast && vars.Self != Name) {
        vars.Self = Name;
        OwnsSelf = true;
    }
    SavedLocals = vars.PushLocalScope();
    if (RunFlags & kRunSuspended)
        Suspend();
}

TActionEval::~TActionEval() {
    TVarStore& vars = Owner.VarStore;
    vars.PopLocalScope(std::move(SavedLocals));
    if (OwnsSelf)
        vars.Self.clear();
    // After a reset the count belongs to the new generation's runs.
    if (Gen == Owner.Gen && Owner.Live > 0)
        --Owner.Live;
}

TVarStore& TActionEval::Vars() {
    return Owner.VarStore;
}

std::string_view TActionEval::ScriptText() const {
    return Script->Text;
}

int TActionEval::LineCount() const {
    return static_cast<int>(Script->Lines.size());
}

std::string_view TActionEval::CurrentLineText() const {
    if (Current < 1 || Current > LineCount())
        return {};
    return Script->RawLines[static_cast<size_t>(Current - 1)];
}

const std::string& TActionEval::Param(int index) const {
    if (index < 1 || index > Count)
        return kEmpty;
    const TPreparedParameter* p = Shown[static_cast<size_t>(index - 1)];
    return p ? p->Text : kEmpty; // null: a lazy line's parameter not prepared
}

bool TActionEval::Literal(int index) const {
    if (index < 1 || index > Count)
        return false;
    const TPreparedParameter* p = Shown[static_cast<size_t>(index - 1)];
    return p && p->Literal;
}

std::string_view TActionEval::RawParam(int index) const {
    if (Current < 1 || Current > LineCount() || index < 1)
        return {};
    const auto& raw = Script->Lines[static_cast<size_t>(Current - 1)].Params;
    return static_cast<size_t>(index) <= raw.size() ? raw[static_cast<size_t>(index - 1)]
                                                    : std::string_view{};
}

const std::string& TActionEval::PrepareParam(int index, int kind, bool evaluate) {
    if (index < 1 || index > Count || !Running)
        return kEmpty;
    const TParsedLine& line = *Running;
    const size_t i = static_cast<size_t>(index - 1);
    if (evaluate && ReadyParamsValid() && i < Cmd.Record->MaxParams && Cmd.Record->Kinds[i] == kind)
        if (const TPreparedParameter* ready = ReadyParam(line, i)) {
            Shown[i] = ready;
            return ready->Text;
        }
    TPreparedParameter& p = Params[i];
    PrepareParameter(line.Params[i], kind, evaluate, Owner.VarStore, Owner.EmbeddedStore,
                     FormatSettings().DecimalSeparator, p, line.Cut(i));
    Shown[i] = &p;
    return p.Text;
}

void TActionEval::MoveParamInto(int index, std::string_view name) {
    TVarStore& vars = Owner.VarStore;
    const size_t i = static_cast<size_t>(index - 1);
    if (index < 1 || index > Count || !Shown[i]) {
        vars.SetVariable(name, {});
    } else if (Shown[i] != &Params[i]) {
        vars.SetVariable(name, Shown[i]->Text); // a ready parameter belongs to the parsed line
    } else {
        // The variable's old text comes back as this buffer: a loop that
        // rebuilds a long text reuses the same two buffers.
        vars.MoveIntoVariable(name, std::move(Params[i].Text));
        Params[i].Text.clear();
    }
}

void TActionEval::PrepareAll(const TParsedLine& line) {
    const TCommandRecord& record = *Cmd.Record;
    const bool readyValid = ReadyParamsValid();
    for (int i = 0; i < Count; ++i) {
        if (const TPreparedParameter* ready =
                readyValid ? ReadyParam(line, static_cast<size_t>(i)) : nullptr) {
            Shown[static_cast<size_t>(i)] = ready;
            continue;
        }
        const int kind =
            i < record.MaxParams ? int{record.Kinds[static_cast<size_t>(i)]} : int{kParamText};
        PrepareParameter(line.Params[static_cast<size_t>(i)], kind, true, Owner.VarStore,
                         Owner.EmbeddedStore, FormatSettings().DecimalSeparator,
                         Params[static_cast<size_t>(i)], line.Cut(static_cast<size_t>(i)));
        Shown[static_cast<size_t>(i)] = &Params[static_cast<size_t>(i)];
    }
}

bool TActionEval::ReadyParamsValid() const {
    return Script->DecimalSeparator == FormatSettings().DecimalSeparator;
}

void TActionEval::Suspend() {
    ++OwnSusp;
    ++Owner.Suspensions;
}

void TActionEval::Resume() {
    if (OwnSusp > 0)
        --OwnSusp;
    if (Owner.Suspensions > 0 && Gen == Owner.Gen)
        --Owner.Suspensions;
}

void TActionEval::ReportActionError(int code, std::string_view text, long long number) {
    const std::string message = ActionErrorMessage(code, text, number);
    std::string shown(Word);
    shown += "\r\r";
    shown += message;
    StopWithError(code, message, shown);
}

void TActionEval::ReportScriptError(std::string_view message) {
    StopWithError(0, std::string(message), message);
}

void TActionEval::StopWithError(int code, const std::string& message, std::string_view shown) {
    TVarStore& vars = Owner.VarStore;
    IDebugLink* link = Owner.Debug;
    if (!link) {
        vars.SetLastErrorText(shown);
        Error = code;
        Stop = true;
        return;
    }
    // The debugger shows the error itself; the box would show it twice.
    vars.SuppressErrorDisplay = true;
    vars.SetLastErrorText(message);
    vars.SuppressErrorDisplay = false;
    IActionHost& host = Owner.Host();
    host.SetTimersRunning(false);
    const int answer = link->ErrorReport(*this, message, false);
    host.SetTimersRunning(true);
    if (answer == IDebugLink::kStopRun) {
        Error = code;
        Stop = true;
    } else if (answer == IDebugLink::kStopAll) {
        Owner.AbortFlag = true;
        if (Kind != kEventShutdown)
            host.CloseMainWindow();
    }
}

bool TActionEval::BreakPoint(std::string_view text) {
    IDebugLink* link = Owner.Debug;
    if (!link)
        return false;
    IActionHost& host = Owner.Host();
    host.SetTimersRunning(false);
    const int answer = link->ErrorReport(*this, std::string(text), true);
    host.SetTimersRunning(true);
    if (answer == IDebugLink::kStopRun) {
        Stop = true;
    } else if (answer == IDebugLink::kStopAll) {
        Owner.AbortFlag = true;
        if (Kind != kEventShutdown)
            host.CloseMainWindow();
    }
    return true;
}

void TActionEval::SteerMenu(int itemCount, int chosen) {
    itemCount = std::max(itemCount, 0);
    if (chosen >= 1 && chosen <= itemCount) {
        Current += chosen - 1;
        Skip = itemCount - chosen;
    } else {
        Current += itemCount;
    }
}

bool TActionEval::DeferPageChange(int pageIndex) {
    if (Kind != kEventPageEnter)
        return false;
    for (size_t i = static_cast<size_t>(std::max(Current, 0)); i < Script->Lines.size(); ++i) {
        const TLineKind k = Script->Lines[i].Kind;
        if (k != TLineKind::kEmpty && k != TLineKind::kComment && k != TLineKind::kLabel)
            return false;
    }
    Suspend();
    Owner.Host().PostPageChange(pageIndex);
    return true;
}

int TActionEval::FindLabel(std::string_view label) const {
    return Script->FindLabel(label);
}

int TActionEval::EnclosingOpener(bool loop) const {
    if (Current < 1 || Current > LineCount())
        return 0;
    const TParsedLine& line = Script->Lines[static_cast<size_t>(Current - 1)];
    return loop ? line.LoopAbove : line.WhileAbove;
}

bool TActionEval::Finished() const {
    return Current > LineCount() || Returned || Stop || Owner.AbortFlag || Owner.Gen != Gen;
}

void TActionEval::Execute() {
    IActionHost& host = Owner.Host();
    IDebugLink* link = Owner.Debug;
    const int lineCount = LineCount();
    do {
        host.RestartInactivityTimer();
        if (Started)
            host.YieldBetweenLines(Owner.Suspensions > 0);
        else
            Started = true;
        // Jumps may have aimed anywhere; past the end simply ends the run.
        Current = Current < lineCount ? Current + 1 : lineCount + 1;
        const TParsedLine* line = nullptr;
        if (Current <= lineCount) {
            // DecimalSymbol changed since the script was read: go on with
            // the same text read under the new separator, so that its ready
            // parameters and the handlers' line caches fit again.
            if (Script->DecimalSeparator != FormatSettings().DecimalSeparator) [[unlikely]]
                Script = Owner.Parse(Script->Text);
            line = &Script->Lines[static_cast<size_t>(Current - 1)];
        }
        if (Skip > 0) {
            Current = Skip < lineCount + 1 - Current ? Current + Skip : lineCount + 1;
            Skip = 0;
        }
        if (line)
            ExecuteLine(*line);
        if (link && DebugOff == 0)
            link->Step(*this);
    } while (!Finished());
    while (OwnSusp > 0)
        Resume();
}

void TActionEval::ExecuteLine(const TParsedLine& line) {
    IDebugLink* link = Owner.Debug;
    Word = line.UpperWord;
    switch (line.Kind) {
    case TLineKind::kEmpty:
        return;
    case TLineKind::kComment:
    case TLineKind::kLabel:
        if (link)
            link->LineReached(*this, IDebugLink::kLineCommentOrLabel);
        return;
    case TLineKind::kKeyword:
        BlockKeyword(line);
        return;
    case TLineKind::kCommand:
        break;
    }

    if (Script->RegistryGeneration != Owner.Commands.Generation()) [[unlikely]] {
        // Plug-ins came or went since the script was read.
        TParsedLine fresh = line;
        ResolveCommand(fresh, Owner.Commands);
        fresh.ReadyMask = 0; // prepared for the record found before
        ExecuteCommandLine(fresh);
        return;
    }
    ExecuteCommandLine(line);
}

void TActionEval::ExecuteCommandLine(const TParsedLine& resolved) {
    IDebugLink* link = Owner.Debug;
    Cmd = resolved.Command;
    if (!Cmd) {
        if (link)
            link->LineReached(*this, IDebugLink::kLineExecuted);
        ReportActionError(kErrUnknownCommand);
        return;
    }
    if (SkipMode != 0) {
        if (SkipMode <= 2 && resolved.Flow == kFlowIf)
            ++IfDepth;
        else if (SkipMode == 3 && resolved.Flow == kFlowWhile)
            ++WhileDepth;
        else if (SkipMode == 4 && resolved.Flow == kFlowLoop)
            ++LoopDepth;
        if (link)
            link->LineReached(*this, IDebugLink::kLineSkipped);
        return;
    }
    RunCommand(resolved);
}

void TActionEval::BlockKeyword(const TParsedLine& line) {
    IDebugLink* link = Owner.Debug;
    if (link)
        link->LineReached(*this,
                          SkipMode == 0 ? IDebugLink::kLineExecuted : IDebugLink::kLineSkipped);
    switch (line.Keyword) {
    case kKeywordDebugOff:
        ++DebugOff;
        break;
    case kKeywordDebugOn:
        --DebugOff;
        break;
    case kKeywordElse:
        if (SkipMode == 1 && IfDepth == 0)
            SkipMode = 0;
        else if (SkipMode == 0)
            SkipMode = 2;
        break;
    case kKeywordEndIf:
        if (SkipMode == 1 || SkipMode == 2) {
            if (IfDepth > 0)
                --IfDepth;
            else
                SkipMode = 0;
        }
        break;
    case kKeywordEndWhile:
        if (SkipMode == 3) {
            if (WhileDepth > 0)
                --WhileDepth;
            else
                SkipMode = 0;
        } else if (SkipMode == 0 && line.WhileAbove > 0) {
            Current = line.WhileAbove - 1;
        }
        break;
    case kKeywordEndLoop:
        if (SkipMode == 4) {
            if (LoopDepth > 0)
                --LoopDepth;
            else
                SkipMode = 0;
        } else if (SkipMode == 0 && line.LoopAbove > 0) {
            Current = line.LoopAbove - 1;
            LoopContinuation = true;
        }
        break;
    case kKeywordNone:
        break;
    }
}

void TActionEval::RunCommand(const TParsedLine& line) {
    IDebugLink* link = Owner.Debug;
    Running = &line;
    if (link)
        link->LineReached(*this, IDebugLink::kLineExecuted);
    const TCommandGroup& group = *Cmd.Group;
    const TCommandRecord& record = *Cmd.Record;
    if ((RunFlags & kRunFromWebLink) && IsRefusedFromWebLink(group, record)) {
        ReportActionError(kErrWebLinkRefused, record.Name);
        return;
    }
    if (line.QuoteError) {
        ReportActionError(kErrMissingQuote);
        return;
    }
    Count = static_cast<int>(line.Params.size());
    if (!ParameterCountFits(Cmd, line.Params.size())) {
        ReportActionError(kErrParamCount, {}, record.MinParams);
        return;
    }

    if (group.Type != kGroupBuiltIn) {
        PrepareAll(line);
        if (Owner.PlugInRunner)
            Owner.PlugInRunner(*this);
        return;
    }
    if (line.Lazy) {
        std::fill_n(Shown.begin(), Count, nullptr);
    } else if (line.SelfPrepared) {
        for (int i = 0; i < Count; ++i) {
            Params[static_cast<size_t>(i)].Text.assign(line.Params[static_cast<size_t>(i)]);
            Params[static_cast<size_t>(i)].Literal = false;
            Shown[static_cast<size_t>(i)] = &Params[static_cast<size_t>(i)];
        }
    } else {
        PrepareAll(line);
    }
    if (line.Navigation) {
        if (Owner.Host().SinglePageTestMode()) {
            ReportActionError(kErrSinglePageNavigation);
            return;
        }
        if (RunFlags & kRunNoPageChange) {
            ReportActionError(kErrPageChangeRefused);
            return;
        }
    }
    if (const TCommandHandler* handler = Owner.Handler(record.Id))
        (*handler)(*this);
    else
        Owner.VarStore.SetLastErrorText(UnbuiltCommandText(record.Id));
}

// ---------------------------------------------------------------------------
// TActionEngine

TActionEngine::TActionEngine(TVarStore& vars, TCommandRegistry& registry)
    : VarStore(vars), Commands(registry), Handlers(static_cast<size_t>(kMaxBuiltInId) + 1) {}

TActionEngine::~TActionEngine() = default;

void TActionEngine::SetSubroutines(std::string text) {
    SubroutineText = std::move(text);
}

void TActionEngine::SetHandler(int id, TCommandHandler handler) {
    if (id >= 0 && static_cast<size_t>(id) < Handlers.size())
        Handlers[static_cast<size_t>(id)] = std::move(handler);
}

const TCommandHandler* TActionEngine::Handler(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= Handlers.size() || !Handlers[static_cast<size_t>(id)])
        return nullptr;
    return &Handlers[static_cast<size_t>(id)];
}

std::shared_ptr<const TParsedScript> TActionEngine::Parse(std::string_view text) {
    ++CacheClock;
    const char separator = FormatSettings().DecimalSeparator;
    auto it = Cache.find(TCacheProbe{separator, text});
    if (it != Cache.end() && it->second.Script->RegistryGeneration == Commands.Generation()) {
        it->second.Use = CacheClock;
        return it->second.Script;
    }
    std::shared_ptr<const TParsedScript> script = ParseScript(text, Commands, VarStore, separator);
    if (it != Cache.end()) {
        it->second = {script, CacheClock};
        return script;
    }
    if (text.size() > kScriptCacheBytes)
        return script;
    // Drop the least recently used entries while the cache is over its bounds.
    while (!Cache.empty() &&
           (Cache.size() >= kScriptCacheEntries || CacheBytes + text.size() > kScriptCacheBytes)) {
        auto oldest =
            std::min_element(Cache.begin(), Cache.end(), [](const auto& a, const auto& b) {
                return a.second.Use < b.second.Use;
            });
        CacheBytes -= oldest->first.Text.size();
        Cache.erase(oldest);
    }
    Cache.emplace(TCacheKey{separator, std::string(text)}, TCacheEntry{script, CacheClock});
    CacheBytes += text.size();
    return script;
}

int TActionEngine::Execute(TActionEval& run, int sourceType) {
    if (Debug) {
        if (Live == 1)
            Debug->RunSequenceStarts();
        const std::string_view text = run.ScriptText();
        if (!StartsWithTextLocale(text, "DebugOff"))
            Debug->RunStarted(run, sourceType);
    }
    run.Execute();
    if (Debug)
        Debug->RunComplete(run);
    return run.ErrorCode();
}

const char* const kNestedTooDeepText = "Actions are nested too deeply.";

int TActionEngine::RunAction(std::string_view script, uint8_t flags, uint8_t eventKind,
                             int sourceType, std::string_view runName) {
    return RunAction(script, flags, eventKind, sourceType, runName, {});
}

int TActionEngine::RunAction(std::string_view script, uint8_t flags, uint8_t eventKind,
                             int sourceType, std::string_view runName,
                             const std::function<void()>& beforeFirstLine) {
    if (Live >= kMaxNestedRuns) {
        VarStore.SetLastErrorText(kNestedTooDeepText);
        return 0;
    }
    TActionEval run(*this, Parse(script), std::string(runName), flags, eventKind);
    if (beforeFirstLine)
        beforeFirstLine();
    return Execute(run, sourceType);
}

TFunctionLoader& TActionEngine::Functions() {
    if (!FunctionLoader)
        FunctionLoader = std::make_unique<TFunctionLoader>();
    return *FunctionLoader;
}

bool TActionEngine::RunSubroutine(std::string_view name, uint8_t flags) {
    std::shared_ptr<const TParsedScript> script = Parse(SubroutineText);
    const int label = script->FindLabel(name);
    if (label == 0)
        return false;
    if (Live >= kMaxNestedRuns) {
        VarStore.SetLastErrorText(kNestedTooDeepText);
        return true;
    }
    TActionEval run(*this, std::move(script), std::string(name), flags, kEventSubroutine);
    run.Current = label;
    Execute(run, kSubroutineSourceType);
    return true;
}

bool TActionEngine::SubroutineExists(std::string_view name) {
    return Parse(SubroutineText)->FindLabel(name) != 0;
}

void TActionEngine::RunPosted(const TPostedAction& action, int sourceType,
                              std::string_view runName) {
    if (action.EventKind == kEventSubroutine)
        RunSubroutine(action.Script, action.Flags);
    else
        RunAction(action.Script, action.Flags, action.EventKind, sourceType, runName);
}

void TActionEngine::PostAction(std::string_view target, TPostedAction action) {
    HostPtr->PostAction(target, std::move(action));
}

void RegisterBuiltInHandlers(TActionEngine& engine) {
    RegisterFlowCommands(engine);
    RegisterValueCommands(engine);
    RegisterFileCommands(engine);
    RegisterRegistryCommands(engine);
    RegisterFunctionCommands(engine);
}

void TActionEngine::SeedRandomFromClock() {
    RandomGenerator.seed(static_cast<uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

void TActionEngine::Reset() {
    ++Gen;
    AbortFlag = false;
    Live = 0;
    Suspensions = 0;
    FunctionLoader.reset();
}

} // namespace qv
