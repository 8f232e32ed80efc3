// Drives the variable store from one input. fuzz/vars.cpp runs it on what
// libFuzzer makes, tests/script/VarsFuzzRegressionTest.cpp on the inputs it
// once failed on, so both read the bytes the same way.
//
// Input: a control byte, then segments ended by zero bytes. The low three
// bits of the control byte count the assignments; bit 3 turns preview mode
// on, bit 4 ShowErrors off, bit 5 clears all variables at the end. Each
// assignment takes three segments: an operation (one byte, then a format),
// a name and a value. The next segment is a text to substitute; all bytes
// after it are a file for LoadVariables.
//
// Operation byte: bits 0-2 one more than the type to define first (0
// defines nothing, and an empty operation is 0), bit 3 a local variable,
// bit 4 the type name spelt loosely (with nothing to define: the format
// itself as the type name), bit 5 enter a subroutine's scope first, bit 6
// ClearVariables with the name afterwards, bit 7 look at the array bounds
// and the type under the name.
#pragma once

#include "common/TextUtils.h"
#include "script/DateTime.h"
#include "script/Numbers.h"
#include "script/Vars.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace qvfuzz {

// A private drive C: holding the variable files, removed at exit. Inputs
// may set CurrentDir and DecimalSymbol; both are put back after each one.
class TVarsSandbox {
public:
    TVarsSandbox() {
        std::error_code ec;
        std::string base = std::filesystem::is_directory("/dev/shm", ec)
                               ? std::string("/dev/shm")
                               : std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/qv-fuzz-vars-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        Root = pattern;
        ::setenv("QUARVEL_DRIVE_C", Root.c_str(), 1);
        Home = ::open(".", O_RDONLY | O_DIRECTORY);
        if (Home < 0)
            std::abort();
        Settings = qv::FormatSettings();
    }
    ~TVarsSandbox() {
        Restore();
        ::close(Home);
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    TVarsSandbox(const TVarsSandbox&) = delete;
    TVarsSandbox& operator=(const TVarsSandbox&) = delete;

    void Restore() {
        if (::fchdir(Home) != 0)
            std::abort();
        qv::FormatSettings() = Settings;
    }
    bool Write(const char* name, std::string_view bytes) const {
        std::ofstream out(Root + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out.flush());
    }

private:
    std::string Root;
    int Home = -1;
    qv::TFormatSettings Settings;
};

// Cuts the input at zero bytes; past the end every segment is empty.
class TSegments {
public:
    explicit TSegments(std::string_view bytes) : Rest(bytes) {}
    std::string_view Next() {
        size_t end = Rest.find('\0');
        std::string_view seg = Rest.substr(0, end);
        Rest = end == std::string_view::npos ? std::string_view() : Rest.substr(end + 1);
        return seg;
    }
    std::string_view Remaining() const { return Rest; }

private:
    std::string_view Rest;
};

inline const char* const kVarsTypeNames[] = {"Undefined", "String",  "Integer", "Currency",
                                             "Decimal",   "Boolean", "Date"};

inline bool HasBracket(std::string_view s) {
    return s.find_first_of("[]") != std::string_view::npos;
}

// The variable of that name the store reads first: a local, else a global.
inline const qv::TVarStringList::TEntry* Visible(qv::TVarStore& store, std::string_view name) {
    if (qv::TVarStringList* locals = store.Locals())
        if (const auto* e = locals->Find(name))
            return e;
    return store.Globals().Find(name);
}

// What a typed assignment leaves behind is the type's own spelling, which
// reads back unchanged (dates excepted: a format may drop fields).
inline std::string CheckCanonical(qv::TVarStore& store, const qv::TVarStringList::TEntry& e) {
    if (!e.Info || e.Info->Type <= qv::kVarString || e.Info->Type >= qv::kVarDate)
        return {};
    std::string again;
    if (!store.ConvertToVarType(e.Value, e.Info->Type, e.Info->Format, false, again) ||
        again != e.Value)
        return "typed value \"" + e.Value + "\" of " + e.Name + " is not canonical";
    return {};
}

inline std::string CheckSubstitution(qv::TVarStore& store, std::string_view text, double moment) {
    const size_t firstBracket = text.find_first_of("[]");
    qv::TReferenceText cut;
    const bool plain = qv::SplitReferences(text, cut);
    for (int flags = 0; flags < 4; ++flags) {
        const std::string out = store.SubstituteVariables(text, flags & 1, flags & 2, moment);
        // A text cut once substitutes as a fresh substitution does, also
        // through the lookups it remembers from the pass before.
        for (int pass = 0; plain && pass < 2; ++pass) {
            std::string again = "stale";
            store.SubstituteInto(cut, flags & 1, flags & 2, again, moment);
            if (again != out)
                return "the cut text substituted \"" + again + "\", not \"" + out + "\"";
        }
        // Text before the first bracket is copied as it stands.
        if (firstBracket == std::string_view::npos
                ? out != text
                : out.compare(0, firstBracket, text, 0, firstBracket) != 0)
            return "substitution changed the text outside references";
    }
    const std::string norm = qv::TVarStore::NormalizeVarName(text);
    if (text.empty() != norm.empty())
        return "NormalizeVarName emptied a name";
    if (!text.empty() && (norm.front() != '[' || norm.back() != ']' ||
                          norm.size() > text.size() + 3 || norm.find(text) > 2))
        return "NormalizeVarName gave \"" + norm + "\"";
    (void)store.GetVariable(text);
    (void)store.ResolveName(text);
    return {};
}

inline std::string CheckBounds(qv::TVarStore& store, std::string_view prefix) {
    const qv::TVarStore::TArrayBounds b = store.GetArrayBounds(prefix);
    const size_t all = store.Globals().Count() + (store.Locals() ? store.Locals()->Count() : 0);
    if (b.Count < 0 || static_cast<size_t>(b.Count) > all || (b.Count > 0 && b.Low > b.High))
        return "GetArrayBounds gave an impossible range";
    (void)store.GetVariableType(prefix);
    return {};
}

// One assignment as the operation byte describes it.
inline std::string Assign(qv::TVarStore& store, std::string_view op, std::string_view name,
                          std::string_view value,
                          std::vector<std::unique_ptr<qv::TVarStringList>>& scopes) {
    const uint8_t code = op.empty() ? 0 : static_cast<uint8_t>(op[0]);
    const std::string_view format = op.empty() ? op : op.substr(1);
    if (code & 0x20)
        scopes.push_back(store.PushLocalScope());
    const int type = (code & 7) - 1;
    if (type >= 0 || (code & 0x10)) {
        std::string typeName = type >= 0 ? kVarsTypeNames[type] : std::string(format);
        if (type >= 0 && (code & 0x10))
            typeName = " " + qv::AnsiLowerCase(typeName) + "\t";
        (void)store.DefineVariable(name, typeName, format, code & 8);
    }

    // A plain name that holds untyped text before keeps exactly what it is given.
    const std::string resolved = store.ResolveName(name);
    const auto* before = Visible(store, resolved);
    const bool plain = !resolved.empty() && !HasBracket(resolved) && !value.empty() &&
                       qv::SystemIndex(resolved) < 0 &&
                       (!before || !before->Info || before->Info->Type <= qv::kVarString);
    const std::string oldValue = before ? before->Value : std::string();
    store.SetVariable(name, value);
    // The checks below hold while the name still means the same variable.
    const bool same = store.ResolveName(name) == resolved;
    if (same && plain && store.GetVariable(resolved) != value)
        return "assigned \"" + std::string(value) + "\" to " + resolved + " but it reads \"" +
               store.GetVariable(resolved) + "\"";
    // A value equal to the stored one is kept without conversion, and a digit
    // or "-" as the decimal separator makes numbers unreadable.
    const char sep = qv::FormatSettings().DecimalSeparator;
    const auto* after = Visible(store, resolved);
    if (same && after && after == before && oldValue != value && sep != '-' &&
        (sep < '0' || sep > '9'))
        if (std::string problem = CheckCanonical(store, *after); !problem.empty())
            return problem;

    if (code & 0x40)
        store.ClearVariables(name);
    if (code & 0x80)
        return CheckBounds(store, name);
    return {};
}

// A name whose line SaveVariables writes and LoadVariables reads as that
// same name: no "=", no line break and no brackets (which load resolves).
inline bool SavableName(std::string_view name) {
    return name.find_first_of("=\r\n[]") == std::string_view::npos;
}

// Values holding the escape texts themselves come back as the characters.
inline bool SavableValue(std::string_view value) {
    return value.find("[#13]") == std::string_view::npos &&
           value.find("[#10]") == std::string_view::npos;
}

// What SaveVariables wrote, a fresh store loads back to the same globals.
inline std::string CheckRoundTrip(qv::TVarStore& saved) {
    const auto& globals = saved.Globals().Entries();
    for (const auto& e : globals)
        if (!SavableName(e.Name))
            return {}; // its line may shadow another name; nothing to compare
    qv::TVarStore loaded;
    if (!loaded.LoadVariables("C:\\saved.txt", nullptr))
        return "the saved file does not load";
    size_t filled = 0;
    for (const auto& e : globals) {
        if (qv::SameTextLocale(e.Name, "LastError"))
            continue; // loading ends by clearing it
        filled += !e.Value.empty();
        const auto* back = loaded.Globals().Find(e.Name);
        if (SavableValue(e.Value) && (back ? back->Value : std::string()) != e.Value)
            return "saved " + e.Name + "=\"" + e.Value + "\" loads as \"" +
                   (back ? back->Value : std::string()) + "\"";
    }
    if (loaded.Globals().Count() != filled)
        return "the saved file loads " + std::to_string(loaded.Globals().Count()) +
               " variables, not " + std::to_string(filled);
    return {};
}

// Runs one input; returns the first property it breaks, empty when none.
inline std::string RunVarsInput(std::string_view input) {
    static TVarsSandbox sandbox;
    struct TPutBack {
        ~TPutBack() { sandbox.Restore(); }
    } putBack;
    if (input.empty())
        return {};
    // Thursday 25 December 2003, 14:05:09: time variables read the same every run.
    static const double moment = qv::EncodeDateTime({2003, 12, 25, 14, 5, 9});

    const uint8_t control = static_cast<uint8_t>(input[0]);
    qv::TVarStore store;
    store.Facts().Preview = control & 8;
    store.ShowErrors = !(control & 16);
    std::vector<std::unique_ptr<qv::TVarStringList>> scopes;
    TSegments segs(input.substr(1));
    const int assignments = control & 7;
    for (int i = 0; i < assignments; ++i) {
        const std::string_view op = segs.Next();
        const std::string_view name = segs.Next();
        const std::string_view value = segs.Next();
        if (std::string problem = Assign(store, op, name, value, scopes); !problem.empty())
            return problem;
    }
    const std::string_view text = segs.Next();
    if (std::string problem = CheckSubstitution(store, text, moment); !problem.empty())
        return problem;
    if (std::string problem = CheckBounds(store, text); !problem.empty())
        return problem;

    if (!sandbox.Write("input.txt", segs.Remaining()))
        std::abort();
    if (!store.LoadVariables("C:\\input.txt", nullptr))
        return "an existing file does not load";
    if (!store.SaveVariables("C:\\saved.txt"))
        return "SaveVariables failed";
    if (std::string problem = CheckRoundTrip(store); !problem.empty())
        return problem;

    while (!scopes.empty()) {
        store.PopLocalScope(std::move(scopes.back()));
        scopes.pop_back();
    }
    if (control & 32) {
        store.ClearAll();
        if (store.Globals().Count() != 0 || (store.Locals() && store.Locals()->Count() != 0))
            return "ClearAll left variables behind";
    }
    return {};
}

} // namespace qvfuzz
