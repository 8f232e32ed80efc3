// The commands that work on variables, numbers and dates, and the few that
// steer the evaluator itself or read system information. The text commands
// live in TextCommands.cpp.
#include "script/ValueCommands.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "script/ActionEval.h"
#include "script/DateTime.h"
#include "script/MathEval.h"
#include "script/Numbers.h"
#include "script/ParsedScript.h"
#include "script/Vars.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qv {

class IFileSource;

namespace {

// On/off parameters read only the text before the first "+", so that
// options can follow ("False+NoBuffer").
bool SwitchedOn(std::string_view text) {
    return IsTrueWord(text.substr(0, text.find('+')));
}

// Strings and dates keep what is written; every other variable takes the
// value of an expression.
bool EvaluatesFor(uint8_t type) {
    return type != kVarString && type != kVarDate;
}

void SetVar(TActionEval& run) {
    const std::string name = run.PrepareParam(1, kParamVariable, false);
    const uint8_t type = run.Vars().GetVariableType(name);
    run.PrepareParam(2, kParamMixed, EvaluatesFor(type));
    run.MoveParamInto(2, name);
}

// DefineVar: defines, then assigns the initial value unless the definition
// failed or changed nothing on a variable that already has its type.
void DefineVar(TActionEval& run) {
    TVarStore& vars = run.Vars();
    const std::string name = run.PrepareParam(1, kParamVariable, true);
    const std::string type(Trim(run.PrepareParam(2, kParamText, true)));
    const std::string format(Trim(run.PrepareParam(3, kParamText, true)));
    const bool local = SameTextLocale(Trim(run.PrepareParam(4, kParamText, true)), "Local");
    const bool changed = vars.DefineVariable(name, type, format, local);
    if (VarTypeCode(type) < 0)
        return; // reported through LastError
    if (!changed) {
        if (vars.GetVariableType(name) != kVarUndefined)
            return;
        const std::string resolved = vars.ResolveName(name);
        if (SystemIndex(resolved) >= 0 || SameTextLocale(resolved, "LastError"))
            return; // refused and reported
    }
    if (run.RawParam(5).empty())
        return;
    const uint8_t current = vars.GetVariableType(name);
    vars.SetVariable(name, run.PrepareParam(5, kParamMixed, EvaluatesFor(current)));
}

// DeleteArray: empties every element from the lowest index up to the last
// one asked for. Only indexes that exist are visited, so a sparse array with
// indexes far apart costs its element count, not the distance between them.
void DeleteArray(TActionEval& run) {
    TVarStore& vars = run.Vars();
    const std::string& prefix = run.Param(1);
    const TVarStore::TArrayBounds bounds = vars.GetArrayBounds(prefix);
    if (bounds.Count == 0)
        return;
    int64_t last = bounds.High;
    int32_t asked = 0;
    if (!SameTextLocale(run.Param(2), "All") && ParseInt32(run.Param(2), asked))
        last = asked;
    std::vector<int32_t> indexes;
    for (TVarStringList* list : {vars.Locals(), &vars.Globals()}) {
        if (!list)
            continue;
        for (const auto& e : list->Entries()) {
            const std::string_view name = e.Name;
            int32_t index = 0;
            if (name.size() > prefix.size() && StartsWithTextLocale(name, prefix) &&
                ParseInt32(name.substr(prefix.size()), index) && index <= last)
                indexes.push_back(index);
        }
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int32_t index : indexes)
        vars.SetVariable(prefix + std::to_string(index), "");
}

void GetArrayInfo(TActionEval& run) {
    const TVarStore::TArrayBounds bounds = run.Vars().GetArrayBounds(run.Param(1));
    if (bounds.Count > 0) {
        StoreResult(run, 2, std::to_string(bounds.Low));
        StoreResult(run, 3, std::to_string(bounds.High));
    }
    StoreResult(run, 4, std::to_string(bounds.Count));
}

// What Math keeps of a line whose expression is integer arithmetic on
// plain references, with ready decimals and a plain target name.
struct TMathCache {
    bool Usable = false;
    TIntegerFormula Formula;
    std::vector<const TReferenceText::TPiece*> References; // in formula order
    int32_t Decimals = 0;
    std::string_view Target;
    TVarRef TargetRef;
};

constexpr size_t kFormulaReferences = 16;

void BuildMathCache(const TParsedLine& line, TMathCache& cache) {
    const TPreparedParameter* decimals = ReadyParam(line, 1);
    if (line.Params.size() != 3 || !decimals ||
        !CompileIntegerFormula(line.Params[0], cache.Formula))
        return;
    if (const TReferenceText* cut = line.Cut(0))
        for (const TReferenceText::TPiece& piece : cut->Pieces)
            if (piece.Reference)
                cache.References.push_back(&piece);
    const std::string_view target = line.Params[2];
    if (cache.References.size() != static_cast<size_t>(cache.Formula.References) ||
        cache.References.size() > kFormulaReferences || target.empty() ||
        target.find_first_of("[]") != std::string_view::npos)
        return;
    int32_t value = 0;
    cache.Decimals = ParseInt32(decimals->Text, value) ? value : 0;
    cache.Target = target;
    cache.Usable = true;
}

// Integer arithmetic straight from the variables' values; false when a
// value is not a plain whole number or the result leaves the exact range.
bool FastMath(TActionEval& run, TMathCache& cache) {
    TVarStore& vars = run.Vars();
    vars.SetLastErrorText("");
    int64_t values[kFormulaReferences];
    for (size_t i = 0; i < cache.References.size(); ++i) {
        const TReferenceText::TPiece& piece = *cache.References[i];
        const TVarStringList::TEntry* e = vars.FindUser(piece.Text, piece.Ref);
        if (!e || !ReadFormulaOperand(e->Value, values[i]))
            return false;
    }
    constexpr int64_t kExact = 1'000'000'000'000'000'000; // written without an exponent
    int64_t result = 0;
    if (!RunIntegerFormula(cache.Formula, {values, cache.References.size()}, result) ||
        result <= -kExact || result >= kExact)
        return false;
    if (cache.Decimals > 0) {
        vars.SetPlainVariable(cache.Target,
                              FormatMathValue(static_cast<long double>(result), cache.Decimals,
                                              FormatSettings().DecimalSeparator),
                              cache.TargetRef);
        return true;
    }
    char text[24];
    const char* end = std::to_chars(text, text + sizeof text, result).ptr;
    vars.SetPlainVariable(cache.Target, std::string_view(text, static_cast<size_t>(end - text)),
                          cache.TargetRef);
    return true;
}

// Math: a syntax error stops the run only when the expression as written
// names no variable; with a reference the script cannot know what it will
// compute, so the failure stays silent and only "Error" is stored.
void Math(TActionEval& run) {
    TMathCache& cache = HandlerCacheOf<TMathCache>(
        run.Line(), kCmdMath, [&](TMathCache& c) { BuildMathCache(run.Line(), c); });
    if (cache.Usable && run.ReadyParamsValid() && FastMath(run, cache))
        return;
    run.Vars().SetLastErrorText("");
    const bool hasReference = run.RawParam(1).find('[') != std::string_view::npos;
    const std::string expression = run.PrepareParam(1, kParamNumber, false);
    run.PrepareParam(2, kParamNumber, true);
    const int decimals = IntParam(run, 2);
    const std::string name = run.PrepareParam(3, kParamVariable, false);
    const TExpressionResult result =
        EvaluateExpression(expression, decimals, FormatSettings().DecimalSeparator);
    run.Vars().SetVariable(name, result.Text);
    if (result.SyntaxError && !hasReference)
        run.ReportActionError(kErrMathSyntax);
}

// Random: from 0 to max, both included; a negative max gives 0.
void Random(TActionEval& run) {
    const int32_t max = IntParam(run, 1);
    int64_t value = 0;
    if (max > 0)
        value = std::uniform_int_distribution<int64_t>(0, max)(run.Engine().RandomGenerator);
    StoreResult(run, 2, std::to_string(value));
}

void DateToNum(TActionEval& run) {
    double date = 0;
    if (!ParseDateText(run.Param(1), run.Param(2), date)) {
        StoreResult(run, 3, "Error");
        return;
    }
    StoreResult(run, 3, std::to_string(static_cast<long long>(std::trunc(date))));
}

void NumToDate(TActionEval& run) {
    StoreResult(run, 3, FormatDateValue(run.Param(2), IntParam(run, 1)));
}

// Delay: a positive value lets the application work until the time is up; a
// negative one freezes it, sleeping in 1 ms steps. Both end early when the
// publication closes, restarts or the application ends.
void Delay(TActionEval& run) {
    using namespace std::chrono;
    const int32_t ms = IntParam(run, 1);
    if (ms == 0)
        return;
    TActionEngine& engine = run.Engine();
    auto interrupted = [&] {
        return engine.Aborted() || engine.Generation() != run.Generation() ||
               engine.Host().Terminating();
    };
    const auto deadline = steady_clock::now() + milliseconds(std::abs(int64_t{ms}));
    if (ms < 0) {
        while (steady_clock::now() < deadline && !interrupted())
            std::this_thread::sleep_for(milliseconds(1));
        return;
    }
    while (!interrupted()) {
        const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            return;
        engine.Host().ProcessEventsFor(static_cast<int>(left), engine.SuspensionCount() > 0);
    }
}

// Suspend: a true word suspends; anything else resumes, and the last resume
// drops the clicks and keys made meanwhile unless "NOBUFFER" keeps them.
void Suspend(TActionEval& run) {
    const std::string& state = run.Param(1);
    if (SwitchedOn(state)) {
        run.Suspend();
        return;
    }
    run.Resume();
    if (run.Engine().SuspensionCount() == 0 && !HasOption(state, "NOBUFFER"))
        run.Engine().Host().DiscardPendingInput();
}

// DebugBreakPoint acts in preview runs only: the debugger link decides, or
// without one an alert box shows the text.
void DebugBreakPoint(TActionEval& run) {
    if (!run.Vars().Facts().Preview)
        return;
    if (!run.BreakPoint(run.Param(1)))
        run.Engine().Host().AlertBox("BreakPoint", run.Param(1));
}

// SystemInfo: "%NAME%" reads the process environment (UTF-8 on this
// platform, 8-bit in scripts); a name without "%" reads a variable.
void SystemInfo(TActionEval& run) {
    const std::string& name = run.Param(1);
    if (name.find('%') == std::string::npos) {
        StoreResult(run, 2, run.Vars().GetVariable(name));
        return;
    }
    std::string bare = name;
    std::erase(bare, '%');
    const char* value = std::getenv(Cp1252ToUtf8(bare).c_str());
    std::string text = value ? value : "";
    if (IsValidUtf8(text))
        text = Utf8ToCp1252(text);
    StoreResult(run, 2, text);
}

void ClearVariables(TActionEval& run) {
    std::string names = run.Param(1);
    std::replace(names.begin(), names.end(), ',', '|');
    run.Vars().ClearVariables(names);
}

} // namespace

void RegisterValueCommands(TActionEngine& engine) {
    RegisterTextCommands(engine);

    engine.SetHandler(kCmdSetVar, SetVar);
    engine.SetHandler(kCmdDefineVar, DefineVar);
    engine.SetHandler(kCmdSaveVariables,
                      [](TActionEval& run) { run.Vars().SaveVariables(run.Param(1)); });
    engine.SetHandler(kCmdLoadVariables, [](TActionEval& run) {
        run.Vars().LoadVariables(run.Param(1), run.Engine().Store());
    });
    engine.SetHandler(kCmdClearVariables, ClearVariables);
    engine.SetHandler(kCmdDeleteArray, DeleteArray);
    engine.SetHandler(kCmdGetArrayInfo, GetArrayInfo);

    engine.SetHandler(kCmdMath, Math);
    engine.SetHandler(kCmdRandom, Random);
    engine.SetHandler(kCmdDateToNum, DateToNum);
    engine.SetHandler(kCmdNumToDate, NumToDate);

    engine.SetHandler(kCmdDelay, Delay);
    engine.SetHandler(kCmdSuspend, Suspend);
    engine.SetHandler(kCmdShowErrors,
                      [](TActionEval& run) { run.Vars().ShowErrors = SwitchedOn(run.Param(1)); });
    engine.SetHandler(kCmdDebugBreakPoint, DebugBreakPoint);
    engine.SetHandler(kCmdSystemInfo, SystemInfo);
}

} // namespace qv
