/*
 * Reads a script text once into a TParsedScript. ParseScript copies the text into the script and
 * splits the lines from that copy. It classifies each line and indexes its label. For a command
 * line it also resolves the command, splits the parameters, prepares the parameters that have no
 * reference and cuts the ones that do. A final pass, FindOpeners, gives every line the number of
 * its enclosing While and Loop line. ResolveCommand is public so that a line can be resolved again
 * against a newer registry.
 */
#include "script/ParsedScript.h"

namespace qv {

namespace {

// The words the upward search for a block's opener counts.
enum TSearchWord : uint8_t { kNotCounted, kWhileOpener, kWhileCloser, kLoopOpener, kLoopCloser };

// Expects the upper-cased word. The Ex forms count like the plain ones, so a WhileEx can be closed
// by an EndWhile.
TSearchWord SearchWordOf(std::string_view upper) {
    if (upper == "WHILE" || upper == "WHILEEX")
        return kWhileOpener;
    if (upper == "ENDWHILE" || upper == "ENDWHILEEX")
        return kWhileCloser;
    if (upper == "LOOP")
        return kLoopOpener;
    if (upper == "ENDLOOP")
        return kLoopCloser;
    return kNotCounted;
}

// The upward search from a line counts closers and takes the first opener
// that no closer below it claimed; walking down with a stack per kind gives
// every line's answer in one pass (a closer with nothing to claim changes
// nothing, as the upward counter would have it run past line 1).
void FindOpeners(TParsedScript& script) {
    std::vector<int> whiles, loops;
    for (size_t i = 0; i < script.Lines.size(); ++i) {
        TParsedLine& line = script.Lines[i];
        line.WhileAbove = whiles.empty() ? 0 : whiles.back();
        line.LoopAbove = loops.empty() ? 0 : loops.back();
        // Numbers are 1-based so that 0 can mean no opener.
        const int number = static_cast<int>(i) + 1;
        switch (SearchWordOf(line.UpperWord)) {
        case kWhileOpener:
            whiles.push_back(number);
            break;
        case kWhileCloser:
            if (!whiles.empty())
                whiles.pop_back();
            break;
        case kLoopOpener:
            loops.push_back(number);
            break;
        case kLoopCloser:
            if (!loops.empty())
                loops.pop_back();
            break;
        case kNotCounted:
            break;
        }
    }
}

} // namespace

int TParsedScript::FindLabel(std::string_view label) const {
    std::string key;
    // "Start" is looked up as ":Start", and ":Start" is used as it is. An empty label becomes ":".
    // The map compares without case.
    if (label.empty() || label[0] != ':') {
        key.reserve(label.size() + 1);
        key += ':';
        key += label;
        label = key;
    }
    auto it = Labels.find(label);
    return it == Labels.end() ? 0 : it->second;
}

// Every tag is reset first, so resolving a line again after a registry change leaves nothing
// stale. Unknown words and commands outside the built-in group keep all tags off.
void ResolveCommand(TParsedLine& line, const TCommandRegistry& registry) {
    line.Command = registry.FindCommand(line.UpperWord);
    line.Flow = kFlowNone;
    line.SelfPrepared = false;
    line.Lazy = false;
    line.Navigation = false;
    if (!line.Command || line.Command.Group->Type != kGroupBuiltIn)
        return;
    const int id = line.Command.Record->Id;
    if (id == kCmdIf || id == kCmdIfEx)
        line.Flow = kFlowIf;
    else if (id == kCmdWhile || id == kCmdWhileEx)
        line.Flow = kFlowWhile;
    else if (id == kCmdLoop)
        line.Flow = kFlowLoop;
    // These handlers prepare their own parameters, but PrepareInAdvance still fills Ready for
    // them.
    line.SelfPrepared = id == kCmdSetVar || id == kCmdCall || id == kCmdDefineVar ||
                        id == kCmdIfEx || id == kCmdWhileEx;
    line.Lazy = id == kCmdMath || id == kCmdIf || id == kCmdWhile || id == kCmdLoop;
    const TBuiltInCommand* builtIn = FindBuiltInCommand(id);
    // An id missing from the built-in table gives a null pointer, and Navigation stays false.
    line.Navigation = builtIn && builtIn->Area == TCommandArea::kPages;
}

namespace {

void PrepareInAdvance(TParsedLine& line, TVarStore& vars, char sep) {
    line.ReadyMask = 0;
    // Cleared so that a new preparation never keeps a parameter prepared before.
    line.Ready.clear();
    // Self-prepared commands get them too: a handler that prepares a
    // parameter by its table kind, with evaluation, is given the ready one.
    if (!line.Command || line.QuoteError)
        return;
    const TCommandRecord& record = *line.Command.Record;
    line.Ready.resize(line.Params.size());
    // Ready has one entry per written parameter, but only entries whose ReadyMask bit is set hold
    // prepared text. Parameters beyond MaxParams are never prepared.
    for (size_t i = 0; i < line.Params.size() && i < record.MaxParams; ++i) {
        const int kind = record.Kinds[i];
        const bool fileName = kind == kParamFileName || kind == kParamUnnamedFile;
        // A "[" may start a reference, whose value changes from run to run, so such parameters are
        // left for the run.
        if (fileName || line.Params[i].find('[') != std::string_view::npos)
            continue;
        PrepareParameter(line.Params[i], kind, true, vars, nullptr, sep, line.Ready[i]);
        line.ReadyMask = static_cast<uint16_t>(line.ReadyMask | (1u << i));
    }
}

// Cuts stays empty while no parameter contains "[". On the first such parameter it is sized to all
// parameters, so that Cuts[i] matches parameter i; the untouched entries have no pieces, and Cut
// returns null for them.
void CutReferences(TParsedLine& line) {
    line.Cuts.clear();
    for (size_t i = 0; i < line.Params.size(); ++i) {
        if (line.Params[i].find('[') == std::string_view::npos)
            continue;
        line.Cuts.resize(line.Params.size());
        SplitReferences(line.Params[i], line.Cuts[i]);
    }
}

} // namespace

std::shared_ptr<TParsedScript> ParseScript(std::string_view text, const TCommandRegistry& registry,
                                           TVarStore& vars, char decimalSeparator) {
    auto script = std::make_shared<TParsedScript>();
    script->DecimalSeparator = decimalSeparator;
    script->Text = std::string(text);
    // Keeping the generation lets a cached script whose registry has changed be found and read
    // again.
    script->RawLines = SplitScriptLines(script->Text);
    script->RegistryGeneration = registry.Generation();
    script->Lines.resize(script->RawLines.size());
    for (size_t i = 0; i < script->RawLines.size(); ++i) {
        const std::string_view raw = script->RawLines[i];
        TParsedLine& line = script->Lines[i];
        const TScriptLine syntax = ClassifyLine(raw);
        line.Kind = syntax.Kind;
        line.Keyword = syntax.Keyword;
        line.UpperWord = AnsiUpperCase(syntax.Word);
        if (!raw.empty() && raw[0] == ':')
            script->Labels.try_emplace(TrimRight(raw), static_cast<int>(i) + 1);
        if (line.Kind != TLineKind::kCommand)
            continue;
        ResolveCommand(line, registry);
        // A quote left open is only recorded here. Preparation then skips the line, and the error
        // surfaces when the line runs.
        line.QuoteError = !SplitParameters(syntax.Text, line.Params);
        PrepareInAdvance(line, vars, decimalSeparator);
        CutReferences(line);
    }
    // Runs after the loop because it needs the UpperWord of every line.
    FindOpeners(*script);
    return script;
}

} // namespace qv
