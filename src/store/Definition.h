// The publication definition ("RUNTIME.PUB") read into a model with no
// window in it: header settings, language texts, menus, the master page and
// the pages, each with its objects and their keys in the order written.
#pragma once

#include "common/ColorRef.h"
#include "store/DefinitionKeys.h"
#include "store/ObjectTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// How the runtime was started, as far as the definition cares: a screen
// saver's modes choose some of its lines.
enum TRunMode : uint8_t {
    kRunNormal = 0,
    kRunSaverNoArgument = 1,
    kRunSaverConfigure = 2,
    kRunSaverShow = 3,
    kRunSaverPreview = 4,
    kRunSaverPassword = 5,
};

class TEmbeddedStore;

// One key line as read: its code, its kind, the value converted (integer,
// or 1/0 for Boolean) and the value's text (action texts with their 0xB6
// separators already turned into CR LF).
struct TKeyValue {
    int16_t Code = 0;
    TKeyKind Kind = kKeyMarker;
    int32_t Int = 0;
    int32_t Line = 0;
    std::string Text;

    bool Bool() const { return Int != 0; }
    bool operator==(const TKeyValue&) const = default;
};

// Finds the last key with `code` in an ordered key list (the last one wins).
const TKeyValue* FindKeyValue(const std::vector<TKeyValue>& keys, int code);

struct TDefObject {
    int32_t Type = 0; // a TObjectType
    int32_t Line = 0;
    std::vector<TKeyValue> Keys;
    std::vector<TDefObject> Children; // members of a group or container

    const TKeyValue* Find(int code) const { return FindKeyValue(Keys, code); }
    bool operator==(const TDefObject&) const = default;
};

struct TDefPage {
    std::string Name; // empty for the master page
    std::vector<TKeyValue> Keys;
    std::vector<TDefObject> Objects;

    const TKeyValue* Find(int code) const { return FindKeyValue(Keys, code); }
    bool operator==(const TDefPage&) const = default;
};

struct TDefMenuItem {
    std::vector<TKeyValue> Keys; // starting with "MENUNAME="
    std::vector<TDefMenuItem> Items;

    const TKeyValue* Find(int code) const { return FindKeyValue(Keys, code); }
    bool operator==(const TDefMenuItem&) const = default;
};

// The header settings with their defaults.
struct TPublicationSettings {
    std::string Title, Author, Icon, QuarvelVer, Pal, PubVersion;
    int32_t ScreenWidth = 640;
    int32_t ScreenHeight = 480;
    std::optional<int32_t> ScreenColors; // absent: the display's colour count
    std::string AppCursor, HotspotCursor, DragCursor, BusyCursor;
    std::string ExitPassword, StartPassword;
    bool AllowEsc = true;
    bool AllowPageUpDn = true;
    int32_t WindowStyle = 0;
    int32_t WindowOrder = 0;
    int32_t WindowProps = 31;
    bool AutoReturn = false;
    int32_t ReturnTime = 60;
    std::string ReturnAction;
    bool MouseExit = false;
    bool ShowErrors = true;
    bool ShowMarquee = false;
    bool SSPreview = false;
    bool BypassPrintDlg = false;
    std::string SplashScreen;
    std::string StartupAction, ShutdownAction, ActivateAction, DeactivateAction, PageChangeAction;
    std::string SubroutineAction;
    bool UseUpdateTimer = true;
    std::string HelpFile;
    int32_t BkndColor = 0;
    std::string ShapeFile;
    int32_t ShapeTransColor = kDefaultTransparentColor;
    bool NoCtrlAltDel = false;
    std::string AlertBoxImage, MsgBoxImage, ExitBoxImage;
    std::string CustomFontName;
    std::optional<int32_t> CustomFontSize, CustomFontStyle, LinkColor, CustomCharset;
    int32_t CacheSize = 30;
    bool NoPrintScrn = false;
    bool ScreenAutoSize = false;
    int32_t WindowPos = 0;
    std::string WindowRegKey;
    int32_t MinPubWidth = 0;
    int32_t MinPubHeight = 0;
    int32_t BidiMode = 0;
    int32_t ExtractOp = 132;
    std::string ExtractDir;
    std::string EmbeddedFiles; // name=path pairs separated by 0xB6, as written

    bool operator==(const TPublicationSettings&) const = default;
};

struct TPublicationModel {
    TPublicationSettings Settings;
    std::array<std::string, kLanguageTextCount> Language; // "L_OK" ... "L_PLEASEWAIT"
    bool HasMainMenu = false;
    std::vector<TDefMenuItem> MainMenu;
    bool HasTrayMenu = false;
    std::vector<TDefMenuItem> TrayMenu;
    std::vector<TDefPage> Pages{TDefPage{}}; // [0] is the master page
    int32_t LinkedArticles = 0;              // objects of type 24

    const std::string& LanguageText(int code) const { return Language[code - kCodeLanguageFirst]; }
    // The same for any code, empty outside "L_OK" ... "L_PLEASEWAIT":
    // hosts hand on codes that callers below them chose.
    std::string LanguageTextOrEmpty(int code) const {
        return code >= kCodeLanguageFirst && code <= kCodeLanguageLast ? LanguageText(code)
                                                                       : std::string();
    }
    bool operator==(const TPublicationModel&) const = default;
};

struct TDefinitionWarning {
    int32_t Line;
    std::string Text;
};

struct TDefinitionOptions {
    TRunMode RunMode = kRunNormal;
    uint8_t PubType = 0; // the tray menu is read only for tray applications (2)
    // Called with 0..100 as the text is read.
    std::function<void(int)> Progress;
    // When set, receives what a careful author would want to know: unknown
    // keys, object keys with no object, page keys before the first page.
    std::vector<TDefinitionWarning>* Warnings = nullptr;
};

// Reads a definition text in chunks of at most 2048 bytes. `read` fills a
// buffer and returns the bytes given, 0 at the end, or -1 when the data is
// damaged (the reader then stops and Failed() tells).
class TDefinitionLineReader {
public:
    using TRead = std::function<int64_t(char*, size_t)>;
    TDefinitionLineReader(TRead read, int64_t length, std::function<void(int)> progress = {});
    // A reader over text in memory (which must outlive it).
    static TDefinitionLineReader FromText(std::string_view text,
                                          std::function<void(int)> progress = {});

    // The next line without its CR LF; false when the text has ended.
    bool ReadLine(std::string_view& line);
    bool Failed() const { return ReadFailed; }

private:
    TRead Read;
    int64_t Length;
    int64_t Done = 0;
    std::function<void(int)> Progress;
    std::string Buffer;
    size_t Start = 0; // first unread byte of Buffer
    size_t Scan = 0;  // where the search for CR LF goes on
    bool Ended = false;
    bool ReadFailed = false;
};

// Reads every line into `model`, which should be fresh.
void ParseDefinition(TDefinitionLineReader& reader, const TDefinitionOptions& options,
                     TPublicationModel& model);
void ParseDefinitionText(std::string_view text, const TDefinitionOptions& options,
                         TPublicationModel& model);

// Loads "RUNTIME.PUB" from the store (hidden from lookups afterwards).
// False when there is no such record or its data is damaged.
bool LoadDefinition(TEmbeddedStore& store, const TDefinitionOptions& options,
                    TPublicationModel& model);

// A name for a new page that no page has yet: "Chapter" gives "Chapter1",
// "My Page 2" gives "My Page 1". `taken` answers whether a name is in use.
std::string UniquePageName(const std::string& wanted, size_t pageCount,
                           const std::function<bool(std::string_view)>& taken);

// Every 0xB6 becomes CR LF.
std::string ParagraphsToLineBreaks(std::string_view text);

} // namespace qv
