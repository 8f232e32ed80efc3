/*
 * Keeps the script's variables: a global list, an optional local list for the running scope, and
 * the system variables reached through SystemIndex, ReadSystem and WriteSystem. Each list keeps
 * its entries in insertion order and indexes them by case-insensitive name in an open-addressing
 * table. The list's stamp changes whenever entries are added or removed, so a TVarRef can cache a
 * lookup until then. Reads substitute bracketed references in text, trying locals, then globals,
 * then system variables, then "#n" character codes. Writes go through Assign, which resolves the
 * name, converts typed values, removes untyped variables set to empty and announces each change to
 * the IVarHost; PushLocalScope and PopLocalScope swap scopes, and globals can be saved to and
 * loaded from name=value files.
 */
#include "script/Vars.h"

#include "common/WinPathNames.h"
#include "script/DateTime.h"
#include "script/MathEval.h"
#include "script/Numbers.h"
#include "system/FileSource.h"
#include "system/PathMap.h"
#include "system/TextFileWriter.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace qv {

namespace {

// An entry's position in this array is the type code VarTypeCode returns; kTypeLetters gives the
// debugger letter for the same positions.
const char* const kTypeNames[] = {"Undefined", "String",  "Integer", "Currency",
                                  "Decimal",   "Boolean", "Date"};
const char kTypeLetters[] = "USICPBD";

// A missing info or a type code above kVarDate gives 'U', the letter an untyped variable shows in
// the debugger.
char TypeLetter(const TGenericVarInfo* info) {
    return info && info->Type <= kVarDate ? kTypeLetters[info->Type] : 'U';
}

// Decimals of a Decimal variable: its format read as an integer, else 2.
int DecimalsOf(std::string_view format) {
    // Example: format "4" gives 4 decimals and "30" is clamped to 18; an empty or non-numeric
    // format such as "abc" fails to parse and gives 2.
    int32_t n = 0;
    return ParseInt32(format, n) ? std::clamp(n, 0, 18) : 2;
}

// The value a typed variable starts with, or falls back to when a conversion fails. Integer gives
// "0", Currency gives zero with two decimals, Decimal gives zero with the format's decimals and
// Boolean gives "False"; every other type starts empty.
std::string InitialValue(uint8_t type, std::string_view format) {
    switch (type) {
    case kVarInteger:
        return "0";
    case kVarCurrency:
        return FormatMathValue(0, 2, FormatSettings().DecimalSeparator);
    case kVarDecimal:
        return FormatMathValue(0, DecimalsOf(format), FormatSettings().DecimalSeparator);
    case kVarBoolean:
        return "False";
    default:
        return {};
    }
}

// Takes the text by value so a temporary can be edited in place and returned.
std::string Replace(std::string text, const char* from, const char* to) {
    return ReplaceAll(text, from, to);
}

} // namespace

// ---------------------------------------------------------------------------
// TVarStringList

namespace {
// Stamps come from one counter, so no two lists ever share one.
std::atomic<uint64_t> StampClock{0};
} // namespace

// A fresh list takes its own stamp at once, so a TVarRef stamped for any earlier list never
// matches it.
TVarStringList::TVarStringList() {
    Restamp();
}

void TVarStringList::Restamp() {
    // Adding 1 keeps every stamp above 0, the value FindUser uses for an absent local list;
    // relaxed ordering is enough because only distinct values are needed.
    Layout = StampClock.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Stored hashes are never 0: a name whose hash is 0 is indexed under 1.
uint64_t TVarStringList::HashOf(std::string_view name) {
    const uint64_t h = TAnsiCaseHash{}(name);
    return h != 0 ? h : 1;
}

// Shift is 64 minus log2 of the slot count, so the top bits of the product pick the slot; 16 slots
// keep the top 4 bits, giving 0 to 15.
size_t TVarStringList::Home(uint64_t hash) const {
    // Fibonacci hashing spreads names that differ in their last characters
    // (x1, x2 …), which would otherwise fill neighbouring slots.
    return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> Shift);
}

// Probes linearly from the home slot and stops at the slot holding this name (same hash, same text
// ignoring case) or at the first empty slot. The table is kept at most half full, so an empty slot
// always ends the walk.
size_t TVarStringList::SlotOf(std::string_view name, uint64_t hash) const {
    const size_t mask = Slots.size() - 1;
    size_t i = Home(hash);
    while (Slots[i].Used() && !(Slots[i].Hash == hash && SameTextLocale(Slots[i].It->Name, name)))
        i = (i + 1) & mask;
    return i;
}

TVarStringList::TEntry* TVarStringList::Find(std::string_view name) {
    return const_cast<TEntry*>(std::as_const(*this).Find(name));
}

// Indexed is 0 while the table is empty, which also keeps SlotOf and Home away from an empty Slots
// vector.
const TVarStringList::TEntry* TVarStringList::Find(std::string_view name) const {
    if (Indexed == 0)
        return nullptr;
    const TSlot& slot = Slots[SlotOf(name, HashOf(name))];
    return slot.Used() ? &*slot.It : nullptr;
}

void TVarStringList::Reserve(size_t count) {
    // Doubles from 16 (or from the current size) until count names fill at most half the table.
    // For count 20 this goes 16, 32, 64, because 40 exceeds 32.
    size_t slots = Slots.empty() ? 16 : Slots.size();
    while (count * 2 > slots)
        slots *= 2;
    if (slots > Slots.size())
        Grow(slots);
}

// Only a cache hint for a lookup that is about to follow; it changes no result.
void TVarStringList::Prefetch(std::string_view name) const {
    if (!Slots.empty())
        __builtin_prefetch(&Slots[Home(HashOf(name))]);
}

// Rehashes every used slot into a new power-of-two table. Names in the index are already distinct,
// so only an empty slot is sought and no text is compared.
void TVarStringList::Grow(size_t slots) {
    std::vector<TSlot> old = std::move(Slots);
    Slots.assign(slots, TSlot{});
    // For 32 slots countr_zero is 5, so Shift becomes 59.
    Shift = 64 - std::countr_zero(Slots.size());
    const size_t mask = Slots.size() - 1;
    for (const TSlot& slot : old) {
        if (!slot.Used())
            continue;
        size_t i = Home(slot.Hash);
        while (Slots[i].Used())
            i = (i + 1) & mask;
        Slots[i] = slot;
    }
}

void TVarStringList::Index(TIterator it) {
    // The table grows before it would pass half full. With 8 names in 16 slots, a ninth needs 18 >
    // 16, so the table doubles to 32.
    if ((Indexed + 1) * 2 > Slots.size())
        Grow(Slots.empty() ? 16 : Slots.size() * 2);
    const uint64_t hash = HashOf(it->Name);
    const size_t i = SlotOf(it->Name, hash);
    // A later entry with the same name stays in Items but unindexed, so Find never returns it and
    // Erase leaves the slot alone.
    if (Slots[i].Used())
        return; // the first entry of a name keeps it
    Slots[i] = {hash, it};
    ++Indexed;
}

// Backward-shift deletion: later slots of the probe run move up, so no
// lookup ever has to step over a hole.
void TVarStringList::Unindex(size_t i) {
    const size_t mask = Slots.size() - 1;
    size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (!Slots[j].Used())
            break;
        const size_t home = Home(Slots[j].Hash);
        // An entry stays when its home lies cyclically in (i, j], because moving it to i would put
        // it before its home. With 16 slots and the hole at 3, an entry at 5 with home 2 moves to
        // 3 and the hole becomes 5, while an entry at 4 with home 4 stays. The second form covers
        // a run that wrapped past the end.
        const bool staysPut = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!staysPut) {
            Slots[i] = Slots[j];
            i = j;
        }
    }
    Slots[i] = TSlot{};
    --Indexed;
}

// Appends to Items, whose iterators the index keeps. The new entry is returned even when an
// earlier namesake holds the index.
TVarStringList::TEntry& TVarStringList::Add(std::string name, std::string value,
                                            std::unique_ptr<TGenericVarInfo> info) {
    Items.push_back({std::move(name), std::move(value), std::move(info)});
    auto it = std::prev(Items.end());
    Index(it);
    Restamp();
    return *it;
}

// An unknown name changes nothing, not even the stamp.
void TVarStringList::Remove(std::string_view name) {
    if (Indexed == 0)
        return;
    const size_t i = SlotOf(name, HashOf(name));
    if (!Slots[i].Used())
        return;
    const TIterator item = Slots[i].It;
    Unindex(i);
    Items.erase(item);
    Restamp();
}

// Serves an entry already in hand, which may be an unindexed namesake, so its slot is cleared only
// when it points at this very entry. Returns the entry after it so a walk can go on.
TVarStringList::TIterator TVarStringList::Erase(TIterator it) {
    if (Indexed > 0) {
        const size_t i = SlotOf(it->Name, HashOf(it->Name));
        if (Slots[i].Used() && Slots[i].It == it)
            Unindex(i);
    }
    Restamp();
    return Items.erase(it);
}

// Shift 64 and Indexed 0 restore the state a new list has before its first Index.
void TVarStringList::Clear() {
    Slots.clear();
    Shift = 64;
    Indexed = 0;
    Items.clear();
    Restamp();
}

// ---------------------------------------------------------------------------
// TVarStore

TVarStore::TVarStore(IVarHost* host) : Host(host ? host : &NullHost) {}
TVarStore::~TVarStore() = default;

// Adds a missing bracket at each end, then one more to even the counts: "a" gives "[a]", and
// "x[y]" gives "[x[y]" and then "[x[y]]". Only one bracket is added for balance, and empty text
// stays empty.
std::string TVarStore::NormalizeVarName(std::string_view text) {
    if (text.empty())
        return {};
    std::string out(text);
    if (out.front() != '[')
        out.insert(out.begin(), '[');
    if (out.back() != ']')
        out += ']';
    long open = std::count(out.begin(), out.end(), '[');
    long close = std::count(out.begin(), out.end(), ']');
    if (close < open)
        out += ']';
    else if (close > open)
        out.insert(out.begin(), '[');
    return out;
}

namespace {

bool HasBrackets(std::string_view text) {
    for (char c : text)
        if (c == '[' || c == ']')
            return true;
    return false;
}

// True when every reference in `text` is a plain "[name]" with a non-empty
// name and no bracket inside, and no "]" stands alone: then one pass that
// looks each name up gives what the general walk gives.
bool OnlyPlainReferences(std::string_view text) {
    // Examples: "a[x]b" passes, while "[[x]]", "[]", "a]" and "[x" fail.
    bool open = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[') {
            if (open)
                return false;
            open = true;
            start = i;
        } else if (c == ']') {
            if (!open || i == start + 1)
                return false;
            open = false;
        }
    }
    return !open;
}

} // namespace

// Lookup order is local, global, system variable, then "#n". "#65" appends the character with code
// 65, "#300" is clamped to 255, and "#abc" fails to parse and appends code 0. Any other unknown
// name appends nothing, and moment goes to ReadSystem by reference so one reading serves a whole
// text.
void TVarStore::AppendValue(std::string_view name, std::string& out, double& moment) {
    if (Local)
        if (const auto* e = Local->Find(name)) {
            out += e->Value;
            return;
        }
    if (const auto* e = Global.Find(name)) {
        out += e->Value;
        return;
    }
    if (int index = SystemIndex(name); index >= 0) {
        out += ReadSystem(index, moment);
        return;
    }
    if (!name.empty() && name[0] == '#') {
        int32_t code = 0;
        if (!ParseInt32(name.substr(1), code))
            code = 0;
        out += static_cast<char>(std::clamp(code, 0, 255));
    }
}

// The pieces are views into text, which must outlive out. For example, "Hi [name]!" gives the
// literal "Hi ", the reference "name" and the literal "!", with LiteralSize 4; a leading reference
// adds no empty literal.
bool SplitReferences(std::string_view text, TReferenceText& out) {
    out.Pieces.clear();
    out.LiteralSize = 0;
    if (!HasBrackets(text) || !OnlyPlainReferences(text))
        return false;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('[', i);
        if (open != i) {
            const std::string_view literal = text.substr(i, open - i);
            out.Pieces.push_back({literal, false, {}});
            out.LiteralSize += literal.size();
            // When no "[" remains, the literal is the rest of the text.
            if (open == std::string_view::npos)
                break;
        }
        const size_t close = text.find(']', open);
        out.Pieces.push_back({text.substr(open + 1, close - open - 1), true, {}});
        i = close + 1;
    }
    return true;
}

// numeric turns a reference that adds nothing into "0": with a = 5 and b unset, "[a]+[b]" gives
// "5+0". nameOnly writes each reference's name without its brackets.
void TVarStore::SubstituteInto(const TReferenceText& text, bool numeric, bool nameOnly,
                               std::string& out, double moment) {
    out.clear();
    if (!nameOnly) {
        // Sized once: a long value (a text built up in a loop) is copied once.
        size_t total = text.LiteralSize;
        // Only user variables are counted, so system values and character codes may grow the
        // string once more.
        for (const TReferenceText::TPiece& piece : text.Pieces)
            if (piece.Reference)
                if (const TVarStringList::TEntry* e = FindUser(piece.Text, piece.Ref))
                    total += e->Value.size();
        out.reserve(total);
    }
    // `moment` is read once, when a time variable needs it.
    for (const TReferenceText::TPiece& piece : text.Pieces) {
        if (!piece.Reference || nameOnly) {
            out += piece.Text;
            continue;
        }
        const size_t before = out.size();
        AppendReference(piece.Text, piece.Ref, out, moment);
        if (numeric && out.size() == before)
            out += '0';
    }
}

// The cached answer stands, a cached miss included, while neither list has added or removed
// entries since it was taken. Value changes keep the stamps, and any change that could move or
// drop an entry restamps, so a cached entry pointer never outlives its entry.
TVarStringList::TEntry* TVarStore::FindUser(std::string_view name, TVarRef& ref) {
    // 0 stands for no local list; real stamps start at 1.
    const uint64_t localStamp = Local ? Local->Stamp() : 0;
    if (ref.GlobalStamp == Global.Stamp() && ref.LocalStamp == localStamp)
        return ref.Entry;
    TVarStringList::TEntry* e = Local ? Local->Find(name) : nullptr;
    const bool inLocal = e != nullptr;
    if (!e)
        e = Global.Find(name);
    // InLocal tells Assign which list holds the entry.
    ref = {Global.Stamp(), localStamp, e, inLocal};
    return e;
}

// On a miss AppendValue searches the user lists again and finds nothing, so only system variables
// and "#n" codes can still add text.
void TVarStore::AppendReference(std::string_view name, TVarRef& ref, std::string& out,
                                double& moment) {
    if (const TVarStringList::TEntry* e = FindUser(name, ref))
        out += e->Value;
    else
        AppendValue(name, out, moment); // a system variable or a character code
}

// Assign uses the cached ref only when the name holds no brackets.
void TVarStore::SetPlainVariable(std::string_view name, std::string_view value, TVarRef& ref,
                                 std::string* owned) {
    Assign(name, value, owned, &ref);
}

std::string TVarStore::SubstituteVariables(std::string_view text, bool numeric, bool nameOnly,
                                           double moment) {
    // Text without brackets is returned unchanged, whatever numeric asks.
    if (!HasBrackets(text))
        return std::string(text);
    // The clock is read once, and only when a time variable is used, so
    // every time variable in one text agrees.
    std::string result;
    // Plain references need no walk: the text is cut and substituted piece
    // by piece, as a script's parameters are.
    if (TReferenceText cut; SplitReferences(text, cut)) {
        SubstituteInto(cut, numeric, nameOnly, result, moment);
        return result;
    }
    // The general walk covers nested, empty and unbalanced references.
    result.reserve(text.size());
    std::vector<std::string> names; // the references being collected, innermost last
    for (char c : text) {
        if (names.empty()) {
            if (c == '[')
                names.emplace_back();
            else if (c == ']')
                return result; // a stray "]" ends the text
            else
                result += c;
            continue;
        }
        if (c == '[') {
            names.emplace_back();
        } else if (c != ']') {
            names.back() += c;
        } else if (!names.back().empty()) {
            // Only a non-empty name is closed; a "]" right after "[" is skipped and that reference
            // stays open.
            std::string name = std::move(names.back());
            names.pop_back();
            // With nameOnly, only the outermost name is written as text, and inner references are
            // still read: with a = 1, "[x[a]]" gives "x1".
            if (names.empty() && nameOnly) {
                result += name;
                continue;
            }
            // A nested value becomes part of the enclosing name. With a = 1 and x1 = hi, "[x[a]]"
            // reads a, builds the name "x1" and then gives "hi".
            std::string& into = names.empty() ? result : names.back();
            const size_t before = into.size();
            AppendValue(name, into, moment);
            if (numeric && into.size() == before)
                into += '0';
        }
    }
    return result; // an unfinished reference produces nothing
}

// A bare name skips normalising and the walk and is looked up exactly as given.
std::string TVarStore::GetVariable(std::string_view name) {
    if (!name.empty() && !HasBrackets(name)) {
        // "[name]" would look up exactly this name.
        std::string out;
        double moment = NAN;
        AppendValue(name, out, moment);
        return out;
    }
    return SubstituteVariables(NormalizeVarName(name));
}

// Gives the name a reference points at. With a = 1, "x[a]" is normalised to "[x[a]]" and resolves
// to "x1"; a name without brackets is returned as given.
std::string TVarStore::ResolveName(std::string_view name) {
    if (!HasBrackets(name))
        return std::string(name);
    return SubstituteVariables(NormalizeVarName(name), false, true);
}

// op follows IVarHost::DebugVariable. The host gets the upper-cased bracketed name, so "score"
// arrives as "[SCORE]", while the debugger gets the name as stored.
void TVarStore::Announce(int op, const std::string& name, const std::string& value, bool local,
                         const TGenericVarInfo* info) {
    // One buffer serves every announcement: assignments in loops allocate nothing.
    AnnouncedName.assign(1, '[');
    for (char c : name)
        AnnouncedName += AnsiUpperChar(c);
    AnnouncedName += ']';
    Host->NotifyVariableChanged(AnnouncedName, value);
    if (PubFacts.Preview)
        Host->DebugVariable(op, name, value, local, TypeLetter(info));
}

// out is filled only on success, so a failed conversion leaves it untouched. Integer treats empty
// as 0, Currency and Decimal read leniently and cannot fail, Boolean and Date must parse, and
// other types copy the text. With report set, a failure is written to LastError with the value
// placed in the message.
bool TVarStore::ConvertToVarType(std::string_view value, uint8_t type, std::string_view format,
                                 bool report, std::string& out) {
    const char sep = FormatSettings().DecimalSeparator;
    const char* failure = nullptr;
    switch (type) {
    case kVarInteger: {
        int32_t v = 0;
        if (value.empty())
            out = "0";
        else if (ParseInt32(value, v))
            out = std::to_string(v);
        else
            failure = "\"%s\" is not a valid integer value.";
        break;
    }
    case kVarCurrency:
        out = FormatMathValue(value.empty() ? 0 : LenientNumber(value, sep), 2, sep);
        break;
    case kVarDecimal:
        out =
            FormatMathValue(value.empty() ? 0 : LenientNumber(value, sep), DecimalsOf(format), sep);
        break;
    case kVarBoolean:
        if (IsTrueWord(value))
            out = "True";
        else if (IsFalseWord(value))
            out = "False";
        else
            failure = "\"%s\" is not a valid boolean value.";
        break;
    case kVarDate: {
        double date = 0;
        if (ParseDateText(value, format, date))
            out = FormatDateValue(format, date);
        else
            failure = "\"%s\" is not a valid date value.";
        break;
    }
    default:
        out = std::string(value);
        break;
    }
    if (failure && report)
        SetLastErrorText(ReplaceAll(failure, "%s", value));
    return failure == nullptr;
}

void TVarStore::SetLastErrorText(std::string_view text) {
    // Commands clear LastError on every success; with nothing to clear that
    // is a remembered lookup instead of a whole assignment.
    constexpr std::string_view kName = "LastError";
    // LastErrorRef remembers the lookup, so repeated clears with no LastError variable cost a
    // stamp comparison.
    if (text.empty() && !FindUser(kName, LastErrorRef))
        return;
    SetVariable(kName, text);
}

void TVarStore::SetVariable(std::string_view rawName, std::string_view value) {
    Assign(rawName, value, nullptr);
}

// Assign may swap or move value into the variable, so afterwards value can hold the variable's
// former text or be moved-from.
void TVarStore::MoveIntoVariable(std::string_view rawName, std::string&& value) {
    const std::string_view view = value;
    Assign(rawName, view, &value);
}

// `owned`, when given, holds `value` and may be moved into the variable, so a
// text built for the assignment is not copied once more.
void TVarStore::Assign(std::string_view rawName, std::string_view value, std::string* owned,
                       TVarRef* ref) {
    std::string resolved;
    std::string_view name = rawName;
    // A bracketed name is resolved first, so "[x[a]]" with a = 1 targets x1.
    if (HasBrackets(rawName)) {
        resolved = ResolveName(rawName);
        name = resolved;
    }
    if (name.empty())
        return;
    // The error is shown before anything is stored, even when the store then fails or finds the
    // same value.
    if (!value.empty() && SameTextLocale(name, "LastError") && ShowErrors && !SuppressErrorDisplay)
        Host->ShowError(std::string(value));

    TVarRef fresh; // stamps no list has: the lookup is made anew
    // A resolved name can change with other variables, so the caller's cached ref is used only for
    // a literal name.
    TVarRef& where = ref && resolved.empty() ? *ref : fresh;
    if (TVarStringList::TEntry* e = FindUser(name, where)) {
        const bool local = where.InLocal;
        TVarStringList* list = local ? Local.get() : &Global;
        // Emptying an untyped variable deletes it and announces op 1; a typed variable is kept and
        // the empty text is converted instead.
        if (value.empty() && !e->Info) {
            std::string gone = e->Name;
            list->Remove(name);
            Announce(1, gone, {}, local, nullptr);
            return;
        }
        // Assigning the current value announces nothing.
        if (e->Value == value)
            return;
        if (!e->Info || e->Info->Type <= kVarString) {
            // Swapping rather than copying hands the caller's buffer to the variable, and the
            // caller's string gets the old text back.
            if (owned)
                e->Value.swap(*owned);
            else
                e->Value = std::string(value);
        } else {
            std::string converted;
            const TGenericVarInfo info = *e->Info; // the conversion may report through LastError
            // A typed LastError cannot report its own failure: that report
            // would fail the same way, without end.
            const bool report = !SameTextLocale(name, "LastError");
            if (ConvertToVarType(value, info.Type, info.Format, report, converted)) {
                // The entry is found again after the conversion; if it has gone, nothing is stored
                // or announced.
                e = list->Find(name);
                if (!e)
                    return;
                if (e->Value == converted)
                    return;
                e->Value = std::move(converted);
            } else {
                // After a failed conversion, which may have written LastError, the old value
                // stays, the list's ConversionFailed flag is set, and the old value is still
                // announced below.
                e = list->Find(name);
                if (!e)
                    return;
                list->ConversionFailed = true;
            }
        }
        Announce(2, e->Name, e->Value, local, e->Info.get());
        return;
    }

    // Names that are not user variables may be system variables. Read-only ones refuse with a
    // LastError message, and the others are written directly and announced with the value read
    // back.
    if (int index = SystemIndex(name); index >= 0) {
        const TSystemVarEntry& sys = SystemTable()[index];
        if (sys.Access == 'R') {
            SetLastErrorText(std::string("Cannot modify value of read-only global variable") +
                             " [" + sys.Name + "].");
            return;
        }
        WriteSystem(index, std::string(value));
        double now = NAN;
        Announce(2, sys.Name, ReadSystem(index, now), false, nullptr);
        return;
    }
    // A missing variable set to empty is not created.
    if (value.empty())
        return;
    // Variables created here go to the global list, even inside a local scope.
    const TVarStringList::TEntry& added =
        Global.Add(std::string(name), owned ? std::move(*owned) : std::string(value));
    Announce(0, added.Name, added.Value, false, nullptr);
}

// Matches the trimmed text against kTypeNames ignoring case, so " integer " gives the Integer
// code; an unknown name gives -1.
int VarTypeCode(std::string_view typeName) {
    const std::string_view wanted = Trim(typeName);
    for (int i = 0; i <= kVarDate; ++i)
        if (SameTextLocale(wanted, kTypeNames[i]))
            return i;
    return -1;
}

bool TVarStore::DefineVariable(std::string_view rawName, std::string_view typeName,
                               std::string_view format, bool local) {
    const int type = VarTypeCode(typeName);
    if (type < 0) {
        SetLastErrorText(ReplaceAll("\"%s\" is not a valid variable type.", "%s", typeName));
        return false;
    }
    const std::string name = ResolveName(rawName);
    if (name.empty())
        return false;
    if (local && !Local)
        Local = std::make_unique<TVarStringList>();
    TVarStringList& list = local ? *Local : Global;

    // Only the chosen list is searched, so a local definition can shadow a global of the same
    // name. Defining the same type and format again changes nothing and returns false.
    if (TVarStringList::TEntry* e = list.Find(name)) {
        const uint8_t oldType = e->Info ? e->Info->Type : static_cast<uint8_t>(kVarUndefined);
        const std::string oldFormat = e->Info ? e->Info->Format : std::string();
        if (oldType == type && oldFormat == format)
            return false;
        std::string value;
        bool ok;
        // Date to Date parses with the old format and prints with the new one, so only the format
        // changes.
        if (oldType == kVarDate && type == kVarDate) {
            double date = 0;
            ok = ParseDateText(e->Value, oldFormat, date);
            if (ok)
                value = FormatDateValue(format, date);
        } else {
            // Other changes convert the text without reporting, and a value that will not convert
            // falls back to InitialValue.
            ok = ConvertToVarType(e->Value, static_cast<uint8_t>(type), format, false, value);
        }
        if (!ok)
            value = InitialValue(static_cast<uint8_t>(type), format);
        // A global defined as Undefined loses its info and becomes a plain untyped variable that
        // emptying deletes. A local keeps an info of type Undefined, so emptying does not remove
        // it.
        if (type == kVarUndefined && !local)
            e->Info.reset();
        else
            e->Info = std::make_unique<TGenericVarInfo>(
                TGenericVarInfo{static_cast<uint8_t>(type), std::string(format)});
        e->Value = std::move(value);
        Announce(2, e->Name, e->Value, local, e->Info.get());
        return true;
    }
    // A name not yet defined may not be LastError or a system variable.
    if (SameTextLocale(name, "LastError") || SystemIndex(name) >= 0) {
        SetLastErrorText("Cannot change the type of global variable \"" + NormalizeVarName(name) +
                         "\".");
        return false;
    }
    // Untyped globals are created by assignment, not by definition.
    if (!local && type == kVarUndefined)
        return false;
    auto info = std::make_unique<TGenericVarInfo>(
        TGenericVarInfo{static_cast<uint8_t>(type), std::string(format)});
    TVarStringList::TEntry& e =
        list.Add(name, InitialValue(static_cast<uint8_t>(type), format), std::move(info));
    Announce(0, e.Name, e.Value, local, e.Info.get());
    return true;
}

// Searches local before global. An untyped entry gives kVarUndefined and an unknown name gives 0.
uint8_t TVarStore::GetVariableType(std::string_view rawName) {
    const std::string name = ResolveName(rawName);
    for (TVarStringList* list : {Local.get(), &Global})
        if (list)
            if (const auto* e = list->Find(name))
                return e->Info ? e->Info->Type : static_cast<uint8_t>(kVarUndefined);
    return 0;
}

// Counts names made of the prefix, compared ignoring case, followed by an integer. With prefix "a"
// and names a1, A5 and ab, Low is 1, High 5 and Count 2; both lists are walked, so a name in both
// is counted twice.
TVarStore::TArrayBounds TVarStore::GetArrayBounds(std::string_view prefix) {
    TArrayBounds b;
    for (TVarStringList* list : {Local.get(), &Global}) {
        if (!list)
            continue;
        for (const auto& e : list->Entries()) {
            if (e.Name.size() <= prefix.size() ||
                !SameTextLocale(std::string_view(e.Name).substr(0, prefix.size()), prefix))
                continue;
            int32_t index = 0;
            if (!ParseInt32(std::string_view(e.Name).substr(prefix.size()), index))
                continue;
            if (b.Count == 0 || index < b.Low)
                b.Low = index;
            if (b.Count == 0 || index > b.High)
                b.High = index;
            ++b.Count;
        }
    }
    return b;
}

// Hands the current locals to the caller and leaves no local list; in preview each local is
// reported removed. The returned list is meant to come back through PopLocalScope.
std::unique_ptr<TVarStringList> TVarStore::PushLocalScope() {
    if (PubFacts.Preview && Local)
        for (const auto& e : Local->Entries())
            Host->DebugVariable(1, e.Name, e.Value, true, TypeLetter(e.Info.get()));
    return std::move(Local);
}

// In preview, the scope's locals are reported removed and the saved ones created again before the
// saved list is restored.
void TVarStore::PopLocalScope(std::unique_ptr<TVarStringList> saved) {
    if (PubFacts.Preview) {
        if (Local)
            for (const auto& e : Local->Entries())
                Host->DebugVariable(1, e.Name, e.Value, true, TypeLetter(e.Info.get()));
        if (saved)
            for (const auto& e : saved->Entries())
                Host->DebugVariable(0, e.Name, e.Value, true, TypeLetter(e.Info.get()));
    }
    Local = std::move(saved);
}

// Writes only globals, as name=value lines ending in CR LF. Line breaks inside values become [#13]
// and [#10], and types and formats are not written.
bool TVarStore::SaveVariables(std::string_view winPath) {
    std::string out;
    for (const auto& e : Global.Entries())
        out += e.Name + "=" + Replace(Replace(e.Value, "\r", "[#13]"), "\n", "[#10]") + "\r\n";
    // Replaced whole through a file beside it, as FileWrite "ALL" does, so a
    // full disk leaves the variables saved before instead of a torn file.
    const std::string error = TTextFileWriter::Shared().Apply(MapToHostPath(winPath), kWholeFile,
                                                              out, false, TLineOp::kWrite);
    if (!error.empty()) {
        SetLastErrorText("Cannot write file \"" + std::string(winPath) + "\": " + error);
        return false;
    }
    // Success clears LastError.
    SetLastErrorText("");
    return true;
}

// A publication store may map the path and supply an embedded file; otherwise the file is read
// from disk through MapToHostPath.
bool TVarStore::LoadVariables(std::string_view winPath, IFileSource* store) {
    std::string path(winPath);
    std::string bytes;
    if (store) {
        if (std::string mapped = store->PreviewFilePath(path); !mapped.empty())
            path = mapped;
    }
    if (store && store->FindFile(path)) {
        if (store->LoadEmbeddedToMemory(path, bytes) != 0) {
            SetLastErrorText("Cannot read file \"" + std::string(winPath) +
                             "\": the data is damaged.");
            return false;
        }
    } else {
        std::ifstream file(MapToHostPath(path), std::ios::binary);
        if (!file) {
            SetLastErrorText("Cannot open file \"" + std::string(winPath) +
                             "\": " + std::strerror(errno));
            return false;
        }
        std::ostringstream ss;
        ss << file.rdbuf();
        bytes = ss.str();
    }
    // Any of CR LF, CR or LF ends a line; the first line of a name wins.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::unordered_map<std::string, bool, TAnsiCaseHash, TAnsiCaseEqual> seen;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        std::string_view line(bytes.data() + pos,
                              (end == std::string::npos ? bytes.size() : end) - pos);
        // CR LF advances two bytes and a lone CR or LF one, so "a=1\r\nb=2" yields the lines "a=1"
        // and "b=2".
        pos = end == std::string::npos
                  ? bytes.size()
                  : end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n'
                               ? 2
                               : 1);
        // Lines without "=" or with an empty name are skipped, blank lines included.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        std::string name(line.substr(0, eq));
        // Names are compared ignoring case, so "A=1" followed by "a=2" keeps 1.
        if (!seen.emplace(name, true).second)
            continue;
        pairs.emplace_back(
            std::move(name),
            Replace(Replace(std::string(line.substr(eq + 1)), "[#13]", "\r"), "[#10]", "\n"));
    }
    // Every line is parsed before any assignment. Through SetVariable, typed variables convert the
    // loaded text, empty values delete untyped ones, and bracketed names are resolved.
    for (const auto& [name, value] : pairs)
        SetVariable(name, value);
    SetLastErrorText("");
    return true;
}

// A "|"-separated list such as "a|b" empties just those names, and Assign ignores an empty piece.
// A blank list empties every global.
void TVarStore::ClearVariables(std::string_view names) {
    if (!Trim(names).empty()) {
        size_t start = 0;
        for (;;) {
            size_t bar = names.find('|', start);
            SetVariable(names.substr(start, bar == std::string_view::npos ? bar : bar - start), "");
            if (bar == std::string_view::npos)
                break;
            start = bar + 1;
        }
        return;
    }
    // Untyped variables disappear when emptied; typed ones stay, so the walk
    // moves on only past those (or past one a local namesake shielded).
    const size_t count = Global.Count();
    auto it = Global.Entries().begin();
    for (size_t done = 0; done < count && it != Global.Entries().end(); ++done) {
        const std::string name = it->Name;
        const auto* before = &*it;
        // next is taken first because SetVariable may erase this entry.
        auto next = std::next(it);
        SetVariable(name, "");
        // If the same untyped entry is still there, the assignment hit a local namesake, so the
        // walk stays on this entry.
        if (const auto* after = Global.Find(name); after == before && !after->Info)
            continue; // a local of that name was cleared instead: this entry comes again
        it = next;
    }
}

// The local list, if any, is emptied but kept.
void TVarStore::ClearAll() {
    Global.Clear();
    if (Local)
        Local->Clear();
    if (PubFacts.Preview)
        Host->DebugVariable(3, {}, {}, false, 'U');
}

} // namespace qv
