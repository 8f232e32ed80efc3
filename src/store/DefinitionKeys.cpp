#include "store/DefinitionKeys.h"

#include "common/TextUtils.h"

#include <array>
#include <unordered_map>

namespace qv {

namespace {

const TKeyEntry kKeys[] = {
    {"TITLE=", kKeyText, kCodeTitle, TKeyGroup::Header},
    {"AUTHOR=", kKeyText, kCodeAuthor, TKeyGroup::Header},
    {"SCREENWIDTH=", kKeyInteger, kCodeScreenWidth, TKeyGroup::Header},
    {"SCREENHEIGHT=", kKeyInteger, kCodeScreenHeight, TKeyGroup::Header},
    {"SCREENCOLORS=", kKeyInteger, kCodeScreenColors, TKeyGroup::Header},
    {"ICON=", kKeyText, kCodeIcon, TKeyGroup::Header},
    {"APPCURSOR=", kKeyText, kCodeAppCursor, TKeyGroup::Header},
    {"HOTSPOTCURSOR=", kKeyText, kCodeHotspotCursor, TKeyGroup::Header},
    {"DRAGCURSOR=", kKeyText, kCodeDragCursor, TKeyGroup::Header},
    {"BUSYCURSOR=", kKeyText, kCodeBusyCursor, TKeyGroup::Header},
    {"EXITPASSWORD=", kKeyText, kCodeExitPassword, TKeyGroup::Header},
    {"ALLOWESC=", kKeyBoolean, kCodeAllowEsc, TKeyGroup::Header},
    {"ALLOWPAGEUPDN=", kKeyBoolean, kCodeAllowPageUpDn, TKeyGroup::Header},
    {"QUARVELVER=", kKeyText, kCodeQuarvelVer, TKeyGroup::Header},
    {"PAL=", kKeyText, kCodePal, TKeyGroup::Header},
    {"WINDOWSTYLE=", kKeyInteger, kCodeWindowStyle, TKeyGroup::Header},
    {"WINDOWORDER=", kKeyInteger, kCodeWindowOrder, TKeyGroup::Header},
    {"WINDOWPROPS=", kKeyInteger, kCodeWindowProps, TKeyGroup::Header},
    {"AUTORETURN=", kKeyBoolean, kCodeAutoReturn, TKeyGroup::Header},
    {"RETURNTIME=", kKeyInteger, kCodeReturnTime, TKeyGroup::Header},
    {"RETURNACTION=", kKeyText, kCodeReturnAction, TKeyGroup::Header},
    {"MOUSEEXIT=", kKeyBoolean, kCodeMouseExit, TKeyGroup::Header},
    {"SHOWERRORS=", kKeyBoolean, kCodeShowErrors, TKeyGroup::Header},
    {"SHOWMARQUEE=", kKeyBoolean, kCodeShowMarquee, TKeyGroup::Header},
    {"SSPREVIEW=", kKeyBoolean, kCodeSSPreview, TKeyGroup::Header},
    {"BYPASSPRINTDLG=", kKeyBoolean, kCodeBypassPrintDlg, TKeyGroup::Header},
    {"SPLASHSCREEN=", kKeyText, kCodeSplashScreen, TKeyGroup::Header},
    {"STARTUPACTION=", kKeyText, kCodeStartupAction, TKeyGroup::Header},
    {"SHUTDOWNACTION=", kKeyText, kCodeShutdownAction, TKeyGroup::Header},
    {"ACTIVATEACTION=", kKeyText, kCodeActivateAction, TKeyGroup::Header},
    {"DEACTIVATEACTION=", kKeyText, kCodeDeactivateAction, TKeyGroup::Header},
    {"PAGECHANGEACTION=", kKeyText, kCodePageChangeAction, TKeyGroup::Header},
    {"USEUPDATETIMER=", kKeyBoolean, kCodeUseUpdateTimer, TKeyGroup::Header},
    {"HELPFILE=", kKeyText, kCodeHelpFile, TKeyGroup::Header},
    {"BKNDCOLOR=", kKeyInteger, kCodeBkndColor, TKeyGroup::Header},
    {"SHAPEFILE=", kKeyText, kCodeShapeFile, TKeyGroup::Header},
    {"SHAPETRANSCOLOR=", kKeyInteger, kCodeShapeTransColor, TKeyGroup::Header},
    {"STARTPASSWORD=", kKeyText, kCodeStartPassword, TKeyGroup::Header},
    {"NOCTRLALTDEL=", kKeyBoolean, kCodeNoCtrlAltDel, TKeyGroup::Header},
    {"ALERTBOXIMAGE=", kKeyText, kCodeAlertBoxImage, TKeyGroup::Header},
    {"MSGBOXIMAGE=", kKeyText, kCodeMsgBoxImage, TKeyGroup::Header},
    {"EXITBOXIMAGE=", kKeyText, kCodeExitBoxImage, TKeyGroup::Header},
    {"CUSTOMFONTNAME=", kKeyText, kCodeCustomFontName, TKeyGroup::Header},
    {"CUSTOMFONTSIZE=", kKeyInteger, kCodeCustomFontSize, TKeyGroup::Header},
    {"CUSTOMFONTSTYLE=", kKeyInteger, kCodeCustomFontStyle, TKeyGroup::Header},
    {"LINKCOLOR=", kKeyInteger, kCodeLinkColor, TKeyGroup::Header},
    {"CUSTOMCHARSET=", kKeyInteger, kCodeCustomCharset, TKeyGroup::Header},
    {"CACHESIZE=", kKeyInteger, kCodeCacheSize, TKeyGroup::Header},
    {"SUBROUTINEACTION=", kKeyText, kCodeSubroutineAction, TKeyGroup::Header},
    {"NOPRINTSCRN=", kKeyBoolean, kCodeNoPrintScrn, TKeyGroup::Header},
    {"SCREENAUTOSIZE=", kKeyBoolean, kCodeScreenAutoSize, TKeyGroup::Header},
    {"WINDOWPOS=", kKeyInteger, kCodeWindowPos, TKeyGroup::Header},
    {"WINDOWREGKEY=", kKeyText, kCodeWindowRegKey, TKeyGroup::Header},
    {"MINPUBWIDTH=", kKeyInteger, kCodeMinPubWidth, TKeyGroup::Header},
    {"MINPUBHEIGHT=", kKeyInteger, kCodeMinPubHeight, TKeyGroup::Header},
    {"BIDIMODE=", kKeyInteger, kCodeBidiMode, TKeyGroup::Header},
    {"EXTRACTOP=", kKeyInteger, kCodeExtractOp, TKeyGroup::Header},
    {"EXTRACTDIR=", kKeyText, kCodeExtractDir, TKeyGroup::Header},
    {"PUBVERSION=", kKeyText, kCodePubVersion, TKeyGroup::Header},
    {"EMBEDDEDFILES=", kKeyText, kCodeEmbeddedFiles, TKeyGroup::Header},
    {"MENUBEGIN", kKeyMarker, kCodeMenuBegin, TKeyGroup::Menu},
    {"TRAYMENUBEGIN", kKeyMarker, kCodeTrayMenuBegin, TKeyGroup::Menu},
    {"L_OK=", kKeyText, 800, TKeyGroup::Language},
    {"L_CANCEL=", kKeyText, 801, TKeyGroup::Language},
    {"L_YES=", kKeyText, 802, TKeyGroup::Language},
    {"L_NO=", kKeyText, 803, TKeyGroup::Language},
    {"L_CLOSE=", kKeyText, 804, TKeyGroup::Language},
    {"L_ERRORTITLE=", kKeyText, 805, TKeyGroup::Language},
    {"L_FINDTITLE=", kKeyText, 806, TKeyGroup::Language},
    {"L_FINDPROMPT=", kKeyText, 807, TKeyGroup::Language},
    {"L_FINDFIRST=", kKeyText, 808, TKeyGroup::Language},
    {"L_FINDNEXT=", kKeyText, 809, TKeyGroup::Language},
    {"L_FINDERROR=", kKeyText, 810, TKeyGroup::Language},
    {"L_PWORDTITLE=", kKeyText, 811, TKeyGroup::Language},
    {"L_PWORDMSG=", kKeyText, 812, TKeyGroup::Language},
    {"L_PWORDPROMPT=", kKeyText, 813, TKeyGroup::Language},
    {"L_PWORDERROR=", kKeyText, 814, TKeyGroup::Language},
    {"L_MEDIAERROR=", kKeyText, 815, TKeyGroup::Language},
    {"L_INTERNETERROR=", kKeyText, 816, TKeyGroup::Language},
    {"L_ABORTFUNCTION=", kKeyText, 817, TKeyGroup::Language},
    {"L_EXTRACTERROR=", kKeyText, 818, TKeyGroup::Language},
    {"L_INSTDIRPROMPT=", kKeyText, 819, TKeyGroup::Language},
    {"L_INSTFOLDERPROMPT=", kKeyText, 820, TKeyGroup::Language},
    {"L_INSTRUNPROMPT=", kKeyText, 821, TKeyGroup::Language},
    {"L_INSTDISKPROMPT=", kKeyText, 822, TKeyGroup::Language},
    {"L_INSTDISKERROR=", kKeyText, 823, TKeyGroup::Language},
    {"L_INSTGENERROR=", kKeyText, 824, TKeyGroup::Language},
    {"L_INSTEXITPROMPT=", kKeyText, 825, TKeyGroup::Language},
    {"L_INSTWINTITLE=", kKeyText, 826, TKeyGroup::Language},
    {"L_INSTPROGTITLE=", kKeyText, 827, TKeyGroup::Language},
    {"L_INSTSUBTITLE=", kKeyText, 828, TKeyGroup::Language},
    {"L_SENDEMAIL=", kKeyText, 829, TKeyGroup::Language},
    {"L_MAILSERVER=", kKeyText, 830, TKeyGroup::Language},
    {"L_COPY=", kKeyText, 831, TKeyGroup::Language},
    {"L_SELECTALL=", kKeyText, 832, TKeyGroup::Language},
    {"L_DONWLOADFILE=", kKeyText, 833, TKeyGroup::Language},
    {"L_PLEASEWAIT=", kKeyText, 834, TKeyGroup::Language},
    {"MASTERPAGE", kKeyMarker, kCodeMasterPage, TKeyGroup::Page},
    {"NEWPAGE=", kKeyText, kCodeNewPage, TKeyGroup::Page},
    {"SHOWMASTERPAGE=", kKeyBoolean, 32, TKeyGroup::Page},
    {"PAGESTYLE=", kKeyInteger, 33, TKeyGroup::Page},
    {"PAGECOLOR=", kKeyInteger, 28, TKeyGroup::Page},
    {"PAGEWALLPAPER=", kKeyText, 34, TKeyGroup::Page},
    {"PAGEGRADIENT1=", kKeyInteger, 112, TKeyGroup::Page},
    {"PAGEGRADIENT2=", kKeyInteger, 113, TKeyGroup::Page},
    {"PAGEGRADIENTDIR=", kKeyInteger, 114, TKeyGroup::Page},
    {"WALLPAPERSTYLE=", kKeyInteger, 115, TKeyGroup::Page},
    {"PGENTERACTION=", kKeyText, kCodePageEnterAction, TKeyGroup::Page},
    {"PGEXITACTION=", kKeyText, kCodePageExitAction, TKeyGroup::Page},
    {"PAGEPALETTE=", kKeyText, 55, TKeyGroup::Page},
    {"PAGEEFFECT=", kKeyText, 59, TKeyGroup::Page},
    {"EFFECTSPEED=", kKeyText, 60, TKeyGroup::Page},
    {"MENUEND", kKeyMarker, kCodeMenuEnd, TKeyGroup::Menu},
    {"MENUNAME=", kKeyText, kCodeMenuName, TKeyGroup::Menu},
    {"MENUTEXT=", kKeyText, 953, TKeyGroup::Menu},
    {"MENUACTION=", kKeyText, kCodeMenuAction, TKeyGroup::Menu},
    {"MENUSTATE=", kKeyInteger, 955, TKeyGroup::Menu},
    {"MENUKEY=", kKeyInteger, 956, TKeyGroup::Menu},
    {"MENUVAR=", kKeyInteger, kCodeMenuVar, TKeyGroup::Menu},
    {"OBJECTTYPE=", kKeyInteger, kCodeObjectType, TKeyGroup::Object},
    {"GROUPBEGIN", kKeyMarker, kCodeGroupBegin, TKeyGroup::Object},
    {"GROUPEND", kKeyMarker, kCodeGroupEnd, TKeyGroup::Object},
    {"CONTAINERBEGIN", kKeyMarker, kCodeContainerBegin, TKeyGroup::Object},
    {"CONTAINEREND", kKeyMarker, kCodeContainerEnd, TKeyGroup::Object},
    {"NAME=", kKeyText, kCodeObjectName, TKeyGroup::Object},
    {"VISIBLE=", kKeyBoolean, 102, TKeyGroup::Object},
    {"X=", kKeyInteger, kCodeObjectX, TKeyGroup::Object},
    {"Y=", kKeyInteger, kCodeObjectY, TKeyGroup::Object},
    {"W=", kKeyInteger, 8, TKeyGroup::Object},
    {"H=", kKeyInteger, 9, TKeyGroup::Object},
    {"LINECOLOR=", kKeyInteger, 10, TKeyGroup::Object},
    {"LINEWIDTH=", kKeyInteger, 11, TKeyGroup::Object},
    {"LINESTYLE=", kKeyInteger, 12, TKeyGroup::Object},
    {"FILLCOLOR=", kKeyInteger, 14, TKeyGroup::Object},
    {"FILLPATTERN=", kKeyInteger, 15, TKeyGroup::Object},
    {"FILLMODE=", kKeyBoolean, 16, TKeyGroup::Object},
    {"TEXTCOLOR=", kKeyInteger, 17, TKeyGroup::Object},
    {"FONT=", kKeyText, 19, TKeyGroup::Object},
    {"FONTSIZE=", kKeyInteger, 52, TKeyGroup::Object},
    {"FONTSTYLE=", kKeyInteger, 53, TKeyGroup::Object},
    {"FONTCHARSET=", kKeyInteger, 106, TKeyGroup::Object},
    {"ANCHOR=", kKeyInteger, 107, TKeyGroup::Object},
    {"ENABLED=", kKeyBoolean, 103, TKeyGroup::Object},
    {"HINT=", kKeyText, kCodeHint, TKeyGroup::Object},
    {"KEY=", kKeyInteger, 44, TKeyGroup::Object},
    {"TEXT=", kKeyText, kCodeText, TKeyGroup::Object},
    {"ALIGN=", kKeyInteger, 40, TKeyGroup::Object},
    {"FILENAME=", kKeyText, 22, TKeyGroup::Object},
    {"VARNAME=", kKeyText, 56, TKeyGroup::Object},
    {"INITSTATE=", kKeyInteger, 58, TKeyGroup::Object},
    {"WORDWRAP=", kKeyBoolean, 20, TKeyGroup::Object},
    {"AUTOSTART=", kKeyBoolean, 121, TKeyGroup::Object},
    {"OBJACTION=", kKeyText, kCodeObjAction, TKeyGroup::Object},
    {"OBJENTERACTION=", kKeyText, kCodeObjEnterAction, TKeyGroup::Object},
    {"OBJEXITACTION=", kKeyText, kCodeObjExitAction, TKeyGroup::Object},
    {"SCROLLBAR=", kKeyBoolean, 104, TKeyGroup::Object},
    {"TABORDER=", kKeyInteger, 105, TKeyGroup::Object},
    {"DRAGMODE=", kKeyInteger, 111, TKeyGroup::Object},
    {"DROPACTION=", kKeyText, kCodeDropAction, TKeyGroup::Object},
    {"DROPTARGET=", kKeyText, 118, TKeyGroup::Object},
    {"DBLCLICK=", kKeyText, kCodeDblClick, TKeyGroup::Object},
    {"IMAGESTYLE=", kKeyInteger, 200, TKeyGroup::Object},
    {"UPIMAGE=", kKeyText, 201, TKeyGroup::Object},
    {"DOWNIMAGE=", kKeyText, 202, TKeyGroup::Object},
    {"OVERIMAGE=", kKeyText, 203, TKeyGroup::Object},
    {"UPTRANSCOLOR=", kKeyInteger, 204, TKeyGroup::Object},
    {"DOWNTRANSCOLOR=", kKeyInteger, 205, TKeyGroup::Object},
    {"OVERTRANSCOLOR=", kKeyInteger, 206, TKeyGroup::Object},
    {"LIBIMAGE=", kKeyText, 207, TKeyGroup::Object},
    {"OVERLAYTEXT=", kKeyBoolean, 208, TKeyGroup::Object},
    {"BEVELWIDTH=", kKeyInteger, 209, TKeyGroup::Object},
    {"OBJRACTION=", kKeyText, kCodeObjRAction, TKeyGroup::Object},
    {"XPTHEME=", kKeyBoolean, 211, TKeyGroup::Object},
    {"DEPRESSEFFECT=", kKeyBoolean, 212, TKeyGroup::Object},
    {"MIN=", kKeyInteger, 226, TKeyGroup::Object},
    {"MAX=", kKeyInteger, 227, TKeyGroup::Object},
    {"THUMBSIZE=", kKeyInteger, 228, TKeyGroup::Object},
    {"TRACKSIZE=", kKeyInteger, 229, TKeyGroup::Object},
    {"THUMBIMAGE=", kKeyText, 230, TKeyGroup::Object},
    {"TRACKIMAGE=", kKeyText, 231, TKeyGroup::Object},
    {"THUMBTRANSCOLOR=", kKeyInteger, 232, TKeyGroup::Object},
    {"TRACKTRANSCOLOR=", kKeyInteger, 233, TKeyGroup::Object},
    {"CHANGINGACTION=", kKeyInteger, kCodeChangingAction, TKeyGroup::Object},
    {"VALIGN=", kKeyInteger, 300, TKeyGroup::Object},
    {"HMARGIN=", kKeyInteger, 301, TKeyGroup::Object},
    {"VMARGIN=", kKeyInteger, 302, TKeyGroup::Object},
    {"EDITLEN=", kKeyInteger, 350, TKeyGroup::Object},
    {"EDITMASK=", kKeyText, 351, TKeyGroup::Object},
    {"EDITMULTILINE=", kKeyBoolean, 352, TKeyGroup::Object},
    {"EDITSCROLLBAR=", kKeyBoolean, 353, TKeyGroup::Object},
    {"EDITCASE=", kKeyInteger, 354, TKeyGroup::Object},
    {"EDITPASSWORD=", kKeyBoolean, 355, TKeyGroup::Object},
    {"EDITNUMBER=", kKeyBoolean, 356, TKeyGroup::Object},
    {"PICTSTYLE=", kKeyInteger, 400, TKeyGroup::Object},
    {"PICTTRANSCOLOR=", kKeyInteger, 402, TKeyGroup::Object},
    {"PICTMOUSEPAN=", kKeyBoolean, 403, TKeyGroup::Object},
    {"PICTZOOMFACTOR=", kKeyInteger, 404, TKeyGroup::Object},
    {"CENTERED=", kKeyBoolean, 406, TKeyGroup::Object},
    {"RESAMPLE=", kKeyBoolean, 408, TKeyGroup::Object},
    {"OPACITYEX=", kKeyInteger, 407, TKeyGroup::Object},
    {"INTERVAL=", kKeyInteger, 450, TKeyGroup::Object},
    {"RUNONCE=", kKeyBoolean, 451, TKeyGroup::Object},
    {"AUTOSTOP=", kKeyBoolean, 452, TKeyGroup::Object},
    {"VARTYPE=", kKeyInteger, 500, TKeyGroup::Object},
    {"SORTED=", kKeyBoolean, 501, TKeyGroup::Object},
    {"MULTISELECT=", kKeyBoolean, 502, TKeyGroup::Object},
    {"ALLOWCOPY=", kKeyBoolean, 550, TKeyGroup::Object},
    {"OVERRIDEFONT=", kKeyBoolean, 551, TKeyGroup::Object},
    {"LINKPOS=", kKeyInteger, 552, TKeyGroup::Object},
    {"TITLEVARNAME=", kKeyText, 600, TKeyGroup::Object},
    {"URLVARNAME=", kKeyText, 601, TKeyGroup::Object},
    {"CONTEXTMENU=", kKeyBoolean, 602, TKeyGroup::Object},
    {"SILENTMODE=", kKeyBoolean, 603, TKeyGroup::Object},
    {"TRAPPOPUPS=", kKeyBoolean, 604, TKeyGroup::Object},
    {"SHOWTOOLBAR=", kKeyBoolean, 605, TKeyGroup::Object},
    {"SHOWSTATUSBAR=", kKeyBoolean, 606, TKeyGroup::Object},
    {"NAVCOMPACTION=", kKeyText, kCodeNavCompAction, TKeyGroup::Object},
    {"ENHSECURITY=", kKeyBoolean, 608, TKeyGroup::Object},
    {"SHOWCONTROLS=", kKeyBoolean, 650, TKeyGroup::Object},
    {"LOOPPLAYBACK=", kKeyBoolean, 651, TKeyGroup::Object},
    {"OBJDONEACTION=", kKeyText, kCodeObjDoneAction, TKeyGroup::Object},
    {"OBJCANCELACTION=", kKeyText, kCodeObjCancelAction, TKeyGroup::Object},
    {"OBJPLAYACTION=", kKeyText, kCodeObjPlayAction, TKeyGroup::Object},
    {"X1=", kKeyInteger, 700, TKeyGroup::Object},
    {"Y1=", kKeyInteger, 701, TKeyGroup::Object},
    {"X2=", kKeyInteger, 702, TKeyGroup::Object},
    {"Y2=", kKeyInteger, 703, TKeyGroup::Object},
    {"ENDCAPS=", kKeyInteger, 704, TKeyGroup::Object},
    {"POINTS=", kKeyText, 725, TKeyGroup::Object},
    {"LOOPTIMES=", kKeyInteger, 850, TKeyGroup::Object},
    {"AUTOSIZE=", kKeyBoolean, 851, TKeyGroup::Object},
    {"AUTOREWIND=", kKeyBoolean, 852, TKeyGroup::Object},
    {"USEBKNDCOLOR=", kKeyBoolean, 853, TKeyGroup::Object},
    {"USEINTERNALLOOP=", kKeyBoolean, 854, TKeyGroup::Object},
};

static_assert(std::size(kKeys) == 234);

struct TIndex {
    std::unordered_map<std::string_view, const TKeyEntry*, TAnsiCaseHash, TAnsiCaseEqual> ByKey;
    std::unordered_map<int, const TKeyEntry*> ByCode;
    TIndex() {
        ByKey.reserve(std::size(kKeys) * 2);
        for (const TKeyEntry& e : kKeys) {
            ByKey.emplace(e.Key, &e);
            ByCode.emplace(e.Code, &e);
        }
    }
};

const TIndex& Index() {
    static const TIndex index;
    return index;
}

} // namespace

std::span<const TKeyEntry> KeyTable() {
    return kKeys;
}

const TKeyEntry* FindKey(std::string_view key) {
    const auto& map = Index().ByKey;
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

const TKeyEntry* FindCode(int code) {
    const auto& map = Index().ByCode;
    auto it = map.find(code);
    return it == map.end() ? nullptr : it->second;
}

bool ParseDefinitionInt(std::string_view text, int32_t& value) {
    return ParseInt32(text, value, true);
}

bool ParseDefinitionBool(std::string_view text) {
    return SameTextLocale(text, "Yes");
}

} // namespace qv
