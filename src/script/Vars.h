// Variables: the system table, the global list and the local list of the
// running evaluator; references in square brackets and their substitution;
// typed variables; LastError; the file format of SaveVariables.
#pragma once

#include "common/TextUtils.h"
#include "script/VarHost.h"

#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

class IFileSource;

enum TVarType : uint8_t {
    kVarUndefined = 0,
    kVarString = 1,
    kVarInteger = 2,
    kVarCurrency = 3,
    kVarDecimal = 4,
    kVarBoolean = 5,
    kVarDate = 6,
};

// The code of a type name ("Integer" …, any case, blanks around ignored); -1 for none.
int VarTypeCode(std::string_view typeName);

// The type record of a defined variable.
struct TGenericVarInfo {
    uint8_t Type = kVarUndefined;
    std::string Format; // decimals for Decimal, the date format for Date
};

// Name=value entries in the order they were added, found through a hash of
// the name that ignores case.
class TVarStringList {
public:
    struct TEntry {
        std::string Name;
        std::string Value;
        std::unique_ptr<TGenericVarInfo> Info;
    };
    using TIterator = std::list<TEntry>::iterator;

    TVarStringList();

    TEntry* Find(std::string_view name);
    const TEntry* Find(std::string_view name) const;
    TEntry& Add(std::string name, std::string value, std::unique_ptr<TGenericVarInfo> info = {});
    void Remove(std::string_view name);
    TIterator Erase(TIterator it);
    void Clear();
    size_t Count() const { return Items.size(); }
    // Room for `count` entries without growing the index.
    void Reserve(size_t count);
    // Starts loading the index slot of a name about to be looked up, so that
    // a loop creating many variables does not wait for memory each time.
    void Prefetch(std::string_view name) const;
    const std::list<TEntry>& Entries() const { return Items; }
    // Changes whenever an entry is added or removed, and differs between any
    // two lists: equal stamps mean the same entries at the same addresses.
    uint64_t Stamp() const { return Layout; }

    // Set by a typed assignment whose value could not be converted.
    bool ConversionFailed = false;

private:
    // Open addressing with linear probing over a power-of-two table: a lookup
    // touches one contiguous slot run and the entry it finds, so it stays
    // cheap with hundreds of thousands of variables.
    struct TSlot {
        uint64_t Hash = 0; // 0 marks an empty slot; names never hash to it here
        TIterator It{};
        bool Used() const { return Hash != 0; }
    };
    static uint64_t HashOf(std::string_view name);
    size_t Home(uint64_t hash) const;
    size_t SlotOf(std::string_view name,
                  uint64_t hash) const; // the slot holding it, or an empty one
    void Index(TIterator it);
    void Unindex(size_t slot);
    void Grow(size_t slots);

    void Restamp();

    std::list<TEntry> Items;
    std::vector<TSlot> Slots;
    uint64_t Layout = 0;
    size_t Indexed = 0;
    int Shift = 64; // 64 - log2 of the slot count
};

// Where a name written in a script was last found. Valid while both lists
// keep the stamps it was found under; then the entry (or its absence from
// both lists) is known without hashing the name again.
struct TVarRef {
    uint64_t GlobalStamp = 0; // no list has stamp 0
    uint64_t LocalStamp = 0;
    TVarStringList::TEntry* Entry = nullptr;
    bool InLocal = false;
};

// A text whose references are all plain "[name]", cut once into literal
// pieces and names, each name with its own lookup memory.
struct TReferenceText {
    struct TPiece {
        std::string_view Text; // literal text, or the name of a reference
        bool Reference = false;
        mutable TVarRef Ref;
    };
    std::vector<TPiece> Pieces;
    size_t LiteralSize = 0;
};

// Cuts `text` (which must outlive `out`); false when it holds no reference
// or one that is not plain (nested, empty or unclosed, or a stray "]").
bool SplitReferences(std::string_view text, TReferenceText& out);

class TVarStore {
public:
    explicit TVarStore(IVarHost* host = nullptr);
    ~TVarStore();

    void SetHost(IVarHost* host) { Host = host ? host : &NullHost; }
    IVarHost& Host_() { return *Host; }
    TPublicationFacts& Facts() { return PubFacts; }
    // The publication's "SHOWERRORS=" setting (and the ShowErrors command).
    bool ShowErrors = true;
    // Set by the evaluator while it reports an error to the debugger link.
    bool SuppressErrorDisplay = false;
    // The object whose event started the running action (system variable Self).
    std::string Self;

    // Returns `text` with every reference replaced. `numeric`: an empty
    // lookup gives "0". `nameOnly`: an outermost reference gives the name.
    // `moment` is the date number the time variables report (NaN: now).
    std::string SubstituteVariables(std::string_view text, bool numeric = false,
                                    bool nameOnly = false, double moment = NAN);
    // SubstituteVariables for a text cut by SplitReferences, written to `out`.
    void SubstituteInto(const TReferenceText& text, bool numeric, bool nameOnly, std::string& out,
                        double moment = NAN);
    static std::string NormalizeVarName(std::string_view text);
    std::string GetVariable(std::string_view name);
    // The user variable `name` (plain, without brackets), local first; null
    // when neither list has it. `ref` remembers the answer for the next call.
    TVarStringList::TEntry* FindUser(std::string_view name, TVarRef& ref);
    // Appends the value of the plain reference `name` as substitution reads
    // it; `ref` caches the user variable lookup. `moment` as in AppendValue.
    void AppendReference(std::string_view name, TVarRef& ref, std::string& out, double& moment);
    // "Score", "[Score]" and "[Sc[x]]" with x = "ore" all give "Score".
    std::string ResolveName(std::string_view name);

    void SetVariable(std::string_view name, std::string_view value);
    // The same, taking the text over instead of copying it; `value` is left
    // holding the variable's old text, or anything.
    void MoveIntoVariable(std::string_view name, std::string&& value);
    // SetVariable for a name known to hold no reference; `ref` caches where
    // it lives, so a loop assigning it again finds it without a lookup.
    void SetPlainVariable(std::string_view name, std::string_view value, TVarRef& ref,
                          std::string* owned = nullptr);
    bool DefineVariable(std::string_view name, std::string_view typeName, std::string_view format,
                        bool local);
    uint8_t GetVariableType(std::string_view name);
    struct TArrayBounds {
        long long Low = 0;
        long long High = 0;
        int Count = 0;
    };
    TArrayBounds GetArrayBounds(std::string_view prefix);
    void SetLastErrorText(std::string_view text);

    // Each evaluator hides its caller's locals while it runs.
    std::unique_ptr<TVarStringList> PushLocalScope();
    void PopLocalScope(std::unique_ptr<TVarStringList> saved);

    bool ConvertToVarType(std::string_view value, uint8_t type, std::string_view format,
                          bool report, std::string& out);

    // Both set LastError: empty on success, the failure's message otherwise.
    bool SaveVariables(std::string_view winPath);
    bool LoadVariables(std::string_view winPath, IFileSource* store);
    void ClearVariables(std::string_view names);
    // Empties the global and the local list (start and end of a publication).
    void ClearAll();

    TVarStringList& Globals() { return Global; }
    TVarStringList* Locals() { return Local.get(); }

    // Values kept for the system variables.
    int PageNumberOffset = 0;
    bool CurrentDirFailed = false;
    bool MailServerGiven = false;

private:
    struct TSystemVar;
    // Both set `moment` to now when it is NaN and a time variable needs it.
    void AppendValue(std::string_view name, std::string& out, double& moment);
    // `ref`, when given, remembers where the name (which then holds no
    // reference) was found.
    void Assign(std::string_view rawName, std::string_view value, std::string* owned,
                TVarRef* ref = nullptr);
    std::string ReadSystem(int index, double& moment);
    void WriteSystem(int index, const std::string& value);
    void Announce(int op, const std::string& name, const std::string& value, bool local,
                  const TGenericVarInfo* info);

    std::string AnnouncedName;
    TVarRef LastErrorRef;
    IVarHost NullHost;
    IVarHost* Host;
    TPublicationFacts PubFacts;
    TVarStringList Global;
    std::unique_ptr<TVarStringList> Local;
};

// The 66 system variables in table order, with "R" or "W".
struct TSystemVarEntry {
    const char* Name;
    char Access;
};
std::span<const TSystemVarEntry> SystemTable();
// The position of a system variable (any case); -1 for other names.
int SystemIndex(std::string_view name);

} // namespace qv
