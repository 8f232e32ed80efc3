// A script text read once: its lines classified, command words resolved,
// parameters split as written, labels indexed and loop partners found.
//
// Why caching is safe: everything here is a function of the text alone,
// except the resolved commands, which also depend on the registry, and the
// ready parameters, which also depend on the decimal separator. The
// registry's generation is kept, and a stale entry is read again (runs that
// are already going look their words up afresh); the separator is kept too,
// and a text is cached once per separator (runs that are already going take
// the script read under the new one). What depends on the moment
// of execution (substitution, expression evaluation, file mapping, the
// parameter count check against the record) is not cached; references only
// remember where their variable was found, which holds while the variable
// lists keep their stamps (TVarRef) and is looked up again otherwise. A syntax
// error found while reading is only stored on its line and reported when
// that line is reached, as if the line were read then.
#pragma once

#include "common/TextUtils.h"
#include "script/CommandTable.h"
#include "script/ScriptSyntax.h"
#include "script/Vars.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

// Built-in commands the evaluator itself treats specially.
enum TFlowTag : uint8_t {
    kFlowNone,
    kFlowIf,    // If and IfEx: counted while skipping a then- or else-part
    kFlowWhile, // While and WhileEx: counted while skipping a While body
    kFlowLoop,  // Loop: counted while skipping a Loop body
};

struct TParsedLine {
    TLineKind Kind = TLineKind::kEmpty;
    TBlockKeyword Keyword = kKeywordNone;
    std::string UpperWord;
    TCommandRef Command; // null for an unknown word
    TFlowTag Flow = kFlowNone;
    bool SelfPrepared = false; // the handler prepares its own parameters
    // The handler prepares the parameters itself when it needs them, or
    // reads them faster through HandlerCache (If, While, Loop, Math).
    bool Lazy = false;
    bool Navigation = false;              // a page navigation command
    bool QuoteError = false;              // a quote left open
    std::vector<std::string_view> Params; // as written, between the quotes
    // Parameters without a reference prepare the same way every time: they
    // are prepared once here (bit i of ReadyMask set for parameter i + 1).
    // File names are left out, since they depend on the store.
    std::vector<TPreparedParameter> Ready;
    uint16_t ReadyMask = 0;
    // Parameters whose references are all plain, cut into pieces once; each
    // name remembers where it was found (null where a parameter is not cut).
    std::vector<TReferenceText> Cuts;
    const TReferenceText* Cut(size_t i) const {
        return i < Cuts.size() && !Cuts[i].Pieces.empty() ? &Cuts[i] : nullptr;
    }
    // The While/WhileEx and the Loop line that the upward search from the
    // line above finds (0 when there is none): the partner of an EndWhile or
    // EndLoop on this line, the block an ExitWhile or ExitLoop leaves.
    int WhileAbove = 0;
    int LoopAbove = 0;
    // What a handler worked out about this line the first time it ran it,
    // tagged with the command's identifier; a function of the text and the
    // ready parameters, so it holds while TActionEval::ReadyParamsValid.
    mutable int HandlerCacheTag = 0;
    mutable std::shared_ptr<void> HandlerCache;
};

// The cache a handler keeps on `line` under `tag` (its command's
// identifier), made by `build` the first time.
template <class T, class Build> T& HandlerCacheOf(const TParsedLine& line, int tag, Build build) {
    if (line.HandlerCacheTag != tag || !line.HandlerCache) {
        auto cache = std::make_shared<T>();
        build(*cache);
        line.HandlerCache = cache;
        line.HandlerCacheTag = tag;
    }
    return *static_cast<T*>(line.HandlerCache.get());
}

// The text of ready parameter `i` of `line`; null when it is not ready.
inline const TPreparedParameter* ReadyParam(const TParsedLine& line, size_t i) {
    return i < line.Ready.size() && (line.ReadyMask >> i) & 1u ? &line.Ready[i] : nullptr;
}

struct TParsedScript {
    std::string Text;
    std::vector<std::string_view> RawLines; // as written
    std::vector<TParsedLine> Lines;         // Lines[0] is line 1
    uint64_t RegistryGeneration = 0;
    char DecimalSeparator = '.'; // the one the ready parameters were prepared with
    // Right-trimmed lines that begin with ":", first occurrence, any case.
    std::unordered_map<std::string_view, int, TAnsiCaseHash, TAnsiCaseEqual> Labels;

    // The line of a label (":" is put in front when missing); 0 for none.
    int FindLabel(std::string_view label) const;
};

// Reads `text` (copied into the result) against the registry. `vars` is
// only passed on to preparation, which never needs it for the parameters it
// prepares in advance.
std::shared_ptr<TParsedScript> ParseScript(std::string_view text, const TCommandRegistry& registry,
                                           TVarStore& vars, char decimalSeparator);

// Looks the line's word up in the registry as it is now and sets the
// command and the tags that follow from it.
void ResolveCommand(TParsedLine& line, const TCommandRegistry& registry);

} // namespace qv
