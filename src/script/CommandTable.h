// The command registry: command groups (the built-in group "_QVK" and one group
// per plug-in), their command records, and the lookup of a script's command
// word. Also the table of built-in commands, the commands an action from a web
// link may not run, and the built-in commands that have no handler yet.
#pragma once

#include "common/TextUtils.h"
#include "script/CommandIds.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

constexpr int kMaxParams = 10;

// How a parameter is prepared before the command's handler sees it.
enum TParamKind : uint8_t {
    kParamText = 1,         // substituted
    kParamShownText = 2,    // a text shown to the user; prepared like kParamText
    kParamNumber = 3,       // empty reads as "0"; an expression is evaluated
    kParamMixed = 4,        // like kParamNumber, but empty stays empty
    kParamFileName = 5,     // trimmed, mapped to an embedded file
    kParamVariable = 6,     // the bare name of a variable
    kParamDataFile = 7,     // a data file read or written by the command
    kParamObjName = 8,      // a page object
    kParamMenuItem = 9,     // a menu item
    kParamUnnamedFile = 10, // prepared like kParamFileName; no built-in uses it
};

// The kind's name in the kind table ("Text", "Number" …); empty for code 10
// and for any code outside 1 to 10.
std::string_view ParamKindName(int kind);

struct TCommandRecord {
    std::string Name; // spaces removed
    int Id = 0;
    std::array<uint8_t, kMaxParams> Kinds{}; // entries past MaxParams mean nothing
    uint8_t MinParams = 0;
    uint8_t MaxParams = 0;
    bool Hidden = false; // neither found by name nor listed
};

enum TGroupType : uint8_t { kGroupBuiltIn = 0, kGroupPlugIn = 1 };

constexpr std::string_view kBuiltInGroupName = "_QVK";

// A transition effect a plug-in registers.
struct TPlugInEffect {
    std::string Name;
    int Id = 0;
};

// What the plug-in loader finds in a plug-in library; the registry only keeps
// them. Null when the library does not export the function.
struct TPlugInEntryPoints {
    void* ExecAction = nullptr;
    void* Message = nullptr;
    void* RenderEffect = nullptr;
    void* RenderEffectEx = nullptr;
    void* EditAction = nullptr; // looked up, never called
    void* EditEffect = nullptr; // looked up, never called
    void* About = nullptr;      // looked up, never called
    // The library names its exports in the plain form: its execute entry
    // also receives the index of the parameter array's last entry.
    bool PlainForm = true;
};

struct TCommandGroup {
    std::string Name;
    std::string FileName; // the plug-in library; empty for the built-in group
    void* Module = nullptr;
    TGroupType Type = kGroupBuiltIn;
    std::deque<TCommandRecord> Commands; // in registration order; never moves a record
    std::vector<TPlugInEffect> Effects;
    TPlugInEntryPoints EntryPoints;
};

// A command found by its word.
struct TCommandRef {
    const TCommandGroup* Group = nullptr;
    const TCommandRecord* Record = nullptr;
    explicit operator bool() const { return Record != nullptr; }
};

// The groups in creation order and an index of their command names. A word is
// found through a hash that ignores case; the candidates of one name are kept
// in group order and then registration order, so the first registered visible
// record wins, as a walk through the groups would find it.
class TCommandRegistry {
public:
    // Called with the module of every plug-in group that is removed.
    using TModuleUnloader = std::function<void(void* module)>;

    TCommandRegistry() = default;
    ~TCommandRegistry();
    TCommandRegistry(const TCommandRegistry&) = delete;
    TCommandRegistry& operator=(const TCommandRegistry&) = delete;

    void SetModuleUnloader(TModuleUnloader unloader) { Unloader = std::move(unloader); }

    // Appends a group to the list. The group stays at its address until removed.
    TCommandGroup& CreateGroup(std::string name, std::string fileName, void* module,
                               TGroupType type);

    // Appends a visible record to `group` (which must belong to this registry).
    // Spaces are taken out of the name; kinds beyond the tenth are ignored.
    const TCommandRecord& RegisterCommand(TCommandGroup& group, int id, std::string_view name,
                                          int minParams, int maxParams,
                                          std::span<const uint8_t> kinds);

    // Hides or shows a registered record.
    void SetHidden(const TCommandRecord& record, bool hidden);

    // The first visible record, in group order and then registration order,
    // whose name equals `word` under the keyword comparison. Allocates nothing.
    TCommandRef FindCommand(std::string_view word) const;

    TCommandGroup* FindGroup(std::string_view name);
    TCommandGroup* FindGroupByFileName(std::string_view fileName);

    // Removes the group and its commands and unloads its module.
    void RemoveGroup(TCommandGroup& group);

    // Removes every group, unloading every plug-in module.
    void Clear();

    // The block keywords, then the names of all visible commands of all groups
    // in order: the words a debugger offers.
    std::vector<std::string> CommandWords() const;

    std::span<const std::unique_ptr<TCommandGroup>> Groups() const { return GroupList; }

    // Counts the changes that can alter what a word finds (registrations,
    // hiding, removals), so that resolved words can tell they are stale.
    uint64_t Generation() const { return Changes; }

private:
    struct TCandidate {
        const TCommandGroup* Group;
        const TCommandRecord* Record;
        uint64_t GroupOrder;
    };

    std::vector<std::unique_ptr<TCommandGroup>> GroupList;
    std::unordered_map<const TCommandGroup*, uint64_t> Order; // creation number of each group
    std::unordered_map<std::string, std::vector<TCandidate>, TAnsiCaseHash, TAnsiCaseEqual> ByName;
    uint64_t NextOrder = 0;
    uint64_t Changes = 0;
    TModuleUnloader Unloader;

    void Unload(TCommandGroup& group);
};

// Where a built-in command's behaviour belongs.
enum class TCommandArea : uint8_t {
    kStore,           // embedded files
    kMainWindow,      // ending and replacing the publication
    kPages,           // page navigation and slide shows
    kMenus,           // menu items
    kFlow,            // blocks, loops, jumps and subroutines
    kValues,          // strings, variables, math and dates
    kPlugIns,         // user functions
    kObjects,         // page objects
    kDialogs,         // message, input, file and find boxes
    kPopups,          // balloons, notes, popup images and popup menus
    kFloatingWindows, // image, text and custom windows
    kMedia,           // sound, video and MCI
    kCartoons,        // the cartoon player
    kPrograms,        // other programs, their windows, keys and the mouse
    kFiles,           // files, folders, registry and printing
    kInternet,        // connections and HTTP
    kMail,            // sending mail
};

struct TBuiltInCommand {
    int Id;
    const char* Name;
    uint8_t MinParams;
    uint8_t MaxParams;
    std::array<uint8_t, kMaxParams> Kinds;
    TCommandArea Area;
};

constexpr int kBuiltInCommandCount = 201;
constexpr int kMaxBuiltInId = 202;

// The built-in commands in registration order.
std::span<const TBuiltInCommand> BuiltInCommands();

// The built-in command with this identifier; null for an unknown one.
const TBuiltInCommand* FindBuiltInCommand(int id);

// Creates the built-in group "_QVK" and registers every built-in command in it.
TCommandGroup& RegisterBuiltInCommands(TCommandRegistry& registry);

// The built-in commands an action fired from a web link may not run.
std::span<const char* const> WebLinkRefusedCommands();

// Whether an action fired from a web link (with enhanced security) is refused
// this command: the listed built-ins and every plug-in command.
bool IsRefusedFromWebLink(const TCommandGroup& group, const TCommandRecord& record);

// The built-in commands whose handlers do not exist yet.
std::span<const char* const> UnbuiltCommands();

bool IsUnbuiltCommand(int id);

// What an unbuilt built-in command reports through LastError, naming the
// command; empty for a command that has its handler or an unknown identifier.
std::string UnbuiltCommandText(int id);

} // namespace qv
