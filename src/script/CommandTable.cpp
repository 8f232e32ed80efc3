#include "script/CommandTable.h"

#include "script/CommandIds.h"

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
    {kCmdGotoPage, "GotoPage", 1, 1, {1}, A::Pages},
    {kCmdGotoPageNum, "GotoPageNum", 1, 1, {3}, A::Pages},
    {kCmdGotoPrevPage, "GotoPrevPage", 0, 0, {}, A::Pages},
    {kCmdGotoNextPage, "GotoNextPage", 0, 0, {}, A::Pages},
    {kCmdGotoFirstPage, "GotoFirstPage", 0, 0, {}, A::Pages},
    {kCmdGotoLastPage, "GotoLastPage", 0, 0, {}, A::Pages},
    {kCmdReturnToPage, "ReturnToPage", 0, 0, {}, A::Pages},
    {kCmdStartSlideShow, "StartSlideShow", 4, 4, {1, 1, 1, 1}, A::Pages},
    {kCmdPauseSlideShow, "PauseSlideShow", 0, 0, {}, A::Pages},
    {kCmdStopSlideShow, "StopSlideShow", 0, 0, {}, A::Pages},
    {kCmdAlertBox, "AlertBox", 2, 2, {2, 2}, A::Dialogs},
    {kCmdMessageBox, "MessageBox", 4, 4, {2, 2, 2, 6}, A::Dialogs},
    {kCmdInputBox, "InputBox", 3, 3, {2, 2, 6}, A::Dialogs},
    {kCmdFileOpenBox, "FileOpenBox", 5, 5, {2, 1, 1, 6, 1}, A::Dialogs},
    {kCmdFileSaveBox, "FileSaveBox", 4, 4, {2, 1, 1, 6}, A::Dialogs},
    {kCmdFolderBox, "FolderBox", 2, 2, {2, 6}, A::Dialogs},
    {kCmdBalloon, "Balloon", 1, 4, {2, 3, 3, 3}, A::Popups},
    {kCmdStickyNote, "StickyNote", 4, 4, {3, 3, 2, 3}, A::Popups},
    {kCmdPopUpImage, "PopUpImage", 6, 6, {3, 3, 5, 3, 1, 3}, A::Popups},
    {kCmdMenu, "Menu", 3, 3, {3, 3, 2}, A::Popups},
    {kCmdMenuEx, "MenuEx", 4, 4, {3, 3, 2, 6}, A::Popups},
    {kCmdFind, "Find", 1, 1, {1}, A::Dialogs},
    {kCmdFindFirst, "FindFirst", 2, 2, {2, 1}, A::Dialogs},
    {kCmdFindNext, "FindNext", 0, 0, {}, A::Dialogs},
    {kCmdHelpTopic, "HelpTopic", 1, 1, {1}, A::Dialogs},
    {kCmdExit, "Exit", 2, 2, {2, 2}, A::MainWindow},
    {kCmdPlayCartoonFile, "PlayCartoonFile", 8, 8, {3, 3, 3, 3, 5, 3, 3, 1}, A::Cartoons},
    {kCmdPlaySoundFile, "PlaySoundFile", 2, 2, {5, 1}, A::Media},
    {kCmdPlayVideoFile, "PlayVideoFile", 6, 6, {3, 3, 3, 3, 5, 1}, A::Media},
    {kCmdStopMedia, "StopMedia", 1, 1, {1}, A::Media},
    {kCmdMCICommand, "MCICommand", 1, 1, {1}, A::Media},
    {kCmdPlayTone, "PlayTone", 1, 1, {3}, A::Media},
    {kCmdSoundBuzzer, "SoundBuzzer", 0, 0, {}, A::Media},
    {kCmdSystemSound, "SystemSound", 1, 1, {1}, A::Media},
    {kCmdGetVolume, "GetVolume", 2, 2, {1, 6}, A::Media},
    {kCmdSetVolume, "SetVolume", 2, 2, {1, 3}, A::Media},
    {kCmdFileCopy, "FileCopy", 2, 2, {1, 1}, A::Files},
    {kCmdFileErase, "FileErase", 1, 1, {1}, A::Files},
    {kCmdFileSize, "FileSize", 2, 2, {1, 6}, A::Files},
    {kCmdFileExists, "FileExists", 2, 2, {1, 6}, A::Files},
    {kCmdFolderExists, "FolderExists", 2, 2, {1, 6}, A::Files},
    {kCmdCreateFolder, "CreateFolder", 1, 1, {1}, A::Files},
    {kCmdRemoveFolder, "RemoveFolder", 1, 1, {1}, A::Files},
    {kCmdExtractFile, "ExtractFile", 2, 2, {5, 1}, A::Store},
    {kCmdFileList, "FileList", 3, 3, {1, 1, 6}, A::Files},
    {kCmdFileRead, "FileRead", 3, 3, {7, 3, 6}, A::Files},
    {kCmdFileWrite, "FileWrite", 3, 3, {7, 3, 1}, A::Files},
    {kCmdFileInsLine, "FileInsLine", 2, 2, {7, 3}, A::Files},
    {kCmdFileDelLine, "FileDelLine", 2, 2, {7, 3}, A::Files},
    {kCmdFileLen, "FileLen", 2, 2, {7, 6}, A::Files},
    {kCmdFileToVar, "FileToVar", 2, 2, {7, 6}, A::Files},
    {kCmdExtractFilePath, "ExtractFilePath", 2, 2, {1, 6}, A::Files},
    {kCmdExtractFileName, "ExtractFileName", 2, 2, {1, 6}, A::Files},
    {kCmdExtractFileExt, "ExtractFileExt", 2, 2, {1, 6}, A::Files},
    {kCmdExtractFileDrive, "ExtractFileDrive", 2, 2, {1, 6}, A::Files},
    {kCmdChangeFileExt, "ChangeFileExt", 3, 3, {1, 1, 6}, A::Files},
    {kCmdRegistryRead, "RegistryRead", 3, 3, {1, 1, 6}, A::Files},
    {kCmdRegistryWrite, "RegistryWrite", 3, 3, {1, 1, 1}, A::Files},
    {kCmdPrintPage, "PrintPage", 1, 2, {1, 1}, A::Files},
    {kCmdPrintImageFile, "PrintImageFile", 2, 2, {5, 3}, A::Files},
    {kCmdPrintImageFileWH, "PrintImageFileWH", 3, 3, {5, 3, 3}, A::Files},
    {kCmdPrintTextFile, "PrintTextFile", 3, 3, {2, 2, 5}, A::Files},
    {kCmdPrintDataFile, "PrintDataFile", 3, 3, {2, 2, 5}, A::Files},
    {kCmdSetPrinterOrientation, "SetPrinterOrientation", 1, 1, {1}, A::Files},
    {kCmdPrintSetup, "PrintSetup", 1, 1, {6}, A::Files},
    {kCmdStrIns, "StrIns", 4, 4, {1, 1, 3, 6}, A::Values},
    {kCmdStrDel, "StrDel", 4, 4, {1, 3, 3, 6}, A::Values},
    {kCmdStrLen, "StrLen", 2, 2, {1, 6}, A::Values},
    {kCmdSubStr, "SubStr", 4, 4, {1, 3, 3, 6}, A::Values},
    {kCmdSearchStr, "SearchStr", 3, 4, {1, 1, 6, 1}, A::Values},
    {kCmdStrUpper, "StrUpper", 2, 2, {1, 6}, A::Values},
    {kCmdStrLower, "StrLower", 2, 2, {1, 6}, A::Values},
    {kCmdStrReplace, "StrReplace", 4, 5, {1, 1, 1, 6, 1}, A::Values},
    {kCmdStrParse, "StrParse", 4, 4, {1, 1, 6, 6}, A::Values},
    {kCmdShowObject, "ShowObject", 3, 3, {8, 3, 3}, A::Objects},
    {kCmdHideObject, "HideObject", 3, 3, {8, 3, 3}, A::Objects},
    {kCmdEnableObject, "EnableObject", 1, 1, {8}, A::Objects},
    {kCmdDisableObject, "DisableObject", 1, 1, {8}, A::Objects},
    {kCmdGetObjectInfo, "GetObjectInfo", 3, 3, {8, 1, 6}, A::Objects},
    {kCmdMoveObject, "MoveObject", 3, 3, {8, 3, 3}, A::Objects},
    {kCmdMoveObjectAlongPath, "MoveObjectAlongPath", 4, 5, {8, 1, 1, 1, 1}, A::Objects},
    {kCmdStopMovingObject, "StopMovingObject", 1, 1, {8}, A::Objects},
    {kCmdSizeObject, "SizeObject", 3, 3, {8, 3, 3}, A::Objects},
    {kCmdObjectToFront, "ObjectToFront", 1, 1, {8}, A::Objects},
    {kCmdObjectToBack, "ObjectToBack", 1, 1, {8}, A::Objects},
    {kCmdFocusObject, "FocusObject", 1, 1, {8}, A::Objects},
    {kCmdRefreshObject, "RefreshObject", 1, 1, {8}, A::Objects},
    {kCmdGetObjectHandle, "GetObjectHandle", 2, 2, {8, 6}, A::Objects},
    {kCmdSetObjectFill, "SetObjectFill", 4, 4, {8, 1, 1, 1}, A::Objects},
    {kCmdSetObjectLine, "SetObjectLine", 4, 4, {8, 1, 1, 1}, A::Objects},
    {kCmdSetObjectFont, "SetObjectFont", 5, 6, {8, 1, 1, 1, 1, 1}, A::Objects},
    {kCmdSetObjectCaption, "SetObjectCaption", 2, 2, {8, 1}, A::Objects},
    {kCmdSetObjectFileName, "SetObjectFileName", 2, 2, {8, 5}, A::Objects},
    {kCmdGIFPlay, "GIFPlay", 2, 2, {8, 3}, A::Objects},
    {kCmdGIFStop, "GIFStop", 1, 1, {8}, A::Objects},
    {kCmdMediaPlayerPlay, "MediaPlayerPlay", 1, 1, {8}, A::Objects},
    {kCmdMediaPlayerStop, "MediaPlayerStop", 1, 1, {8}, A::Objects},
    {kCmdMediaPlayerPause, "MediaPlayerPause", 1, 1, {8}, A::Objects},
    {kCmdMediaPlayerRewind, "MediaPlayerRewind", 1, 1, {8}, A::Objects},
    {kCmdTimerStart, "TimerStart", 2, 2, {8, 3}, A::Objects},
    {kCmdTimerStop, "TimerStop", 1, 1, {8}, A::Objects},
    {kCmdListBoxGetItem, "ListBoxGetItem", 3, 3, {8, 3, 6}, A::Objects},
    {kCmdListBoxAddItem, "ListBoxAddItem", 3, 3, {8, 3, 1}, A::Objects},
    {kCmdListBoxMoveItem, "ListBoxMoveItem", 3, 3, {8, 3, 3}, A::Objects},
    {kCmdListBoxDeleteItem, "ListBoxDeleteItem", 2, 2, {8, 3}, A::Objects},
    {kCmdListBoxChangeItem, "ListBoxChangeItem", 3, 3, {8, 3, 1}, A::Objects},
    {kCmdListBoxSize, "ListBoxSize", 2, 2, {8, 6}, A::Objects},
    {kCmdListBoxFindItem, "ListBoxFindItem", 3, 3, {8, 1, 6}, A::Objects},
    {kCmdListBoxSort, "ListBoxSort", 1, 2, {8, 1}, A::Objects},
    {kCmdTrackBarSetMin, "TrackBarSetMin", 2, 2, {8, 3}, A::Objects},
    {kCmdTrackBarSetMax, "TrackBarSetMax", 2, 2, {8, 3}, A::Objects},
    {kCmdBrowserGoTo, "BrowserGoTo", 2, 2, {8, 5}, A::Objects},
    {kCmdBrowserBack, "BrowserBack", 1, 1, {8}, A::Objects},
    {kCmdBrowserForward, "BrowserForward", 1, 1, {8}, A::Objects},
    {kCmdBrowserHome, "BrowserHome", 1, 1, {8}, A::Objects},
    {kCmdBrowserSearch, "BrowserSearch", 1, 1, {8}, A::Objects},
    {kCmdBrowserPrint, "BrowserPrint", 1, 2, {8, 1}, A::Objects},
    {kCmdBrowserStop, "BrowserStop", 1, 1, {8}, A::Objects},
    {kCmdBrowserExport, "BrowserExport", 2, 2, {8, 6}, A::Objects},
    {kCmdBrowserFind, "BrowserFind", 1, 1, {8}, A::Objects},
    {kCmdBrowserLoadFromStr, "BrowserLoadFromStr", 2, 2, {8, 1}, A::Objects},
    {kCmdBrowserExecScript, "BrowserExecScript", 3, 3, {8, 1, 1}, A::Objects},
    {kCmdBrowserGetElement, "BrowserGetElement", 3, 3, {8, 1, 6}, A::Objects},
    {kCmdBrowserSetElement, "BrowserSetElement", 3, 3, {8, 1, 1}, A::Objects},
    {kCmdArticleJumpTo, "ArticleJumpTo", 2, 2, {8, 1}, A::Objects},
    {kCmdPictureMagnify, "PictureMagnify", 2, 2, {8, 3}, A::Objects},
    {kCmdFlashPlay, "FlashPlay", 2, 2, {8, 1}, A::Objects},
    {kCmdFlashPause, "FlashPause", 1, 1, {8}, A::Objects},
    {kCmdFlashStop, "FlashStop", 1, 1, {8}, A::Objects},
    {kCmdFlashRewind, "FlashRewind", 1, 1, {8}, A::Objects},
    {kCmdFlashGotoFrame, "FlashGotoFrame", 2, 2, {8, 3}, A::Objects},
    {kCmdFlashForward, "FlashForward", 1, 1, {8}, A::Objects},
    {kCmdFlashBack, "FlashBack", 1, 1, {8}, A::Objects},
    {kCmdFlashGetVar, "FlashGetVar", 3, 3, {8, 1, 6}, A::Objects},
    {kCmdFlashSetVar, "FlashSetVar", 3, 3, {8, 1, 1}, A::Objects},
    {kCmdShowMenuItem, "ShowMenuItem", 1, 1, {9}, A::Menus},
    {kCmdHideMenuItem, "HideMenuItem", 1, 1, {9}, A::Menus},
    {kCmdEnableMenuItem, "EnableMenuItem", 1, 1, {9}, A::Menus},
    {kCmdDisableMenuItem, "DisableMenuItem", 1, 1, {9}, A::Menus},
    {kCmdCheckInternetConnection, "CheckInternetConnection", 1, 1, {6}, A::Internet},
    {kCmdConnectToInternet, "ConnectToInternet", 1, 1, {6}, A::Internet},
    {kCmdDisconnectFromInternet, "DisconnectFromInternet", 0, 0, {}, A::Internet},
    {kCmdInternetLink, "InternetLink", 1, 1, {1}, A::Internet},
    {kCmdSendMail, "SendMail", 5, 6, {1, 1, 2, 2, 1, 1}, A::Mail},
    {kCmdDownloadFile, "DownloadFile", 3, 3, {1, 1, 1}, A::Internet},
    {kCmdInternetFileExists, "InternetFileExists", 2, 3, {1, 6, 1}, A::Internet},
    {kCmdInternetFileSize, "InternetFileSize", 2, 3, {1, 6, 1}, A::Internet},
    {kCmdInternetPost, "InternetPost", 3, 4, {1, 1, 6, 1}, A::Internet},
    {kCmdInternetGet, "InternetGet", 3, 3, {1, 6, 1}, A::Internet},
    {kCmdRun, "Run", 3, 5, {1, 1, 1, 1, 6}, A::Programs},
    {kCmdRunInRectangle, "RunInRectangle", 6, 6, {8, 1, 1, 1, 1, 6}, A::Programs},
    {kCmdCloseApp, "CloseApp", 2, 2, {1, 1}, A::Programs},
    {kCmdIsAppRunning, "IsAppRunning", 2, 2, {1, 6}, A::Programs},
    {kCmdSendKeys, "SendKeys", 2, 2, {1, 1}, A::Programs},
    {kCmdSendMenuCommand, "SendMenuCommand", 2, 2, {1, 1}, A::Programs},
    {kCmdDropFile, "DropFile", 2, 2, {1, 1}, A::Programs},
    {kCmdSetWindowPos, "SetWindowPos", 5, 5, {1, 3, 3, 3, 3}, A::Programs},
    {kCmdGetWindowPos, "GetWindowPos", 5, 5, {1, 6, 6, 6, 6}, A::Programs},
    {kCmdBringAppToFront, "BringAppToFront", 1, 1, {1}, A::Programs},
    {kCmdSendAppToBack, "SendAppToBack", 1, 1, {1}, A::Programs},
    {kCmdDisableApp, "DisableApp", 1, 1, {1}, A::Programs},
    {kCmdEnableApp, "EnableApp", 1, 1, {1}, A::Programs},
    {kCmdRunQuarvel, "RunQuarvel", 2, 2, {1, 1}, A::MainWindow},
    {kCmdExecuteAddOn, "ExecuteAddOn", 2, 2, {1, 1}, A::Programs},
    {kCmdDOSCommand, "DOSCommand", 3, 3, {1, 1, 1}, A::Programs},
    {kCmdImageWindow, "ImageWindow", 4, 4, {2, 3, 3, 5}, A::FloatingWindows},
    {kCmdTextWindow, "TextWindow", 7, 7, {2, 3, 3, 3, 3, 5, 1}, A::FloatingWindows},
    {kCmdCloseWindow, "CloseWindow", 1, 1, {1}, A::FloatingWindows},
    {kCmdCustomWindow, "CustomWindow", 5, 5, {2, 3, 3, 8, 1}, A::FloatingWindows},
    {kCmdCloseCustomWindow, "CloseCustomWindow", 1, 1, {8}, A::FloatingWindows},
    {kCmdIf, "If", 3, 3, {4, 1, 4}, A::Flow},
    {kCmdIfEx, "IfEx", 1, 1, {1}, A::Flow},
    {kCmdWhile, "While", 3, 3, {4, 1, 4}, A::Flow},
    {kCmdWhileEx, "WhileEx", 1, 1, {1}, A::Flow},
    {kCmdExitWhile, "ExitWhile", 0, 0, {}, A::Flow},
    {kCmdLoop, "Loop", 3, 3, {3, 3, 6}, A::Flow},
    {kCmdExitLoop, "ExitLoop", 0, 0, {}, A::Flow},
    {kCmdGotoLine, "GotoLine", 1, 1, {4}, A::Flow},
    {kCmdCall, "Call", 1, 1, {1}, A::PlugIns},
    {kCmdGoSub, "GoSub", 1, 1, {1}, A::Flow},
    {kCmdReturn, "Return", 0, 0, {}, A::Flow},
    {kCmdSetMousePos, "SetMousePos", 2, 2, {3, 3}, A::Programs},
    {kCmdGetMousePos, "GetMousePos", 2, 2, {6, 6}, A::Programs},
    {kCmdClickMouse, "ClickMouse", 0, 0, {}, A::Programs},
    {kCmdMath, "Math", 3, 3, {3, 3, 6}, A::Values},
    {kCmdRandom, "Random", 2, 2, {3, 6}, A::Values},
    {kCmdDateToNum, "DateToNum", 3, 3, {1, 1, 6}, A::Values},
    {kCmdNumToDate, "NumToDate", 3, 3, {3, 1, 6}, A::Values},
    {kCmdDelay, "Delay", 1, 1, {3}, A::Values},
    {kCmdSystemInfo, "SystemInfo", 2, 2, {1, 6}, A::Values},
    {kCmdSuspend, "Suspend", 1, 1, {1}, A::Values},
    {kCmdShowErrors, "ShowErrors", 1, 1, {1}, A::Values},
    {kCmdLoadIcon, "LoadIcon", 2, 2, {5, 1}, A::Store},
    {kCmdDebugBreakPoint, "DebugBreakPoint", 1, 1, {1}, A::Values},
    {kCmdSetVar, "SetVar", 2, 2, {6, 4}, A::Values},
    {kCmdDefineVar, "DefineVar", 5, 5, {6, 1, 1, 1, 4}, A::Values},
    {kCmdSaveVariables, "SaveVariables", 1, 1, {1}, A::Values},
    {kCmdLoadVariables, "LoadVariables", 1, 1, {1}, A::Values},
    {kCmdClearVariables, "ClearVariables", 0, 1, {6}, A::Values},
    {kCmdDeleteArray, "DeleteArray", 2, 2, {6, 3}, A::Values},
    {kCmdGetArrayInfo, "GetArrayInfo", 4, 4, {6, 6, 6, 6}, A::Values},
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
