#include "script/CommandTable.h"

#include <algorithm>
#include <bitset>

namespace qv {

std::string_view ParamKindName(int kind) {
    static constexpr std::string_view kNames[] = {"",        "Text",     "Text",     "Number",
                                                  "Mixed",   "FileName", "Variable", "DataFile",
                                                  "ObjName", "MenuItem", ""};
    if (kind < 0 || kind >= static_cast<int>(std::size(kNames)))
        return {};
    return kNames[kind];
}

// ---------------------------------------------------------------------------
// The registry

TCommandRegistry::~TCommandRegistry() {
    Clear();
}

TCommandGroup& TCommandRegistry::CreateGroup(std::string name, std::string fileName, void* module,
                                             TGroupType type) {
    auto group = std::make_unique<TCommandGroup>();
    group->Name = std::move(name);
    group->FileName = std::move(fileName);
    group->Module = module;
    group->Type = type;
    Order.emplace(group.get(), NextOrder++);
    GroupList.push_back(std::move(group));
    return *GroupList.back();
}

const TCommandRecord& TCommandRegistry::RegisterCommand(TCommandGroup& group, int id,
                                                        std::string_view name, int minParams,
                                                        int maxParams,
                                                        std::span<const uint8_t> kinds) {
    TCommandRecord& record = group.Commands.emplace_back();
    record.Name.reserve(name.size());
    for (char c : name)
        if (c != ' ')
            record.Name += c;
    record.Id = id;
    std::copy_n(kinds.begin(), std::min<size_t>(kinds.size(), kMaxParams), record.Kinds.begin());
    record.MinParams = static_cast<uint8_t>(minParams);
    record.MaxParams = static_cast<uint8_t>(maxParams);

    // Later groups come after; within a group the new record is the last one.
    const uint64_t order = Order.at(&group);
    auto& candidates = ByName[record.Name];
    auto at = std::find_if(candidates.begin(), candidates.end(),
                           [order](const TCandidate& c) { return c.GroupOrder > order; });
    candidates.insert(at, TCandidate{&group, &record, order});
    ++Changes;
    return record;
}

void TCommandRegistry::SetHidden(const TCommandRecord& record, bool hidden) {
    // Records are only handed out as const; the flag is the registry's to change.
    const_cast<TCommandRecord&>(record).Hidden = hidden;
    ++Changes;
}

TCommandRef TCommandRegistry::FindCommand(std::string_view word) const {
    auto it = ByName.find(word);
    if (it == ByName.end())
        return {};
    for (const TCandidate& c : it->second)
        if (!c.Record->Hidden)
            return {c.Group, c.Record};
    return {};
}

TCommandGroup* TCommandRegistry::FindGroup(std::string_view name) {
    for (auto& group : GroupList)
        if (SameTextLocale(group->Name, name))
            return group.get();
    return nullptr;
}

TCommandGroup* TCommandRegistry::FindGroupByFileName(std::string_view fileName) {
    for (auto& group : GroupList)
        if (SameTextLocale(group->FileName, fileName))
            return group.get();
    return nullptr;
}

void TCommandRegistry::Unload(TCommandGroup& group) {
    if (group.Type == kGroupPlugIn && group.Module && Unloader)
        Unloader(group.Module);
    group.Module = nullptr;
}

void TCommandRegistry::RemoveGroup(TCommandGroup& group) {
    for (const TCommandRecord& record : group.Commands) {
        auto it = ByName.find(record.Name);
        if (it == ByName.end())
            continue;
        std::erase_if(it->second, [&group](const TCandidate& c) { return c.Group == &group; });
        if (it->second.empty())
            ByName.erase(it);
    }
    Order.erase(&group);
    ++Changes;
    auto it = std::find_if(GroupList.begin(), GroupList.end(),
                           [&group](const auto& g) { return g.get() == &group; });
    if (it == GroupList.end())
        return;
    std::unique_ptr<TCommandGroup> owned = std::move(*it);
    GroupList.erase(it);
    Unload(*owned);
}

void TCommandRegistry::Clear() {
    // Plug-ins go in the reverse of their load order.
    while (!GroupList.empty()) {
        std::unique_ptr<TCommandGroup> owned = std::move(GroupList.back());
        GroupList.pop_back();
        Unload(*owned);
    }
    ByName.clear();
    Order.clear();
    ++Changes;
}

std::vector<std::string> TCommandRegistry::CommandWords() const {
    std::vector<std::string> words = {"ELSE",    "ENDIF",    "ENDWHILE",
                                      "ENDLOOP", "DEBUGOFF", "DEBUGON"};
    for (const auto& group : GroupList)
        for (const TCommandRecord& record : group->Commands)
            if (!record.Hidden)
                words.push_back(record.Name);
    return words;
}

// ---------------------------------------------------------------------------
// The built-in commands

namespace {

using A = TCommandArea;

// Identifier, name, minimum and maximum count, the kind of each parameter and
// the area that implements it. Menu and MenuEx also steer the script.
constexpr TBuiltInCommand kBuiltIns[] = {
    {17, "GotoPage", 1, 1, {1}, A::Pages},
    {193, "GotoPageNum", 1, 1, {3}, A::Pages},
    {20, "GotoPrevPage", 0, 0, {}, A::Pages},
    {21, "GotoNextPage", 0, 0, {}, A::Pages},
    {18, "GotoFirstPage", 0, 0, {}, A::Pages},
    {19, "GotoLastPage", 0, 0, {}, A::Pages},
    {43, "ReturnToPage", 0, 0, {}, A::Pages},
    {161, "StartSlideShow", 4, 4, {1, 1, 1, 1}, A::Pages},
    {195, "PauseSlideShow", 0, 0, {}, A::Pages},
    {162, "StopSlideShow", 0, 0, {}, A::Pages},
    {1, "AlertBox", 2, 2, {2, 2}, A::Dialogs},
    {30, "MessageBox", 4, 4, {2, 2, 2, 6}, A::Dialogs},
    {106, "InputBox", 3, 3, {2, 2, 6}, A::Dialogs},
    {71, "FileOpenBox", 5, 5, {2, 1, 1, 6, 1}, A::Dialogs},
    {72, "FileSaveBox", 4, 4, {2, 1, 1, 6}, A::Dialogs},
    {126, "FolderBox", 2, 2, {2, 6}, A::Dialogs},
    {2, "Balloon", 1, 4, {2, 3, 3, 3}, A::Popups},
    {48, "StickyNote", 4, 4, {3, 3, 2, 3}, A::Popups},
    {36, "PopUpImage", 6, 6, {3, 3, 5, 3, 1, 3}, A::Popups},
    {28, "Menu", 3, 3, {3, 3, 2}, A::Popups},
    {29, "MenuEx", 4, 4, {3, 3, 2, 6}, A::Popups},
    {16, "Find", 1, 1, {1}, A::Dialogs},
    {110, "FindFirst", 2, 2, {2, 1}, A::Dialogs},
    {111, "FindNext", 0, 0, {}, A::Dialogs},
    {109, "HelpTopic", 1, 1, {1}, A::Dialogs},
    {7, "Exit", 2, 2, {2, 2}, A::MainWindow},
    {31, "PlayCartoonFile", 8, 8, {3, 3, 3, 3, 5, 3, 3, 1}, A::Cartoons},
    {33, "PlaySoundFile", 2, 2, {5, 1}, A::Media},
    {35, "PlayVideoFile", 6, 6, {3, 3, 3, 3, 5, 1}, A::Media},
    {49, "StopMedia", 1, 1, {1}, A::Media},
    {27, "MCICommand", 1, 1, {1}, A::Media},
    {34, "PlayTone", 1, 1, {3}, A::Media},
    {47, "SoundBuzzer", 0, 0, {}, A::Media},
    {114, "SystemSound", 1, 1, {1}, A::Media},
    {61, "GetVolume", 2, 2, {1, 6}, A::Media},
    {60, "SetVolume", 2, 2, {1, 3}, A::Media},
    {8, "FileCopy", 2, 2, {1, 1}, A::Files},
    {10, "FileErase", 1, 1, {1}, A::Files},
    {202, "FileSize", 2, 2, {1, 6}, A::Files},
    {11, "FileExists", 2, 2, {1, 6}, A::Files},
    {190, "FolderExists", 2, 2, {1, 6}, A::Files},
    {105, "CreateFolder", 1, 1, {1}, A::Files},
    {130, "RemoveFolder", 1, 1, {1}, A::Files},
    {117, "ExtractFile", 2, 2, {5, 1}, A::Store},
    {189, "FileList", 3, 3, {1, 1, 6}, A::Files},
    {13, "FileRead", 3, 3, {7, 3, 6}, A::Files},
    {15, "FileWrite", 3, 3, {7, 3, 1}, A::Files},
    {12, "FileInsLine", 2, 2, {7, 3}, A::Files},
    {9, "FileDelLine", 2, 2, {7, 3}, A::Files},
    {14, "FileLen", 2, 2, {7, 6}, A::Files},
    {196, "FileToVar", 2, 2, {7, 6}, A::Files},
    {76, "ExtractFilePath", 2, 2, {1, 6}, A::Files},
    {77, "ExtractFileName", 2, 2, {1, 6}, A::Files},
    {78, "ExtractFileExt", 2, 2, {1, 6}, A::Files},
    {79, "ExtractFileDrive", 2, 2, {1, 6}, A::Files},
    {191, "ChangeFileExt", 3, 3, {1, 1, 6}, A::Files},
    {112, "RegistryRead", 3, 3, {1, 1, 6}, A::Files},
    {113, "RegistryWrite", 3, 3, {1, 1, 1}, A::Files},
    {39, "PrintPage", 1, 2, {1, 1}, A::Files},
    {38, "PrintImageFile", 2, 2, {5, 3}, A::Files},
    {133, "PrintImageFileWH", 3, 3, {5, 3, 3}, A::Files},
    {41, "PrintTextFile", 3, 3, {2, 2, 5}, A::Files},
    {37, "PrintDataFile", 3, 3, {2, 2, 5}, A::Files},
    {143, "SetPrinterOrientation", 1, 1, {1}, A::Files},
    {40, "PrintSetup", 1, 1, {6}, A::Files},
    {51, "StrIns", 4, 4, {1, 1, 3, 6}, A::Values},
    {50, "StrDel", 4, 4, {1, 3, 3, 6}, A::Values},
    {52, "StrLen", 2, 2, {1, 6}, A::Values},
    {53, "SubStr", 4, 4, {1, 3, 3, 6}, A::Values},
    {44, "SearchStr", 3, 4, {1, 1, 6, 1}, A::Values},
    {57, "StrUpper", 2, 2, {1, 6}, A::Values},
    {58, "StrLower", 2, 2, {1, 6}, A::Values},
    {59, "StrReplace", 4, 5, {1, 1, 1, 6, 1}, A::Values},
    {120, "StrParse", 4, 4, {1, 1, 6, 6}, A::Values},
    {62, "ShowObject", 3, 3, {8, 3, 3}, A::Objects},
    {63, "HideObject", 3, 3, {8, 3, 3}, A::Objects},
    {65, "EnableObject", 1, 1, {8}, A::Objects},
    {64, "DisableObject", 1, 1, {8}, A::Objects},
    {66, "GetObjectInfo", 3, 3, {8, 1, 6}, A::Objects},
    {67, "MoveObject", 3, 3, {8, 3, 3}, A::Objects},
    {164, "MoveObjectAlongPath", 4, 5, {8, 1, 1, 1, 1}, A::Objects},
    {165, "StopMovingObject", 1, 1, {8}, A::Objects},
    {68, "SizeObject", 3, 3, {8, 3, 3}, A::Objects},
    {124, "ObjectToFront", 1, 1, {8}, A::Objects},
    {125, "ObjectToBack", 1, 1, {8}, A::Objects},
    {107, "FocusObject", 1, 1, {8}, A::Objects},
    {69, "RefreshObject", 1, 1, {8}, A::Objects},
    {108, "GetObjectHandle", 2, 2, {8, 6}, A::Objects},
    {156, "SetObjectFill", 4, 4, {8, 1, 1, 1}, A::Objects},
    {157, "SetObjectLine", 4, 4, {8, 1, 1, 1}, A::Objects},
    {158, "SetObjectFont", 5, 6, {8, 1, 1, 1, 1, 1}, A::Objects},
    {159, "SetObjectCaption", 2, 2, {8, 1}, A::Objects},
    {160, "SetObjectFileName", 2, 2, {8, 5}, A::Objects},
    {87, "GIFPlay", 2, 2, {8, 3}, A::Objects},
    {88, "GIFStop", 1, 1, {8}, A::Objects},
    {101, "MediaPlayerPlay", 1, 1, {8}, A::Objects},
    {102, "MediaPlayerStop", 1, 1, {8}, A::Objects},
    {103, "MediaPlayerPause", 1, 1, {8}, A::Objects},
    {104, "MediaPlayerRewind", 1, 1, {8}, A::Objects},
    {89, "TimerStart", 2, 2, {8, 3}, A::Objects},
    {90, "TimerStop", 1, 1, {8}, A::Objects},
    {91, "ListBoxGetItem", 3, 3, {8, 3, 6}, A::Objects},
    {92, "ListBoxAddItem", 3, 3, {8, 3, 1}, A::Objects},
    {98, "ListBoxMoveItem", 3, 3, {8, 3, 3}, A::Objects},
    {93, "ListBoxDeleteItem", 2, 2, {8, 3}, A::Objects},
    {94, "ListBoxChangeItem", 3, 3, {8, 3, 1}, A::Objects},
    {95, "ListBoxSize", 2, 2, {8, 6}, A::Objects},
    {96, "ListBoxFindItem", 3, 3, {8, 1, 6}, A::Objects},
    {97, "ListBoxSort", 1, 2, {8, 1}, A::Objects},
    {99, "TrackBarSetMin", 2, 2, {8, 3}, A::Objects},
    {100, "TrackBarSetMax", 2, 2, {8, 3}, A::Objects},
    {80, "BrowserGoTo", 2, 2, {8, 5}, A::Objects},
    {81, "BrowserBack", 1, 1, {8}, A::Objects},
    {82, "BrowserForward", 1, 1, {8}, A::Objects},
    {83, "BrowserHome", 1, 1, {8}, A::Objects},
    {84, "BrowserSearch", 1, 1, {8}, A::Objects},
    {85, "BrowserPrint", 1, 2, {8, 1}, A::Objects},
    {86, "BrowserStop", 1, 1, {8}, A::Objects},
    {132, "BrowserExport", 2, 2, {8, 6}, A::Objects},
    {163, "BrowserFind", 1, 1, {8}, A::Objects},
    {187, "BrowserLoadFromStr", 2, 2, {8, 1}, A::Objects},
    {199, "BrowserExecScript", 3, 3, {8, 1, 1}, A::Objects},
    {200, "BrowserGetElement", 3, 3, {8, 1, 6}, A::Objects},
    {201, "BrowserSetElement", 3, 3, {8, 1, 1}, A::Objects},
    {116, "ArticleJumpTo", 2, 2, {8, 1}, A::Objects},
    {122, "PictureMagnify", 2, 2, {8, 3}, A::Objects},
    {138, "FlashPlay", 2, 2, {8, 1}, A::Objects},
    {180, "FlashPause", 1, 1, {8}, A::Objects},
    {139, "FlashStop", 1, 1, {8}, A::Objects},
    {140, "FlashRewind", 1, 1, {8}, A::Objects},
    {141, "FlashGotoFrame", 2, 2, {8, 3}, A::Objects},
    {170, "FlashForward", 1, 1, {8}, A::Objects},
    {171, "FlashBack", 1, 1, {8}, A::Objects},
    {172, "FlashGetVar", 3, 3, {8, 1, 6}, A::Objects},
    {173, "FlashSetVar", 3, 3, {8, 1, 1}, A::Objects},
    {181, "ShowMenuItem", 1, 1, {9}, A::Menus},
    {182, "HideMenuItem", 1, 1, {9}, A::Menus},
    {183, "EnableMenuItem", 1, 1, {9}, A::Menus},
    {184, "DisableMenuItem", 1, 1, {9}, A::Menus},
    {174, "CheckInternetConnection", 1, 1, {6}, A::Internet},
    {175, "ConnectToInternet", 1, 1, {6}, A::Internet},
    {176, "DisconnectFromInternet", 0, 0, {}, A::Internet},
    {25, "InternetLink", 1, 1, {1}, A::Internet},
    {115, "SendMail", 5, 6, {1, 1, 2, 2, 1, 1}, A::Mail},
    {177, "DownloadFile", 3, 3, {1, 1, 1}, A::Internet},
    {178, "InternetFileExists", 2, 3, {1, 6, 1}, A::Internet},
    {179, "InternetFileSize", 2, 3, {1, 6, 1}, A::Internet},
    {197, "InternetPost", 3, 4, {1, 1, 6, 1}, A::Internet},
    {198, "InternetGet", 3, 3, {1, 6, 1}, A::Internet},
    {129, "Run", 3, 5, {1, 1, 1, 1, 6}, A::Programs},
    {154, "RunInRectangle", 6, 6, {8, 1, 1, 1, 1, 6}, A::Programs},
    {144, "CloseApp", 2, 2, {1, 1}, A::Programs},
    {145, "IsAppRunning", 2, 2, {1, 6}, A::Programs},
    {45, "SendKeys", 2, 2, {1, 1}, A::Programs},
    {146, "SendMenuCommand", 2, 2, {1, 1}, A::Programs},
    {147, "DropFile", 2, 2, {1, 1}, A::Programs},
    {148, "SetWindowPos", 5, 5, {1, 3, 3, 3, 3}, A::Programs},
    {149, "GetWindowPos", 5, 5, {1, 6, 6, 6, 6}, A::Programs},
    {150, "BringAppToFront", 1, 1, {1}, A::Programs},
    {151, "SendAppToBack", 1, 1, {1}, A::Programs},
    {152, "DisableApp", 1, 1, {1}, A::Programs},
    {153, "EnableApp", 1, 1, {1}, A::Programs},
    {137, "RunQuarvel", 2, 2, {1, 1}, A::MainWindow},
    {6, "ExecuteAddOn", 2, 2, {1, 1}, A::Programs},
    {5, "DOSCommand", 3, 3, {1, 1, 1}, A::Programs},
    {24, "ImageWindow", 4, 4, {2, 3, 3, 5}, A::FloatingWindows},
    {55, "TextWindow", 7, 7, {2, 3, 3, 3, 3, 5, 1}, A::FloatingWindows},
    {3, "CloseWindow", 1, 1, {1}, A::FloatingWindows},
    {135, "CustomWindow", 5, 5, {2, 3, 3, 8, 1}, A::FloatingWindows},
    {136, "CloseCustomWindow", 1, 1, {8}, A::FloatingWindows},
    {23, "If", 3, 3, {4, 1, 4}, A::Flow},
    {167, "IfEx", 1, 1, {1}, A::Flow},
    {56, "While", 3, 3, {4, 1, 4}, A::Flow},
    {155, "WhileEx", 1, 1, {1}, A::Flow},
    {169, "ExitWhile", 0, 0, {}, A::Flow},
    {123, "Loop", 3, 3, {3, 3, 6}, A::Flow},
    {168, "ExitLoop", 0, 0, {}, A::Flow},
    {22, "GotoLine", 1, 1, {4}, A::Flow},
    {70, "Call", 1, 1, {1}, A::PlugIns},
    {118, "GoSub", 1, 1, {1}, A::Flow},
    {119, "Return", 0, 0, {}, A::Flow},
    {127, "SetMousePos", 2, 2, {3, 3}, A::Programs},
    {131, "GetMousePos", 2, 2, {6, 6}, A::Programs},
    {128, "ClickMouse", 0, 0, {}, A::Programs},
    {26, "Math", 3, 3, {3, 3, 6}, A::Values},
    {42, "Random", 2, 2, {3, 6}, A::Values},
    {185, "DateToNum", 3, 3, {1, 1, 6}, A::Values},
    {186, "NumToDate", 3, 3, {3, 1, 6}, A::Values},
    {4, "Delay", 1, 1, {3}, A::Values},
    {54, "SystemInfo", 2, 2, {1, 6}, A::Values},
    {134, "Suspend", 1, 1, {1}, A::Values},
    {166, "ShowErrors", 1, 1, {1}, A::Values},
    {192, "LoadIcon", 2, 2, {5, 1}, A::Store},
    {188, "DebugBreakPoint", 1, 1, {1}, A::Values},
    {46, "SetVar", 2, 2, {6, 4}, A::Values},
    {142, "DefineVar", 5, 5, {6, 1, 1, 1, 4}, A::Values},
    {73, "SaveVariables", 1, 1, {1}, A::Values},
    {74, "LoadVariables", 1, 1, {1}, A::Values},
    {75, "ClearVariables", 0, 1, {6}, A::Values},
    {121, "DeleteArray", 2, 2, {6, 3}, A::Values},
    {194, "GetArrayInfo", 4, 4, {6, 6, 6, 6}, A::Values},
};

static_assert(std::size(kBuiltIns) == kBuiltInCommandCount);

// Index from identifier to row, checked once: identifiers are unique, lie in
// 1..kMaxBuiltInId and are never 32.
struct TBuiltInIndex {
    std::array<const TBuiltInCommand*, kMaxBuiltInId + 1> ById{};
    TBuiltInIndex() {
        for (const TBuiltInCommand& c : kBuiltIns)
            ById[c.Id] = &c;
    }
};

constexpr bool IdsAreValid() {
    std::array<bool, kMaxBuiltInId + 1> seen{};
    for (const TBuiltInCommand& c : kBuiltIns) {
        if (c.Id <= 0 || c.Id > kMaxBuiltInId || c.Id == 32 || seen[c.Id])
            return false;
        seen[c.Id] = true;
    }
    return true;
}
static_assert(IdsAreValid());

const TBuiltInIndex& BuiltInIndex() {
    static const TBuiltInIndex index;
    return index;
}

// Commands that reach files, the registry, other programs, mail or the
// machine; an action from a web page must not run them.
constexpr const char* kWebLinkRefused[] = {
    "DOSCommand",     "ExecuteAddOn", "FileCopy",      "FileDelLine", "FileErase",
    "FileInsLine",    "FileRead",     "FileWrite",     "SendKeys",    "SaveVariables",
    "CreateFolder",   "RegistryRead", "RegistryWrite", "SendMail",    "ExtractFile",
    "ClickMouse",     "Run",          "RemoveFolder",  "Suspend",     "RunQuarvel",
    "RunInRectangle",
};

using TIdSet = std::bitset<kMaxBuiltInId + 1>;

TIdSet IdsOf(std::span<const char* const> names) {
    TIdSet ids;
    for (const char* name : names)
        for (const TBuiltInCommand& c : kBuiltIns)
            if (SameTextLocale(c.Name, name))
                ids.set(c.Id);
    return ids;
}

} // namespace

std::span<const TBuiltInCommand> BuiltInCommands() {
    return kBuiltIns;
}

const TBuiltInCommand* FindBuiltInCommand(int id) {
    if (id < 0 || id > kMaxBuiltInId)
        return nullptr;
    return BuiltInIndex().ById[id];
}

TCommandGroup& RegisterBuiltInCommands(TCommandRegistry& registry) {
    TCommandGroup& group =
        registry.CreateGroup(std::string(kBuiltInGroupName), {}, nullptr, kGroupBuiltIn);
    for (const TBuiltInCommand& c : kBuiltIns)
        registry.RegisterCommand(group, c.Id, c.Name, c.MinParams, c.MaxParams, c.Kinds);
    return group;
}

std::span<const char* const> WebLinkRefusedCommands() {
    return kWebLinkRefused;
}

bool IsRefusedFromWebLink(const TCommandGroup& group, const TCommandRecord& record) {
    if (group.Type != kGroupBuiltIn)
        return true;
    static const TIdSet refused = IdsOf(kWebLinkRefused);
    return record.Id >= 0 && record.Id <= kMaxBuiltInId && refused.test(record.Id);
}

bool IsUnbuiltCommand(int id) {
    static const TIdSet unbuilt = IdsOf(UnbuiltCommands());
    return id >= 0 && id <= kMaxBuiltInId && unbuilt.test(id);
}

std::string UnbuiltCommandText(int id) {
    if (!IsUnbuiltCommand(id))
        return {};
    return std::string("The command \"") + FindBuiltInCommand(id)->Name +
           "\" is not available in this version.";
}

} // namespace qv
