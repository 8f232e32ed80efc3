// The definition's key table: each key (with its "=", or a bare marker), the
// kind of its value and the code the loader dispatches on.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

enum TKeyKind : uint8_t { kKeyMarker = 0, kKeyText = 1, kKeyInteger = 2, kKeyBoolean = 3 };

// Where a key applies.
enum class TKeyGroup : uint8_t { kHeader, kLanguage, kPage, kMenu, kObject };

struct TKeyEntry {
    const char* Key;
    TKeyKind Kind;
    int16_t Code;
    TKeyGroup Group;
};

// Codes the loader and the object factory act on, each named for its key
// ("RETURNACTION=" is kCodeReturnAction).
enum TKeyCode : int16_t {
    kCodeScreenColors = 1,
    kCodeScreenWidth = 2,
    kCodeScreenHeight = 3,
    kCodeNewPage = 4,
    kCodeObjectType = 5,
    kCodeObjectX = 6,
    kCodeObjectY = 7,
    kCodePal = 18,
    kCodeText = 26,
    kCodeObjAction = 27,
    kCodeGroupBegin = 29,
    kCodeGroupEnd = 30,
    kCodeMasterPage = 31,
    kCodeAllowEsc = 35,
    kCodeAllowPageUpDn = 36,
    kCodeAuthor = 37,
    kCodeAutoReturn = 42,
    kCodeReturnTime = 43,
    kCodePageEnterAction = 54,
    kCodeTitle = 61,
    kCodeQuarvelVer = 62,
    kCodeExitPassword = 63,
    kCodeIcon = 64,
    kCodeReturnAction = 65,
    kCodeWindowStyle = 66,
    kCodeWindowOrder = 67,
    kCodeWindowProps = 71,
    kCodeExtractOp = 75,
    kCodeExtractDir = 76,
    kCodePageExitAction = 88,
    kCodeAppCursor = 89,
    kCodeHotspotCursor = 90,
    kCodeMouseExit = 91,
    kCodeShowErrors = 92,
    kCodeShowMarquee = 93,
    kCodeSSPreview = 95,
    kCodeBypassPrintDlg = 96,
    kCodeSplashScreen = 97,
    kCodeObjectName = 98,
    kCodeHint = 99,
    kCodeObjEnterAction = 100,
    kCodeObjExitAction = 101,
    kCodeContainerBegin = 108,
    kCodeContainerEnd = 109,
    kCodeDropAction = 116,
    kCodeDragCursor = 117,
    kCodeBusyCursor = 119,
    kCodeDblClick = 123,
    kCodeObjRAction = 210,
    kCodeChangingAction = 234,
    kCodeNavCompAction = 607,
    kCodeObjDoneAction = 652,
    kCodeObjCancelAction = 653,
    kCodeObjPlayAction = 654,
    kCodeStartupAction = 750,
    kCodeShutdownAction = 751,
    kCodeActivateAction = 752,
    kCodeDeactivateAction = 753,
    kCodePageChangeAction = 754,
    kCodeUseUpdateTimer = 755,
    kCodeHelpFile = 757,
    kCodeBkndColor = 758,
    kCodeShapeFile = 759,
    kCodeShapeTransColor = 760,
    kCodeStartPassword = 761,
    kCodeNoCtrlAltDel = 762,
    kCodeAlertBoxImage = 763,
    kCodeMsgBoxImage = 764,
    kCodeCustomFontName = 765,
    kCodeCustomFontSize = 766,
    kCodeCustomFontStyle = 767,
    kCodeLinkColor = 768,
    kCodeCustomCharset = 769,
    kCodeCacheSize = 770,
    kCodeNoPrintScrn = 771,
    kCodeScreenAutoSize = 772,
    kCodeWindowPos = 773,
    kCodeWindowRegKey = 774,
    kCodeMinPubWidth = 775,
    kCodeMinPubHeight = 776,
    kCodeBidiMode = 777,
    kCodeLanguageFirst = 800,
    kCodeLanguageLast = 834,
    kCodeSubroutineAction = 903,
    kCodeExitBoxImage = 906,
    kCodeEmbeddedFiles = 912,
    kCodePubVersion = 917,
    kCodeMenuBegin = 950,
    kCodeMenuEnd = 951,
    kCodeMenuName = 952,
    kCodeMenuAction = 954,
    kCodeMenuVar = 957,
    kCodeTrayMenuBegin = 958,
};

// The language texts ("L_OK=" … "L_PLEASEWAIT="): the captions and button
// texts of the runtime's own dialogs, by their key codes.
enum TLanguageText : int16_t {
    kTextOk = 800,
    kTextCancel = 801,
    kTextYes = 802,
    kTextNo = 803,
    kTextClose = 804,
    kTextErrorTitle = 805,
    kTextFindTitle = 806,
    kTextFindPrompt = 807,
    kTextFindFirst = 808,
    kTextFindNext = 809,
    kTextFindError = 810,
    kTextPwordTitle = 811,
    kTextPwordMsg = 812,
    kTextPwordPrompt = 813,
    kTextPwordError = 814,
    kTextMediaError = 815,
    kTextInternetError = 816,
    kTextAbortFunction = 817,
    kTextExtractError = 818,
    kTextInstDirPrompt = 819,
    kTextInstFolderPrompt = 820,
    kTextInstRunPrompt = 821,
    kTextInstDiskPrompt = 822,
    kTextInstDiskError = 823,
    kTextInstGenError = 824,
    kTextInstExitPrompt = 825,
    kTextInstWinTitle = 826,
    kTextInstProgTitle = 827,
    kTextInstSubTitle = 828,
    kTextSendEmail = 829,
    kTextMailServer = 830,
    kTextCopy = 831,
    kTextSelectAll = 832,
    kTextDownloadFile = 833,
    kTextPleaseWait = 834,
};

constexpr int kLanguageTextCount = kCodeLanguageLast - kCodeLanguageFirst + 1;

// All 234 entries, in no particular order.
std::span<const TKeyEntry> KeyTable();

// The entry for a key (with its "="), compared without case; null when the
// key is unknown. Allocates nothing.
const TKeyEntry* FindKey(std::string_view key);

// The key with the entry's spelling for a code; null for an unknown code.
const TKeyEntry* FindCode(int code);

// Integer values: leading spaces, a sign, then decimal digits, or hexadecimal
// digits after "$", "x", "X" or "0x". Values wrap to 32 bits as Windows
// colour values do. False for anything else (the value is then unusable).
bool ParseDefinitionInt(std::string_view text, int32_t& value);

// Boolean values: true exactly for "Yes" in any case.
bool ParseDefinitionBool(std::string_view text);

} // namespace qv
