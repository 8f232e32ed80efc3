/*
 * Turns key text from a definition into its kind, numeric code and group, and turns values into
 * integers or Booleans. The table lists every key once, with value keys ending in "=" and marker
 * keys bare. An index built from the table on first use answers lookups both by key text and by
 * code, and each answer points straight into the table. The index's key matching is whatever
 * TAnsiCaseHash and TAnsiCaseEqual define. Integer values go through ParseInt32, and a Boolean is
 * true only for text that SameTextLocale finds the same as "Yes".
 */
#include "store/DefinitionKeys.h"

#include "common/TextUtils.h"

#include <array>
#include <unordered_map>

namespace qv {

namespace {

// Each entry holds the key text, its kind, its code and its group. The key text includes the "="
// where a value follows, so "TITLE=" and "MENUBEGIN" are matched as written. Row order matters in
// only two places: KeyTable hands the rows out in this order, and if two rows share a key or a
// code, the earlier one is the one the index keeps. The language rows carry codes 800 to 834 in
// steps of one, so there is one code per text from "L_OK=" to "L_PLEASEWAIT=". Page keys, menu
// keys and object keys reuse small codes, and each has its own group.
const TKeyEntry kKeys[] = {
    {"TITLE=", kKeyText, kCodeTitle, TKeyGroup::kHeader},
    {"AUTHOR=", kKeyText, kCodeAuthor, TKeyGroup::kHeader},
    {"SCREENWIDTH=", kKeyInteger, kCodeScreenWidth, TKeyGroup::kHeader},
    {"SCREENHEIGHT=", kKeyInteger, kCodeScreenHeight, TKeyGroup::kHeader},
    {"SCREENCOLORS=", kKeyInteger, kCodeScreenColors, TKeyGroup::kHeader},
    {"ICON=", kKeyText, kCodeIcon, TKeyGroup::kHeader},
    {"APPCURSOR=", kKeyText, kCodeAppCursor, TKeyGroup::kHeader},
    {"HOTSPOTCURSOR=", kKeyText, kCodeHotspotCursor, TKeyGroup::kHeader},
    {"DRAGCURSOR=", kKeyText, kCodeDragCursor, TKeyGroup::kHeader},
    {"BUSYCURSOR=", kKeyText, kCodeBusyCursor, TKeyGroup::kHeader},
    {"EXITPASSWORD=", kKeyText, kCodeExitPassword, TKeyGroup::kHeader},
    {"ALLOWESC=", kKeyBoolean, kCodeAllowEsc, TKeyGroup::kHeader},
    {"ALLOWPAGEUPDN=", kKeyBoolean, kCodeAllowPageUpDn, TKeyGroup::kHeader},
    {"QUARVELVER=", kKeyText, kCodeQuarvelVer, TKeyGroup::kHeader},
    {"PAL=", kKeyText, kCodePal, TKeyGroup::kHeader},
    {"WINDOWSTYLE=", kKeyInteger, kCodeWindowStyle, TKeyGroup::kHeader},
    {"WINDOWORDER=", kKeyInteger, kCodeWindowOrder, TKeyGroup::kHeader},
    {"WINDOWPROPS=", kKeyInteger, kCodeWindowProps, TKeyGroup::kHeader},
    {"AUTORETURN=", kKeyBoolean, kCodeAutoReturn, TKeyGroup::kHeader},
    {"RETURNTIME=", kKeyInteger, kCodeReturnTime, TKeyGroup::kHeader},
    {"RETURNACTION=", kKeyText, kCodeReturnAction, TKeyGroup::kHeader},
    {"MOUSEEXIT=", kKeyBoolean, kCodeMouseExit, TKeyGroup::kHeader},
    {"SHOWERRORS=", kKeyBoolean, kCodeShowErrors, TKeyGroup::kHeader},
    {"SHOWMARQUEE=", kKeyBoolean, kCodeShowMarquee, TKeyGroup::kHeader},
    {"SSPREVIEW=", kKeyBoolean, kCodeSSPreview, TKeyGroup::kHeader},
    {"BYPASSPRINTDLG=", kKeyBoolean, kCodeBypassPrintDlg, TKeyGroup::kHeader},
    {"SPLASHSCREEN=", kKeyText, kCodeSplashScreen, TKeyGroup::kHeader},
    {"STARTUPACTION=", kKeyText, kCodeStartupAction, TKeyGroup::kHeader},
    {"SHUTDOWNACTION=", kKeyText, kCodeShutdownAction, TKeyGroup::kHeader},
    {"ACTIVATEACTION=", kKeyText, kCodeActivateAction, TKeyGroup::kHeader},
    {"DEACTIVATEACTION=", kKeyText, kCodeDeactivateAction, TKeyGroup::kHeader},
    {"PAGECHANGEACTION=", kKeyText, kCodePageChangeAction, TKeyGroup::kHeader},
    {"USEUPDATETIMER=", kKeyBoolean, kCodeUseUpdateTimer, TKeyGroup::kHeader},
    {"HELPFILE=", kKeyText, kCodeHelpFile, TKeyGroup::kHeader},
    {"BKNDCOLOR=", kKeyInteger, kCodeBkndColor, TKeyGroup::kHeader},
    {"SHAPEFILE=", kKeyText, kCodeShapeFile, TKeyGroup::kHeader},
    {"SHAPETRANSCOLOR=", kKeyInteger, kCodeShapeTransColor, TKeyGroup::kHeader},
    {"STARTPASSWORD=", kKeyText, kCodeStartPassword, TKeyGroup::kHeader},
    {"NOCTRLALTDEL=", kKeyBoolean, kCodeNoCtrlAltDel, TKeyGroup::kHeader},
    {"ALERTBOXIMAGE=", kKeyText, kCodeAlertBoxImage, TKeyGroup::kHeader},
    {"MSGBOXIMAGE=", kKeyText, kCodeMsgBoxImage, TKeyGroup::kHeader},
    {"EXITBOXIMAGE=", kKeyText, kCodeExitBoxImage, TKeyGroup::kHeader},
    {"CUSTOMFONTNAME=", kKeyText, kCodeCustomFontName, TKeyGroup::kHeader},
    {"CUSTOMFONTSIZE=", kKeyInteger, kCodeCustomFontSize, TKeyGroup::kHeader},
    {"CUSTOMFONTSTYLE=", kKeyInteger, kCodeCustomFontStyle, TKeyGroup::kHeader},
    {"LINKCOLOR=", kKeyInteger, kCodeLinkColor, TKeyGroup::kHeader},
    {"CUSTOMCHARSET=", kKeyInteger, kCodeCustomCharset, TKeyGroup::kHeader},
    {"CACHESIZE=", kKeyInteger, kCodeCacheSize, TKeyGroup::kHeader},
    {"SUBROUTINEACTION=", kKeyText, kCodeSubroutineAction, TKeyGroup::kHeader},
    {"NOPRINTSCRN=", kKeyBoolean, kCodeNoPrintScrn, TKeyGroup::kHeader},
    {"SCREENAUTOSIZE=", kKeyBoolean, kCodeScreenAutoSize, TKeyGroup::kHeader},
    {"WINDOWPOS=", kKeyInteger, kCodeWindowPos, TKeyGroup::kHeader},
    {"WINDOWREGKEY=", kKeyText, kCodeWindowRegKey, TKeyGroup::kHeader},
    {"MINPUBWIDTH=", kKeyInteger, kCodeMinPubWidth, TKeyGroup::kHeader},
    {"MINPUBHEIGHT=", kKeyInteger, kCodeMinPubHeight, TKeyGroup::kHeader},
    {"BIDIMODE=", kKeyInteger, kCodeBidiMode, TKeyGroup::kHeader},
    {"EXTRACTOP=", kKeyInteger, kCodeExtractOp, TKeyGroup::kHeader},
    {"EXTRACTDIR=", kKeyText, kCodeExtractDir, TKeyGroup::kHeader},
    {"PUBVERSION=", kKeyText, kCodePubVersion, TKeyGroup::kHeader},
    {"EMBEDDEDFILES=", kKeyText, kCodeEmbeddedFiles, TKeyGroup::kHeader},
    {"MENUBEGIN", kKeyMarker, kCodeMenuBegin, TKeyGroup::kMenu},
    {"TRAYMENUBEGIN", kKeyMarker, kCodeTrayMenuBegin, TKeyGroup::kMenu},
    {"L_OK=", kKeyText, 800, TKeyGroup::kLanguage},
    {"L_CANCEL=", kKeyText, 801, TKeyGroup::kLanguage},
    {"L_YES=", kKeyText, 802, TKeyGroup::kLanguage},
    {"L_NO=", kKeyText, 803, TKeyGroup::kLanguage},
    {"L_CLOSE=", kKeyText, 804, TKeyGroup::kLanguage},
    {"L_ERRORTITLE=", kKeyText, 805, TKeyGroup::kLanguage},
    {"L_FINDTITLE=", kKeyText, 806, TKeyGroup::kLanguage},
    {"L_FINDPROMPT=", kKeyText, 807, TKeyGroup::kLanguage},
    {"L_FINDFIRST=", kKeyText, 808, TKeyGroup::kLanguage},
    {"L_FINDNEXT=", kKeyText, 809, TKeyGroup::kLanguage},
    {"L_FINDERROR=", kKeyText, 810, TKeyGroup::kLanguage},
    {"L_PWORDTITLE=", kKeyText, 811, TKeyGroup::kLanguage},
    {"L_PWORDMSG=", kKeyText, 812, TKeyGroup::kLanguage},
    {"L_PWORDPROMPT=", kKeyText, 813, TKeyGroup::kLanguage},
    {"L_PWORDERROR=", kKeyText, 814, TKeyGroup::kLanguage},
    {"L_MEDIAERROR=", kKeyText, 815, TKeyGroup::kLanguage},
    {"L_INTERNETERROR=", kKeyText, 816, TKeyGroup::kLanguage},
    {"L_ABORTFUNCTION=", kKeyText, 817, TKeyGroup::kLanguage},
    {"L_EXTRACTERROR=", kKeyText, 818, TKeyGroup::kLanguage},
    {"L_INSTDIRPROMPT=", kKeyText, 819, TKeyGroup::kLanguage},
    {"L_INSTFOLDERPROMPT=", kKeyText, 820, TKeyGroup::kLanguage},
    {"L_INSTRUNPROMPT=", kKeyText, 821, TKeyGroup::kLanguage},
    {"L_INSTDISKPROMPT=", kKeyText, 822, TKeyGroup::kLanguage},
    {"L_INSTDISKERROR=", kKeyText, 823, TKeyGroup::kLanguage},
    {"L_INSTGENERROR=", kKeyText, 824, TKeyGroup::kLanguage},
    {"L_INSTEXITPROMPT=", kKeyText, 825, TKeyGroup::kLanguage},
    {"L_INSTWINTITLE=", kKeyText, 826, TKeyGroup::kLanguage},
    {"L_INSTPROGTITLE=", kKeyText, 827, TKeyGroup::kLanguage},
    {"L_INSTSUBTITLE=", kKeyText, 828, TKeyGroup::kLanguage},
    {"L_SENDEMAIL=", kKeyText, 829, TKeyGroup::kLanguage},
    {"L_MAILSERVER=", kKeyText, 830, TKeyGroup::kLanguage},
    {"L_COPY=", kKeyText, 831, TKeyGroup::kLanguage},
    {"L_SELECTALL=", kKeyText, 832, TKeyGroup::kLanguage},
    {"L_DONWLOADFILE=", kKeyText, 833, TKeyGroup::kLanguage},
    {"L_PLEASEWAIT=", kKeyText, 834, TKeyGroup::kLanguage},
    {"MASTERPAGE", kKeyMarker, kCodeMasterPage, TKeyGroup::kPage},
    {"NEWPAGE=", kKeyText, kCodeNewPage, TKeyGroup::kPage},
    {"SHOWMASTERPAGE=", kKeyBoolean, 32, TKeyGroup::kPage},
    {"PAGESTYLE=", kKeyInteger, 33, TKeyGroup::kPage},
    {"PAGECOLOR=", kKeyInteger, 28, TKeyGroup::kPage},
    {"PAGEWALLPAPER=", kKeyText, 34, TKeyGroup::kPage},
    {"PAGEGRADIENT1=", kKeyInteger, 112, TKeyGroup::kPage},
    {"PAGEGRADIENT2=", kKeyInteger, 113, TKeyGroup::kPage},
    {"PAGEGRADIENTDIR=", kKeyInteger, 114, TKeyGroup::kPage},
    {"WALLPAPERSTYLE=", kKeyInteger, 115, TKeyGroup::kPage},
    {"PGENTERACTION=", kKeyText, kCodePageEnterAction, TKeyGroup::kPage},
    {"PGEXITACTION=", kKeyText, kCodePageExitAction, TKeyGroup::kPage},
    {"PAGEPALETTE=", kKeyText, 55, TKeyGroup::kPage},
    {"PAGEEFFECT=", kKeyText, 59, TKeyGroup::kPage},
    {"EFFECTSPEED=", kKeyText, 60, TKeyGroup::kPage},
    {"MENUEND", kKeyMarker, kCodeMenuEnd, TKeyGroup::kMenu},
    {"MENUNAME=", kKeyText, kCodeMenuName, TKeyGroup::kMenu},
    {"MENUTEXT=", kKeyText, 953, TKeyGroup::kMenu},
    {"MENUACTION=", kKeyText, kCodeMenuAction, TKeyGroup::kMenu},
    {"MENUSTATE=", kKeyInteger, 955, TKeyGroup::kMenu},
    {"MENUKEY=", kKeyInteger, 956, TKeyGroup::kMenu},
    {"MENUVAR=", kKeyInteger, kCodeMenuVar, TKeyGroup::kMenu},
    {"OBJECTTYPE=", kKeyInteger, kCodeObjectType, TKeyGroup::kObject},
    {"GROUPBEGIN", kKeyMarker, kCodeGroupBegin, TKeyGroup::kObject},
    {"GROUPEND", kKeyMarker, kCodeGroupEnd, TKeyGroup::kObject},
    {"CONTAINERBEGIN", kKeyMarker, kCodeContainerBegin, TKeyGroup::kObject},
    {"CONTAINEREND", kKeyMarker, kCodeContainerEnd, TKeyGroup::kObject},
    {"NAME=", kKeyText, kCodeObjectName, TKeyGroup::kObject},
    {"VISIBLE=", kKeyBoolean, 102, TKeyGroup::kObject},
    {"X=", kKeyInteger, kCodeObjectX, TKeyGroup::kObject},
    {"Y=", kKeyInteger, kCodeObjectY, TKeyGroup::kObject},
    {"W=", kKeyInteger, 8, TKeyGroup::kObject},
    {"H=", kKeyInteger, 9, TKeyGroup::kObject},
    {"LINECOLOR=", kKeyInteger, 10, TKeyGroup::kObject},
    {"LINEWIDTH=", kKeyInteger, 11, TKeyGroup::kObject},
    {"LINESTYLE=", kKeyInteger, 12, TKeyGroup::kObject},
    {"FILLCOLOR=", kKeyInteger, 14, TKeyGroup::kObject},
    {"FILLPATTERN=", kKeyInteger, 15, TKeyGroup::kObject},
    {"FILLMODE=", kKeyBoolean, 16, TKeyGroup::kObject},
    {"TEXTCOLOR=", kKeyInteger, 17, TKeyGroup::kObject},
    {"FONT=", kKeyText, 19, TKeyGroup::kObject},
    {"FONTSIZE=", kKeyInteger, 52, TKeyGroup::kObject},
    {"FONTSTYLE=", kKeyInteger, 53, TKeyGroup::kObject},
    {"FONTCHARSET=", kKeyInteger, 106, TKeyGroup::kObject},
    {"ANCHOR=", kKeyInteger, 107, TKeyGroup::kObject},
    {"ENABLED=", kKeyBoolean, 103, TKeyGroup::kObject},
    {"HINT=", kKeyText, kCodeHint, TKeyGroup::kObject},
    {"KEY=", kKeyInteger, 44, TKeyGroup::kObject},
    {"TEXT=", kKeyText, kCodeText, TKeyGroup::kObject},
    {"ALIGN=", kKeyInteger, 40, TKeyGroup::kObject},
    {"FILENAME=", kKeyText, 22, TKeyGroup::kObject},
    {"VARNAME=", kKeyText, 56, TKeyGroup::kObject},
    {"INITSTATE=", kKeyInteger, 58, TKeyGroup::kObject},
    {"WORDWRAP=", kKeyBoolean, 20, TKeyGroup::kObject},
    {"AUTOSTART=", kKeyBoolean, 121, TKeyGroup::kObject},
    {"OBJACTION=", kKeyText, kCodeObjAction, TKeyGroup::kObject},
    {"OBJENTERACTION=", kKeyText, kCodeObjEnterAction, TKeyGroup::kObject},
    {"OBJEXITACTION=", kKeyText, kCodeObjExitAction, TKeyGroup::kObject},
    {"SCROLLBAR=", kKeyBoolean, 104, TKeyGroup::kObject},
    {"TABORDER=", kKeyInteger, 105, TKeyGroup::kObject},
    {"DRAGMODE=", kKeyInteger, 111, TKeyGroup::kObject},
    {"DROPACTION=", kKeyText, kCodeDropAction, TKeyGroup::kObject},
    {"DROPTARGET=", kKeyText, 118, TKeyGroup::kObject},
    {"DBLCLICK=", kKeyText, kCodeDblClick, TKeyGroup::kObject},
    {"IMAGESTYLE=", kKeyInteger, 200, TKeyGroup::kObject},
    {"UPIMAGE=", kKeyText, 201, TKeyGroup::kObject},
    {"DOWNIMAGE=", kKeyText, 202, TKeyGroup::kObject},
    {"OVERIMAGE=", kKeyText, 203, TKeyGroup::kObject},
    {"UPTRANSCOLOR=", kKeyInteger, 204, TKeyGroup::kObject},
    {"DOWNTRANSCOLOR=", kKeyInteger, 205, TKeyGroup::kObject},
    {"OVERTRANSCOLOR=", kKeyInteger, 206, TKeyGroup::kObject},
    {"LIBIMAGE=", kKeyText, 207, TKeyGroup::kObject},
    {"OVERLAYTEXT=", kKeyBoolean, 208, TKeyGroup::kObject},
    {"BEVELWIDTH=", kKeyInteger, 209, TKeyGroup::kObject},
    {"OBJRACTION=", kKeyText, kCodeObjRAction, TKeyGroup::kObject},
    {"XPTHEME=", kKeyBoolean, 211, TKeyGroup::kObject},
    {"DEPRESSEFFECT=", kKeyBoolean, 212, TKeyGroup::kObject},
    {"MIN=", kKeyInteger, 226, TKeyGroup::kObject},
    {"MAX=", kKeyInteger, 227, TKeyGroup::kObject},
    {"THUMBSIZE=", kKeyInteger, 228, TKeyGroup::kObject},
    {"TRACKSIZE=", kKeyInteger, 229, TKeyGroup::kObject},
    {"THUMBIMAGE=", kKeyText, 230, TKeyGroup::kObject},
    {"TRACKIMAGE=", kKeyText, 231, TKeyGroup::kObject},
    {"THUMBTRANSCOLOR=", kKeyInteger, 232, TKeyGroup::kObject},
    {"TRACKTRANSCOLOR=", kKeyInteger, 233, TKeyGroup::kObject},
    {"CHANGINGACTION=", kKeyInteger, kCodeChangingAction, TKeyGroup::kObject},
    {"VALIGN=", kKeyInteger, 300, TKeyGroup::kObject},
    {"HMARGIN=", kKeyInteger, 301, TKeyGroup::kObject},
    {"VMARGIN=", kKeyInteger, 302, TKeyGroup::kObject},
    {"EDITLEN=", kKeyInteger, 350, TKeyGroup::kObject},
    {"EDITMASK=", kKeyText, 351, TKeyGroup::kObject},
    {"EDITMULTILINE=", kKeyBoolean, 352, TKeyGroup::kObject},
    {"EDITSCROLLBAR=", kKeyBoolean, 353, TKeyGroup::kObject},
    {"EDITCASE=", kKeyInteger, 354, TKeyGroup::kObject},
    {"EDITPASSWORD=", kKeyBoolean, 355, TKeyGroup::kObject},
    {"EDITNUMBER=", kKeyBoolean, 356, TKeyGroup::kObject},
    {"PICTSTYLE=", kKeyInteger, 400, TKeyGroup::kObject},
    {"PICTTRANSCOLOR=", kKeyInteger, 402, TKeyGroup::kObject},
    {"PICTMOUSEPAN=", kKeyBoolean, 403, TKeyGroup::kObject},
    {"PICTZOOMFACTOR=", kKeyInteger, 404, TKeyGroup::kObject},
    {"CENTERED=", kKeyBoolean, 406, TKeyGroup::kObject},
    {"RESAMPLE=", kKeyBoolean, 408, TKeyGroup::kObject},
    {"OPACITYEX=", kKeyInteger, 407, TKeyGroup::kObject},
    {"INTERVAL=", kKeyInteger, 450, TKeyGroup::kObject},
    {"RUNONCE=", kKeyBoolean, 451, TKeyGroup::kObject},
    {"AUTOSTOP=", kKeyBoolean, 452, TKeyGroup::kObject},
    {"VARTYPE=", kKeyInteger, 500, TKeyGroup::kObject},
    {"SORTED=", kKeyBoolean, 501, TKeyGroup::kObject},
    {"MULTISELECT=", kKeyBoolean, 502, TKeyGroup::kObject},
    {"ALLOWCOPY=", kKeyBoolean, 550, TKeyGroup::kObject},
    {"OVERRIDEFONT=", kKeyBoolean, 551, TKeyGroup::kObject},
    {"LINKPOS=", kKeyInteger, 552, TKeyGroup::kObject},
    {"TITLEVARNAME=", kKeyText, 600, TKeyGroup::kObject},
    {"URLVARNAME=", kKeyText, 601, TKeyGroup::kObject},
    {"CONTEXTMENU=", kKeyBoolean, 602, TKeyGroup::kObject},
    {"SILENTMODE=", kKeyBoolean, 603, TKeyGroup::kObject},
    {"TRAPPOPUPS=", kKeyBoolean, 604, TKeyGroup::kObject},
    {"SHOWTOOLBAR=", kKeyBoolean, 605, TKeyGroup::kObject},
    {"SHOWSTATUSBAR=", kKeyBoolean, 606, TKeyGroup::kObject},
    {"NAVCOMPACTION=", kKeyText, kCodeNavCompAction, TKeyGroup::kObject},
    {"ENHSECURITY=", kKeyBoolean, 608, TKeyGroup::kObject},
    {"SHOWCONTROLS=", kKeyBoolean, 650, TKeyGroup::kObject},
    {"LOOPPLAYBACK=", kKeyBoolean, 651, TKeyGroup::kObject},
    {"OBJDONEACTION=", kKeyText, kCodeObjDoneAction, TKeyGroup::kObject},
    {"OBJCANCELACTION=", kKeyText, kCodeObjCancelAction, TKeyGroup::kObject},
    {"OBJPLAYACTION=", kKeyText, kCodeObjPlayAction, TKeyGroup::kObject},
    {"X1=", kKeyInteger, 700, TKeyGroup::kObject},
    {"Y1=", kKeyInteger, 701, TKeyGroup::kObject},
    {"X2=", kKeyInteger, 702, TKeyGroup::kObject},
    {"Y2=", kKeyInteger, 703, TKeyGroup::kObject},
    {"ENDCAPS=", kKeyInteger, 704, TKeyGroup::kObject},
    {"POINTS=", kKeyText, 725, TKeyGroup::kObject},
    {"LOOPTIMES=", kKeyInteger, 850, TKeyGroup::kObject},
    {"AUTOSIZE=", kKeyBoolean, 851, TKeyGroup::kObject},
    {"AUTOREWIND=", kKeyBoolean, 852, TKeyGroup::kObject},
    {"USEBKNDCOLOR=", kKeyBoolean, 853, TKeyGroup::kObject},
    {"USEINTERNALLOOP=", kKeyBoolean, 854, TKeyGroup::kObject},
};

// Any row added or removed must be matched by changing this count, or the build stops here. This
// catches a table edit that was meant to be paired with a change elsewhere.
static_assert(std::size(kKeys) == 234);

// The two maps hold pointers into kKeys, which has static storage, so those pointers stay valid
// for the whole run. The key text in each entry points at a string literal, so the string_view
// keys stay valid as well. emplace leaves an existing entry in place, so on a duplicate key or
// code the first row of the table wins and later rows are silently ignored.
struct TIndex {
    std::unordered_map<std::string_view, const TKeyEntry*, TAnsiCaseHash, TAnsiCaseEqual> ByKey;
    std::unordered_map<int, const TKeyEntry*> ByCode;
    TIndex() {
        // Reserving twice the row count keeps the load factor low, so building the map causes no
        // rehashing. ByCode is not reserved and grows as it fills.
        ByKey.reserve(std::size(kKeys) * 2);
        for (const TKeyEntry& e : kKeys) {
            ByKey.emplace(e.Key, &e);
            ByCode.emplace(e.Code, &e);
        }
    }
};

// A function-local static builds both maps on the first lookup, not at program start, and the
// language makes that first initialization happen exactly once even when threads race to it. Every
// later call returns the same index.
const TIndex& Index() {
    static const TIndex index;
    return index;
}

} // namespace

// The span covers all rows in table order, markers included, and it stays valid for the whole run
// because it views the static array itself.
std::span<const TKeyEntry> KeyTable() {
    return kKeys;
}

// Only the exact key form in the table matches, up to what TAnsiCaseEqual allows. For example,
// "TITLE=" finds the title row, while "TITLE" or "TITLE=x" find nothing and return nullptr. The
// argument only has to live for the length of the call, because the map stores no view of it.
const TKeyEntry* FindKey(std::string_view key) {
    const auto& map = Index().ByKey;
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

// This returns nullptr for a code that no row uses. For example, 800 gives the "L_OK=" row and 953
// gives the "MENUTEXT=" row. If a code appeared twice, the row nearer the top of the table would
// be returned.
const TKeyEntry* FindCode(int code) {
    const auto& map = Index().ByCode;
    auto it = map.find(code);
    return it == map.end() ? nullptr : it->second;
}

// The result and the contents of `value` are exactly what ParseInt32 produces when its third
// argument is true. Callers should rely on `value` only when this returns true.
bool ParseDefinitionInt(std::string_view text, int32_t& value) {
    return ParseInt32(text, value, true);
}

// There is no failure case. Any text that SameTextLocale does not treat as the same as "Yes" gives
// false, and that includes "No", "1", "True" and an empty value. So a misspelled value quietly
// turns the setting off instead of raising a warning.
bool ParseDefinitionBool(std::string_view text) {
    return SameTextLocale(text, "Yes");
}

} // namespace qv
