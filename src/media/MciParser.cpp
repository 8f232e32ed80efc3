/*
 * Turns one media control command string into a TMciRequest. SplitMciWords cuts the text into
 * words and keeps double-quoted runs together. ParseMciCommand then resets the request and matches
 * the first word against the supported verbs, then against the known but unsupported ones. It
 * takes the second word as the device and hands the rest to ParseArguments through a TWordReader.
 * ParseArguments accepts keywords by verb, fills the request and stops at the first error number;
 * after the loop it checks that each verb got the parameters it cannot do without.
 */
#include "media/MciParser.h"

#include "common/TextUtils.h"
#include "media/MciErrors.h"

#include <array>
#include <utility>

namespace qv {

namespace {

struct TVerbName {
    const char* Name;
    TMciVerb Verb;
};

// Verb lookup is an exact match on the lower-cased first word; kUnsupportedVerbs is searched only
// when no entry here matches.
constexpr std::array<TVerbName, 13> kVerbs{{
    {"open", TMciVerb::Open},
    {"close", TMciVerb::Close},
    {"play", TMciVerb::Play},
    {"stop", TMciVerb::Stop},
    {"pause", TMciVerb::Pause},
    {"resume", TMciVerb::Resume},
    {"seek", TMciVerb::Seek},
    {"status", TMciVerb::Status},
    {"set", TMciVerb::Set},
    {"window", TMciVerb::Window},
    {"put", TMciVerb::Put},
    {"where", TMciVerb::Where},
    {"capability", TMciVerb::Capability},
}};

// Commands of the system's command table that this layer does not carry
// out: they are known words, so they fail as unsupported, not as unknown.
constexpr const char* kUnsupportedVerbs[] = {
    "record",  "save",      "cue",         "step",     "capture",  "load",     "info",
    "sysinfo", "break",     "sound",       "delete",   "cut",      "copy",     "paste",
    "freeze",  "unfreeze",  "update",      "realize",  "setaudio", "setvideo", "spin",
    "escape",  "configure", "list",        "monitor",  "reserve",  "restore",  "signal",
    "undo",    "redo",      "settimecode", "settuner", "quality",  "setfile",
};

// The words that follow the device, one at a time.
class TWordReader {
public:
    // Lower, Take and TakeLower index the current word without a bounds check, so every caller
    // tests AtEnd first; Lower only peeks, while both Take calls advance Pos by one.
    explicit TWordReader(std::vector<std::string> words) : Words(std::move(words)) {}
    bool AtEnd() const { return Pos >= Words.size(); }
    std::string Lower() const { return AnsiLowerCase(Words[Pos]); }
    std::string Take() { return Words[Pos++]; }
    std::string TakeLower() { return AnsiLowerCase(Words[Pos++]); }

private:
    std::vector<std::string> Words;
    size_t Pos = 0;
};

// Fails with kMciMissingParameter when the keyword was the last word, and with kMciBadInteger when
// ParseMciInteger rejects the word; value is written only on success.
int TakeInteger(TWordReader& words, uint32_t& value) {
    if (words.AtEnd())
        return kMciMissingParameter;
    return ParseMciInteger(words.Take(), value) ? kMciOk : kMciBadInteger;
}

// A signed rectangle word of "put ... at": MCI reads these as signed.
int TakeCoordinate(TWordReader& words, int32_t& value) {
    if (words.AtEnd())
        return kMciMissingParameter;
    std::string word = words.Take();
    // The sign is split off by hand because ParseMciInteger rejects signs. Example: "-5" gives
    // magnitude 5 and value -5, while "-" alone leaves an empty word, which fails. The 0x7FFFFFFF
    // cap keeps the negation inside int32_t, so "-2147483648" is rejected.
    const bool negative = !word.empty() && word[0] == '-';
    uint32_t magnitude = 0;
    if (!ParseMciInteger(std::string_view(word).substr(negative ? 1 : 0), magnitude) ||
        magnitude > 0x7FFFFFFFu)
        return kMciBadInteger;
    value = negative ? -int32_t(magnitude) : int32_t(magnitude);
    return kMciOk;
}

// The word after a keyword into `into`, which must not be set yet;
// `missing` when there is none.
int TakeWord(TWordReader& words, std::string& into, bool lower, int missing) {
    // The end check comes before the duplicate check, so a repeated keyword that is also the last
    // word reports `missing`, not kMciDuplicateFlags. Emptiness is what marks "not set", so a
    // field holding an empty quoted word counts as unset.
    if (words.AtEnd())
        return missing;
    if (!into.empty())
        return kMciDuplicateFlags;
    into = lower ? words.TakeLower() : words.Take();
    return kMciOk;
}

// Each flag may appear once: "notify notify" fails with kMciDuplicateFlags.
int TakeFlag(bool& flag) {
    if (flag)
        return kMciDuplicateFlags;
    flag = true;
    return kMciOk;
}

// The words after the device, by verb.
int ParseArguments(TWordReader& words, TMciRequest& r) {
    // Words that no keyword claims are gathered here for status, capability, where and put, and
    // joined into Item only after the loop.
    std::vector<std::string> item;
    while (!words.AtEnd()) {
        // Keywords are matched lower-cased, so "NOTIFY" works. The words they take are lower-cased
        // only where the call asks for it, so Alias and Text keep their case.
        const std::string word = words.TakeLower();
        int error = kMciOk;
        if (word == "notify") {
            error = TakeFlag(r.Notify);
        } else if (word == "wait") {
            error = TakeFlag(r.Wait);
        } else if (r.Verb == TMciVerb::Open && word == "alias") {
            error = TakeWord(words, r.Alias, false, kMciMissingStringArgument);
            // An empty quoted alias ("") is stored by TakeWord and then rejected here.
            if (error == kMciOk && r.Alias.empty())
                return kMciMissingStringArgument;
        } else if (r.Verb == TMciVerb::Open && word == "type") {
            // Type may already be set from a "type!element" device, so "open waveaudio!a.wav type
            // sequencer" fails as a duplicate.
            error = TakeWord(words, r.Type, true, kMciMissingStringArgument);
        } else if (r.Verb == TMciVerb::Open && word == "shareable") {
            error = TakeFlag(r.Shareable);
        } else if (r.Verb == TMciVerb::Open &&
                   (word == "style" || word == "parent" || word == "buffer")) {
            // Window styles, parents and buffer sizes mean nothing here.
            if (words.AtEnd())
                return kMciMissingParameter;
            // The value word is consumed and dropped, whatever it is.
            words.Take();
        } else if (r.Verb == TMciVerb::Play && word == "from") {
            if (r.From)
                return kMciDuplicateFlags;
            uint32_t v = 0;
            error = TakeInteger(words, v);
            r.From = v;
        } else if ((r.Verb == TMciVerb::Play || r.Verb == TMciVerb::Seek) && word == "to") {
            if (r.To || r.ToStart || r.ToEnd)
                return kMciDuplicateFlags;
            // For seek, "start" and "end" are tested case-insensitively before a number is tried.
            // Play has no such words, so "play m to end" fails as a bad integer.
            if (r.Verb == TMciVerb::Seek && !words.AtEnd() && words.Lower() == "start") {
                words.Take();
                r.ToStart = true;
            } else if (r.Verb == TMciVerb::Seek && !words.AtEnd() && words.Lower() == "end") {
                words.Take();
                r.ToEnd = true;
            } else {
                uint32_t v = 0;
                error = TakeInteger(words, v);
                r.To = v;
            }
        } else if (r.Verb == TMciVerb::Play && word == "repeat") {
            error = TakeFlag(r.Repeat);
        } else if (r.Verb == TMciVerb::Play && (word == "fullscreen" || word == "window")) {
            // Where the picture goes is the device window's business.
        } else if (r.Verb == TMciVerb::Set && word == "time") {
            // "time" must be followed by "format"; anything else, or nothing, is an unrecognized
            // keyword.
            if (words.AtEnd() || words.TakeLower() != "format")
                return kMciUnrecognizedKeyword;
            error = TakeWord(words, r.TimeFormat, true, kMciMissingParameter);
            // Some formats are several words: "smpte 30 drop", "song pointer".
            if (error == kMciOk && r.TimeFormat == "smpte" && !words.AtEnd()) {
                // The word after "smpte" is appended whatever it is, and the name is kept as text
                // without being checked against the known formats. Example: "smpte 30 drop" stays
                // "smpte 30 drop".
                r.TimeFormat += " " + words.TakeLower();
                if (!words.AtEnd() && words.Lower() == "drop")
                    r.TimeFormat += " " + words.TakeLower();
            } else if (error == kMciOk && r.TimeFormat == "song" && !words.AtEnd() &&
                       words.Lower() == "pointer") {
                r.TimeFormat += " " + words.TakeLower();
            }
        } else if (r.Verb == TMciVerb::Set && word == "audio") {
            // Only the exact forms "audio all on" and "audio all off" are accepted.
            if (words.AtEnd() || words.TakeLower() != "all" || words.AtEnd())
                return kMciUnrecognizedKeyword;
            const std::string state = words.TakeLower();
            if (state != "on" && state != "off")
                return kMciBadConstant;
            // AudioOn is engaged for both states, and the check after the loop tests that it is
            // present, so "off" also counts as a parameter.
            r.AudioOn = state == "on";
        } else if (r.Verb == TMciVerb::Window && word == "state") {
            error = TakeWord(words, r.State, true, kMciMissingParameter);
        } else if (r.Verb == TMciVerb::Window && word == "handle") {
            if (words.AtEnd())
                return kMciMissingParameter;
            if (r.HandleGiven)
                return kMciDuplicateFlags;
            r.HandleGiven = true;
            // "default" marks the handle as given but leaves Handle empty.
            if (words.Lower() == "default") {
                words.Take();
            } else {
                uint32_t v = 0;
                error = TakeInteger(words, v);
                r.Handle = v;
            }
        } else if (r.Verb == TMciVerb::Window && word == "text") {
            if (words.AtEnd())
                return kMciMissingStringArgument;
            // The text keeps its case, and an empty quoted word still engages Text. A second
            // "text" replaces the first one instead of failing.
            r.Text = words.Take();
        } else if (r.Verb == TMciVerb::Put && word == "at") {
            if (r.At)
                return kMciDuplicateFlags;
            TMciRect rect;
            // The four words are read as left, top, width, height; the first missing or bad one
            // ends the parse with its error.
            for (int32_t* v : {&rect.Left, &rect.Top, &rect.Width, &rect.Height})
                if (int e = TakeCoordinate(words, *v); e != kMciOk)
                    return e;
            r.At = rect;
        } else if (r.Verb == TMciVerb::Status || r.Verb == TMciVerb::Capability ||
                   r.Verb == TMciVerb::Where || r.Verb == TMciVerb::Put) {
            // For these four verbs every other word becomes an item word. Example: "put v
            // destination at 0 0 320 240" yields Item "destination" and At {0, 0, 320, 240}.
            item.push_back(word);
        } else {
            return kMciUnrecognizedKeyword;
        }
        // Errors from the branches surface here and end the parse at the first fault.
        if (error != kMciOk)
            return error;
    }
    // Example: "status m time format" gives Item "time format".
    for (const std::string& w : item)
        r.Item += (r.Item.empty() ? "" : " ") + w;
    // Required arguments are checked only after all words are read, so the order of keywords does
    // not matter.
    if ((r.Verb == TMciVerb::Status || r.Verb == TMciVerb::Capability ||
         r.Verb == TMciVerb::Where || r.Verb == TMciVerb::Put) &&
        r.Item.empty())
        return kMciMissingParameter;
    if (r.Verb == TMciVerb::Seek && !r.To && !r.ToStart && !r.ToEnd)
        return kMciMissingParameter;
    if (r.Verb == TMciVerb::Set && r.TimeFormat.empty() && !r.AudioOn)
        return kMciMissingParameter;
    if (r.Verb == TMciVerb::Window && r.State.empty() && !r.HandleGiven && !r.Text)
        return kMciMissingParameter;
    return kMciOk;
}

} // namespace

// Each part has at most 10 digits, so v cannot overflow 64 bits. A single plain number may use all
// 32 bits, but once a colon appears every part must fit a byte. Example: "1:02:30" gives 1 | 2<<8
// | 30<<16 = 1966593. A fifth part pushes shift past 24 and fails, and an empty part, as in "1::2"
// or "5:", fails too.
bool ParseMciInteger(std::string_view word, uint32_t& value) {
    // Positions with parts ("1:02:30") pack one part a byte, the first
    // part lowest; each part then fits a byte.
    uint64_t total = 0;
    int shift = 0;
    size_t start = 0;
    for (;;) {
        const size_t colon = word.find(':', start);
        // With no colon left, colon - start is huge and substr takes the rest of the word.
        const std::string_view part = word.substr(start, colon - start);
        if (part.empty() || part.size() > 10)
            return false;
        uint64_t v = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + uint64_t(c - '0');
        }
        const bool parted = shift > 0 || colon != std::string_view::npos;
        if (parted && v > 255)
            return false;
        total |= v << shift;
        if (colon == std::string_view::npos)
            break;
        shift += 8;
        if (shift > 24)
            return false;
        start = colon + 1;
    }
    // Only a plain number can exceed 32 bits at this point, e.g. "4294967296".
    if (total > 0xFFFFFFFFu)
        return false;
    value = uint32_t(total);
    return true;
}

// `words` is cleared on entry and may hold partial results after an error. Carriage returns and
// newlines separate words as spaces and tabs do.
int SplitMciWords(std::string_view text, std::vector<std::string>& words) {
    words.clear();
    size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < text.size()) {
        if (space(text[i])) {
            ++i;
            continue;
        }
        std::string word;
        // A quote opens a quoted word only at the start of a word, and there is no escape, so the
        // word ends at the next quote. After the closing quote a separator or the end of text must
        // follow: "a b"c fails with kMciExtraCharacters. A quote inside an unquoted word stays a
        // plain character.
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos)
                return kMciNoClosingQuote;
            word = std::string(text.substr(i + 1, close - i - 1));
            i = close + 1;
            if (i < text.size() && !space(text[i]))
                return kMciExtraCharacters;
        } else {
            const size_t start = i;
            while (i < text.size() && !space(text[i]))
                ++i;
            word = std::string(text.substr(start, i - start));
        }
        words.push_back(std::move(word));
    }
    return kMciOk;
}

int ParseMciCommand(std::string_view text, TMciRequest& request) {
    // The request is reset first, so after an error it holds defaults plus whatever was filled
    // before the fault.
    request = TMciRequest{};
    std::vector<std::string> words;
    if (int error = SplitMciWords(text, words); error != kMciOk)
        return error;
    if (words.empty())
        return kMciMissingCommandString;
    const std::string verb = AnsiLowerCase(words[0]);
    bool known = false;
    for (const TVerbName& v : kVerbs) {
        if (verb == v.Name) {
            request.Verb = v.Verb;
            known = true;
            break;
        }
    }
    if (!known) {
        // A known but unsupported verb still needs a device word: "record" alone is a missing
        // device name, while "record x" is an unsupported function.
        for (const char* name : kUnsupportedVerbs)
            if (verb == name)
                return words.size() < 2 ? kMciMissingDeviceName : kMciUnsupportedFunction;
        return kMciUnrecognizedCommand;
    }
    // An empty quoted device ("") counts as missing.
    if (words.size() < 2 || words[1].empty())
        return kMciMissingDeviceName;
    request.Device = words[1];
    if (request.Verb == TMciVerb::Open) {
        // "type!element" names the device type and the file at once.
        if (const size_t bang = request.Device.find('!'); bang != std::string::npos) {
            request.Type = AnsiLowerCase(request.Device.substr(0, bang));
            request.Device = request.Device.substr(bang + 1);
            if (request.Device.empty())
                return kMciMissingDeviceName;
        }
    }
    // The verb and device are dropped, so the reader sees only the words after them.
    TWordReader rest(std::vector<std::string>(words.begin() + 2, words.end()));
    return ParseArguments(rest, request);
}

} // namespace qv
