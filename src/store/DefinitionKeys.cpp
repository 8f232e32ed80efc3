#include "store/DefinitionKeys.h"

#include "common/TextUtils.h"

#include <array>
#include <unordered_map>

namespace qv {

namespace {

const TKeyEntry kKeys[] = {
    {"TITLE=", kKeyText, 61, TKeyGroup::Header},
    {"AUTHOR=", kKeyText, 37, TKeyGroup::Header},
    {"SCREENWIDTH=", kKeyInteger, 2, TKeyGroup::Header},
    {"SCREENHEIGHT=", kKeyInteger, 3, TKeyGroup::Header},
    {"SCREENCOLORS=", kKeyInteger, 1, TKeyGroup::Header},
    {"ICON=", kKeyText, 64, TKeyGroup::Header},
    {"APPCURSOR=", kKeyText, 89, TKeyGroup::Header},
    {"HOTSPOTCURSOR=", kKeyText, 90, TKeyGroup::Header},
    {"DRAGCURSOR=", kKeyText, 117, TKeyGroup::Header},
    {"BUSYCURSOR=", kKeyText, 119, TKeyGroup::Header},
    {"EXITPASSWORD=", kKeyText, 63, TKeyGroup::Header},
    {"ALLOWESC=", kKeyBoolean, 35, TKeyGroup::Header},
    {"ALLOWPAGEUPDN=", kKeyBoolean, 36, TKeyGroup::Header},
    {"QUARVELVER=", kKeyText, 62, TKeyGroup::Header},
    {"PAL=", kKeyText, 18, TKeyGroup::Header},
    {"WINDOWSTYLE=", kKeyInteger, 66, TKeyGroup::Header},
    {"WINDOWORDER=", kKeyInteger, 67, TKeyGroup::Header},
    {"WINDOWPROPS=", kKeyInteger, 71, TKeyGroup::Header},
    {"AUTORETURN=", kKeyBoolean, 42, TKeyGroup::Header},
    {"RETURNTIME=", kKeyInteger, 43, TKeyGroup::Header},
    {"RETURNACTION=", kKeyText, 65, TKeyGroup::Header},
    {"MOUSEEXIT=", kKeyBoolean, 91, TKeyGroup::Header},
    {"SHOWERRORS=", kKeyBoolean, 92, TKeyGroup::Header},
    {"SHOWMARQUEE=", kKeyBoolean, 93, TKeyGroup::Header},
    {"SSPREVIEW=", kKeyBoolean, 95, TKeyGroup::Header},
    {"BYPASSPRINTDLG=", kKeyBoolean, 96, TKeyGroup::Header},
    {"SPLASHSCREEN=", kKeyText, 97, TKeyGroup::Header},
    {"STARTUPACTION=", kKeyText, 750, TKeyGroup::Header},
    {"SHUTDOWNACTION=", kKeyText, 751, TKeyGroup::Header},
    {"ACTIVATEACTION=", kKeyText, 752, TKeyGroup::Header},
    {"DEACTIVATEACTION=", kKeyText, 753, TKeyGroup::Header},
    {"PAGECHANGEACTION=", kKeyText, 754, TKeyGroup::Header},
    {"USEUPDATETIMER=", kKeyBoolean, 755, TKeyGroup::Header},
    {"HELPFILE=", kKeyText, 757, TKeyGroup::Header},
    {"BKNDCOLOR=", kKeyInteger, 758, TKeyGroup::Header},
    {"SHAPEFILE=", kKeyText, 759, TKeyGroup::Header},
    {"SHAPETRANSCOLOR=", kKeyInteger, 760, TKeyGroup::Header},
    {"STARTPASSWORD=", kKeyText, 761, TKeyGroup::Header},
    {"NOCTRLALTDEL=", kKeyBoolean, 762, TKeyGroup::Header},
    {"ALERTBOXIMAGE=", kKeyText, 763, TKeyGroup::Header},
    {"MSGBOXIMAGE=", kKeyText, 764, TKeyGroup::Header},
    {"EXITBOXIMAGE=", kKeyText, 906, TKeyGroup::Header},
    {"CUSTOMFONTNAME=", kKeyText, 765, TKeyGroup::Header},
    {"CUSTOMFONTSIZE=", kKeyInteger, 766, TKeyGroup::Header},
    {"CUSTOMFONTSTYLE=", kKeyInteger, 767, TKeyGroup::Header},
    {"LINKCOLOR=", kKeyInteger, 768, TKeyGroup::Header},
    {"CUSTOMCHARSET=", kKeyInteger, 769, TKeyGroup::Header},
    {"CACHESIZE=", kKeyInteger, 770, TKeyGroup::Header},
    {"SUBROUTINEACTION=", kKeyText, 903, TKeyGroup::Header},
    {"NOPRINTSCRN=", kKeyBoolean, 771, TKeyGroup::Header},
    {"SCREENAUTOSIZE=", kKeyBoolean, 772, TKeyGroup::Header},
    {"WINDOWPOS=", kKeyInteger, 773, TKeyGroup::Header},
    {"WINDOWREGKEY=", kKeyText, 774, TKeyGroup::Header},
    {"MINPUBWIDTH=", kKeyInteger, 775, TKeyGroup::Header},
    {"MINPUBHEIGHT=", kKeyInteger, 776, TKeyGroup::Header},
    {"BIDIMODE=", kKeyInteger, 777, TKeyGroup::Header},
    {"EXTRACTOP=", kKeyInteger, 75, TKeyGroup::Header},
    {"EXTRACTDIR=", kKeyText, 76, TKeyGroup::Header},
    {"PUBVERSION=", kKeyText, 917, TKeyGroup::Header},
    {"EMBEDDEDFILES=", kKeyText, 912, TKeyGroup::Header},
    {"MENUBEGIN", kKeyMarker, 950, TKeyGroup::Menu},
    {"TRAYMENUBEGIN", kKeyMarker, 958, TKeyGroup::Menu},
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
    {"MASTERPAGE", kKeyMarker, 31, TKeyGroup::Page},
    {"NEWPAGE=", kKeyText, 4, TKeyGroup::Page},
    {"SHOWMASTERPAGE=", kKeyBoolean, 32, TKeyGroup::Page},
    {"PAGESTYLE=", kKeyInteger, 33, TKeyGroup::Page},
    {"PAGECOLOR=", kKeyInteger, 28, TKeyGroup::Page},
    {"PAGEWALLPAPER=", kKeyText, 34, TKeyGroup::Page},
    {"PAGEGRADIENT1=", kKeyInteger, 112, TKeyGroup::Page},
    {"PAGEGRADIENT2=", kKeyInteger, 113, TKeyGroup::Page},
    {"PAGEGRADIENTDIR=", kKeyInteger, 114, TKeyGroup::Page},
    {"WALLPAPERSTYLE=", kKeyInteger, 115, TKeyGroup::Page},
    {"PGENTERACTION=", kKeyText, 54, TKeyGroup::Page},
    {"PGEXITACTION=", kKeyText, 88, TKeyGroup::Page},
    {"PAGEPALETTE=", kKeyText, 55, TKeyGroup::Page},
    {"PAGEEFFECT=", kKeyText, 59, TKeyGroup::Page},
    {"EFFECTSPEED=", kKeyText, 60, TKeyGroup::Page},
    {"MENUEND", kKeyMarker, 951, TKeyGroup::Menu},
    {"MENUNAME=", kKeyText, 952, TKeyGroup::Menu},
    {"MENUTEXT=", kKeyText, 953, TKeyGroup::Menu},
    {"MENUACTION=", kKeyText, 954, TKeyGroup::Menu},
    {"MENUSTATE=", kKeyInteger, 955, TKeyGroup::Menu},
    {"MENUKEY=", kKeyInteger, 956, TKeyGroup::Menu},
    {"MENUVAR=", kKeyInteger, 957, TKeyGroup::Menu},
    {"OBJECTTYPE=", kKeyInteger, 5, TKeyGroup::Object},
    {"GROUPBEGIN", kKeyMarker, 29, TKeyGroup::Object},
    {"GROUPEND", kKeyMarker, 30, TKeyGroup::Object},
    {"CONTAINERBEGIN", kKeyMarker, 108, TKeyGroup::Object},
    {"CONTAINEREND", kKeyMarker, 109, TKeyGroup::Object},
    {"NAME=", kKeyText, 98, TKeyGroup::Object},
    {"VISIBLE=", kKeyBoolean, 102, TKeyGroup::Object},
    {"X=", kKeyInteger, 6, TKeyGroup::Object},
    {"Y=", kKeyInteger, 7, TKeyGroup::Object},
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
    {"HINT=", kKeyText, 99, TKeyGroup::Object},
    {"KEY=", kKeyInteger, 44, TKeyGroup::Object},
    {"TEXT=", kKeyText, 26, TKeyGroup::Object},
    {"ALIGN=", kKeyInteger, 40, TKeyGroup::Object},
    {"FILENAME=", kKeyText, 22, TKeyGroup::Object},
    {"VARNAME=", kKeyText, 56, TKeyGroup::Object},
    {"INITSTATE=", kKeyInteger, 58, TKeyGroup::Object},
    {"WORDWRAP=", kKeyBoolean, 20, TKeyGroup::Object},
    {"AUTOSTART=", kKeyBoolean, 121, TKeyGroup::Object},
    {"OBJACTION=", kKeyText, 27, TKeyGroup::Object},
    {"OBJENTERACTION=", kKeyText, 100, TKeyGroup::Object},
    {"OBJEXITACTION=", kKeyText, 101, TKeyGroup::Object},
    {"SCROLLBAR=", kKeyBoolean, 104, TKeyGroup::Object},
    {"TABORDER=", kKeyInteger, 105, TKeyGroup::Object},
    {"DRAGMODE=", kKeyInteger, 111, TKeyGroup::Object},
    {"DROPACTION=", kKeyText, 116, TKeyGroup::Object},
    {"DROPTARGET=", kKeyText, 118, TKeyGroup::Object},
    {"DBLCLICK=", kKeyText, 123, TKeyGroup::Object},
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
    {"OBJRACTION=", kKeyText, 210, TKeyGroup::Object},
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
    {"CHANGINGACTION=", kKeyInteger, 234, TKeyGroup::Object},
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
    {"NAVCOMPACTION=", kKeyText, 607, TKeyGroup::Object},
    {"ENHSECURITY=", kKeyBoolean, 608, TKeyGroup::Object},
    {"SHOWCONTROLS=", kKeyBoolean, 650, TKeyGroup::Object},
    {"LOOPPLAYBACK=", kKeyBoolean, 651, TKeyGroup::Object},
    {"OBJDONEACTION=", kKeyText, 652, TKeyGroup::Object},
    {"OBJCANCELACTION=", kKeyText, 653, TKeyGroup::Object},
    {"OBJPLAYACTION=", kKeyText, 654, TKeyGroup::Object},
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
