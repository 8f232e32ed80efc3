/*
 * Loads user function files and runs them for the Call command. Load keeps one parsed function and
 * its name, reading from the publication's store, or else from disk, only when another name is
 * asked for. Call prepares each declared parameter by its kind and substitutes Variable parameters
 * into the body as normalised variable names. It then runs an own-language body as actions,
 * defining the remaining parameters as variables through the callback given to RunAction.
 * Otherwise it substitutes every parameter as text and hands the body to the script host with the
 * WSHTimeOut limit.
 */
#include "script/FunctionLoader.h"

#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "script/ActionEval.h"
#include "script/ScriptSyntax.h"
#include "script/Vars.h"
#include "system/FileOps.h"
#include "system/FileSource.h"
#include "system/PathMap.h"

#include <charconv>

namespace qv {

namespace {

// Both markers are matched after trimming and in any case.
constexpr std::string_view kHeaderOpen = "{Quarvel Function}";
constexpr std::string_view kHeaderEnd = "{End}";
constexpr int kFunctionSourceType = 26;

} // namespace

// The name is trimmed and matched in any case, so " number " is kParamNumber, while an unknown
// name such as "Count" falls back to kParamText.
uint8_t FunctionParamKind(std::string_view kindName) {
    struct TKindName {
        std::string_view Name;
        uint8_t Kind;
    };
    static constexpr TKindName kNames[] = {
        {"Number", kParamNumber},     {"Mixed", kParamMixed},       {"FileName", kParamFileName},
        {"Variable", kParamVariable}, {"DataFile", kParamDataFile},
    };
    for (const TKindName& k : kNames)
        if (SameTextLocale(Trim(kindName), k.Name))
            return k.Kind;
    return kParamText;
}

TUserFunction ParseUserFunction(std::string_view text) {
    TUserFunction out;
    const std::vector<std::string_view> lines = SplitScriptLines(text);
    size_t bodyStart = 0;
    if (!lines.empty() && SameTextLocale(Trim(lines[0]), kHeaderOpen)) {
        // Without an "{End}" every line is header and the body is empty.
        bodyStart = lines.size();
        std::string_view key;
        // A line with "=" sets the current key; a line without one keeps the previous key. So
        // "Param=A|Number" followed by a line "B" declares a second parameter B of the default
        // kind, and a bare line after "Language=" replaces the language.
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            std::string_view value;
            if (const size_t eq = line.find('='); eq != std::string_view::npos) {
                key = Trim(line.substr(0, eq));
                value = Trim(line.substr(eq + 1));
            } else {
                value = Trim(line); // a continuation of the key above
            }
            // A line whose value is "{End}" closes the header, even when written as "Key={End}".
            if (SameTextLocale(value, kHeaderEnd)) {
                bodyStart = i + 1;
                break;
            }
            if (SameTextLocale(key, "Language")) {
                out.Language.assign(value);
            } else if (SameTextLocale(key, "Param") &&
                       out.Params.size() < static_cast<size_t>(kMaxFunctionParams)) {
                const size_t bar = value.find('|');
                TFunctionParam param;
                // The name is everything before the first '|'; with no '|', the whole value is the
                // name and the kind keeps its default.
                param.Name.assign(value.substr(0, bar));
                if (bar != std::string_view::npos)
                    param.Kind = FunctionParamKind(value.substr(bar + 1));
                out.Params.push_back(std::move(param));
            }
        }
    }
    // The body lines are joined again with CRLF, whatever the file used, and with no trailing
    // break.
    for (size_t i = bodyStart; i < lines.size(); ++i) {
        if (i > bodyStart)
            out.Body += "\r\n";
        out.Body += lines[i];
    }
    return out;
}

std::string ReplaceParamName(std::string_view body, std::string_view name, std::string_view value) {
    // An empty name returns the body unchanged, so ReplaceAll never gets an empty pattern.
    if (name.empty())
        return std::string(body);
    return ReplaceAll(body, name, value);
}

const TUserFunction* TFunctionLoader::Load(std::string_view name, IFileSource* store,
                                           std::string_view functionFolder) {
    // A hit returns the same object. Calling Load with another name replaces it, so callers must
    // not keep the pointer across a Load.
    if (!Name.empty() && SameTextLocale(name, Name))
        return &Function;
    // The cache is cleared before reading, so a failed load leaves nothing cached and the next
    // call tries again.
    Function = TUserFunction{};
    Name.clear();
    std::string bytes;
    // The store takes precedence over disk, and a nonzero load result from it means failure.
    if (store && store->FindFile(name)) {
        if (store->LoadEmbeddedToMemory(name, bytes) != 0)
            return nullptr;
    } else {
        std::string path(name);
        if (!functionFolder.empty() && !HasDrive(name))
            path = IncludeTrailingBackslash(std::string(functionFolder)) + path;
        if (path.empty() || ReadWholeFile(MapToHostPath(path), bytes) != 0)
            return nullptr;
    }
    // ReadCount grows only after a successful read.
    ++ReadCount;
    Function = ParseUserFunction(bytes);
    Name.assign(name);
    return &Function;
}

std::string UnsupportedLanguageText(std::string_view language) {
    return "Functions in the script language \"" + std::string(language) +
           "\" cannot run on this system.";
}

namespace {

// The timeout a script in another language gets: WSHTimeOut when it holds
// an integer, else none.
int ScriptTimeout(TVarStore& vars) {
    // The whole trimmed value must be an integer: "30" gives 30, while "30 s" or an empty value
    // gives 0.
    const std::string text = vars.GetVariable("WSHTimeOut");
    const std::string_view t = Trim(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return 0;
    return value;
}

void Call(TActionEval& run) {
    TActionEngine& engine = run.Engine();
    TVarStore& vars = run.Vars();
    // Parameter 1 is the function name, prepared as a file name.
    const std::string name = run.PrepareParam(1, kParamFileName, false);
    const TUserFunction* function =
        engine.Functions().Load(name, engine.Store(), engine.FunctionFolder);
    if (!function) {
        run.ReportActionError(kErrNoSuchFunction, name);
        return;
    }
    const int declared = static_cast<int>(function->Params.size());
    // Declared parameters need an exact count plus the name: two declarations need three
    // parameters. A function with no declarations accepts any count.
    if (declared > 0 && run.ParamCount() != declared + 1) {
        run.ReportActionError(kErrParamCount, {}, declared);
        return;
    }
    const bool own = SameTextLocale(function->Language, kOwnLanguage);
    // Copies: a Call inside the function replaces what the loader holds.
    std::string body = function->Body;
    const std::string language = function->Language;
    std::vector<std::pair<std::string, std::string>> locals;
    for (int i = 0; i < declared; ++i) {
        const TFunctionParam& param = function->Params[static_cast<size_t>(i)];
        // Call parameters start at 2, one after the name.
        const std::string value = run.PrepareParam(i + 2, param.Kind, true);
        // A Variable parameter is substituted in either language, so the body uses the caller's
        // variable itself rather than a copy.
        if (param.Kind == kParamVariable)
            body = ReplaceParamName(body, param.Name, TVarStore::NormalizeVarName(value));
        else if (!own)
            body = ReplaceParamName(body, param.Name, value);
        else
            locals.emplace_back(param.Name, value);
    }
    if (own) {
        // The locals are defined as "Undefined" and then set inside the callback that RunAction
        // receives.
        engine.RunAction(body, run.Flags(), kEventFunction, kFunctionSourceType, name, [&] {
            for (const auto& [local, value] : locals) {
                vars.DefineVariable(local, "Undefined", {}, true);
                vars.SetVariable(local, value);
            }
        });
        return;
    }
    // Only an error the function's own script raises stops the caller; a
    // language that cannot run here is an ordinary failure.
    IScriptLanguageHost* host = engine.ScriptLanguageHost();
    if (!host) {
        vars.SetLastErrorText(UnsupportedLanguageText(language));
        return;
    }
    // The script host returns an outcome: a script error goes to ReportScriptError, and any other
    // failure only sets LastError, as the header's comment on TScriptOutcome describes.
    const TScriptOutcome outcome = host->RunStatements(run, language, body, ScriptTimeout(vars));
    switch (outcome.Kind) {
    case TScriptOutcome::Ok:
        break;
    case TScriptOutcome::ScriptError:
        run.ReportScriptError(outcome.Message);
        break;
    case TScriptOutcome::Failure:
        vars.SetLastErrorText(outcome.Message);
        break;
    }
}

} // namespace

void RegisterFunctionCommands(TActionEngine& engine) {
    engine.SetHandler(kCmdCall, Call);
}

} // namespace qv
