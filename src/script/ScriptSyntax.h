// The text form of an action script: lines, command words, comments, labels,
// block keywords and quoted parameters, and the preparation of a parameter
// by its kind before a command's handler sees it.
#pragma once

#include "script/CommandTable.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class IFileSource;
class TVarStore;
struct TReferenceText;

// The messages of the syntax errors that stop a run.
extern const char* const kUnknownCommandText; // "I don't understand this command!"
extern const char* const kMissingQuoteText;   // "This expression is missing a quotation mark."
extern const char* const kParamCountText;     // "This action requires %s parameter(s)."

// The lines of a script, split at CR, LF or CR LF; numbered from 1 by position.
std::vector<std::string_view> SplitScriptLines(std::string_view text);

enum class TLineKind : uint8_t { kEmpty, kComment, kLabel, kKeyword, kCommand };
enum TBlockKeyword : uint8_t {
    kKeywordNone,
    kKeywordDebugOff,
    kKeywordDebugOn,
    kKeywordElse,
    kKeywordEndIf,
    kKeywordEndWhile,
    kKeywordEndLoop,
};

struct TScriptLine {
    TLineKind Kind = TLineKind::kEmpty;
    std::string_view Text;  // the line without leading blanks and control characters
    std::string_view Word;  // the command word (or ".comment", ":label")
    std::string_view Label; // a label's name, after its colon
    TBlockKeyword Keyword = kKeywordNone;
};

// Classifies one line; a Command line still has to be looked up.
TScriptLine ClassifyLine(std::string_view line);

// The texts between pairs of double quotes, at most 10; false when a quote
// is left open before the tenth parameter closed.
bool SplitParameters(std::string_view line, std::vector<std::string>& params);
bool SplitParameters(std::string_view line, std::vector<std::string_view>& params);

// Empty when `count` parameters suit the command, else the message. Call
// takes any number from 1 up; its function decides.
std::string CheckParameterCount(const TCommandRef& command, size_t count);
bool ParameterCountFits(const TCommandRef& command, size_t count);

// The texts 12, " 3.5 " and -4 are plain numbers; 2-1 and 3*4 are not.
bool IsPlainNumber(std::string_view text, char decimalSeparator);

struct TPreparedParameter {
    std::string Text;
    bool Literal = false; // written with a leading "!": compare as text, exactly
};

// Prepares a raw parameter by its kind: substitution, the literal mark,
// expression evaluation (kinds 3 and 4, when `evaluate` is set), embedded
// file names (5 and 10) and data-file names (7). `store` may be null.
TPreparedParameter PrepareParameter(std::string_view raw, int kind, bool evaluate, TVarStore& vars,
                                    const IFileSource* store, char decimalSeparator);
// The same into `out`, reusing its buffer. `cut`, when given, is `raw` as
// SplitReferences cut it, and spares the substitution its search.
void PrepareParameter(std::string_view raw, int kind, bool evaluate, TVarStore& vars,
                      const IFileSource* store, char decimalSeparator, TPreparedParameter& out,
                      const TReferenceText* cut = nullptr);

} // namespace qv
