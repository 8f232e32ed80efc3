/*
 * Keeps the registry of command groups and their records, and the fixed table of built-in
 * commands. Groups are owned through GroupList in creation order, and each gets a creation number
 * in Order. RegisterCommand files every record into ByName under its space-free name, sorted by
 * that number, so FindCommand answers a word with one hash lookup instead of a walk through the
 * groups. Registrations, hiding and removals bump Changes. RemoveGroup and Clear take groups out
 * of the index and hand plug-in modules to the unloader set through SetModuleUnloader. The
 * built-in table is checked at compile time, indexed by identifier on first use, and registered as
 * one group by RegisterBuiltInCommands.
 */
#include "script/CommandTable.h"

#include "script/CommandIds.h"

#include <algorithm>
#include <bitset>

namespace qv {

std::string_view ParamKindName(int kind) {
    // Indexed directly by the kind code, so codes 1 and 2 both read "Text", and slots 0 and 10
    // hold empty names on purpose.
    static constexpr std::string_view kNames[] = {"",        "Text",     "Text",     "Number",
                                                  "Mixed",   "FileName", "Variable", "DataFile",
                                                  "ObjName", "MenuItem", ""};
    // The table has 11 entries, so 10 passes this check and returns the empty last slot, while 11
    // or -1 return an empty view here.
    if (kind < 0 || kind >= static_cast<int>(std::size(kNames)))
        return {};
    return kNames[kind];
}

// ---------------------------------------------------------------------------
// The registry

TCommandRegistry::~TCommandRegistry() {
    // Clear runs while the Unloader member is still alive, so destroying the registry unloads
    // every plug-in module, newest first.
    Clear();
}

TCommandGroup& TCommandRegistry::CreateGroup(std::string name, std::string fileName, void* module,
                                             TGroupType type) {
    // Heap allocation keeps the group at one address while GroupList reallocates, which Order keys
    // and ByName candidates rely on.
    auto group = std::make_unique<TCommandGroup>();
    group->Name = std::move(name);
    group->FileName = std::move(fileName);
    group->Module = module;
    group->Type = type;
    // NextOrder only grows and is never reset, so a later group always gets a larger number, even
    // after earlier groups were removed.
    Order.emplace(group.get(), NextOrder++);
    GroupList.push_back(std::move(group));
    // The reference stays valid until the group is removed by RemoveGroup or Clear.
    return *GroupList.back();
}

const TCommandRecord& TCommandRegistry::RegisterCommand(TCommandGroup& group, int id,
                                                        std::string_view name, int minParams,
                                                        int maxParams,
                                                        std::span<const uint8_t> kinds) {
    // Commands is a deque, so appending never relocates earlier records and the Record pointers
    // kept in ByName stay valid.
    TCommandRecord& record = group.Commands.emplace_back();
    record.Name.reserve(name.size());
    // Copies every character but the space, so "Goto Page" is stored and indexed as "GotoPage".
    for (char c : name)
        if (c != ' ')
            record.Name += c;
    record.Id = id;
    // At most ten kinds are copied; slots past the copied ones keep the zero the array was
    // value-initialised with.
    std::copy_n(kinds.begin(), std::min<size_t>(kinds.size(), kMaxParams), record.Kinds.begin());
    // Counts are narrowed to uint8_t, matching the record's fields.
    record.MinParams = static_cast<uint8_t>(minParams);
    record.MaxParams = static_cast<uint8_t>(maxParams);

    // Later groups come after; within a group the new record is the last one.
    const uint64_t order = Order.at(&group);
    // The map hashes and compares with TAnsiCaseHash and TAnsiCaseEqual, so names differing only
    // in case share one candidate list; operator[] starts an empty list for a new name.
    auto& candidates = ByName[record.Name];
    // Inserting before the first candidate of a later group keeps the list sorted. With candidates
    // of orders 0 and 2, a record of group 1 goes between them, and a second record of group 0
    // goes after the first one but before order 2.
    auto at = std::find_if(candidates.begin(), candidates.end(),
                           [order](const TCandidate& c) { return c.GroupOrder > order; });
    candidates.insert(at, TCandidate{&group, &record, order});
    // A new record can shadow nothing earlier, but it can make a word resolve that did not before,
    // so resolved words must be refreshed.
    ++Changes;
    return record;
}

void TCommandRegistry::SetHidden(const TCommandRecord& record, bool hidden) {
    // Records are only handed out as const; the flag is the registry's to change.
    const_cast<TCommandRecord&>(record).Hidden = hidden;
    // Hidden records stay in ByName; only FindCommand's skip changes, which stale resolutions must
    // notice.
    ++Changes;
}

TCommandRef TCommandRegistry::FindCommand(std::string_view word) const {
    // The lookup uses the map's case-ignoring equality, so "gotopage" finds "GotoPage".
    auto it = ByName.find(word);
    if (it == ByName.end())
        return {};
    // Candidates are in group order, so hiding a record lets a same-named record of a later group
    // be found; if all are hidden, the result is empty.
    for (const TCandidate& c : it->second)
        if (!c.Record->Hidden)
            return {c.Group, c.Record};
    return {};
}

TCommandGroup* TCommandRegistry::FindGroup(std::string_view name) {
    // A linear scan in creation order; with duplicate names, the earliest created group wins.
    for (auto& group : GroupList)
        if (SameTextLocale(group->Name, name))
            return group.get();
    return nullptr;
}

TCommandGroup* TCommandRegistry::FindGroupByFileName(std::string_view fileName) {
    // Same scan as FindGroup, matching the library's file name with SameTextLocale.
    for (auto& group : GroupList)
        if (SameTextLocale(group->FileName, fileName))
            return group.get();
    return nullptr;
}

void TCommandRegistry::Unload(TCommandGroup& group) {
    // Only a plug-in group with a module and a set unloader reaches the callback; the built-in
    // group is created with a null module.
    if (group.Type == kGroupPlugIn && group.Module && Unloader)
        Unloader(group.Module);
    // Cleared in every case, so a second Unload of the same group never calls the unloader again.
    group.Module = nullptr;
}

void TCommandRegistry::RemoveGroup(TCommandGroup& group) {
    // Index entries go first, while the records still exist, so no candidate is left pointing into
    // a freed group.
    for (const TCommandRecord& record : group.Commands) {
        auto it = ByName.find(record.Name);
        // A name can already be gone when the group registered it twice: the first pass emptied
        // and erased its list.
        if (it == ByName.end())
            continue;
        std::erase_if(it->second, [&group](const TCandidate& c) { return c.Group == &group; });
        // Empty lists are erased so ByName holds only names that have at least one candidate.
        if (it->second.empty())
            ByName.erase(it);
    }
    Order.erase(&group);
    // Bumped before the list search, so even a group not found in GroupList counts as a change.
    ++Changes;
    auto it = std::find_if(GroupList.begin(), GroupList.end(),
                           [&group](const auto& g) { return g.get() == &group; });
    // A group not in the list returns here after its index entries are cleared; it is neither
    // unloaded nor freed.
    if (it == GroupList.end())
        return;
    // Ownership is moved out before erasing so the group is still alive during Unload; it is freed
    // when owned leaves scope.
    std::unique_ptr<TCommandGroup> owned = std::move(*it);
    GroupList.erase(it);
    Unload(*owned);
}

void TCommandRegistry::Clear() {
    // Plug-ins go in the reverse of their load order.
    while (!GroupList.empty()) {
        // Popping from the back unloads plug-ins newest first, and each group is freed at the end
        // of its loop pass.
        std::unique_ptr<TCommandGroup> owned = std::move(GroupList.back());
        GroupList.pop_back();
        Unload(*owned);
    }
    // The index is cleared only after the groups are freed; its candidates point at freed memory
    // meanwhile but are not read.
    ByName.clear();
    Order.clear();
    // Bumped even when the registry was already empty.
    ++Changes;
}

std::vector<std::string> TCommandRegistry::CommandWords() const {
    // The six block words are not registered commands, so they are listed ahead of the registry's
    // names.
    std::vector<std::string> words = {"ELSE",    "ENDIF",    "ENDWHILE",
                                      "ENDLOOP", "DEBUGOFF", "DEBUGON"};
    // Names come in group then registration order; a name registered by two groups is listed
    // twice.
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
    {kCmdGotoPage, "GotoPage", 1, 1, {1}, A::kPages},
    {kCmdGotoPageNum, "GotoPageNum", 1, 1, {3}, A::kPages},
    {kCmdGotoPrevPage, "GotoPrevPage", 0, 0, {}, A::kPages},
    {kCmdGotoNextPage, "GotoNextPage", 0, 0, {}, A::kPages},
    {kCmdGotoFirstPage, "GotoFirstPage", 0, 0, {}, A::kPages},
    {kCmdGotoLastPage, "GotoLastPage", 0, 0, {}, A::kPages},
    {kCmdReturnToPage, "ReturnToPage", 0, 0, {}, A::kPages},
    {kCmdStartSlideShow, "StartSlideShow", 4, 4, {1, 1, 1, 1}, A::kPages},
    {kCmdPauseSlideShow, "PauseSlideShow", 0, 0, {}, A::kPages},
    {kCmdStopSlideShow, "StopSlideShow", 0, 0, {}, A::kPages},
    {kCmdAlertBox, "AlertBox", 2, 2, {2, 2}, A::kDialogs},
    {kCmdMessageBox, "MessageBox", 4, 4, {2, 2, 2, 6}, A::kDialogs},
    {kCmdInputBox, "InputBox", 3, 3, {2, 2, 6}, A::kDialogs},
    {kCmdFileOpenBox, "FileOpenBox", 5, 5, {2, 1, 1, 6, 1}, A::kDialogs},
    {kCmdFileSaveBox, "FileSaveBox", 4, 4, {2, 1, 1, 6}, A::kDialogs},
    {kCmdFolderBox, "FolderBox", 2, 2, {2, 6}, A::kDialogs},
    {kCmdBalloon, "Balloon", 1, 4, {2, 3, 3, 3}, A::kPopups},
    {kCmdStickyNote, "StickyNote", 4, 4, {3, 3, 2, 3}, A::kPopups},
    {kCmdPopUpImage, "PopUpImage", 6, 6, {3, 3, 5, 3, 1, 3}, A::kPopups},
    {kCmdMenu, "Menu", 3, 3, {3, 3, 2}, A::kPopups},
    {kCmdMenuEx, "MenuEx", 4, 4, {3, 3, 2, 6}, A::kPopups},
    {kCmdFind, "Find", 1, 1, {1}, A::kDialogs},
    {kCmdFindFirst, "FindFirst", 2, 2, {2, 1}, A::kDialogs},
    {kCmdFindNext, "FindNext", 0, 0, {}, A::kDialogs},
    {kCmdHelpTopic, "HelpTopic", 1, 1, {1}, A::kDialogs},
    {kCmdExit, "Exit", 2, 2, {2, 2}, A::kMainWindow},
    {kCmdPlayCartoonFile, "PlayCartoonFile", 8, 8, {3, 3, 3, 3, 5, 3, 3, 1}, A::kCartoons},
    {kCmdPlaySoundFile, "PlaySoundFile", 2, 2, {5, 1}, A::kMedia},
    {kCmdPlayVideoFile, "PlayVideoFile", 6, 6, {3, 3, 3, 3, 5, 1}, A::kMedia},
    {kCmdStopMedia, "StopMedia", 1, 1, {1}, A::kMedia},
    {kCmdMCICommand, "MCICommand", 1, 1, {1}, A::kMedia},
    {kCmdPlayTone, "PlayTone", 1, 1, {3}, A::kMedia},
    {kCmdSoundBuzzer, "SoundBuzzer", 0, 0, {}, A::kMedia},
    {kCmdSystemSound, "SystemSound", 1, 1, {1}, A::kMedia},
    {kCmdGetVolume, "GetVolume", 2, 2, {1, 6}, A::kMedia},
    {kCmdSetVolume, "SetVolume", 2, 2, {1, 3}, A::kMedia},
    {kCmdFileCopy, "FileCopy", 2, 2, {1, 1}, A::kFiles},
    {kCmdFileErase, "FileErase", 1, 1, {1}, A::kFiles},
    {kCmdFileSize, "FileSize", 2, 2, {1, 6}, A::kFiles},
    {kCmdFileExists, "FileExists", 2, 2, {1, 6}, A::kFiles},
    {kCmdFolderExists, "FolderExists", 2, 2, {1, 6}, A::kFiles},
    {kCmdCreateFolder, "CreateFolder", 1, 1, {1}, A::kFiles},
    {kCmdRemoveFolder, "RemoveFolder", 1, 1, {1}, A::kFiles},
    {kCmdExtractFile, "ExtractFile", 2, 2, {5, 1}, A::kStore},
    {kCmdFileList, "FileList", 3, 3, {1, 1, 6}, A::kFiles},
    {kCmdFileRead, "FileRead", 3, 3, {7, 3, 6}, A::kFiles},
    {kCmdFileWrite, "FileWrite", 3, 3, {7, 3, 1}, A::kFiles},
    {kCmdFileInsLine, "FileInsLine", 2, 2, {7, 3}, A::kFiles},
    {kCmdFileDelLine, "FileDelLine", 2, 2, {7, 3}, A::kFiles},
    {kCmdFileLen, "FileLen", 2, 2, {7, 6}, A::kFiles},
    {kCmdFileToVar, "FileToVar", 2, 2, {7, 6}, A::kFiles},
    {kCmdExtractFilePath, "ExtractFilePath", 2, 2, {1, 6}, A::kFiles},
    {kCmdExtractFileName, "ExtractFileName", 2, 2, {1, 6}, A::kFiles},
    {kCmdExtractFileExt, "ExtractFileExt", 2, 2, {1, 6}, A::kFiles},
    {kCmdExtractFileDrive, "ExtractFileDrive", 2, 2, {1, 6}, A::kFiles},
    {kCmdChangeFileExt, "ChangeFileExt", 3, 3, {1, 1, 6}, A::kFiles},
    {kCmdRegistryRead, "RegistryRead", 3, 3, {1, 1, 6}, A::kFiles},
    {kCmdRegistryWrite, "RegistryWrite", 3, 3, {1, 1, 1}, A::kFiles},
    {kCmdPrintPage, "PrintPage", 1, 2, {1, 1}, A::kFiles},
    {kCmdPrintImageFile, "PrintImageFile", 2, 2, {5, 3}, A::kFiles},
    {kCmdPrintImageFileWH, "PrintImageFileWH", 3, 3, {5, 3, 3}, A::kFiles},
    {kCmdPrintTextFile, "PrintTextFile", 3, 3, {2, 2, 5}, A::kFiles},
    {kCmdPrintDataFile, "PrintDataFile", 3, 3, {2, 2, 5}, A::kFiles},
    {kCmdSetPrinterOrientation, "SetPrinterOrientation", 1, 1, {1}, A::kFiles},
    {kCmdPrintSetup, "PrintSetup", 1, 1, {6}, A::kFiles},
    {kCmdStrIns, "StrIns", 4, 4, {1, 1, 3, 6}, A::kValues},
    {kCmdStrDel, "StrDel", 4, 4, {1, 3, 3, 6}, A::kValues},
    {kCmdStrLen, "StrLen", 2, 2, {1, 6}, A::kValues},
    {kCmdSubStr, "SubStr", 4, 4, {1, 3, 3, 6}, A::kValues},
    {kCmdSearchStr, "SearchStr", 3, 4, {1, 1, 6, 1}, A::kValues},
    {kCmdStrUpper, "StrUpper", 2, 2, {1, 6}, A::kValues},
    {kCmdStrLower, "StrLower", 2, 2, {1, 6}, A::kValues},
    {kCmdStrReplace, "StrReplace", 4, 5, {1, 1, 1, 6, 1}, A::kValues},
    {kCmdStrParse, "StrParse", 4, 4, {1, 1, 6, 6}, A::kValues},
    {kCmdShowObject, "ShowObject", 3, 3, {8, 3, 3}, A::kObjects},
    {kCmdHideObject, "HideObject", 3, 3, {8, 3, 3}, A::kObjects},
    {kCmdEnableObject, "EnableObject", 1, 1, {8}, A::kObjects},
    {kCmdDisableObject, "DisableObject", 1, 1, {8}, A::kObjects},
    {kCmdGetObjectInfo, "GetObjectInfo", 3, 3, {8, 1, 6}, A::kObjects},
    {kCmdMoveObject, "MoveObject", 3, 3, {8, 3, 3}, A::kObjects},
    {kCmdMoveObjectAlongPath, "MoveObjectAlongPath", 4, 5, {8, 1, 1, 1, 1}, A::kObjects},
    {kCmdStopMovingObject, "StopMovingObject", 1, 1, {8}, A::kObjects},
    {kCmdSizeObject, "SizeObject", 3, 3, {8, 3, 3}, A::kObjects},
    {kCmdObjectToFront, "ObjectToFront", 1, 1, {8}, A::kObjects},
    {kCmdObjectToBack, "ObjectToBack", 1, 1, {8}, A::kObjects},
    {kCmdFocusObject, "FocusObject", 1, 1, {8}, A::kObjects},
    {kCmdRefreshObject, "RefreshObject", 1, 1, {8}, A::kObjects},
    {kCmdGetObjectHandle, "GetObjectHandle", 2, 2, {8, 6}, A::kObjects},
    {kCmdSetObjectFill, "SetObjectFill", 4, 4, {8, 1, 1, 1}, A::kObjects},
    {kCmdSetObjectLine, "SetObjectLine", 4, 4, {8, 1, 1, 1}, A::kObjects},
    {kCmdSetObjectFont, "SetObjectFont", 5, 6, {8, 1, 1, 1, 1, 1}, A::kObjects},
    {kCmdSetObjectCaption, "SetObjectCaption", 2, 2, {8, 1}, A::kObjects},
    {kCmdSetObjectFileName, "SetObjectFileName", 2, 2, {8, 5}, A::kObjects},
    {kCmdGIFPlay, "GIFPlay", 2, 2, {8, 3}, A::kObjects},
    {kCmdGIFStop, "GIFStop", 1, 1, {8}, A::kObjects},
    {kCmdMediaPlayerPlay, "MediaPlayerPlay", 1, 1, {8}, A::kObjects},
    {kCmdMediaPlayerStop, "MediaPlayerStop", 1, 1, {8}, A::kObjects},
    {kCmdMediaPlayerPause, "MediaPlayerPause", 1, 1, {8}, A::kObjects},
    {kCmdMediaPlayerRewind, "MediaPlayerRewind", 1, 1, {8}, A::kObjects},
    {kCmdTimerStart, "TimerStart", 2, 2, {8, 3}, A::kObjects},
    {kCmdTimerStop, "TimerStop", 1, 1, {8}, A::kObjects},
    {kCmdListBoxGetItem, "ListBoxGetItem", 3, 3, {8, 3, 6}, A::kObjects},
    {kCmdListBoxAddItem, "ListBoxAddItem", 3, 3, {8, 3, 1}, A::kObjects},
    {kCmdListBoxMoveItem, "ListBoxMoveItem", 3, 3, {8, 3, 3}, A::kObjects},
    {kCmdListBoxDeleteItem, "ListBoxDeleteItem", 2, 2, {8, 3}, A::kObjects},
    {kCmdListBoxChangeItem, "ListBoxChangeItem", 3, 3, {8, 3, 1}, A::kObjects},
    {kCmdListBoxSize, "ListBoxSize", 2, 2, {8, 6}, A::kObjects},
    {kCmdListBoxFindItem, "ListBoxFindItem", 3, 3, {8, 1, 6}, A::kObjects},
    {kCmdListBoxSort, "ListBoxSort", 1, 2, {8, 1}, A::kObjects},
    {kCmdTrackBarSetMin, "TrackBarSetMin", 2, 2, {8, 3}, A::kObjects},
    {kCmdTrackBarSetMax, "TrackBarSetMax", 2, 2, {8, 3}, A::kObjects},
    {kCmdBrowserGoTo, "BrowserGoTo", 2, 2, {8, 5}, A::kObjects},
    {kCmdBrowserBack, "BrowserBack", 1, 1, {8}, A::kObjects},
    {kCmdBrowserForward, "BrowserForward", 1, 1, {8}, A::kObjects},
    {kCmdBrowserHome, "BrowserHome", 1, 1, {8}, A::kObjects},
    {kCmdBrowserSearch, "BrowserSearch", 1, 1, {8}, A::kObjects},
    {kCmdBrowserPrint, "BrowserPrint", 1, 2, {8, 1}, A::kObjects},
    {kCmdBrowserStop, "BrowserStop", 1, 1, {8}, A::kObjects},
    {kCmdBrowserExport, "BrowserExport", 2, 2, {8, 6}, A::kObjects},
    {kCmdBrowserFind, "BrowserFind", 1, 1, {8}, A::kObjects},
    {kCmdBrowserLoadFromStr, "BrowserLoadFromStr", 2, 2, {8, 1}, A::kObjects},
    {kCmdBrowserExecScript, "BrowserExecScript", 3, 3, {8, 1, 1}, A::kObjects},
    {kCmdBrowserGetElement, "BrowserGetElement", 3, 3, {8, 1, 6}, A::kObjects},
    {kCmdBrowserSetElement, "BrowserSetElement", 3, 3, {8, 1, 1}, A::kObjects},
    {kCmdArticleJumpTo, "ArticleJumpTo", 2, 2, {8, 1}, A::kObjects},
    {kCmdPictureMagnify, "PictureMagnify", 2, 2, {8, 3}, A::kObjects},
    {kCmdFlashPlay, "FlashPlay", 2, 2, {8, 1}, A::kObjects},
    {kCmdFlashPause, "FlashPause", 1, 1, {8}, A::kObjects},
    {kCmdFlashStop, "FlashStop", 1, 1, {8}, A::kObjects},
    {kCmdFlashRewind, "FlashRewind", 1, 1, {8}, A::kObjects},
    {kCmdFlashGotoFrame, "FlashGotoFrame", 2, 2, {8, 3}, A::kObjects},
    {kCmdFlashForward, "FlashForward", 1, 1, {8}, A::kObjects},
    {kCmdFlashBack, "FlashBack", 1, 1, {8}, A::kObjects},
    {kCmdFlashGetVar, "FlashGetVar", 3, 3, {8, 1, 6}, A::kObjects},
    {kCmdFlashSetVar, "FlashSetVar", 3, 3, {8, 1, 1}, A::kObjects},
    {kCmdShowMenuItem, "ShowMenuItem", 1, 1, {9}, A::kMenus},
    {kCmdHideMenuItem, "HideMenuItem", 1, 1, {9}, A::kMenus},
    {kCmdEnableMenuItem, "EnableMenuItem", 1, 1, {9}, A::kMenus},
    {kCmdDisableMenuItem, "DisableMenuItem", 1, 1, {9}, A::kMenus},
    {kCmdCheckInternetConnection, "CheckInternetConnection", 1, 1, {6}, A::kInternet},
    {kCmdConnectToInternet, "ConnectToInternet", 1, 1, {6}, A::kInternet},
    {kCmdDisconnectFromInternet, "DisconnectFromInternet", 0, 0, {}, A::kInternet},
    {kCmdInternetLink, "InternetLink", 1, 1, {1}, A::kInternet},
    {kCmdSendMail, "SendMail", 5, 6, {1, 1, 2, 2, 1, 1}, A::kMail},
    {kCmdDownloadFile, "DownloadFile", 3, 3, {1, 1, 1}, A::kInternet},
    {kCmdInternetFileExists, "InternetFileExists", 2, 3, {1, 6, 1}, A::kInternet},
    {kCmdInternetFileSize, "InternetFileSize", 2, 3, {1, 6, 1}, A::kInternet},
    {kCmdInternetPost, "InternetPost", 3, 4, {1, 1, 6, 1}, A::kInternet},
    {kCmdInternetGet, "InternetGet", 3, 3, {1, 6, 1}, A::kInternet},
    {kCmdRun, "Run", 3, 5, {1, 1, 1, 1, 6}, A::kPrograms},
    {kCmdRunInRectangle, "RunInRectangle", 6, 6, {8, 1, 1, 1, 1, 6}, A::kPrograms},
    {kCmdCloseApp, "CloseApp", 2, 2, {1, 1}, A::kPrograms},
    {kCmdIsAppRunning, "IsAppRunning", 2, 2, {1, 6}, A::kPrograms},
    {kCmdSendKeys, "SendKeys", 2, 2, {1, 1}, A::kPrograms},
    {kCmdSendMenuCommand, "SendMenuCommand", 2, 2, {1, 1}, A::kPrograms},
    {kCmdDropFile, "DropFile", 2, 2, {1, 1}, A::kPrograms},
    {kCmdSetWindowPos, "SetWindowPos", 5, 5, {1, 3, 3, 3, 3}, A::kPrograms},
    {kCmdGetWindowPos, "GetWindowPos", 5, 5, {1, 6, 6, 6, 6}, A::kPrograms},
    {kCmdBringAppToFront, "BringAppToFront", 1, 1, {1}, A::kPrograms},
    {kCmdSendAppToBack, "SendAppToBack", 1, 1, {1}, A::kPrograms},
    {kCmdDisableApp, "DisableApp", 1, 1, {1}, A::kPrograms},
    {kCmdEnableApp, "EnableApp", 1, 1, {1}, A::kPrograms},
    {kCmdRunQuarvel, "RunQuarvel", 2, 2, {1, 1}, A::kMainWindow},
    {kCmdExecuteAddOn, "ExecuteAddOn", 2, 2, {1, 1}, A::kPrograms},
    {kCmdDOSCommand, "DOSCommand", 3, 3, {1, 1, 1}, A::kPrograms},
    {kCmdImageWindow, "ImageWindow", 4, 4, {2, 3, 3, 5}, A::kFloatingWindows},
    {kCmdTextWindow, "TextWindow", 7, 7, {2, 3, 3, 3, 3, 5, 1}, A::kFloatingWindows},
    {kCmdCloseWindow, "CloseWindow", 1, 1, {1}, A::kFloatingWindows},
    {kCmdCustomWindow, "CustomWindow", 5, 5, {2, 3, 3, 8, 1}, A::kFloatingWindows},
    {kCmdCloseCustomWindow, "CloseCustomWindow", 1, 1, {8}, A::kFloatingWindows},
    {kCmdIf, "If", 3, 3, {4, 1, 4}, A::kFlow},
    {kCmdIfEx, "IfEx", 1, 1, {1}, A::kFlow},
    {kCmdWhile, "While", 3, 3, {4, 1, 4}, A::kFlow},
    {kCmdWhileEx, "WhileEx", 1, 1, {1}, A::kFlow},
    {kCmdExitWhile, "ExitWhile", 0, 0, {}, A::kFlow},
    {kCmdLoop, "Loop", 3, 3, {3, 3, 6}, A::kFlow},
    {kCmdExitLoop, "ExitLoop", 0, 0, {}, A::kFlow},
    {kCmdGotoLine, "GotoLine", 1, 1, {4}, A::kFlow},
    {kCmdCall, "Call", 1, 1, {1}, A::kPlugIns},
    {kCmdGoSub, "GoSub", 1, 1, {1}, A::kFlow},
    {kCmdReturn, "Return", 0, 0, {}, A::kFlow},
    {kCmdSetMousePos, "SetMousePos", 2, 2, {3, 3}, A::kPrograms},
    {kCmdGetMousePos, "GetMousePos", 2, 2, {6, 6}, A::kPrograms},
    {kCmdClickMouse, "ClickMouse", 0, 0, {}, A::kPrograms},
    {kCmdMath, "Math", 3, 3, {3, 3, 6}, A::kValues},
    {kCmdRandom, "Random", 2, 2, {3, 6}, A::kValues},
    {kCmdDateToNum, "DateToNum", 3, 3, {1, 1, 6}, A::kValues},
    {kCmdNumToDate, "NumToDate", 3, 3, {3, 1, 6}, A::kValues},
    {kCmdDelay, "Delay", 1, 1, {3}, A::kValues},
    {kCmdSystemInfo, "SystemInfo", 2, 2, {1, 6}, A::kValues},
    {kCmdSuspend, "Suspend", 1, 1, {1}, A::kValues},
    {kCmdShowErrors, "ShowErrors", 1, 1, {1}, A::kValues},
    {kCmdLoadIcon, "LoadIcon", 2, 2, {5, 1}, A::kStore},
    {kCmdDebugBreakPoint, "DebugBreakPoint", 1, 1, {1}, A::kValues},
    {kCmdSetVar, "SetVar", 2, 2, {6, 4}, A::kValues},
    {kCmdDefineVar, "DefineVar", 5, 5, {6, 1, 1, 1, 4}, A::kValues},
    {kCmdSaveVariables, "SaveVariables", 1, 1, {1}, A::kValues},
    {kCmdLoadVariables, "LoadVariables", 1, 1, {1}, A::kValues},
    {kCmdClearVariables, "ClearVariables", 0, 1, {6}, A::kValues},
    {kCmdDeleteArray, "DeleteArray", 2, 2, {6, 3}, A::kValues},
    {kCmdGetArrayInfo, "GetArrayInfo", 4, 4, {6, 6, 6, 6}, A::kValues},
};

// Ties the table to kBuiltInCommandCount; adding or removing a row fails to compile until the
// constant is updated.
static_assert(std::size(kBuiltIns) == kBuiltInCommandCount);

// Index from identifier to row, checked once: identifiers are unique, lie in
// 1..kMaxBuiltInId and are never 32.
struct TBuiltInIndex {
    // Null where no row has that identifier. With 201 unique identifiers in 1..202 and 32
    // excluded, every slot but 0 and 32 is filled.
    std::array<const TBuiltInCommand*, kMaxBuiltInId + 1> ById{};
    // Each c.Id is in range because IdsAreValid is checked at compile time below.
    TBuiltInIndex() {
        for (const TBuiltInCommand& c : kBuiltIns)
            ById[c.Id] = &c;
    }
};

// Evaluated at compile time through the static_assert below, so a duplicate, out-of-range or 32
// identifier stops the build instead of corrupting ById.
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
    // Built once on the first call; the language makes concurrent first calls wait for that single
    // initialisation.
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

// Scans the whole table for every name under SameTextLocale; a name that matches no built-in sets
// no bit.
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
    // The span covers the rows in table order, which is also their registration order.
    return kBuiltIns;
}

const TBuiltInCommand* FindBuiltInCommand(int id) {
    // Guards the array index; for example 203 or -1 return null here, while 0 and 32 pass and find
    // a null slot.
    if (id < 0 || id > kMaxBuiltInId)
        return nullptr;
    return BuiltInIndex().ById[id];
}

TCommandGroup& RegisterBuiltInCommands(TCommandRegistry& registry) {
    // No file name and no module, so Unload never hands this group to the unloader.
    TCommandGroup& group =
        registry.CreateGroup(std::string(kBuiltInGroupName), {}, nullptr, kGroupBuiltIn);
    // Registration follows table order. If plug-in groups were created first, this group gets a
    // later number and their same-named commands win in FindCommand.
    for (const TBuiltInCommand& c : kBuiltIns)
        registry.RegisterCommand(group, c.Id, c.Name, c.MinParams, c.MaxParams, c.Kinds);
    return group;
}

std::span<const char* const> WebLinkRefusedCommands() {
    return kWebLinkRefused;
}

bool IsRefusedFromWebLink(const TCommandGroup& group, const TCommandRecord& record) {
    // Every command of any non-built-in group is refused without looking at its identifier.
    if (group.Type != kGroupBuiltIn)
        return true;
    // The names are resolved to identifiers once, on the first call.
    static const TIdSet refused = IdsOf(kWebLinkRefused);
    // The range check keeps test from throwing on an identifier outside the bitset.
    return record.Id >= 0 && record.Id <= kMaxBuiltInId && refused.test(record.Id);
}

bool IsUnbuiltCommand(int id) {
    // Built once on the first call from the names UnbuiltCommands returns.
    static const TIdSet unbuilt = IdsOf(UnbuiltCommands());
    return id >= 0 && id <= kMaxBuiltInId && unbuilt.test(id);
}

std::string UnbuiltCommandText(int id) {
    if (!IsUnbuiltCommand(id))
        return {};
    // FindBuiltInCommand cannot return null here: every identifier in the unbuilt set came from a
    // table row found by IdsOf.
    return std::string("The command \"") + FindBuiltInCommand(id)->Name +
           "\" is not available in this version.";
}

} // namespace qv
