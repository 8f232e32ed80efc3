/*
 * Turns script text into lines, sorts each line into comment, label, block keyword or command,
 * cuts a line's quoted parameters and checks their count. It also prepares one parameter for its
 * kind. Variables are substituted and a leading "!" literal mark is taken off. Number expressions
 * are evaluated, and file names are mapped through the file source.
 */
#include "script/ScriptSyntax.h"

#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "script/MathEval.h"
#include "script/Vars.h"
#include "system/FileSource.h"

namespace qv {

const char* const kUnknownCommandText = "I don't understand this command!";
const char* const kMissingQuoteText = "This expression is missing a quotation mark.";
const char* const kParamCountText = "This action requires %s parameter(s).";

namespace {

const std::pair<const char*, TBlockKeyword> kKeywords[] = {
    {"DEBUGOFF", kKeywordDebugOff}, {"DEBUGON", kKeywordDebugOn},   {"ELSE", kKeywordElse},
    {"ENDIF", kKeywordEndIf},       {"ENDWHILE", kKeywordEndWhile}, {"ENDLOOP", kKeywordEndLoop},
};

} // namespace

// A line ends at CR, LF or CRLF, so "a\n\nb" gives "a", "", "b". A final break adds no empty line.
// The views point into `text`, which must outlive them.
std::vector<std::string_view> SplitScriptLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        // CRLF counts as one break; a lone CR still ends a line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

TScriptLine ClassifyLine(std::string_view line) {
    TScriptLine out;
    size_t lead = 0;
    while (lead < line.size() && static_cast<unsigned char>(line[lead]) <= ' ')
        ++lead;
    out.Text = line.substr(lead);
    const std::string_view trimmed = Trim(out.Text);
    if (trimmed.empty())
        return out;
    // The word ends at the first space or quote, but only on a line that has both.
    const size_t space = trimmed.find(' ');
    const size_t quote = trimmed.find('"');
    // For example, `Set "x"` gives "Set". `Goto End` has no quote, so the word is the whole
    // trimmed line. `Say"hi"` has no space, so the word is `Say"hi"`.
    out.Word = space != std::string_view::npos && quote != std::string_view::npos
                   ? trimmed.substr(0, std::min(space, quote))
                   : trimmed;
    if (out.Word.empty()) {
        out.Kind = TLineKind::kCommand; // a line that opens with a quote: no such command
        return out;
    }
    if (out.Word[0] == '.') {
        out.Kind = TLineKind::kComment;
        return out;
    }
    if (out.Word[0] == ':') {
        out.Kind = TLineKind::kLabel;
        // ":Start" gives the label "Start".
        out.Label = out.Word.substr(1);
        return out;
    }
    for (const auto& [word, keyword] : kKeywords)
        if (SameTextLocale(out.Word, word)) {
            out.Kind = TLineKind::kKeyword;
            out.Keyword = keyword;
            return out;
        }
    out.Kind = TLineKind::kCommand;
    return out;
}

namespace {

// Each pair of quotes gives one parameter, and text outside quotes is dropped. Collecting stops at
// kMaxParams, and quotes after that are not checked. False when a quote is left open: `X "a" "b`
// gives ["a"] and false.
template <typename TText> bool SplitInto(std::string_view line, std::vector<TText>& params) {
    params.clear();
    size_t open = std::string_view::npos;
    for (size_t i = 0; i < line.size() && params.size() < kMaxParams; ++i) {
        if (line[i] != '"')
            continue;
        if (open == std::string_view::npos) {
            open = i;
        } else {
            params.emplace_back(line.substr(open + 1, i - open - 1));
            open = std::string_view::npos;
        }
    }
    return open == std::string_view::npos;
}

} // namespace

bool SplitParameters(std::string_view line, std::vector<std::string>& params) {
    return SplitInto(line, params);
}

bool SplitParameters(std::string_view line, std::vector<std::string_view>& params) {
    return SplitInto(line, params);
}

bool ParameterCountFits(const TCommandRef& command, size_t count) {
    const TCommandRecord& rec = *command.Record;
    // The built-in Call needs only one parameter or more, with no upper limit.
    const bool call = command.Group && command.Group->Type == kGroupBuiltIn && rec.Id == kCmdCall;
    return call ? count >= 1 : (count >= rec.MinParams && count <= rec.MaxParams);
}

std::string CheckParameterCount(const TCommandRef& command, size_t count) {
    if (ParameterCountFits(command, count))
        return {};
    // The message names only MinParams, even when there are too many parameters.
    return ReplaceAll(kParamCountText, "%s", std::to_string(command.Record->MinParams));
}

// Only the characters are checked, not their order: "1,5" with sep ',' passes, "2+3" fails, and
// "..." passes too.
bool IsPlainNumber(std::string_view text, char sep) {
    if (text.empty())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool ok =
            c == ' ' || (c >= '0' && c <= '9') || c == '.' || c == sep || (i == 0 && c == '-');
        if (!ok)
            return false;
    }
    return true;
}

TPreparedParameter PrepareParameter(std::string_view raw, int kind, bool evaluate, TVarStore& vars,
                                    const IFileSource* store, char sep) {
    TPreparedParameter out;
    PrepareParameter(raw, kind, evaluate, vars, store, sep, out);
    return out;
}

void PrepareParameter(std::string_view raw, int kind, bool evaluate, TVarStore& vars,
                      const IFileSource* store, char sep, TPreparedParameter& out,
                      const TReferenceText* cut) {
    out.Literal = false;
    const bool fileKind =
        kind == kParamFileName || kind == kParamDataFile || kind == kParamUnnamedFile;
    // A precut reference text counts as a reference even when `raw` has no "[".
    const bool hasReference = cut || raw.find('[') != std::string_view::npos;
    if (!hasReference) {
        out.Text.assign(raw);
    } else if (cut && !fileKind) {
        vars.SubstituteInto(*cut, kind == kParamNumber, kind == kParamVariable, out.Text);
    } else if (fileKind) {
        // File names are trimmed before substitution, and PreviewFilePath replaces them only when
        // it answers non-empty.
        out.Text = vars.SubstituteVariables(Trim(raw));
        if (store)
            if (std::string mapped = store->PreviewFilePath(out.Text); !mapped.empty())
                out.Text = std::move(mapped);
    } else {
        out.Text = vars.SubstituteVariables(raw, kind == kParamNumber, kind == kParamVariable);
    }

    const bool markable = kind == kParamText || kind == kParamShownText || kind == kParamNumber ||
                          kind == kParamMixed || fileKind;
    // This runs after substitution, so a variable whose value opens with "!" also marks the text
    // literal. A literal skips evaluation and file resolution below.
    if (markable && !out.Text.empty() && out.Text[0] == '!') {
        out.Text.erase(0, 1);
        out.Literal = true;
    }

    // "42" or "-1.5" is kept as is, while "2*3" is evaluated. On a syntax error the text stays
    // unevaluated.
    if ((kind == kParamNumber || kind == kParamMixed) && evaluate && !out.Literal &&
        out.Text.size() > 1 && !IsPlainNumber(out.Text, sep)) {
        TExpressionResult r = EvaluateExpression(out.Text, -1, sep);
        if (!r.SyntaxError)
            out.Text = std::move(r.Text);
    }
    // Only a name written directly, with no reference, no literal mark and no drive, is resolved
    // as an embedded file.
    if ((kind == kParamFileName || kind == kParamUnnamedFile) && store && !out.Text.empty() &&
        !hasReference && !out.Literal && !HasDrive(out.Text))
        out.Text = store->ResolveEmbeddedName(out.Text);
    // A data file keeps just its file name part.
    if (kind == kParamDataFile && !hasReference && !out.Literal)
        out.Text = ExtractFileName(out.Text);
}

} // namespace qv
