/*
 * Reads a publication's definition text, line by line, into a TPublicationModel.
 * TDefinitionLineReader pulls chunks through a read callback, splits them at CR LF and reports
 * percent progress. ParseDefinition hands each numbered line to a TDispatcher, which looks up the
 * key, converts the value and routes it by key group to the header settings, language strings,
 * menus, pages or objects. The dispatcher tracks where the load is: the current page, a stack of
 * object levels for group and container blocks, a stack of menu levels, and a depth counter for a
 * dropped tray menu. Bad lines never stop the load; they become warnings when the options supply a
 * list.
 */
#include "store/Definition.h"

#include "common/TextUtils.h"
#include "store/EmbeddedStore.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace qv {

namespace {

// The most bytes asked of the read callback per refill, so the buffer grows by at most this much
// each time.
constexpr size_t kChunk = 2048;
// Groups nest far less deeply than this in any real publication; deeper
// blocks in damaged text are flattened so the model stays shallow.
constexpr size_t kMaxNesting = 256;

// Keys whose text is action script; only these get their paragraph markers turned into line breaks
// when read.
bool IsActionText(int code) {
    switch (code) {
    case kCodeReturnAction:
    case kCodeStartupAction:
    case kCodeShutdownAction:
    case kCodeActivateAction:
    case kCodeDeactivateAction:
    case kCodePageChangeAction:
    case kCodeSubroutineAction: // header actions
    case kCodePageEnterAction:
    case kCodePageExitAction: // page enter, exit
    case kCodeMenuAction:
    case kCodeText:
    case kCodeHint:
    case kCodeObjAction:
    case kCodeObjEnterAction:
    case kCodeObjExitAction:
    case kCodeDropAction:
    case kCodeDblClick:
    case kCodeObjRAction:
    case kCodeChangingAction: // objects
    case kCodeNavCompAction:
    case kCodeObjDoneAction:
    case kCodeObjCancelAction:
    case kCodeObjPlayAction:
        return true;
    default:
        return false;
    }
}

bool AcceptedColorCount(int32_t v) {
    return v == 2 || v == 16 || v == 256 || v == 32768 || v == 65536 || v == 16777216;
}

// Copies one header key into the settings, taking Text, Int or Bool() depending on the key. A key
// written twice keeps its later value. Under the screen-saver run modes some window and exit
// settings are forced, whatever value is written.
void ApplyHeader(TPublicationSettings& s, const TKeyValue& kv, TRunMode mode) {
    const std::string& t = kv.Text;
    const int32_t i = kv.Int;
    const bool b = kv.Bool();
    switch (kv.Code) {
    case kCodeTitle:
        s.Title = t;
        break;
    case kCodeAuthor:
        s.Author = t;
        break;
    case kCodeScreenWidth:
        s.ScreenWidth = i;
        break;
    case kCodeScreenHeight:
        s.ScreenHeight = i;
        break;
    case kCodeScreenColors:
        // Any other count leaves ScreenColors as it was.
        if (AcceptedColorCount(i))
            s.ScreenColors = i;
        break;
    case kCodeIcon:
        s.Icon = t;
        break;
    case kCodeAppCursor:
        s.AppCursor = t;
        break;
    case kCodeHotspotCursor:
        s.HotspotCursor = t;
        break;
    case kCodeDragCursor:
        s.DragCursor = t;
        break;
    case kCodeBusyCursor:
        s.BusyCursor = t;
        break;
    case kCodeExitPassword:
        s.ExitPassword = t;
        break;
    case kCodeAllowEsc:
        s.AllowEsc = b;
        break;
    case kCodeAllowPageUpDn:
        s.AllowPageUpDn = b;
        break;
    case kCodeQuarvelVer:
        s.QuarvelVer = t;
        break;
    case kCodePal:
        s.Pal = t;
        break;
    case kCodeWindowStyle:
        // Showing as a saver forces style 1, and the no-argument and configure modes force 0; any
        // other mode keeps the written value.
        s.WindowStyle = mode == kRunSaverShow                                         ? 1
                        : (mode == kRunSaverNoArgument || mode == kRunSaverConfigure) ? 0
                                                                                      : i;
        break;
    case kCodeWindowOrder:
        s.WindowOrder = mode == kRunSaverShow ? 1 : i;
        break;
    case kCodeWindowProps:
        s.WindowProps = (mode == kRunSaverNoArgument || mode == kRunSaverConfigure) ? 13 : i;
        break;
    case kCodeAutoReturn:
        s.AutoReturn = b;
        break;
    case kCodeReturnTime:
        s.ReturnTime = i;
        break;
    case kCodeReturnAction:
        s.ReturnAction = t;
        break;
    case kCodeMouseExit:
        // Mouse exit can only be on while showing as a saver; in every other mode it is false,
        // whatever the text says.
        s.MouseExit = b && mode == kRunSaverShow;
        break;
    case kCodeShowErrors:
        s.ShowErrors = b;
        break;
    case kCodeShowMarquee:
        s.ShowMarquee = b;
        break;
    case kCodeSSPreview:
        s.SSPreview = b;
        break;
    case kCodeBypassPrintDlg:
        s.BypassPrintDlg = b;
        break;
    case kCodeSplashScreen:
        s.SplashScreen = t;
        break;
    case kCodeStartupAction:
        s.StartupAction = t;
        break;
    case kCodeShutdownAction:
        s.ShutdownAction = t;
        break;
    case kCodeActivateAction:
        s.ActivateAction = t;
        break;
    case kCodeDeactivateAction:
        s.DeactivateAction = t;
        break;
    case kCodePageChangeAction:
        s.PageChangeAction = t;
        break;
    case kCodeUseUpdateTimer:
        s.UseUpdateTimer = b;
        break;
    case kCodeHelpFile:
        s.HelpFile = t;
        break;
    case kCodeBkndColor:
        s.BkndColor = i;
        break;
    case kCodeShapeFile:
        s.ShapeFile = t;
        break;
    case kCodeShapeTransColor:
        s.ShapeTransColor = i;
        break;
    case kCodeStartPassword:
        s.StartPassword = t;
        break;
    case kCodeNoCtrlAltDel:
        // Showing as a saver turns this on even when the definition says no.
        s.NoCtrlAltDel = b || mode == kRunSaverShow;
        break;
    case kCodeAlertBoxImage:
        s.AlertBoxImage = t;
        break;
    case kCodeMsgBoxImage:
        s.MsgBoxImage = t;
        break;
    case kCodeExitBoxImage:
        s.ExitBoxImage = t;
        break;
    case kCodeCustomFontName:
        s.CustomFontName = t;
        break;
    case kCodeCustomFontSize:
        s.CustomFontSize = i;
        break;
    case kCodeCustomFontStyle:
        s.CustomFontStyle = i;
        break;
    case kCodeLinkColor:
        s.LinkColor = i;
        break;
    case kCodeCustomCharset:
        s.CustomCharset = i;
        break;
    case kCodeCacheSize:
        // Clamped: 0 or a negative value becomes 1, and 500 becomes 100.
        s.CacheSize = std::clamp(i, 1, 100);
        break;
    case kCodeSubroutineAction:
        s.SubroutineAction = t;
        break;
    case kCodeNoPrintScrn:
        s.NoPrintScrn = b;
        break;
    case kCodeScreenAutoSize:
        s.ScreenAutoSize = b;
        break;
    case kCodeWindowPos:
        s.WindowPos = i;
        break;
    case kCodeWindowRegKey:
        s.WindowRegKey = t;
        break;
    case kCodeMinPubWidth:
        s.MinPubWidth = i;
        break;
    case kCodeMinPubHeight:
        s.MinPubHeight = i;
        break;
    case kCodeBidiMode:
        s.BidiMode = i;
        break;
    case kCodeExtractOp:
        s.ExtractOp = i;
        break;
    case kCodeExtractDir:
        s.ExtractDir = t;
        break;
    case kCodePubVersion:
        s.PubVersion = t;
        break;
    case kCodeEmbeddedFiles:
        s.EmbeddedFiles = t;
        break;
    default:
        break;
    }
}

// What a page name that is taken gets numbered from: "My Page 2" gives
// "My Page ", "Chapter" gives "Chapter".
std::string PageNameStem(std::string_view wanted) {
    // Trailing spaces and digits are stripped, then a space is added back only if one remains
    // inside. "Chapter3" gives "Chapter", so numbering yields "Chapter1". "12" strips to an empty
    // stem, so numbering yields "1", "2" and so on.
    std::string stem(wanted);
    while (!stem.empty() && (stem.back() == ' ' || (stem.back() >= '0' && stem.back() <= '9')))
        stem.pop_back();
    if (stem.find(' ') != std::string::npos)
        stem += ' ';
    return stem;
}

// The first n from `first` to `last` for which stem + n is free; 0 for none.
size_t FreePageNumber(const std::string& stem, size_t first, size_t last,
                      const std::function<bool(std::string_view)>& taken) {
    // Tries last - first + 1 names at most; when first is above last none is tried. Callers start
    // at 1 or more, so 0 can only mean none was free.
    for (size_t n = first; n <= last; ++n)
        if (!taken(stem + std::to_string(n)))
            return n;
    return 0;
}

// The reading state of one load.
class TDispatcher {
public:
    // Pages already in the model are registered first, so pages read in this pass are numbered
    // around them.
    TDispatcher(const TDefinitionOptions& options, TPublicationModel& model)
        : Options(options), Model(model) {
        for (const TDefPage& p : Model.Pages)
            PageNames.insert(p.Name);
    }

    void Line(std::string_view line, int32_t lineNo) {
        // A line with no "=" serves whole as both key and value. A line whose value is empty is
        // dropped without a warning, whatever its key.
        size_t eq = line.find('=');
        std::string_view value = eq == std::string_view::npos ? line : line.substr(eq + 1);
        if (value.empty())
            return;
        // The key is trimmed on both sides of its name and keeps its "=";
        // no key is longer than the buffer, so a longer one is unknown.
        std::string_view key = Trim(eq == std::string_view::npos ? line : line.substr(0, eq));
        // The "=" is appended in place, and the result must still be shorter than 40 characters. A
        // key name of 39 characters or more is therefore never looked up and is warned as unknown.
        char keyBuf[40];
        if (eq != std::string_view::npos && key.size() < sizeof keyBuf) {
            std::copy(key.begin(), key.end(), keyBuf);
            keyBuf[key.size()] = '=';
            key = std::string_view(keyBuf, key.size() + 1);
        }
        const TKeyEntry* entry = key.size() < sizeof keyBuf ? FindKey(key) : nullptr;
        if (!entry) {
            // A key that trims to nothing, such as a line of only spaces, is dropped without a
            // warning.
            if (!key.empty())
                Warn(lineNo, "unknown key \"" + std::string(key) + "\"");
            return;
        }
        TKeyValue kv;
        kv.Code = entry->Code;
        kv.Kind = entry->Kind;
        kv.Line = lineNo;
        // Some integer keys carry text ("MENUVAR=" a name, "CHANGINGACTION=" an
        // action), so the text is always kept; a malformed number reads as 0.
        if (entry->Kind == kKeyInteger && !ParseDefinitionInt(value, kv.Int)) {
            kv.Int = 0;
            if (entry->Code != kCodeMenuVar && entry->Code != kCodeChangingAction)
                Warn(lineNo, std::string(entry->Key) + " expects a number, not \"" +
                                 std::string(value) + "\"");
        }
        // Boolean values are kept in Int as 1 or 0.
        if (entry->Kind == kKeyBoolean)
            kv.Int = ParseDefinitionBool(value) ? 1 : 0;
        // Marker keys keep no text.
        if (entry->Kind != kKeyMarker)
            kv.Text =
                IsActionText(entry->Code) ? ParagraphsToLineBreaks(value) : std::string(value);

        // Inside a skipped tray menu, lines only move the depth: nested begins raise it and ends
        // lower it, until the block that started the skip closes.
        if (SkipDepth > 0) {
            SkipMenuLine(kv.Code);
            return;
        }
        // While a menu block is open, keys of every group go to MenuLine. There, keys that are not
        // menu keys are warned about, not applied.
        if (!MenuLevels.empty()) {
            MenuLine(std::move(kv), *entry);
            return;
        }
        Dispatch(std::move(kv), *entry);
    }

private:
    void Warn(int32_t line, std::string text) {
        if (Options.Warnings)
            Options.Warnings->push_back({line, std::move(text)});
    }

    void Dispatch(TKeyValue&& kv, const TKeyEntry& entry) {
        switch (entry.Group) {
        case TKeyGroup::kHeader:
            ApplyHeader(Model.Settings, kv, Options.RunMode);
            return;
        case TKeyGroup::kLanguage:
            // Language codes run on from kCodeLanguageFirst, so the code minus that base indexes
            // the Language table.
            Model.Language[static_cast<size_t>(kv.Code - kCodeLanguageFirst)] = std::move(kv.Text);
            return;
        case TKeyGroup::kMenu:
            StartMenu(kv);
            return;
        case TKeyGroup::kPage:
            PageLine(std::move(kv));
            return;
        case TKeyGroup::kObject:
            ObjectLine(std::move(kv), entry);
            return;
        }
    }

    // --- menus -----------------------------------------------------------

    void StartMenu(const TKeyValue& kv) {
        // Each top-level begin pushes the same MainMenu, so a second main-menu block appends its
        // items after those of the first.
        if (kv.Code == kCodeMenuBegin) {
            Model.HasMainMenu = true;
            MenuLevels.push_back(&Model.MainMenu);
        } else if (kv.Code == kCodeTrayMenuBegin && Options.PubType == kPubTrayType) {
            Model.HasTrayMenu = true;
            MenuLevels.push_back(&Model.TrayMenu);
        } else if (kv.Code == kCodeTrayMenuBegin) {
            SkipDepth = 1; // only tray applications have a tray menu: skip the whole block
        } else {
            Warn(kv.Line, "menu key outside a menu block");
        }
    }

    void SkipMenuLine(int code) {
        if (code == kCodeMenuBegin || code == kCodeTrayMenuBegin)
            ++SkipDepth;
        else if (code == kCodeMenuEnd)
            --SkipDepth;
    }

    void MenuLine(TKeyValue&& kv, const TKeyEntry& entry) {
        // Keys go to the innermost open level. A name key starts a new item, and the menu keys
        // after it attach to that item.
        std::vector<TDefMenuItem>& level = *MenuLevels.back();
        switch (kv.Code) {
        case kCodeMenuName:
            level.push_back({});
            level.back().Keys.push_back(std::move(kv));
            return;
        case kCodeMenuBegin:
        case kCodeTrayMenuBegin:
            // Opens the submenu of the item before it; without one, a level
            // of its own that nothing shows keeps the block balanced.
            if (!level.empty() && MenuLevels.size() < kMaxNesting) {
                MenuLevels.push_back(&level.back().Items);
            } else {
                Orphans.emplace_back();
                MenuLevels.push_back(&Orphans.back());
            }
            return;
        case kCodeMenuEnd:
            // Closes the innermost level. Once the outermost one closes, lines are dispatched
            // normally again.
            MenuLevels.pop_back();
            return;
        default:
            if (entry.Group != TKeyGroup::kMenu) {
                Warn(kv.Line, std::string(entry.Key) + " inside a menu block");
            } else if (level.empty()) {
                Warn(kv.Line, std::string(entry.Key) + " before the first menu item");
            } else {
                level.back().Keys.push_back(std::move(kv));
            }
        }
    }

    // --- pages and objects ------------------------------------------------

    void PageLine(TKeyValue&& kv) {
        // The master page is model page 0. Entering it resets the object levels, so its later
        // objects are appended after the ones it already has.
        if (kv.Code == kCodeMasterPage) {
            EnterPage(0);
            return;
        }
        if (kv.Code == kCodeNewPage) {
            std::string name = std::move(kv.Text);
            // The check ignores case. Example: with "Intro" and "Intro1" taken, a new "Intro" has
            // stem "Intro", finds 1 taken and 2 free, and becomes "Intro2". The next duplicate of
            // that stem starts trying at 3.
            if (PageNames.count(name) > 0) {
                // As UniquePageName, but the numbering of a stem goes on where
                // it stopped (names are never given back): a thousand pages
                // of one name would otherwise try half a million names.
                const std::string stem = PageNameStem(name);
                size_t& next = NextPageNumber[stem];
                const size_t n = FreePageNumber(
                    stem, std::max<size_t>(next, 1), Model.Pages.size(),
                    [this](std::string_view candidate) { return PageNames.count(candidate) > 0; });
                // When every number up to the page count is taken, the duplicate keeps its name as
                // written.
                if (n != 0) {
                    name = stem + std::to_string(n);
                    next = n + 1;
                }
            }
            PageNames.insert(name);
            Model.Pages.push_back({});
            Model.Pages.back().Name = std::move(name);
            EnterPage(Model.Pages.size() - 1);
            return;
        }
        // Page keys that come before any page has been started are warned and dropped.
        if (CurrentPage < 0) {
            Warn(kv.Line, "page key before the first page");
            return;
        }
        Model.Pages[static_cast<size_t>(CurrentPage)].Keys.push_back(std::move(kv));
    }

    // Adding a page can move the Pages vector, so the level stack is rebuilt here on the new
    // page's top-level list. Any group still open on the previous page is abandoned.
    void EnterPage(size_t index) {
        CurrentPage = static_cast<int64_t>(index);
        Levels.assign(1, {&Model.Pages[index].Objects, nullptr});
        Current = nullptr;
    }

    void ObjectLine(TKeyValue&& kv, const TKeyEntry& entry) {
        if (CurrentPage < 0) {
            Warn(kv.Line, std::string(entry.Key) + " before the first page");
            return;
        }
        switch (kv.Code) {
        case kCodeObjectType: {
            // Clearing Current makes the keys of the rejected object warn as outside an object,
            // instead of attaching to the object before it.
            if (kv.Int < kObjTypeFirst || kv.Int > kObjTypeLast) {
                Warn(kv.Line, "no object type " + std::to_string(kv.Int));
                Current = nullptr;
                return;
            }
            // Levels and Current hold pointers into vectors. They stay valid because a vector is
            // only appended to while it is the innermost level, and the vector holding its owner
            // is not touched until the block closes.
            std::vector<TDefObject>& level = *Levels.back().Objects;
            level.push_back({});
            Current = &level.back();
            Current->Keys.reserve(16); // objects carry about this many keys; spares regrowing
            Current->Type = kv.Int;
            Current->Line = kv.Line;
            Current->Keys.push_back(std::move(kv));
            // Counted for the whole model, nested objects included.
            if (Current->Type == kObjTypeLinkedArticle)
                ++Model.LinkedArticles;
            return;
        }
        case kCodeGroupBegin:
        case kCodeContainerBegin:
            // The block's objects belong to the object before it; with none
            // they stay at the level they are written at.
            if (Current && Levels.size() < kMaxNesting)
                Levels.push_back({&Current->Children, Current});
            else
                Levels.push_back({Levels.back().Objects, nullptr});
            // After a begin, keys need a new object type first; until one comes, they are warned
            // as outside an object.
            Current = nullptr;
            return;
        case kCodeGroupEnd:
        case kCodeContainerEnd:
            // An end at page level with no block open is ignored. After a block that had no object
            // before it, Owner is null, so the keys that follow are warned until the next object
            // type.
            if (Levels.size() > 1) {
                // Keys after the block go on to the group or container itself.
                Current = Levels.back().Owner;
                Levels.pop_back();
            }
            return;
        default:
            if (!Current) {
                Warn(kv.Line, std::string(entry.Key) + " outside an object");
                return;
            }
            Current->Keys.push_back(std::move(kv));
        }
    }

    static constexpr uint8_t kPubTrayType = 2;

    // Owner is the object whose Children this level fills. It is null for a page's top level and
    // for blocks written with no object before them.
    struct TLevel {
        std::vector<TDefObject>* Objects;
        TDefObject* Owner;
    };

    const TDefinitionOptions& Options;
    TPublicationModel& Model;
    // Case-insensitive, so "Intro" and "INTRO" count as the same page name.
    std::unordered_set<std::string, TAnsiCaseHash, TAnsiCaseEqual> PageNames;
    // For each stem, the number after the last one handed out. It is 0 for a stem never used,
    // which the search reads as 1.
    std::unordered_map<std::string, size_t, TAnsiCaseHash, TAnsiCaseEqual> NextPageNumber;
    int64_t CurrentPage = -1;
    std::vector<TLevel> Levels;
    TDefObject* Current = nullptr;
    std::vector<std::vector<TDefMenuItem>*> MenuLevels;
    // MenuLevels points into it, so adding a level must not move the others.
    std::deque<std::vector<TDefMenuItem>> Orphans;
    int SkipDepth = 0;
};

} // namespace

// Searches from the back, so when a key is written more than once, its last occurrence wins.
const TKeyValue* FindKeyValue(const std::vector<TKeyValue>& keys, int code) {
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        if (it->Code == code)
            return &*it;
    return nullptr;
}

std::string ParagraphsToLineBreaks(std::string_view text) {
    // Each \xB6 byte becomes CR LF; the rest of the text is unchanged.
    return ReplaceAll(text, "\xB6", "\r\n");
}

std::string UniquePageName(const std::string& wanted, size_t pageCount,
                           const std::function<bool(std::string_view)>& taken) {
    // A free name is kept as it is. Otherwise numbering starts at 1: with "Page 1" taken and three
    // pages, the stem "Page " tries "Page 1" and then "Page 2". If no number up to pageCount is
    // free, the taken name comes back unchanged.
    if (!taken(wanted))
        return wanted;
    const std::string stem = PageNameStem(wanted);
    const size_t n = FreePageNumber(stem, 1, pageCount, taken);
    return n != 0 ? stem + std::to_string(n) : wanted;
}

TDefinitionLineReader TDefinitionLineReader::FromText(std::string_view text,
                                                      std::function<void(int)> progress) {
    return TDefinitionLineReader(
        [text, pos = size_t{0}](char* buf, size_t n) mutable {
            n = std::min(n, text.size() - pos);
            std::copy_n(text.data() + pos, n, buf);
            pos += n;
            return static_cast<int64_t>(n);
        },
        static_cast<int64_t>(text.size()), std::move(progress));
}

TDefinitionLineReader::TDefinitionLineReader(TRead read, int64_t length,
                                             std::function<void(int)> progress)
    : Read(std::move(read)), Length(length), Progress(std::move(progress)) {}

// Hands out each CR-LF-terminated line without its terminator, and a final line even without one.
// Each line is a view into Buffer, valid only until the next call, which may erase or reallocate
// it.
bool TDefinitionLineReader::ReadLine(std::string_view& line) {
    for (;;) {
        size_t crlf = Buffer.find("\r\n", Scan);
        if (crlf != std::string::npos) {
            line = std::string_view(Buffer).substr(Start, crlf - Start);
            Start = Scan = crlf + 2;
            return true;
        }
        // At the end, a trailing unterminated piece is handed out once. Text that ends exactly on
        // CR LF yields no empty extra line, and a lone final CR stays in the last line.
        if (Ended || Done >= Length) {
            Ended = true;
            if (Start >= Buffer.size())
                return false;
            line = std::string_view(Buffer).substr(Start);
            Start = Scan = Buffer.size();
            return true;
        }
        // Drop what was handed out before reading more; a lone CR at the end
        // may still meet its LF.
        Buffer.erase(0, Start);
        // Bytes already searched are not searched again.
        Scan = Buffer.empty() ? 0 : Buffer.size() - 1;
        Start = 0;
        // Never asks past the declared length, so bytes beyond Length are not read here.
        size_t want = static_cast<size_t>(std::min<int64_t>(kChunk, Length - Done));
        size_t old = Buffer.size();
        Buffer.resize(old + want);
        int64_t got = Read(Buffer.data() + old, want);
        if (got <= 0) {
            Buffer.resize(old);
            Ended = true;
            // A negative result is a read error. A zero before the declared length counts as
            // failure too, since the data came up short.
            ReadFailed = got < 0 || Done < Length;
            continue;
        }
        Buffer.resize(old + static_cast<size_t>(got));
        Done += got;
        // Percent of the declared length read so far: 1024 of 4096 bytes reports 25.
        if (Progress && Length > 0)
            Progress(static_cast<int>(
                std::lround(static_cast<double>(Done) * 100.0 / static_cast<double>(Length))));
    }
}

void ParseDefinition(TDefinitionLineReader& reader, const TDefinitionOptions& options,
                     TPublicationModel& model) {
    TDispatcher dispatcher(options, model);
    std::string_view line;
    // Every line is counted, blank and ignored ones too, so a warning's number matches the line in
    // the text.
    for (int32_t lineNo = 1; reader.ReadLine(line); ++lineNo)
        dispatcher.Line(line, lineNo);
}

void ParseDefinitionText(std::string_view text, const TDefinitionOptions& options,
                         TPublicationModel& model) {
    TDefinitionLineReader reader = TDefinitionLineReader::FromText(text, options.Progress);
    ParseDefinition(reader, options, model);
}

bool LoadDefinition(TEmbeddedStore& store, const TDefinitionOptions& options,
                    TPublicationModel& model) {
    // The definition is visible to this one lookup only, and is hidden again whether or not it was
    // found.
    store.SetHideDefinition(false);
    const LibRec* rec = store.FindEmbedded(kDefinitionName);
    store.SetHideDefinition(true);
    if (!rec)
        return false;
    auto record = store.OpenRecord(*rec);
    TDefinitionLineReader reader([&](char* buf, size_t n) { return record->Read(buf, n); },
                                 record->Total(), options.Progress);
    ParseDefinition(reader, options, model);
    char extra;
    // One more byte is tried after the declared length. Any result but 0 reports failure, even
    // though the model has been filled.
    return !reader.Failed() && record->Read(&extra, 1) == 0;
}

} // namespace qv
