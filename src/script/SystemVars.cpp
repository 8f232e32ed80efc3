// The system variables: values computed on every read, actions on write.
#include "common/CodePage.h"
#include "common/WinPathNames.h"
#include "script/DateTime.h"
#include "script/Vars.h"
#include "system/PathMap.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qv {

namespace {

// Each entry pairs a variable's name with 'R' or 'W'. An entry's position is its index:
// SystemIndex returns it, and ReadSystem and WriteSystem switch on it through TSys. Every 'W'
// entry has a case in WriteSystem, and every 'R' entry falls to that switch's default, which does
// nothing. Inserting or reordering an entry shifts every later index, so TSys must change in step.
const TSystemVarEntry kSystemVars[] = {
    {"PageTitle", 'R'},
    {"PageNumber", 'R'},
    {"P", 'R'},
    {"Time", 'R'},
    {"Time24", 'R'},
    {"Hour", 'R'},
    {"Minute", 'R'},
    {"Second", 'R'},
    {"DateShort", 'R'},
    {"DateLong", 'R'},
    {"Month", 'R'},
    {"MonthNum", 'R'},
    {"Day", 'R'},
    {"DayNum", 'R'},
    {"Year", 'R'},
    {"Clipboard", 'W'},
    {"WindowLeft", 'W'},
    {"WindowTop", 'W'},
    {"WindowWidth", 'W'},
    {"WindowHeight", 'W'},
    {"WindowState", 'W'},
    {"PubWidth", 'W'},
    {"PubHeight", 'W'},
    {"PubTitle", 'W'},
    {"MailServer", 'W'},
    {"CDRomDrive", 'R'},
    {"CommandLine", 'R'},
    {"CurrentDir", 'W'},
    {"NetworkDrive", 'R'},
    {"PubAuthor", 'R'},
    {"PubColors", 'R'},
    {"PubDir", 'R'},
    {"PubDrive", 'R'},
    {"ScreenColors", 'R'},
    {"ScreenHeight", 'R'},
    {"ScreenWidth", 'R'},
    {"SystemDir", 'R'},
    {"TempDir", 'R'},
    {"UserName", 'R'},
    {"WinHandle", 'R'},
    {"WindowsDir", 'R'},
    {"WindowsPlatform", 'R'},
    {"WindowsVer", 'R'},
    {"ClientWidth", 'W'},
    {"ClientHeight", 'W'},
    {"QVMode", 'R'},
    {"Self", 'R'},
    {"SystemLanguage", 'R'},
    {"HDSerialNum", 'R'},
    {"QuarvelVersion", 'R'},
    {"Embedded", 'R'},
    {"MyDocuments", 'R'},
    {"ProgramFiles", 'R'},
    {"QVType", 'R'},
    {"WindowOrder", 'W'},
    {"FocusedObject", 'R'},
    {"AppTitle", 'W'},
    {"SystemLanguageExt", 'R'},
    {"PubVersion", 'R'},
    {"PageNumberLeft", 'R'},
    {"PageNumberRight", 'R'},
    {"PageNumberOffset", 'W'},
    {"PageCount", 'R'},
    {"DecimalSymbol", 'W'},
    {"PubLeft", 'R'},
    {"PubTop", 'R'},
};
// Guards the count: TSys runs from kPageTitle = 0 to kPubTop = 65, so the table must hold exactly
// 66 entries. A new variable needs a table entry, a TSys enumerator in the same place, and this
// number raised, all together.
static_assert(std::size(kSystemVars) == 66);

// Enumerators in the same order as kSystemVars, so each value equals its table index. ReadSystem
// treats kTime through kYear (3 to 14) as one contiguous range of clock values, so nothing may be
// placed between them.
enum TSys {
    kPageTitle,
    kPageNumber,
    kP,
    kTime,
    kTime24,
    kHour,
    kMinute,
    kSecond,
    kDateShort,
    kDateLong,
    kMonth,
    kMonthNum,
    kDay,
    kDayNum,
    kYear,
    kClipboard,
    kWindowLeft,
    kWindowTop,
    kWindowWidth,
    kWindowHeight,
    kWindowState,
    kPubWidth,
    kPubHeight,
    kPubTitle,
    kMailServer,
    kCDRomDrive,
    kCommandLine,
    kCurrentDir,
    kNetworkDrive,
    kPubAuthor,
    kPubColors,
    kPubDir,
    kPubDrive,
    kScreenColors,
    kScreenHeight,
    kScreenWidth,
    kSystemDir,
    kTempDir,
    kUserName,
    kWinHandle,
    kWindowsDir,
    kWindowsPlatform,
    kWindowsVer,
    kClientWidth,
    kClientHeight,
    kQVMode,
    kSelf,
    kSystemLanguage,
    kHDSerialNum,
    kQuarvelVersion,
    kEmbedded,
    kMyDocuments,
    kProgramFiles,
    kQVType,
    kWindowOrder,
    kFocusedObject,
    kAppTitle,
    kSystemLanguageExt,
    kPubVersion,
    kPageNumberLeft,
    kPageNumberRight,
    kPageNumberOffset,
    kPageCount,
    kDecimalSymbol,
    kPubLeft,
    kPubTop,
};

// Language names and three-letter codes as Windows reports them, for the
// locales a publication is likely to meet; others are "<unknown>".
struct TLanguage {
    // Compared with the process locale after SystemLocale strips the codeset and modifier, e.g.
    // "en_GB".
    const char* Locale;
    // Returned by SystemLanguage.
    const char* Name;
    // Returned by SystemLanguageExt.
    const char* Code;
};
// Searched from the front, and the first equal Locale wins.
const TLanguage kLanguages[] = {
    {"en_US", "English (United States)", "ENU"}, {"en_GB", "English (United Kingdom)", "ENG"},
    {"en_AU", "English (Australia)", "ENA"},     {"en_CA", "English (Canada)", "ENC"},
    {"en_IE", "English (Ireland)", "ENI"},       {"en_NZ", "English (New Zealand)", "ENZ"},
    {"de_DE", "German (Germany)", "DEU"},        {"de_AT", "German (Austria)", "DEA"},
    {"de_CH", "German (Switzerland)", "DES"},    {"fr_FR", "French (France)", "FRA"},
    {"fr_BE", "French (Belgium)", "FRB"},        {"fr_CA", "French (Canada)", "FRC"},
    {"fr_CH", "French (Switzerland)", "FRS"},    {"es_ES", "Spanish (Spain)", "ESN"},
    {"es_MX", "Spanish (Mexico)", "ESM"},        {"it_IT", "Italian (Italy)", "ITA"},
    {"nl_NL", "Dutch (Netherlands)", "NLD"},     {"nl_BE", "Dutch (Belgium)", "NLB"},
    {"pt_BR", "Portuguese (Brazil)", "PTB"},     {"pt_PT", "Portuguese (Portugal)", "PTG"},
    {"sv_SE", "Swedish (Sweden)", "SVE"},        {"da_DK", "Danish (Denmark)", "DAN"},
    {"fi_FI", "Finnish (Finland)", "FIN"},       {"nb_NO", "Norwegian, Bokm\xE5l (Norway)", "NOR"},
    {"pl_PL", "Polish (Poland)", "PLK"},         {"cs_CZ", "Czech (Czech Republic)", "CSY"},
    {"hu_HU", "Hungarian (Hungary)", "HUN"},     {"ru_RU", "Russian (Russia)", "RUS"},
    {"el_GR", "Greek (Greece)", "ELL"},          {"tr_TR", "Turkish (Turkey)", "TRK"},
    {"ja_JP", "Japanese (Japan)", "JPN"},        {"ko_KR", "Korean (Korea)", "KOR"},
    {"zh_CN", "Chinese (PRC)", "CHS"},           {"zh_TW", "Chinese (Taiwan)", "CHT"},
};

// Takes the first non-empty value of LC_ALL, LC_MESSAGES and LANG, in that order, and returns the
// matching kLanguages entry or null. When all three are unset or empty, the locale stays empty and
// matches no entry.
const TLanguage* SystemLocale() {
    std::string locale;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) {
            locale = v;
            break;
        }
    // Cuts at the first '.' or '@': "de_DE.UTF-8" becomes "de_DE", which finds German (Germany).
    // "C" and "POSIX" match nothing and give null.
    locale = locale.substr(0, locale.find_first_of(".@"));
    for (const TLanguage& l : kLanguages)
        if (locale == l.Locale)
            return &l;
    return nullptr;
}

// Turns a host path into its Windows form through HostToWindowsPath, then makes it end with one
// backslash through IncludeTrailingBackslash.
std::string WithBackslash(const std::string& hostPath) {
    return IncludeTrailingBackslash(HostToWindowsPath(hostPath));
}

// Text that ParseInt32 rejects counts as 0, so writing "abc" to WindowLeft moves the window to x =
// 0.
int AsInt(const std::string& value) {
    int32_t v = 0;
    return ParseInt32(value, v) ? v : 0;
}

} // namespace

// The whole table, in index order; the index of an entry in this span is what SystemIndex returns.
std::span<const TSystemVarEntry> SystemTable() {
    return kSystemVars;
}

// Returns the table index for a name, or -1 when the name is not a system variable.
int SystemIndex(std::string_view name) {
    // Built once, on the first call, and kept for the life of the process. Its keys are views of
    // the table's literal names, so they never dangle. Lookups use the ANSI case-insensitive hash
    // and comparison.
    static const auto* index = [] {
        auto* map = new std::unordered_map<std::string_view, int, TAnsiCaseHash, TAnsiCaseEqual>();
        for (size_t i = 0; i < std::size(kSystemVars); ++i)
            map->emplace(kSystemVars[i].Name, static_cast<int>(i));
        return map;
    }();
    auto it = index->find(name);
    return it == index->end() ? -1 : it->second;
}

// `moment` is NaN until some clock variable needs it; it is then filled once with the current
// time. Because it is a reference, a caller that reads several clock variables with the same
// `moment` gets one instant for all of them.
std::string TVarStore::ReadSystem(int index, double& moment) {
    if (std::isnan(moment) && index >= kTime && index <= kYear)
        moment = NowDateNumber();
    IVarHost& h = *Host;
    // `page` is 0 when the publication has no pages. pageValue gives empty text when there is no
    // page or when the computed number is 0 or less.
    const int page = h.PageCount() > 0 ? h.CurrentPageIndex() : 0;
    auto pageValue = [&](int v) { return page > 0 && v > 0 ? std::to_string(v) : std::string(); };
    switch (index) {
    case kPageTitle:
        return h.PageCount() > 0 ? h.PageTitle() : std::string();
    case kPageNumber:
    case kP:
        // Current page 5 with PageNumberOffset 2 gives "3"; with no pages the result is empty
        // text.
        return page > 0 ? std::to_string(page - PageNumberOffset) : std::string();
    case kTime:
        return FormatDateTime("h:nn:ss ampm", moment);
    case kTime24:
        return FormatDateTime("h:nn:ss", moment);
    case kHour:
        return FormatDateTime("h", moment);
    case kMinute:
        return FormatDateTime("nn", moment);
    case kSecond:
        return FormatDateTime("ss", moment);
    case kDateShort:
        return FormatDateTime("ddddd", moment);
    case kDateLong:
        return FormatDateTime("dddddd", moment);
    case kMonth:
        return FormatDateTime("mmmm", moment);
    case kMonthNum:
        return FormatDateTime("m", moment);
    case kDay:
        return FormatDateTime("dddd", moment);
    case kDayNum:
        return FormatDateTime("d", moment);
    case kYear:
        return FormatDateTime("yyyy", moment);
    case kClipboard:
        return h.ClipboardText();
    case kWindowLeft:
        return std::to_string(h.WindowRect().Left);
    case kWindowTop:
        return std::to_string(h.WindowRect().Top);
    case kWindowWidth:
        return std::to_string(h.WindowRect().Width);
    case kWindowHeight:
        return std::to_string(h.WindowRect().Height);
    case kWindowState:
        return h.WindowState();
    case kPubWidth:
        return std::to_string(h.PageArea().Width);
    case kPubHeight:
        return std::to_string(h.PageArea().Height);
    case kPubTitle:
        return h.Caption();
    case kMailServer:
        return PubFacts.MailServer;
    case kCDRomDrive:
    case kNetworkDrive:
        return "Error"; // no drive letters stand for such devices here
    case kCommandLine:
        // Joins the program's own path and its arguments with a CR, e.g. "C:\Pub.exe" + "\r" +
        // "-x". With no arguments only the path is returned.
        return PubFacts.CommandLine.empty() ? PubFacts.OwnPath
                                            : PubFacts.OwnPath + "\r" + PubFacts.CommandLine;
    case kCurrentDir: {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        // When the working directory cannot be read, the result is empty text rather than an
        // error.
        return ec ? std::string() : WithBackslash(cwd.string());
    }
    case kPubAuthor:
        return PubFacts.Author;
    case kPubColors:
        return std::to_string(PubFacts.Colors);
    case kPubDir:
        return ExtractFilePath(PubFacts.PubFile);
    case kPubDrive:
        // The first two characters of the publication file, e.g. "C:" from "C:\Pubs\a.exe"; a
        // shorter path gives empty text.
        return PubFacts.PubFile.size() >= 2 ? PubFacts.PubFile.substr(0, 2) : std::string();
    case kScreenColors: {
        int bits = h.ScreenBitsPerPixel();
        // Depths up to 8 bits give 2^bits: 8 gives 256, 4 gives 16, and 0 or a negative depth
        // gives 1. Any depth of 9 or more reports 16777216.
        return bits < 9 ? std::to_string(1 << std::max(bits, 0)) : "16777216";
    }
    case kScreenHeight:
        return std::to_string(h.ScreenHeight());
    case kScreenWidth:
        return std::to_string(h.ScreenWidth());
    case kSystemDir:
        return SystemDir();
    case kTempDir:
        return TempDir();
    case kUserName: {
        // The name comes from the password entry of the real user first, then from USER, and is
        // converted from UTF-8 to CP1252. Without either, the result is "Unknown".
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
            return Utf8ToCp1252(pw->pw_name);
        const char* user = std::getenv("USER");
        return user && *user ? Utf8ToCp1252(user) : "Unknown";
    }
    case kWinHandle:
        return std::to_string(h.WindowHandle());
    case kWindowsDir:
        return WindowsDir();
    case kWindowsPlatform:
    case kWindowsVer:
        return {}; // not a Windows system: unknown
    case kClientWidth:
        return std::to_string(h.ClientRect().Width);
    case kClientHeight:
        return std::to_string(h.ClientRect().Height);
    case kQVMode:
        return PubFacts.Preview ? "D" : "R";
    case kSelf:
        return Self;
    case kSystemLanguage: {
        const TLanguage* l = SystemLocale();
        return l ? l->Name : "<unknown>";
    }
    case kSystemLanguageExt: {
        const TLanguage* l = SystemLocale();
        return l ? l->Code : "<unknown>";
    }
    case kHDSerialNum: {
        // The identifier of the file system that holds drive C:.
        struct statvfs st {};
        if (statvfs(DriveCHostRoot().c_str(), &st) != 0)
            return "0";
        // The file system id is cut to 32 bits. If statvfs fails, the result is "0".
        return std::to_string(static_cast<uint32_t>(st.f_fsid));
    }
    case kQuarvelVersion:
        return "564.0";
    case kEmbedded:
        return "embedded:\\\\\\";
    case kMyDocuments: {
        const char* docs = std::getenv("XDG_DOCUMENTS_DIR");
        const char* home = std::getenv("HOME");
        if (docs && *docs)
            return WithBackslash(docs);
        // XDG_DOCUMENTS_DIR wins when set; otherwise HOME plus "/Documents" is used. Both end up
        // in Windows form with a trailing backslash, and without either the result is empty.
        return home && *home ? WithBackslash(std::string(home) + "/Documents") : std::string();
    }
    case kProgramFiles:
        return "C:\\Program Files\\";
    case kQVType:
        // PubType 0 to 3 picks A, S, T or W, and any larger value is clamped to W.
        return std::string(1, "ASTW"[std::min<uint8_t>(PubFacts.PubType, 3)]);
    case kWindowOrder:
        return h.WindowOrder();
    case kFocusedObject:
        return h.FocusedObject();
    case kAppTitle:
        return h.AppTitle();
    case kPubVersion:
        return PubFacts.Version;
    case kPageNumberLeft:
        // Two pages per spread: page 3 with offset 0 gives left 5 and right 6, and with offset 1
        // it gives 4 and 5.
        return pageValue(2 * page - PageNumberOffset - 1);
    case kPageNumberRight:
        return pageValue(2 * page - PageNumberOffset);
    case kPageNumberOffset:
        return std::to_string(PageNumberOffset);
    case kPageCount:
        return std::to_string(h.PageCount());
    case kDecimalSymbol:
        return std::string(1, FormatSettings().DecimalSeparator);
    case kPubLeft:
        return std::to_string(h.ClientRect().Left);
    case kPubTop:
        return std::to_string(h.ClientRect().Top);
    default:
        return {};
    }
}

// Only the 'W' variables act here; writes to any other index are ignored. Each single-coordinate
// write reads the current rectangle and keeps the other coordinate.
void TVarStore::WriteSystem(int index, const std::string& value) {
    IVarHost& h = *Host;
    switch (index) {
    case kClipboard:
        h.SetClipboardText(value);
        break;
    case kWindowLeft:
        h.MoveWindow(AsInt(value), h.WindowRect().Top);
        break;
    case kWindowTop:
        h.MoveWindow(h.WindowRect().Left, AsInt(value));
        break;
    case kWindowWidth:
        h.ResizeWindow(AsInt(value), h.WindowRect().Height);
        break;
    case kWindowHeight:
        h.ResizeWindow(h.WindowRect().Width, AsInt(value));
        break;
    case kWindowState:
        // Spaces are removed and the text is upper-cased before it reaches the host, so "max
        // imized" arrives as "MAXIMIZED".
        h.SetWindowState(AnsiUpperCase(ReplaceAll(value, " ", "")));
        break;
    case kPubWidth:
        h.ResizePageArea(AsInt(value), h.PageArea().Height);
        break;
    case kPubHeight:
        h.ResizePageArea(h.PageArea().Width, AsInt(value));
        break;
    case kPubTitle:
        h.SetCaption(value);
        break;
    case kMailServer:
        PubFacts.MailServer = value;
        // MailServerGiven is set only by a non-empty value; writing empty text clears it.
        MailServerGiven = !value.empty();
        break;
    case kCurrentDir: {
        // Empty text only clears the failure flag and leaves the working directory as it is.
        if (value.empty()) {
            CurrentDirFailed = false;
            break;
        }
        std::string host = MapToHostPath(value);
        // The write fails when the path maps to no host path or chdir refuses it. The flag then
        // stays set and LastError holds the message.
        CurrentDirFailed = host.empty() || ::chdir(host.c_str()) != 0;
        if (CurrentDirFailed)
            SetLastErrorText("Path does not exist.");
        break;
    }
    case kClientWidth:
        h.ResizeClient(AsInt(value), h.ClientRect().Height);
        break;
    case kClientHeight:
        h.ResizeClient(h.ClientRect().Width, AsInt(value));
        break;
    case kWindowOrder: {
        const std::string word = AnsiUpperCase(Trim(value));
        // The value is trimmed and upper-cased, so " ontop " becomes "OnTop", and any other word
        // means "Normal". The host's setter is called only when the order actually changes.
        std::string order = word == "ONTOP" ? "OnTop" : word == "ONBOTTOM" ? "OnBottom" : "Normal";
        if (order != h.WindowOrder())
            h.SetWindowOrder(order);
        break;
    }
    case kAppTitle:
        h.SetAppTitle(value);
        break;
    case kPageNumberOffset:
        // Text that is not an integer sets the offset to 0. The host is told only after the new
        // offset is stored.
        PageNumberOffset = AsInt(value);
        h.PageNumberOffsetChanged();
        break;
    case kDecimalSymbol:
        FormatSettings().DecimalSeparator =
            value.size() == 1 ? value[0] : TFormatSettings::FromSystem().DecimalSeparator;
        break;
    default:
        break;
    }
}

} // namespace qv
