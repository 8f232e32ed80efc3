// User functions: script files a publication carries, which Call loads and
// runs with parameters. A file may begin with a header:
//
//   {Quarvel Function}
//   Language=JScript
//   Param=[Total]|Variable
//   Param=Count|Number
//   {End}
//
// and the rest is the body, either action lines of the publication's own
// language or statements of another script language, which a script host
// of the window layer runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class IFileSource;
class TActionEval;

// The language of a function without a "Language" line: the action language.
constexpr std::string_view kOwnLanguage = "Quarvel";
// More declarations than this are ignored.
constexpr int kMaxFunctionParams = 9;

struct TFunctionParam {
    std::string Name; // as the body writes it, say "[Result]" or "Count"
    uint8_t Kind = 1; // a parameter kind (Text, Number, Mixed, FileName, Variable, DataFile)
};

struct TUserFunction {
    std::string Body;
    std::string Language{kOwnLanguage};
    std::vector<TFunctionParam> Params;
};

// The kind a declaration's kind name stands for; anything unknown is Text.
uint8_t FunctionParamKind(std::string_view kindName);

// Reads a function file: its header, when the first line opens one, and the body.
TUserFunction ParseUserFunction(std::string_view text);

// The body with every occurrence of `name` replaced by `value` (exact case).
std::string ReplaceParamName(std::string_view body, std::string_view name, std::string_view value);

// Keeps the last function loaded, so that calling it again reads nothing.
class TFunctionLoader {
public:
    // The function named `name`: the one loaded last when the name is the
    // same (any case); otherwise read from the store when it holds the name,
    // else from disk (in a preview run, a name without a drive is taken
    // from `functionFolder`). Null when the file cannot be read.
    const TUserFunction* Load(std::string_view name, IFileSource* store,
                              std::string_view functionFolder = {});
    const std::string& LoadedName() const { return Name; }
    // How many files were read so far.
    int Reads() const { return ReadCount; }

private:
    TUserFunction Function;
    std::string Name;
    int ReadCount = 0;
};

// How a script in another language ended.
struct TScriptOutcome {
    enum TKind : uint8_t {
        Ok,
        ScriptError, // the language reported an error: the calling action stops
        Failure,     // anything else (no engine for the language): LastError, and
                     // the calling action goes on
    };
    TKind Kind = Ok;
    std::string Message;
    int Line = 0;
};

// Runs function bodies written in a script language other than the action
// language. The window layer provides it; without one, such a function
// fails with LastError and the caller goes on.
class IScriptLanguageHost {
public:
    virtual ~IScriptLanguageHost() = default;
    // `language` as the header gives it ("JScript" …); `timeoutMs` above 0
    // bounds the run.
    virtual TScriptOutcome RunStatements(TActionEval& caller, std::string_view language,
                                         std::string_view statements, int timeoutMs) = 0;
};

// LastError for a function in a language that nothing here can run.
std::string UnsupportedLanguageText(std::string_view language);

} // namespace qv
