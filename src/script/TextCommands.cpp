// The commands that measure, cut, search and split texts. Texts are bytes and
// positions count bytes from 1. Every search runs in time linear in the text
// and the pattern, whatever either holds, so a script cannot stall the
// window with an unlucky pattern over a text of several megabytes.
#include "script/ValueCommands.h"

#include "common/ErrorText.h"
#include "common/TextUtils.h"
#include "script/ActionEval.h"
#include "script/Vars.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qv {

namespace {

// The largest text StrReplace builds. The texts come from a 32-bit program
// that could never hold more; a bigger result fails with "Not enough memory!"
// instead of exhausting the machine.
constexpr size_t kMaxTextResult = size_t{1} << 30;
constexpr int kOutOfMemoryCode = 8;

// Knuth-Morris-Pratt, with memchr to jump to the next candidate while nothing
// is matched: fast on ordinary text and never worse than linear.
class TTextFinder {
public:
    explicit TTextFinder(std::string_view pattern) : Pattern(pattern), Border(pattern.size(), 0) {
        for (size_t i = 1, k = 0; i < Pattern.size(); ++i) {
            while (k > 0 && Pattern[i] != Pattern[k])
                k = Border[k - 1];
            if (Pattern[i] == Pattern[k])
                ++k;
            Border[i] = k;
        }
    }

    // The first occurrence at or after `from`; npos when there is none. An
    // empty pattern is never found.
    size_t Find(std::string_view text, size_t from) const {
        const size_t m = Pattern.size();
        if (m == 0 || from >= text.size() || text.size() - from < m)
            return std::string_view::npos;
        size_t q = 0;
        for (size_t i = from; i < text.size(); ++i) {
            if (q == 0) {
                const void* hit = std::memchr(text.data() + i, Pattern[0], text.size() - i);
                if (!hit)
                    return std::string_view::npos;
                i = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
                q = 1;
            } else {
                while (q > 0 && text[i] != Pattern[q])
                    q = Border[q - 1];
                if (text[i] == Pattern[q])
                    ++q;
            }
            if (q == m)
                return i + 1 - m;
        }
        return std::string_view::npos;
    }

private:
    std::string_view Pattern;
    std::vector<size_t> Border; // the longest proper border of each prefix
};

void StrLen(TActionEval& run) {
    StoreResult(run, 2, std::to_string(run.Param(1).size()));
}

// SubStr: a start below 1 counts as 1; past the end, or a negative count,
// gives empty text; a count past the end stops there.
void SubStr(TActionEval& run) {
    const std::string& text = run.Param(1);
    const int64_t size = static_cast<int64_t>(text.size());
    const int64_t start = std::max<int64_t>(IntParam(run, 2), 1);
    const int64_t count = IntParam(run, 3);
    std::string_view part;
    if (start <= size && count > 0)
        part = std::string_view(text).substr(
            static_cast<size_t>(start - 1), static_cast<size_t>(std::min(count, size - start + 1)));
    StoreResult(run, 4, part);
}

// StrDel: a start outside the text or a count of 0 or less removes nothing.
void StrDel(TActionEval& run) {
    std::string text = run.Param(1);
    const int64_t size = static_cast<int64_t>(text.size());
    const int64_t start = IntParam(run, 2);
    const int64_t count = IntParam(run, 3);
    if (start >= 1 && start <= size && count > 0)
        text.erase(static_cast<size_t>(start - 1),
                   static_cast<size_t>(std::min(count, size - start + 1)));
    StoreResult(run, 4, text);
}

// StrIns: before the byte at the position; clamped to the front and the end.
void StrIns(TActionEval& run) {
    std::string text = run.Param(2);
    const int64_t position = IntParam(run, 3);
    const size_t at = position < 1 ? 0 : std::min(static_cast<size_t>(position - 1), text.size());
    text.insert(at, run.Param(1));
    StoreResult(run, 4, text);
}

// SearchStr: "CaseSensitive" compares exactly; otherwise each text is
// upper-cased unless it carries the literal mark.
void SearchStr(TActionEval& run) {
    std::string search = run.Param(1);
    std::string text = run.Param(2);
    if (!HasOption(run.Param(4), "CaseSensitive")) {
        if (!run.Literal(1))
            search = AnsiUpperCase(search);
        if (!run.Literal(2))
            text = AnsiUpperCase(text);
    }
    const size_t at = TTextFinder(search).Find(text, 0);
    StoreResult(run, 3, at == std::string::npos ? "0" : std::to_string(at + 1));
}

// StrReplace: left to right, without overlaps, the inserted replacement never
// searched again. Without the literal mark or "CaseSensitive" the search
// ignores case; upper-casing keeps every byte in its place, so the positions
// found in the upper-cased copy hold for the text itself.
void StrReplace(TActionEval& run) {
    const std::string& text = run.Param(1);
    const std::string& search = run.Param(2);
    const std::string& replacement = run.Param(3);
    if (search.empty() || search.size() > text.size()) {
        StoreResult(run, 4, text);
        return;
    }
    const bool exact = run.Literal(2) || HasOption(run.Param(5), "CaseSensitive");
    const std::string folded = exact ? std::string() : AnsiUpperCase(text);
    const std::string foldedSearch = exact ? std::string() : AnsiUpperCase(search);
    const std::string_view haystack = exact ? std::string_view(text) : std::string_view(folded);
    const TTextFinder finder(exact ? std::string_view(search) : std::string_view(foldedSearch));

    std::vector<size_t> hits;
    for (size_t at = finder.Find(haystack, 0); at != std::string::npos;
         at = finder.Find(haystack, at + search.size()))
        hits.push_back(at);
    const long double size =
        static_cast<long double>(text.size()) +
        static_cast<long double>(hits.size()) * (static_cast<long double>(replacement.size()) -
                                                 static_cast<long double>(search.size()));
    if (size > static_cast<long double>(kMaxTextResult)) {
        run.Vars().SetLastErrorText(ErrorText(kOutOfMemoryCode));
        return;
    }

    std::string out;
    out.reserve(static_cast<size_t>(size));
    size_t pos = 0;
    for (size_t at : hits) {
        out.append(text, pos, at - pos);
        out += replacement;
        pos = at + search.size();
    }
    out.append(text, pos);
    StoreResult(run, 4, out);
}

// StrParse: the pieces before each delimiter are elements 1, 2 …, empty ones
// included (assigning empty text removes them, but they count); what follows
// the last delimiter is one more element unless it is empty. Elements of an
// earlier, longer split are left alone.
void StrParse(TActionEval& run) {
    const std::string& text = run.Param(1);
    const std::string& delimiter = run.Param(2);
    const std::string& array = run.Param(3);
    TVarStore& vars = run.Vars();
    const TTextFinder finder(delimiter);
    // Counting first lets the index take all new elements without growing,
    // and each element's slot is fetched while the one before is stored.
    size_t pieces = 0;
    for (size_t at = finder.Find(text, 0); at != std::string::npos;
         at = finder.Find(text, at + delimiter.size()))
        ++pieces;
    vars.Globals().Reserve(vars.Globals().Count() + pieces + 1);
    int64_t count = 0;
    size_t pos = 0;
    std::string name = array + "1", next;
    auto store = [&](std::string_view piece) {
        next.assign(array);
        next += std::to_string(count + 2);
        vars.Globals().Prefetch(next);
        vars.SetVariable(name, piece);
        ++count;
        name.swap(next);
    };
    for (size_t at = finder.Find(text, 0); at != std::string::npos; at = finder.Find(text, pos)) {
        store(std::string_view(text).substr(pos, at - pos));
        pos = at + delimiter.size();
    }
    if (pos < text.size())
        store(std::string_view(text).substr(pos));
    StoreResult(run, 4, std::to_string(count));
}

} // namespace

int32_t IntParam(const TActionEval& run, int index) {
    int32_t value = 0;
    return ParseInt32(run.Param(index), value) ? value : 0;
}

void StoreResult(TActionEval& run, int index, std::string_view value) {
    run.Vars().SetVariable(run.Param(index), value);
}

bool HasOption(std::string_view options, std::string_view word) {
    if (options.size() < word.size())
        return false;
    return AnsiUpperCase(options).find(AnsiUpperCase(word)) != std::string::npos;
}

void RegisterTextCommands(TActionEngine& engine) {
    engine.SetHandler(kCmdStrLen, StrLen);
    engine.SetHandler(kCmdStrUpper,
                      [](TActionEval& run) { StoreResult(run, 2, AnsiUpperCase(run.Param(1))); });
    engine.SetHandler(kCmdStrLower,
                      [](TActionEval& run) { StoreResult(run, 2, AnsiLowerCase(run.Param(1))); });
    engine.SetHandler(kCmdSubStr, SubStr);
    engine.SetHandler(kCmdStrDel, StrDel);
    engine.SetHandler(kCmdStrIns, StrIns);
    engine.SetHandler(kCmdSearchStr, SearchStr);
    engine.SetHandler(kCmdStrReplace, StrReplace);
    engine.SetHandler(kCmdStrParse, StrParse);
}

} // namespace qv
