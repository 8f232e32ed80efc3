/*
 * Turns SendKeys text into key strokes in two steps. ConvertSendKeys braces the literal modifier
 * characters and rewrites the DN/UP names as groups. ParseSendKeys then runs a fresh TKeyReader
 * over the result. The reader presses a modifier at once and keeps it pending until the next key
 * or group is tapped, or moves it into Groups at '(' so it stays down until the matching ')'.
 * Anything still held is released at the end, innermost first.
 */
#include "system/SendKeys.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <charconv>

namespace qv {

namespace {

constexpr int kErrInvalidKeyCode = -13;
constexpr int kErrMissingBraceCode = -14;
// Longer names inside braces are cut to this many characters.
constexpr size_t kMaxKeyName = 20;
// A repeat count beyond this is a typo, not a wish to type for minutes.
constexpr long kMaxRepeat = 1000;

struct TKeyName {
    const char* Name;
    int Vk;
};

constexpr TKeyName kKeyNames[] = {
    {"BKSP", kVkBack},     {"BS", kVkBack},           {"BACKSPACE", kVkBack},
    {"BREAK", kVkCancel},  {"CAPSLOCK", kVkCapital},  {"CLEAR", kVkClear},
    {"DEL", kVkDelete},    {"DELETE", kVkDelete},     {"DOWN", kVkDown},
    {"END", kVkEnd},       {"ENTER", kVkReturn},      {"ESC", kVkEscape},
    {"ESCAPE", kVkEscape}, {"HELP", kVkHelp},         {"HOME", kVkHome},
    {"INS", kVkInsert},    {"LEFT", kVkLeft},         {"NUMLOCK", kVkNumLock},
    {"PGDN", kVkNext},     {"PGUP", kVkPrior},        {"PRTSC", kVkSnapshot},
    {"RIGHT", kVkRight},   {"SCROLLLOCK", kVkScroll}, {"TAB", kVkTab},
    {"UP", kVkUp},
};

// The virtual key of a name in braces (upper case); 0 when none.
int NamedKey(std::string_view name) {
    for (const TKeyName& key : kKeyNames)
        if (name == key.Name)
            return key.Vk;
    int number = 0;
    // Next come F1 to F16 and N0 to N9, counted from kVkF1 and kVkNumpad0. from_chars accepts
    // leading zeros and a minus sign, so F01 is F1, while F-1 fails the range test.
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'N')) {
        const auto [end, error] =
            std::from_chars(name.data() + 1, name.data() + name.size(), number);
        if (error != std::errc() || end != name.data() + name.size())
            return 0;
        if (name[0] == 'F' && number >= 1 && number <= 16)
            return kVkF1 + number - 1;
        if (name[0] == 'N' && name.size() == 2 && number >= 0 && number <= 9)
            return kVkNumpad0 + number;
    }
    return 0;
}

// ASCII maps to itself. Other bytes go through the code page 1252 conversion, and the UTF-8 result
// is decoded back: 5+6 bits from two bytes, or 4+6+6 from three. So C3 A9 gives 0xE9. A result of
// any other length returns the byte unchanged.
char32_t CodePointOf(unsigned char byte) {
    if (byte < 0x80)
        return byte;
    const std::string utf8 = Cp1252ToUtf8(std::string(1, static_cast<char>(byte)));
    if (utf8.size() == 2)
        return static_cast<char32_t>(((utf8[0] & 0x1F) << 6) | (utf8[1] & 0x3F));
    if (utf8.size() == 3)
        return static_cast<char32_t>(((utf8[0] & 0x0F) << 12) | ((utf8[1] & 0x3F) << 6) |
                                     (utf8[2] & 0x3F));
    return byte;
}

class TKeyReader {
public:
    explicit TKeyReader(std::vector<TKeyStroke>& out) : Out(out) {}

    int Read(std::string_view text);

private:
    std::vector<TKeyStroke>& Out;
    // Modifiers pressed by "+", "^", "%" and waiting for the next key or group.
    std::vector<int> Pending;
    // For each open group, the modifiers it keeps down.
    std::vector<std::vector<int>> Groups;

    void Tap(TKeyStroke key, long times);
    void ReleasePending();
};

void TKeyReader::ReleasePending() {
    for (auto it = Pending.rbegin(); it != Pending.rend(); ++it)
        Out.push_back({false, *it, 0});
    Pending.clear();
}

// Each repeat is a press and a release. Pending modifiers stay down through all repeats and go up
// once afterwards; with times 0, only that release happens.
void TKeyReader::Tap(TKeyStroke key, long times) {
    for (long i = 0; i < times; ++i) {
        key.Down = true;
        Out.push_back(key);
        key.Down = false;
        Out.push_back(key);
    }
    ReleasePending();
}

int TKeyReader::Read(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '+':
        case '^':
        case '%': {
            const int vk = c == '+' ? kVkShift : c == '^' ? kVkControl : kVkMenu;
            Out.push_back({true, vk, 0});
            Pending.push_back(vk);
            continue;
        }
        case '(':
            // The modifiers typed just before '(' become the group's and are no longer pending, so
            // the keys inside the group do not release them.
            Groups.push_back(std::move(Pending));
            Pending.clear();
            continue;
        case ')':
            // An unmatched ')', such as one from a spare {SHIFTUP}, is ignored.
            if (!Groups.empty()) {
                const std::vector<int> held = std::move(Groups.back());
                Groups.pop_back();
                for (auto it = held.rbegin(); it != held.rend(); ++it)
                    Out.push_back({false, *it, 0});
            }
            continue;
        case '~':
            Tap({true, kVkReturn, 0}, 1);
            continue;
        case '{': {
            // The first character inside may itself be a brace: "{{}", "{}}".
            const size_t close =
                i + 2 <= text.size() ? text.find('}', i + 2) : std::string_view::npos;
            // Searching from i+2 also makes empty braces, or a '{' at the very end, count as
            // unclosed: "{}" alone gives -14, while "{}}" types a '}'.
            if (close == std::string_view::npos)
                return kErrMissingBraceCode;
            const std::string_view inside = text.substr(i + 1, close - i - 1);
            std::string name = AnsiUpperCase(inside);
            i = close;
            long times = 1;
            // A count follows the first blank: {LEFT 3} presses Left three times. The count is
            // capped at 1000 and may be 0. If the blank is first, or the count is not a whole
            // non-negative number, the blank stays in the name. So "{ }" types a space.
            if (const size_t blank = name.find(' '); blank != std::string::npos && blank > 0) {
                const std::string_view count = std::string_view(name).substr(blank + 1);
                long n = 0;
                const auto [end, error] =
                    std::from_chars(count.data(), count.data() + count.size(), n);
                if (error == std::errc() && end == count.data() + count.size() && n >= 0) {
                    times = std::min(n, kMaxRepeat);
                    name.resize(blank);
                }
            }
            if (name.size() > kMaxKeyName)
                name.resize(kMaxKeyName);
            // A single character is typed as written, not upper-cased.
            if (name.size() == 1) {
                // inside[0] is the character as written, so {a 3} types a lowercase a three times.
                // A NUL here is refused, just like a NUL outside braces.
                if (inside[0] == '\0')
                    return kErrInvalidKeyCode;
                Tap({true, 0, CodePointOf(static_cast<unsigned char>(inside[0]))}, times);
                continue;
            }
            const int vk = NamedKey(name);
            if (vk == 0)
                return kErrInvalidKeyCode;
            Tap({true, vk, 0}, times);
            continue;
        }
        default:
            // No key types a NUL.
            if (c == '\0')
                return kErrInvalidKeyCode;
            // Outside braces, every other character, '}' included, is typed once as itself.
            Tap({true, 0, CodePointOf(static_cast<unsigned char>(c))}, 1);
            continue;
        }
    }
    ReleasePending();
    while (!Groups.empty()) {
        for (auto it = Groups.back().rbegin(); it != Groups.back().rend(); ++it)
            Out.push_back({false, *it, 0});
        Groups.pop_back();
    }
    return 0;
}

} // namespace

std::string ConvertSendKeys(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Bracing comes first, so the '(' and ')' that the group replacements add below remain
        // syntax. For example, a+b becomes a{+}b, which is typed as a, '+', b.
        if (c == '%' || c == '(' || c == ')' || c == '+' || c == '^') {
            out += '{';
            out += c;
            out += '}';
        } else {
            out += c;
        }
    }
    struct TGroupName {
        const char* Name;
        const char* Replacement;
    };
    constexpr TGroupName kGroups[] = {{"{SHIFTDN}", "+("}, {"{SHIFTUP}", ")"}, {"{CTRLDN}", "^("},
                                      {"{CTRLUP}", ")"},   {"{ALTDN}", "%("},  {"{ALTUP}", ")"}};
    int open = 0;
    // Makes one pass per name, in table order, comparing at each '{' with SameTextLocale. open
    // counts DN names minus UP names: {ShiftDn}ab becomes +(ab with open at 1, and the loop below
    // appends the closing ')'. More UPs than DNs leave open negative, and nothing is added.
    for (const TGroupName& group : kGroups) {
        const std::string_view name = group.Name;
        const std::string_view replacement = group.Replacement;
        std::string next;
        next.reserve(out.size());
        for (size_t i = 0; i < out.size();) {
            if (out[i] == '{' && i + name.size() <= out.size() &&
                SameTextLocale(std::string_view(out).substr(i, name.size()), name)) {
                next += replacement;
                open += replacement.back() == '(' ? 1 : -1;
                i += name.size();
            } else {
                next += out[i++];
            }
        }
        out = std::move(next);
    }
    for (; open > 0; --open)
        out += ')';
    return out;
}

int ParseSendKeys(std::string_view converted, std::vector<TKeyStroke>& strokes) {
    // Strokes from an earlier call are dropped, and each call starts with no pending modifiers and
    // no open groups.
    strokes.clear();
    return TKeyReader(strokes).Read(converted);
}

} // namespace qv
