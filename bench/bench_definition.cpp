// Reading the publication definition: a 20 MB text with 1,000 pages and
// 50,000 objects, loaded from the store as the runtime loads it, and the
// parts of that load on their own (inflating, splitting lines, looking keys
// up, parsing from memory); BM_LoadDefinitionBreakdown says which share of a
// load each part takes.
//
// A counting operator new, replaced for the whole program, gives the
// allocations per line, the heap the model holds and the heap's peak during a
// load; a forked child reports the peak resident size one load adds.
//
// The store file is written to the temporary folder on first use and removed
// at exit.
#include "BenchSupport.h"
#include "StoreWriter.h"
#include "store/Definition.h"
#include "store/DefinitionKeys.h"
#include "store/EmbeddedStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------
// Counting allocations

namespace {

// Off outside a measured window, so the timed benchmarks pay one branch.
struct TAllocCounter {
    // Counting happens only between Start and Stop; the replaced operators test this flag before
    // touching the other fields.
    bool On = false;
    int64_t Count = 0;
    int64_t Live = 0; // bytes, as malloc hands them out
    // Live is the net change since Start, so it can drop below zero when blocks allocated before
    // Start are freed inside the window; Peak is the highest Live seen in the window.
    int64_t Peak = 0;

    // Start clears every count so each window stands alone; Stop leaves them as they are, so they
    // can be read after the window closes.
    void Start() {
        Count = Live = Peak = 0;
        On = true;
    }
    void Stop() { On = false; }
};
TAllocCounter gAllocs;

// A zero-byte request still gets a distinct block, and a failed malloc throws as operator new
// must. Live adds malloc_usable_size rather than the requested size, so CountedFree subtracts
// exactly the same figure for the same block.
void* CountedAlloc(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    if (gAllocs.On) {
        ++gAllocs.Count;
        gAllocs.Live += static_cast<int64_t>(malloc_usable_size(p));
        gAllocs.Peak = std::max(gAllocs.Peak, gAllocs.Live);
    }
    return p;
}

// A null pointer leaves Live alone and goes straight to free.
void CountedFree(void* p) {
    if (p && gAllocs.On)
        gAllocs.Live -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

} // namespace

// These replace the global operators for everything linked into this program, libraries included,
// so every plain new and delete passes through the counter. The sized forms ignore the size and
// subtract the usable size, matching what was added.
void* operator new(size_t size) {
    return CountedAlloc(size);
}
void* operator new[](size_t size) {
    return CountedAlloc(size);
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
void operator delete(void* p, size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
    CountedFree(p);
}

namespace {

using namespace qv;
using namespace qv::bench;

// kObjectCount minus kMasterObjects, 49,976 objects, is spread over the numbered pages;
// LoadedWhole expects exactly kObjectCount objects in the model.
constexpr int kPageCount = 1000;
constexpr int kObjectCount = 50000; // master page included, group members included
constexpr int kMasterObjects = 24;
constexpr const char* kPara = "\xB6"; // between the lines of an action

// ---------------------------------------------------------------------------
// The definition text

enum class TShape {
    Button,
    Text,
    Picture,
    Shape,
    Polygon,
    Line,
    Edit,
    List,
    Timer,
    Slider,
    Media,
    Browser,
    Article
};

// The type numbers only choose which keys an object gets; the loader itself
// cares about no type but 24.
struct TObjectKind {
    int Type;
    TShape Shape;
    // Weight is the kind's relative chance in PickKind. The weights in kObjectKinds add up to 105,
    // so a text object (22) is drawn about one time in five.
    int Weight;
    const char* Prefix; // of the object names
};
const TObjectKind kObjectKinds[] = {
    {2, TShape::Button, 18, "Button"},   {3, TShape::Text, 22, "Text"},
    {4, TShape::Picture, 14, "Picture"}, {5, TShape::Shape, 7, "Shape"},
    {6, TShape::Line, 4, "Line"},        {7, TShape::Edit, 4, "Entry"},
    {8, TShape::List, 3, "List"},        {9, TShape::Timer, 2, "Timer"},
    {10, TShape::Button, 4, "Hotspot"},  {11, TShape::Text, 5, "Label"},
    {12, TShape::Slider, 2, "Slider"},   {13, TShape::Media, 2, "Video"},
    {14, TShape::Media, 2, "Sound"},     {15, TShape::Browser, 1, "Browser"},
    {16, TShape::Button, 3, "ImageBtn"}, {17, TShape::Text, 3, "Rich"},
    {18, TShape::Picture, 2, "Anim"},    {19, TShape::Polygon, 2, "Polygon"},
    {20, TShape::Edit, 1, "Combo"},      {21, TShape::List, 1, "Grid"},
    {22, TShape::Slider, 1, "Scroller"}, {23, TShape::Timer, 1, "Clock"},
    {24, TShape::Article, 1, "Article"},
};

const char* const kFonts[] = {"Arial",           "Tahoma",  "Verdana",
                              "Times New Roman", "Georgia", "Trebuchet MS"};
const char* const kVars[] = {"Score", "Visits", "UserName", "Answer", "Lives",
                             "Level", "Volume", "Language", "Result", "Counter"};
const char* const kSounds[] = {"click", "chime", "whoosh", "error", "success", "pageturn"};
const char* const kEffects[] = {"Fade", "Wipe Left", "Wipe Right", "Dissolve", "Slide Up"};

// An 8-bit text in the Windows-1252 code page, CR LF after every line.
class TDefinitionWriter {
public:
    // Rng is declared before Words, so it is built first; Words draws its 600 words from Rng in
    // its own constructor, and the fixed seed makes the whole text the same on every run.
    TDefinitionWriter() : Rng(0x51564445464E), Words(Rng) {
        for (const TObjectKind& k : kObjectKinds)
            WeightSum += k.Weight;
    }

    // Write moves Out away at the end, so each writer is meant for one call. The 22 MiB reserve
    // covers the text, so appending does not have to regrow the string.
    std::string Write() {
        Out.reserve(22u << 20);
        Header();
        Language();
        Menus();
        Marker("MASTERPAGE");
        Line("SHOWMASTERPAGE=", "Yes");
        Line("PAGECOLOR=", Color());
        Objects(kMasterObjects, 0);

        // Each page object lands on a random page, so pages differ in size and a page can get
        // none; the counts still add up to the total, which Definition checks through
        // WrittenObjects.
        std::vector<int> perPage(kPageCount, 0);
        for (int i = kMasterObjects; i < kObjectCount; ++i)
            ++perPage[Rng.Below(kPageCount)];
        for (int p = 0; p < kPageCount; ++p)
            Page(p + 1, perPage[static_cast<size_t>(p)]);
        return std::move(Out);
    }

    int64_t Lines = 0;
    int WrittenObjects = 0;

private:
    // Every line bumps Lines, marker lines included; SplitLines and allocs_per_line rely on this
    // count matching the lines actually in the text.
    void Line(std::string_view key, std::string_view value) {
        Out += key;
        Out += value;
        Out += "\r\n";
        ++Lines;
    }
    void Line(std::string_view key, int64_t value) { Line(key, std::to_string(value)); }
    void Bool(std::string_view key, bool value) { Line(key, value ? "Yes" : "No"); }
    void Marker(std::string_view marker) { Line(marker, ""); }

    // Both ends are included and hi must not be below lo: Between(1, 9) is 1 plus Below(9), so 1
    // to 9.
    uint32_t Between(uint32_t lo, uint32_t hi) { return lo + Rng.Below(hi - lo + 1); }
    bool Chance(uint32_t percent) { return Rng.Below(100) < percent; }

    // A word, now and then with a letter outside ASCII.
    std::string Word() {
        std::string w = Words.Pick();
        // Four times in a hundred, one byte of the word, at any position, is replaced by a letter
        // from the table below.
        if (Chance(4)) {
            static const char accented[] = {'\xE9', '\xE8', '\xFC', '\xF6', '\xE4', '\xE7', '\xF1'};
            w[Rng.Below(static_cast<uint32_t>(w.size()))] = accented[Rng.Below(sizeof accented)];
        }
        return w;
    }

    std::string Caption(uint32_t minWords, uint32_t maxWords) {
        std::string s;
        for (uint32_t n = Between(minWords, maxWords), i = 0; i < n; ++i) {
            std::string w = Word();
            // Only a lowercase ASCII first letter is raised, so a word whose first byte was
            // replaced keeps that byte.
            if (i == 0 && w[0] >= 'a' && w[0] <= 'z')
                w[0] = static_cast<char>(w[0] - 'a' + 'A');
            if (i > 0)
                s += Chance(8) ? ", " : " ";
            s += w;
        }
        if (Chance(10))
            s = "\x93" + s + "\x94"; // curly quotes
        return s;
    }

    std::string Color() {
        // Fifteen percent of colours are written as '$' and six hex digits. Of the rest, 60
        // percent are one of the common values and the others a random decimal number below 2^24.
        if (Chance(15)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "$%06X", static_cast<unsigned>(Rng.Below(1u << 24)));
            return hex;
        }
        static const uint32_t common[] = {0, 16777215, 8388608, 12632256, 255, 32768, 8421504};
        return std::to_string(Chance(60) ? common[Rng.Below(std::size(common))]
                                         : Rng.Below(1u << 24));
    }

    // The names match those Page writes, "Page 1" to "Page 1000", so a reference always names a
    // page that exists.
    std::string PageRef() { return "\"Page " + std::to_string(Between(1, kPageCount)) + "\""; }

    // The object need not exist on that page; only the text of the reference reaches the loader.
    std::string ObjectRef() {
        const TObjectKind& k = kObjectKinds[Rng.Below(std::size(kObjectKinds))];
        return std::string("\"") + k.Prefix + std::to_string(Between(1, 60)) + "\"";
    }

    std::string ActionLine() {
        std::string var = kVars[Rng.Below(std::size(kVars))];
        // Each of the eleven forms is equally likely. The default case is the eleventh: a delay of
        // 50 to 1000 in steps of 50.
        switch (Rng.Below(11)) {
        case 0:
            return "GotoPage " + PageRef();
        case 1:
            return "SetVar \"" + var + "\" \"[" + var + "]+" + std::to_string(Between(1, 9)) + "\"";
        case 2:
            return "PlaySound \"sounds\\" + std::string(kSounds[Rng.Below(std::size(kSounds))]) +
                   ".wav\" \"0\"";
        case 3:
            return "ShowObject " + PageRef() + " " + ObjectRef();
        case 4:
            return "HideObject " + PageRef() + " " + ObjectRef();
        case 5:
            return "SetObjectText " + PageRef() + " " + ObjectRef() + " \"" + Caption(2, 8) + "\"";
        case 6:
            return "MessageBox \"" + Caption(1, 3) + "\" \"" + Caption(4, 12) +
                   "\" \"0\" \"Result\"";
        case 7:
            return "If \"[" + var + "]\" \">\" \"" + std::to_string(Between(0, 100)) + "\"";
        case 8:
            return "EndIf";
        case 9:
            return "SetVar \"" + var + "\" \"" + Caption(1, 4) + "\"";
        default:
            return "Delay \"" + std::to_string(Between(1, 20) * 50) + "\"";
        }
    }

    // Lines are joined by kPara, with none before the first line or after the last.
    std::string Action(uint32_t minLines, uint32_t maxLines) {
        std::string s;
        for (uint32_t n = Between(minLines, maxLines), i = 0; i < n; ++i) {
            if (i > 0)
                s += kPara;
            s += ActionLine();
        }
        return s;
    }

    std::string Picture(const char* folder) {
        return std::string("pictures\\") + folder + "\\" + Words.Pick() +
               std::to_string(Between(1, 400)) + (Chance(70) ? ".png" : ".jpg");
    }

    // Fixed values throughout; LoadedWhole checks the screen width of 1024.
    void Header() {
        Line("TITLE=", "Harbour Museum \x96 Interactive Guide");
        Line("AUTHOR=", "Visitor Services, Ren\xE9 M\xFCller");
        Line("QUARVELVER=", "5.0.2");
        Line("PUBVERSION=", "3.1.4");
        Line("SCREENWIDTH=", 1024);
        Line("SCREENHEIGHT=", 768);
        Line("SCREENCOLORS=", 16777216);
        Line("ICON=", "pictures\\museum.ico");
        Line("APPCURSOR=", "cursors\\arrow.cur");
        Line("HOTSPOTCURSOR=", "cursors\\hand.cur");
        Bool("ALLOWESC=", true);
        Bool("ALLOWPAGEUPDN=", false);
        Line("WINDOWSTYLE=", 0);
        Line("WINDOWORDER=", 0);
        Line("WINDOWPROPS=", 31);
        Bool("AUTORETURN=", true);
        Line("RETURNTIME=", 180);
        Line("RETURNACTION=",
             "GotoPage \"Page 1\"" + std::string(kPara) + "SetVar \"Score\" \"0\"");
        Bool("SHOWERRORS=", true);
        Line("SPLASHSCREEN=", "pictures\\splash.jpg");
        Line("STARTUPACTION=", Action(6, 12));
        Line("SHUTDOWNACTION=", Action(2, 4));
        Line("PAGECHANGEACTION=", Action(1, 3));
        Line("SUBROUTINEACTION=", Action(8, 16));
        Bool("USEUPDATETIMER=", true);
        Line("BKNDCOLOR=", 0);
        Line("CUSTOMFONTNAME=", "Tahoma");
        Line("CUSTOMFONTSIZE=", 9);
        Line("LINKCOLOR=", 16711680);
        Line("CACHESIZE=", 40);
        Line("WINDOWPOS=", 1);
        Line("EXTRACTOP=", 132);
        Line("EMBEDDEDFILES=", "intro.avi=C:\\Authoring\\Media\\intro.avi" + std::string(kPara) +
                                   "notes.txt=C:\\Authoring\\Data\\notes.txt");
    }

    // One line per key of the language group, each a non-empty caption, which is what LoadedWhole
    // checks for the last language text.
    void Language() {
        for (const TKeyEntry& e : KeyTable())
            if (e.Group == TKeyGroup::kLanguage)
                Line(e.Key, Caption(1, 7));
    }

    // Submenus nest at most to depth 2. An item that opens a submenu gets no action, key or state
    // of its own.
    void MenuItems(int count, int depth) {
        for (int i = 0; i < count; ++i) {
            Line("MENUNAME=", "mnu" + std::to_string(depth) + "_" + std::to_string(i));
            Line("MENUTEXT=", "&" + Caption(1, 3));
            if (depth < 2 && Chance(30)) {
                Marker("MENUBEGIN");
                MenuItems(static_cast<int>(Between(2, 6)), depth + 1);
                Marker("MENUEND");
                continue;
            }
            Line("MENUACTION=", Action(1, 4));
            if (Chance(30))
                Line("MENUKEY=", Between(112, 123));
            if (Chance(20))
                Line("MENUSTATE=", Between(0, 3));
        }
    }

    // LoadedWhole expects a main menu and no tray menu from this text.
    void Menus() {
        Marker("MENUBEGIN");
        MenuItems(6, 0);
        Marker("MENUEND");
        // Read by tray applications only; others skip the block.
        Marker("TRAYMENUBEGIN");
        MenuItems(3, 1);
        Marker("MENUEND");
    }

    // Clearing Serial restarts object numbering on each page, so names repeat across pages
    // (Button1 on page 1 and on page 2) but not within one page.
    void Page(int number, int objects) {
        Line("NEWPAGE=", "Page " + std::to_string(number));
        Line("PAGECOLOR=", Color());
        Line("PAGESTYLE=", Between(0, 2));
        Bool("SHOWMASTERPAGE=", Chance(90));
        if (Chance(40)) {
            Line("PAGEWALLPAPER=", Picture("backgrounds"));
            Line("WALLPAPERSTYLE=", Between(0, 2));
        } else if (Chance(30)) {
            Line("PAGEGRADIENT1=", Color());
            Line("PAGEGRADIENT2=", Color());
            Line("PAGEGRADIENTDIR=", Between(0, 1));
        }
        Line("PGENTERACTION=", Action(1, 6));
        if (Chance(50))
            Line("PGEXITACTION=", Action(1, 3));
        if (Chance(40)) {
            Line("PAGEEFFECT=", kEffects[Rng.Below(std::size(kEffects))]);
            Line("EFFECTSPEED=", std::to_string(Between(1, 10)));
        }
        Serial.clear();
        Objects(objects, 0);
    }

    const TObjectKind& PickKind() {
        // A weighted draw: r falls in 0..104 and each kind's weight is subtracted in table order.
        // For r = 45, Button (18) leaves 27, Text (22) leaves 5, and 5 < 14 picks Picture. The
        // final return is reached only if r is not below the sum.
        uint32_t r = Rng.Below(static_cast<uint32_t>(WeightSum));
        for (const TObjectKind& k : kObjectKinds) {
            if (r < static_cast<uint32_t>(k.Weight))
                return k;
            r -= static_cast<uint32_t>(k.Weight);
        }
        return kObjectKinds[0];
    }

    // `count` objects at one level; some of them own a group or container
    // of the following ones.
    void Objects(int count, int depth) {
        // Each call writes exactly count objects, because a group's members are taken out of
        // count. A group starts only while three or more objects remain and depth is below 3:
        // seven percent of the time at the top level and 15 percent below it. Fifteen percent of
        // groups are containers.
        while (count > 0) {
            Object(PickKind());
            --count;
            if (depth < 3 && count >= 3 && Chance(depth == 0 ? 7 : 15)) {
                int members = std::min(count, static_cast<int>(Between(2, 6)));
                bool container = Chance(15);
                Marker(container ? "CONTAINERBEGIN" : "GROUPBEGIN");
                Objects(members, depth + 1);
                Marker(container ? "CONTAINEREND" : "GROUPEND");
                count -= members;
                if (Chance(30))
                    Line("TABORDER=", Between(0, 40)); // back on the owner
            }
        }
    }

    void Object(const TObjectKind& kind) {
        ++WrittenObjects;
        // Serial is keyed by the prefix's string_view, and the prefixes are string literals in
        // kObjectKinds, so the keys stay valid. A new prefix starts at 0, so the first name is
        // Button1.
        int& serial = Serial[kind.Prefix];
        Line("OBJECTTYPE=", kind.Type);
        Line("NAME=", kind.Prefix + std::to_string(++serial));
        Line("X=", Between(0, 980));
        Line("Y=", Between(0, 720));
        Line("W=", Between(16, 600));
        Line("H=", Between(12, 400));
        switch (kind.Shape) {
        case TShape::Button:
            Line("TEXT=", Caption(1, 4));
            Line("FONT=", kFonts[Rng.Below(std::size(kFonts))]);
            Line("FONTSIZE=", Between(8, 24));
            Line("FONTSTYLE=", Between(0, 3));
            Line("TEXTCOLOR=", Color());
            Line("IMAGESTYLE=", Between(0, 2));
            Line("UPIMAGE=", Picture("buttons"));
            Line("DOWNIMAGE=", Picture("buttons"));
            if (Chance(50))
                Line("OVERIMAGE=", Picture("buttons"));
            Bool("XPTHEME=", Chance(50));
            Line("OBJACTION=", Action(2, 8));
            if (Chance(25))
                Line("OBJRACTION=", Action(1, 3));
            if (Chance(40))
                Line("HINT=", Caption(2, 6));
            break;
        case TShape::Text:
            Line("FONT=", kFonts[Rng.Below(std::size(kFonts))]);
            Line("FONTSIZE=", Between(8, 36));
            Line("TEXTCOLOR=", Color());
            Line("ALIGN=", Between(0, 2));
            Bool("WORDWRAP=", true);
            Bool("SCROLLBAR=", Chance(30));
            Bool("ALLOWCOPY=", Chance(20));
            {
                // Paragraphs between the 0xB6 marks, like the authoring tool writes them.
                std::string text;
                for (uint32_t n = Between(1, 5), i = 0; i < n; ++i) {
                    if (i > 0)
                        text += kPara;
                    text += Caption(4, 48) + ".";
                }
                Line("TEXT=", text);
            }
            if (Chance(20))
                Line("OBJACTION=", Action(1, 4));
            break;
        case TShape::Picture:
            Line("FILENAME=", Picture("photos"));
            Line("PICTSTYLE=", Between(0, 3));
            if (Chance(40))
                Line("PICTTRANSCOLOR=", Color());
            Bool("CENTERED=", Chance(50));
            Bool("RESAMPLE=", true);
            if (Chance(40))
                Line("OBJACTION=", Action(1, 5));
            if (Chance(25))
                Line("HINT=", Caption(2, 8));
            break;
        case TShape::Shape:
            Line("LINECOLOR=", Color());
            Line("LINEWIDTH=", Between(1, 5));
            Line("LINESTYLE=", Between(0, 4));
            Line("FILLCOLOR=", Color());
            Line("FILLPATTERN=", Between(0, 7));
            Bool("FILLMODE=", Chance(50));
            if (Chance(30))
                Line("OBJACTION=", Action(1, 4));
            break;
        case TShape::Polygon: {
            std::string points;
            // Three to twelve x,y pairs are joined by ';' with none after the last, e.g.
            // "12,40;300,7;55,388".
            for (uint32_t n = Between(3, 12), i = 0; i < n; ++i)
                points += std::to_string(Between(0, 600)) + "," + std::to_string(Between(0, 400)) +
                          (i + 1 < n ? ";" : "");
            Line("POINTS=", points);
            Line("LINECOLOR=", Color());
            Line("FILLCOLOR=", Color());
            Bool("FILLMODE=", true);
            break;
        }
        case TShape::Line:
            Line("X1=", Between(0, 980));
            Line("Y1=", Between(0, 720));
            Line("X2=", Between(0, 980));
            Line("Y2=", Between(0, 720));
            Line("LINECOLOR=", Color());
            Line("LINEWIDTH=", Between(1, 8));
            Line("ENDCAPS=", Between(0, 3));
            break;
        case TShape::Edit:
            Line("VARNAME=", kVars[Rng.Below(std::size(kVars))]);
            Line("FONT=", kFonts[Rng.Below(std::size(kFonts))]);
            Line("FONTSIZE=", Between(8, 14));
            Line("EDITLEN=", Between(0, 255));
            if (Chance(20))
                Line("EDITMASK=", "!99/99/0000;1;_");
            Bool("EDITMULTILINE=", Chance(30));
            Bool("EDITPASSWORD=", Chance(5));
            Line("TABORDER=", Between(0, 40));
            Line("OBJENTERACTION=", Action(1, 3));
            Line("OBJEXITACTION=", Action(1, 3));
            break;
        case TShape::List: {
            std::string items;
            // Three to twenty items, each of one to five words, joined by kPara.
            for (uint32_t n = Between(3, 20), i = 0; i < n; ++i)
                items += (i ? kPara : "") + Caption(1, 5);
            Line("TEXT=", items);
            Line("VARNAME=", kVars[Rng.Below(std::size(kVars))]);
            Bool("SORTED=", Chance(30));
            Bool("MULTISELECT=", Chance(10));
            Line("OBJACTION=", Action(1, 4));
            if (Chance(40))
                Line("DBLCLICK=", Action(1, 3));
            break;
        }
        case TShape::Timer:
            // Intervals run from 100 to 6000 in steps of 100.
            Line("INTERVAL=", Between(1, 60) * 100);
            Bool("RUNONCE=", Chance(40));
            Bool("AUTOSTART=", Chance(70));
            Line("OBJACTION=", Action(1, 5));
            break;
        case TShape::Slider:
            Line("MIN=", 0);
            Line("MAX=", Between(10, 1000));
            Line("THUMBSIZE=", Between(8, 32));
            Line("TRACKSIZE=", Between(2, 10));
            if (Chance(50))
                Line("THUMBIMAGE=", Picture("controls"));
            // An integer key that carries an action's text.
            Line("CHANGINGACTION=", Action(1, 3));
            Line("OBJACTION=", Action(1, 3));
            break;
        case TShape::Media:
            Line("FILENAME=", "media\\" + Words.Pick() + (Chance(50) ? ".avi" : ".mp3"));
            Bool("SHOWCONTROLS=", Chance(60));
            Bool("LOOPPLAYBACK=", Chance(20));
            Bool("AUTOSTART=", Chance(50));
            Line("OBJDONEACTION=", Action(1, 3));
            if (Chance(40))
                Line("OBJPLAYACTION=", Action(1, 2));
            break;
        case TShape::Browser:
            Line("FILENAME=", "http://www.example.org/" + Words.Pick() + ".html");
            Line("TITLEVARNAME=", "BrowserTitle");
            Line("URLVARNAME=", "BrowserUrl");
            Bool("SHOWTOOLBAR=", Chance(50));
            Bool("SHOWSTATUSBAR=", Chance(50));
            Line("NAVCOMPACTION=", Action(1, 3));
            break;
        case TShape::Article:
            Line("FILENAME=", "articles\\" + Words.Pick() + ".rtf");
            Line("FONT=", kFonts[Rng.Below(std::size(kFonts))]);
            Line("FONTSIZE=", Between(8, 14));
            Bool("SCROLLBAR=", true);
            Line("LINKPOS=", Between(0, 3));
            break;
        }
        // Every object ends with VISIBLE; one in ten also states ENABLED just before it.
        if (Chance(10))
            Bool("ENABLED=", Chance(50));
        Bool("VISIBLE=", Chance(95));
    }

    TRandom Rng;
    TWords Words;
    int WeightSum = 0;
    std::string Out;
    std::unordered_map<std::string_view, int> Serial; // per page and name prefix
};

// ---------------------------------------------------------------------------
// The fixture

struct TDefinitionFixture {
    // Text is the definition as written, Lines its line count, File the store on disk and
    // PackedSize the compressed size of the definition entry.
    std::string Text;
    int64_t Lines = 0;
    std::unique_ptr<TTempFile> File;
    size_t PackedSize = 0;
};

// Counts objects at every depth: each list's own size plus the objects under each member's
// children.
size_t CountObjects(const std::vector<TDefObject>& objects) {
    size_t n = objects.size();
    for (const TDefObject& o : objects)
        n += CountObjects(o.Children);
    return n;
}

// Enough to tell a load that went wrong from one that did not.
bool LoadedWhole(const TPublicationModel& model) {
    size_t objects = 0;
    for (const TDefPage& p : model.Pages)
        objects += CountObjects(p.Objects);
    // Pages holds the master page too, hence kPageCount + 1, and the last page must carry the last
    // number Page gave.
    return model.Pages.size() == kPageCount + 1 && objects == kObjectCount && model.HasMainMenu &&
           !model.HasTrayMenu && model.Settings.ScreenWidth == 1024 &&
           !model.LanguageText(kCodeLanguageLast).empty() &&
           model.Pages.back().Name == "Page " + std::to_string(kPageCount);
}

const TDefinitionFixture& Definition() {
    // The fixture is built once, on the first call, and kept for the rest of the program; its
    // TTempFile removes the store file when statics are destroyed at exit.
    static const TDefinitionFixture f = [] {
        TDefinitionFixture r;
        TDefinitionWriter writer;
        r.Text = writer.Write();
        r.Lines = writer.Lines;
        if (writer.WrittenObjects != kObjectCount)
            throw std::logic_error("the writer miscounted its objects");

        // Every line must be one the loader knows, or the benchmark measures
        // the warning path.
        std::vector<TDefinitionWarning> warnings;
        // Pointing Warnings at the vector collects a warning for each line the loader does not
        // accept.
        TDefinitionOptions options;
        options.Warnings = &warnings;
        TPublicationModel model;
        // Any warning throws and reports the first warning's line; so does a model that does not
        // read back whole.
        ParseDefinitionText(r.Text, options, model);
        if (!warnings.empty())
            throw std::logic_error("line " + std::to_string(warnings[0].Line) + ": " +
                                   warnings[0].Text);
        if (!LoadedWhole(model))
            throw std::logic_error("the definition text does not read back whole");

        TStoreWriter store;
        // The definition is always compressed. A 4096-byte picture entry, stored without
        // compression and given 640 by 480, sits beside it.
        store.Add(kDefinitionName, kKindDefinition, r.Text, TCompression::Always);
        store.Add("C:\\Authoring\\Pictures\\splash.jpg", kKindPicture, std::string(4096, 'J'),
                  TCompression::Never, 640, 480);
        // The definition was added first, so the front entry holds its packed form.
        r.PackedSize = store.Entries().front().Data.size();
        // The store is written after 1 MiB of filler bytes, and Build is given that same 1 MiB.
        r.File = std::make_unique<TTempFile>(std::string(1 << 20, 'R') + store.Build(1 << 20));
        return r;
    }();
    return f;
}

void OpenDefinitionStore(TEmbeddedStore& store, benchmark::State& state) {
    // OpenStore returns 0 on success; anything else marks the benchmark as failed.
    if (store.OpenStore(Definition().File->Path) != 0)
        state.SkipWithError("OpenStore failed");
}

void SetTextCounters(benchmark::State& state) {
    const TDefinitionFixture& f = Definition();
    // Bytes processed are iterations times the text size, so the rate is in megabytes of text per
    // second: ten loads of a 20 MB text count as 200 MB.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.Text.size()));
    state.counters["text_MB"] = static_cast<double>(f.Text.size()) / (1024 * 1024);
    state.counters["lines"] = static_cast<double>(f.Lines);
}

// Times `load` only: building the model is measured, tearing it down is not.
// The rates come from CPU time (the library's default), so that other work
// on a shared machine does not count against the load.
template <typename TLoad> void TimeLoads(benchmark::State& state, TLoad load) {
    for (auto _ : state) {
        // Creating and destroying the model run with the timer paused. A failed or partial load
        // marks the error and ends the loop.
        state.PauseTiming();
        auto model = std::make_unique<TPublicationModel>();
        state.ResumeTiming();
        bool ok = load(*model);
        state.PauseTiming();
        if (!ok || !LoadedWhole(*model)) {
            state.SkipWithError("the definition did not load whole");
            break;
        }
        model.reset();
        state.ResumeTiming();
    }
    SetTextCounters(state);
}

// ---------------------------------------------------------------------------
// The parts of a load, each on its own

// Inflates the record in the 2048-byte reads the definition reader makes.
bool InflateInChunks(const TEmbeddedStore& store, const LibRec& rec) {
    char buf[2048];
    auto reader = store.OpenRecord(rec);
    int64_t total = 0;
    // Reads until Read returns 0 or less; the result is true only when the bytes add up to the
    // full text size.
    for (int64_t got; (got = reader->Read(buf, sizeof buf)) > 0;)
        total += got;
    benchmark::DoNotOptimize(buf);
    return total == static_cast<int64_t>(Definition().Text.size());
}

// Splits the text as ParseDefinitionText feeds it, doing nothing with a line.
bool SplitLines(std::string_view text, int64_t expectedLines) {
    size_t pos = 0;
    TDefinitionLineReader reader(
        [&](char* buf, size_t n) {
            // The callback copies up to n bytes from text and returns 0 once pos reaches the end,
            // which ends the reader's input.
            n = std::min(n, text.size() - pos);
            std::memcpy(buf, text.data() + pos, n);
            pos += n;
            return static_cast<int64_t>(n);
        },
        static_cast<int64_t>(text.size()));
    int64_t lines = 0;
    std::string_view line;
    while (reader.ReadLine(line)) {
        benchmark::DoNotOptimize(line.data());
        ++lines;
    }
    // The reader must yield as many lines as the writer counted, marker lines included.
    return lines == expectedLines;
}

// The key of every line ("NAME=", "GROUPBEGIN") as the loader looks it up.
const std::vector<std::string_view>& LineKeys() {
    static const std::vector<std::string_view> keys = [] {
        std::string_view text = Definition().Text;
        std::vector<std::string_view> r;
        // Each key keeps its '=' ("X=12" gives "X="); a line without '=', such as a marker, is its
        // own key. The text ends with CR LF, so pos lands on text.size() and no empty trailing key
        // is added. The views point into the static text, which outlives them.
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find("\r\n", pos);
            std::string_view line = text.substr(pos, end - pos);
            size_t eq = line.find('=');
            r.push_back(eq == std::string_view::npos ? line : line.substr(0, eq + 1));
            pos = end == std::string_view::npos ? text.size() : end + 2;
        }
        return r;
    }();
    return keys;
}

bool FindAllKeys(const std::vector<std::string_view>& keys) {
    size_t found = 0;
    // True only when FindKey finds the key of every line.
    for (std::string_view key : keys)
        found += FindKey(key) != nullptr;
    return found == keys.size();
}

// The CPU time of this thread, which other work on the machine leaves alone.
double ThreadSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
    // The middle value, or the mean of the two middle ones: {3, 1, 2} gives 2 and {4, 1, 3, 2}
    // gives 2.5.
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---------------------------------------------------------------------------
// The whole load and its parts

void BM_LoadDefinition(benchmark::State& state) {
    TEmbeddedStore store;
    OpenDefinitionStore(store, state);
    TDefinitionOptions options;
    // LoadDefinition reads from the opened store, so inflating is part of the time. TimeLoads
    // judges the load both by its result and by LoadedWhole.
    TimeLoads(state,
              [&](TPublicationModel& model) { return LoadDefinition(store, options, model); });
    state.counters["packed_MB"] = static_cast<double>(Definition().PackedSize) / (1024 * 1024);
}
BENCHMARK(BM_LoadDefinition)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same text from memory: the load without inflating.
void BM_ParseDefinitionText(benchmark::State& state) {
    const std::string& text = Definition().Text;
    TDefinitionOptions options;
    TimeLoads(state, [&](TPublicationModel& model) {
        // ParseDefinitionText reports nothing here, so the lambda returns true and LoadedWhole
        // alone decides whether the load counts.
        ParseDefinitionText(text, options, model);
        return true;
    });
}
BENCHMARK(BM_ParseDefinitionText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Pages that all ask for one name are numbered on from where the last one
// stopped; trying every number from 1 again would make this quadratic.
void BM_RepeatedPageNames(benchmark::State& state) {
    std::string text;
    // state.range(0) pages all ask for the name "Page". Complexity fits the times of 12,500,
    // 25,000 and 50,000 pages, so numbering that is quadratic would show as a steep fit.
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "NEWPAGE=Page\r\n";
    for (auto _ : state) {
        TPublicationModel model;
        ParseDefinitionText(text, {}, model);
        benchmark::DoNotOptimize(model.Pages.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RepeatedPageNames)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Inflating alone, as the load reads the record.
void BM_InflateDefinitionChunks(benchmark::State& state) {
    TEmbeddedStore store;
    OpenDefinitionStore(store, state);
    // The record is looked up once, outside the loop; each iteration inflates it again in full.
    const LibRec* rec = store.FindEmbedded(kDefinitionName);
    for (auto _ : state) {
        if (!InflateInChunks(store, *rec)) {
            state.SkipWithError("inflating the definition failed");
            break;
        }
    }
    SetTextCounters(state);
}
BENCHMARK(BM_InflateDefinitionChunks)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Inflating alone, the whole record at once.
void BM_InflateDefinitionWhole(benchmark::State& state) {
    TEmbeddedStore store;
    OpenDefinitionStore(store, state);
    const LibRec* rec = store.FindEmbedded(kDefinitionName);
    for (auto _ : state) {
        std::string out;
        // A failure, or an output that is not the text's size, ends the loop with an error.
        if (!store.LoadRecord(*rec, out) || out.size() != Definition().Text.size()) {
            state.SkipWithError("LoadRecord failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetTextCounters(state);
}
BENCHMARK(BM_InflateDefinitionWhole)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Where the time of one LoadDefinition goes, as medians of this thread's CPU
// time with every part run in each iteration: inflating (in the load's
// 2048-byte reads), splitting lines, looking keys up, and building the model
// (parsing from memory less splitting and lookups). The *_pct counters are
// shares of the load; they need not add up to 100, since parts run apart do
// not share the caches as they do within one load.
void BM_LoadDefinitionBreakdown(benchmark::State& state) {
    const TDefinitionFixture& f = Definition();
    const std::vector<std::string_view>& keys = LineKeys();
    TEmbeddedStore store;
    OpenDefinitionStore(store, state);
    const LibRec* rec = store.FindEmbedded(kDefinitionName);
    TDefinitionOptions options;
    std::vector<double> load, inflate, parse, split, lookup;
    // Every part runs in each iteration, in the same order. t1 - t0 is a full load. The fresh
    // model for the parse is made before t2, and the loaded model is destroyed along with it, so
    // neither is timed; LoadedWhole and the teardown fall between t3 and t4.
    for (auto _ : state) {
        bool ok = true;
        auto model = std::make_unique<TPublicationModel>();
        double t0 = ThreadSeconds();
        ok = LoadDefinition(store, options, *model) && ok;
        double t1 = ThreadSeconds();
        model = std::make_unique<TPublicationModel>();
        double t2 = ThreadSeconds();
        ParseDefinitionText(f.Text, options, *model);
        double t3 = ThreadSeconds();
        ok = LoadedWhole(*model) && ok;
        model.reset();
        double t4 = ThreadSeconds();
        ok = InflateInChunks(store, *rec) && ok;
        double t5 = ThreadSeconds();
        ok = SplitLines(f.Text, f.Lines) && ok;
        double t6 = ThreadSeconds();
        ok = FindAllKeys(keys) && ok;
        double t7 = ThreadSeconds();
        // A failed part fails the whole benchmark, and no medians are taken.
        if (!ok) {
            state.SkipWithError("a part of the load failed");
            return;
        }
        load.push_back(t1 - t0);
        parse.push_back(t3 - t2);
        inflate.push_back(t5 - t4);
        split.push_back(t6 - t5);
        lookup.push_back(t7 - t6);
    }
    double l = Median(load), p = Median(parse), i = Median(inflate), s = Median(split),
           k = Median(lookup);
    double mb = static_cast<double>(f.Text.size()) / (1024 * 1024);
    // Rates are megabytes of text over the median seconds: a 20 MB text loaded in 0.2 s gives 100.
    state.counters["load_MBps"] = mb / l;
    state.counters["parse_MBps"] = mb / p;
    state.counters["inflate_pct"] = 100 * i / l;
    state.counters["split_pct"] = 100 * s / l;
    state.counters["lookup_pct"] = 100 * k / l;
    // build_pct is the parse less splitting and lookups. With l = 0.2 s, p = 0.15 s, s = 0.03 s
    // and k = 0.02 s it is 100 × 0.10 / 0.2 = 50.
    state.counters["build_pct"] = 100 * (p - s - k) / l;
    // The lookup time is spread over one lookup per line: 0.02 s over a million keys gives 20 ns.
    state.counters["ns_per_lookup"] = k * 1e9 / static_cast<double>(keys.size());
}
// Seven iterations, an odd count, so each median is one measured value.
BENCHMARK(BM_LoadDefinitionBreakdown)->Unit(benchmark::kMillisecond)->Iterations(7);

// ---------------------------------------------------------------------------
// Allocations and memory

// Every key of the table, in three spellings, and a few unknown ones.
int64_t FindKeyAllocations() {
    // Each key appears as written, in lowercase, and in lowercase with its own first letter, so
    // FindKey must ignore case to find all three. The five extra names must all miss, or found
    // will not equal three times the table size.
    std::vector<std::string> names;
    for (const TKeyEntry& e : KeyTable()) {
        std::string lower = e.Key;
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        std::string mixed = lower;
        mixed[0] = e.Key[0];
        names.insert(names.end(), {e.Key, lower, mixed});
    }
    names.insert(names.end(), {"NOSUCHKEY=", "", "=", "OBJECTTYPE",
                               "A_VERY_LONG_KEY_NAME_THAT_"
                               "NO_TABLE_ENTRY_HAS_AT_ALL="});
    FindKey("TITLE="); // the first call builds the index
    size_t found = 0;
    // Only the lookups are counted. The result is their allocation count when exactly three hits
    // per key were found, and -1 otherwise.
    gAllocs.Start();
    for (const std::string& name : names)
        found += FindKey(name) != nullptr;
    gAllocs.Stop();
    benchmark::DoNotOptimize(found);
    return found == KeyTable().size() * 3 ? gAllocs.Count : -1;
}

// field is given without its colon; atoll skips the spaces after the colon, so "VmRSS:   123456
// kB" gives 123456. The result is -1 when no line matches.
int64_t StatusKB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atoll(line.c_str() + n + 1);
    return -1;
}

// One load in a forked child: how far its peak resident size rises above
// what it started with. The child hands back unused heap first, so memory
// the parent freed earlier does not hide the load's own. -1 on failure.
double PeakRssGrowthMB() {
    int fds[2];
    // The pipe carries one int64_t, a count of kilobytes, from the child to the parent.
    if (::pipe(fds) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::close(fds[0]);
        int64_t grown = -1;
        TEmbeddedStore store;
        if (store.OpenStore(Definition().File->Path) == 0) {
            ::malloc_trim(0);
            int64_t before = StatusKB("VmRSS");
            // "5" starts the peak again from the current size; where that is
            // not supported the peak stays the parent's, far above.
            std::ofstream("/proc/self/clear_refs") << "5";
            // The load runs only if the peak really was reset, that is if VmHWM is at most 1024 kB
            // above the current size; otherwise grown stays -1.
            if (StatusKB("VmHWM") <= before + 1024) {
                TPublicationModel model;
                if (LoadDefinition(store, TDefinitionOptions{}, model) && LoadedWhole(model))
                    grown = StatusKB("VmHWM") - before;
            }
        }
        // _exit skips static destructors, so the child's copy of the fixture does not unlink the
        // store file the parent still uses. The exit status tells whether the value was written.
        ssize_t put = ::write(fds[1], &grown, sizeof grown);
        ::_exit(put == sizeof grown ? 0 : 1);
    }
    ::close(fds[1]);
    int64_t grown = -1;
    // A short read, as when the child fails before writing, leaves -1. The parent then reaps the
    // child and turns kilobytes into megabytes.
    if (::read(fds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return grown < 0 ? -1 : static_cast<double>(grown) / 1024;
}

// Not a timing: the counters are the result. allocs_per_line counts every
// allocation of one LoadDefinition; model_MB is the heap the model holds
// after it, heap_peak_MB the heap's peak during it, rss_peak_MB the rise of
// the resident size in a fresh child.
void BM_LoadDefinitionMemory(benchmark::State& state) {
    const TDefinitionFixture& f = Definition();
    TEmbeddedStore store;
    OpenDefinitionStore(store, state);
    // This runs before the loop, in its own counting window, and the load's window below starts
    // from zero again.
    int64_t findKeyAllocs = FindKeyAllocations();
    for (auto _ : state) {
        auto model = std::make_unique<TPublicationModel>();
        // Only LoadDefinition is inside the window. The model is created before Start and
        // destroyed after Stop, so Live at the end is the heap the finished model holds.
        gAllocs.Start();
        bool ok = LoadDefinition(store, TDefinitionOptions{}, *model);
        gAllocs.Stop();
        if (!ok || !LoadedWhole(*model)) {
            state.SkipWithError("the definition did not load whole");
            return;
        }
    }
    // The child is forked after the measured load and runs one more load of its own.
    double rss = PeakRssGrowthMB();
    state.counters["findkey_allocs"] = static_cast<double>(findKeyAllocs);
    // With a single iteration, these counters describe that one measured load.
    state.counters["allocs_per_line"] =
        static_cast<double>(gAllocs.Count) / static_cast<double>(f.Lines);
    state.counters["allocs_per_load"] = static_cast<double>(gAllocs.Count);
    state.counters["model_MB"] = static_cast<double>(gAllocs.Live) / (1024 * 1024);
    state.counters["heap_peak_MB"] = static_cast<double>(gAllocs.Peak) / (1024 * 1024);
    state.counters["rss_peak_MB"] = rss;
    state.counters["text_MB"] = static_cast<double>(f.Text.size()) / (1024 * 1024);
    // findkey_allocs must be 0: any allocation, or -1 from a missed key, fails the benchmark, and
    // so does a child that could not measure.
    if (findKeyAllocs != 0)
        state.SkipWithError("FindKey allocated or missed a key");
    else if (rss < 0)
        state.SkipWithError("the child could not measure its resident size");
}
BENCHMARK(BM_LoadDefinitionMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
