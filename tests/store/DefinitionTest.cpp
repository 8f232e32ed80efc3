/*
 * Tests the publication definition reader: the key table and value parsers, the CR LF line reader
 * with its progress callback, and ParseDefinitionText, which turns key=value lines into a
 * TPublicationModel of settings, pages, objects and menus. Most tests go through Parse, which
 * fills TDefinitionOptions so a case can pick the run mode, the publication type and a warning
 * sink. The last tests use LoadDefinition, which reads the definition record from a
 * TEmbeddedStore. A compiled store and a hand-built store must load to equal models, and a missing
 * or damaged record must make the load fail. Other cases feed huge, repeated or random input to
 * check that parsing stays bounded and keeps going.
 */
#include "store/Definition.h"
#include "Compiler.h"
#include "StoreWriter.h"
#include "common/TextUtils.h"
#include "store/EmbeddedStore.h"
#include "support/HandStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <set>
#include <unordered_set>

using namespace qv;

namespace {

// Parses into a fresh model with the given options; warnings stays null unless a test wants the
// line numbers of lines that were ignored.
TPublicationModel Parse(std::string_view text, TRunMode mode = kRunNormal, uint8_t pubType = 0,
                        std::vector<TDefinitionWarning>* warnings = nullptr) {
    TDefinitionOptions options;
    options.RunMode = mode;
    options.PubType = pubType;
    options.Warnings = warnings;
    TPublicationModel model;
    ParseDefinitionText(text, options, model);
    return model;
}

// Collects every line the reader yields, so tests can compare where lines are split.
std::vector<std::string> ReadLines(const std::string& text) {
    TDefinitionLineReader reader = TDefinitionLineReader::FromText(text);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.ReadLine(line))
        lines.emplace_back(line);
    return lines;
}

} // namespace

TEST(DefinitionKeys, TableAndLookup) {
    // The table holds exactly 234 keys, and the loop checks that no key appears twice.
    EXPECT_EQ(KeyTable().size(), 234u);
    std::set<std::string> keys;
    for (const TKeyEntry& e : KeyTable())
        EXPECT_TRUE(keys.insert(e.Key).second) << e.Key;
    // FindKey ignores case but matches the whole key with its trailing "=", so "TITLE" fails;
    // marker keys such as MASTERPAGE have no "=".
    ASSERT_NE(FindKey("title="), nullptr);
    EXPECT_EQ(FindKey("Title=")->Code, kCodeTitle);
    EXPECT_EQ(FindKey("TITLE"), nullptr); // keys keep their "="
    EXPECT_EQ(FindKey("masterpage")->Kind, kKeyMarker);
    EXPECT_EQ(FindKey("L_OK=")->Code, 800);
    EXPECT_EQ(FindKey("L_DONWLOADFILE=")->Code, 833);
    EXPECT_EQ(FindKey("L_PLEASEWAIT=")->Code, 834);
    EXPECT_EQ(FindKey("CHANGINGACTION=")->Kind, kKeyInteger);
    EXPECT_EQ(FindKey("USEINTERNALLOOP=")->Group, TKeyGroup::kObject);
    EXPECT_EQ(FindKey("PGEXITACTION=")->Group, TKeyGroup::kPage);
    // FindCode is the reverse lookup, from a numeric code back to its table entry.
    EXPECT_EQ(FindCode(906)->Key, std::string("EXITBOXIMAGE="));
}

TEST(DefinitionKeys, ValueConversions) {
    struct TCase {
        const char* Text;
        bool Ok;
        int32_t Value;
    };
    // The accepted forms are leading spaces, a sign, and hex written with "$", "x", "X" or "0x".
    // Values up to 4294967295 wrap into int32, so "$FFFFFFFF" and "4294967295" both give -1, while
    // 4294967296 fails. Trailing spaces, fractions, and a sign or prefix with no digits also fail.
    const TCase cases[] = {
        {"42", true, 42},
        {"  -7", true, -7},
        {"+3", true, 3},
        {"$1F", true, 31},
        {"x1f", true, 31},
        {"X10", true, 16},
        {"0x10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"4294967295", true, -1},
        {"-2147483633", true, -2147483633},
        {"4294967296", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"12 ", false, 0},
        {"$", false, 0},
        {"1.5", false, 0},
        {"-", false, 0},
        {"0x", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        int32_t v = 0;
        EXPECT_EQ(ParseDefinitionInt(c.Text, v), c.Ok);
        // On failure only the return value is checked, never the output.
        if (c.Ok) {
            EXPECT_EQ(v, c.Value);
        }
    }
    // The result is true only for "Yes" in any case, with nothing around it; "Y", "True", "1" and
    // padded forms are all false.
    EXPECT_TRUE(ParseDefinitionBool("Yes"));
    EXPECT_TRUE(ParseDefinitionBool("yES"));
    for (const char* no : {"Y", "True", " Yes", "Yes ", "1", ""})
        EXPECT_FALSE(ParseDefinitionBool(no)) << no;
}

TEST(DefinitionReader, LinesEndOnlyAtCrLf) {
    // Only CR LF ends a line. A lone CR or LF stays inside the line, an empty line between two CR
    // LF pairs is kept, and a final CR LF adds no empty line.
    EXPECT_EQ(ReadLines("a\r\nb\rc\nd\r\n\r\ne"),
              (std::vector<std::string>{"a", "b\rc\nd", "", "e"}));
    EXPECT_EQ(ReadLines("only"), (std::vector<std::string>{"only"}));
    EXPECT_EQ(ReadLines("x\r\n"), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(ReadLines("").empty());
    // A CR LF split across two 2048-byte chunks, and a long line over many.
    std::string first(2047, 'a');
    std::string big(5000, 'b');
    EXPECT_EQ(ReadLines(first + "\r\n" + big + "\r\nz"),
              (std::vector<std::string>{first, big, "z"}));
}

TEST(DefinitionReader, ReportsProgressByBytesRead) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "TITLE=line " + std::to_string(i) + "\r\n";
    std::vector<int> seen;
    TDefinitionOptions options;
    options.Progress = [&](int p) { seen.push_back(p); };
    TPublicationModel model;
    ParseDefinitionText(text, options, model);
    // Progress is reported once per 2048-byte chunk, which is ceil(n / 2048) calls for n bytes
    // (5000 bytes would give 3). The values rise and the last one is 100.
    ASSERT_EQ(seen.size(), (text.size() + 2047) / 2048);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(model.Settings.Title, "line 999");
}

TEST(Definition, HeaderKeysAndTheirConversions) {
    // The key name may carry spaces around it (AUTHOR), but the value keeps its own leading
    // spaces. "\x62" and "\x42" are written as separate escapes because a hex escape would
    // otherwise swallow the following b or B as another hex digit. NOSUCHKEY is skipped.
    TPublicationModel m = Parse("title=  Spaced Title\r\n"
                                "TITLE=\r\n" // an empty value leaves the title as it was
                                "  AUTHOR   =Ann\r\n"
                                "SCREENWIDTH=800\r\n"
                                "SCREENHEIGHT=oops\r\n" // malformed: reads as 0
                                "SCREENCOLORS=24\r\n"
                                "CACHESIZE=500\r\n"
                                "ALLOWESC=no\r\n"
                                "SHOWERRORS=YES\r\n"
                                "STARTUPACTION=SetVar \"a\" \"1\"\xB6GotoPage \"Two\"\r\n"
                                "SUBROUTINEACTION=:Sub\xB6Return\r\n"
                                "EXTRACTOP=$8C\r\n"
                                "EMBEDDEDFILES=a.txt=C:\\a.txt\xB6\x62.txt=C:\\b.txt\r\n"
                                "NOSUCHKEY=1\r\n"
                                "L_OK=OK\r\n"
                                "L_PLEASEWAIT=Please wait...\r\n");
    const TPublicationSettings& s = m.Settings;
    EXPECT_EQ(s.Title, "  Spaced Title");
    EXPECT_EQ(s.Author, "Ann");
    EXPECT_EQ(s.ScreenWidth, 800);
    EXPECT_EQ(s.ScreenHeight, 0);
    // A colour depth of 24 is not taken, while 256 is.
    EXPECT_FALSE(s.ScreenColors.has_value());
    // The cache size is limited: 500 reads as 100, and -5 reads as 1.
    EXPECT_EQ(s.CacheSize, 100);
    EXPECT_FALSE(s.AllowEsc);
    EXPECT_TRUE(s.ShowErrors);
    // In action values each \xB6 byte becomes CR LF; in EMBEDDEDFILES it is kept as it is.
    EXPECT_EQ(s.StartupAction, "SetVar \"a\" \"1\"\r\nGotoPage \"Two\"");
    EXPECT_EQ(s.SubroutineAction, ":Sub\r\nReturn");
    // "$8C" goes through the hex form and gives 140.
    EXPECT_EQ(s.ExtractOp, 140);
    EXPECT_EQ(s.EmbeddedFiles, "a.txt=C:\\a.txt\xB6\x62.txt=C:\\b.txt"); // a list, not an action
    // L_ keys fill language texts; a text that was never set comes back empty.
    EXPECT_EQ(m.LanguageText(kTextOk), "OK");
    EXPECT_EQ(m.LanguageText(kTextPleaseWait), "Please wait...");
    EXPECT_EQ(m.LanguageText(kTextCancel), ""); // no built-in texts

    EXPECT_EQ(Parse("SCREENCOLORS=256\r\nCACHESIZE=0").Settings.ScreenColors, 256);
    EXPECT_EQ(Parse("CACHESIZE=-5").Settings.CacheSize, 1);
    // A default-constructed TPublicationSettings starts with these values.
    TPublicationSettings defaults;
    EXPECT_EQ(defaults.WindowProps, 31);
    EXPECT_EQ(defaults.ShapeTransColor, 536870912);
    EXPECT_TRUE(defaults.UseUpdateTimer);
}

TEST(Definition, RunModeOverrides) {
    const char* text =
        "WINDOWSTYLE=2\r\nWINDOWORDER=0\r\nWINDOWPROPS=31\r\nMOUSEEXIT=Yes\r\nNOCTRLALTDEL=No";
    struct TCase {
        TRunMode Mode;
        int Style, Order, Props;
        bool MouseExit, NoCtrlAltDel;
    };
    // The run mode overrides the window keys in the text. Saver modes with no argument or in
    // configure force style 0 and props 13. Only show mode turns on MouseExit and NoCtrlAltDel,
    // even though the text sets MOUSEEXIT=Yes and NOCTRLALTDEL=No; normal and preview keep the
    // text's window values.
    const TCase cases[] = {
        {kRunNormal, 2, 0, 31, false, false},         {kRunSaverNoArgument, 0, 0, 13, false, false},
        {kRunSaverConfigure, 0, 0, 13, false, false}, {kRunSaverShow, 1, 1, 31, true, true},
        {kRunSaverPreview, 2, 0, 31, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        const TPublicationSettings s = Parse(text, c.Mode).Settings;
        EXPECT_EQ(s.WindowStyle, c.Style);
        EXPECT_EQ(s.WindowOrder, c.Order);
        EXPECT_EQ(s.WindowProps, c.Props);
        EXPECT_EQ(s.MouseExit, c.MouseExit);
        EXPECT_EQ(s.NoCtrlAltDel, c.NoCtrlAltDel);
    }
}

TEST(Definition, PageNamesAreMadeUnique) {
    TPublicationModel m =
        Parse("NEWPAGE=Chapter\r\nNEWPAGE=chapter\r\nNEWPAGE=Page 2\r\nNEWPAGE=Page 2\r\n"
              "NEWPAGE=My Page 2\r\nNEWPAGE=My Page 2\r\nNEWPAGE=Chapter\r\n");
    std::vector<std::string> names;
    for (const TDefPage& p : m.Pages)
        names.push_back(p.Name);
    // Page 0 always exists with an empty name. A duplicate name, compared ignoring case, takes the
    // lowest free number from 1 upward. "chapter" clashes with "Chapter" and becomes "chapter1".
    // The last "Chapter" finds "Chapter1" taken by "chapter1", so it becomes "Chapter2".
    EXPECT_EQ(names, (std::vector<std::string>{"", "Chapter", "chapter1", "Page 2", "Page1",
                                               "My Page 2", "My Page 1", "Chapter2"}));
    auto none = [](std::string_view) { return true; };
    // When the check reports every candidate as taken, the name comes back unchanged.
    EXPECT_EQ(UniquePageName("Full", 3, none), "Full"); // nothing free: unchanged
}

// The load names pages as UniquePageName asked page by page would, and
// many pages of one name take no longer than as many different names.
TEST(Definition, RepeatedPageNames) {
    const char* const wanted[] = {"Page",   "page 2",    "Page",    "Page1",     "Page",
                                  "Page 3", "My Page 3", "my page", "My Page 1", "Page"};
    std::string text;
    std::vector<std::string> expected{""};
    // Uses the same ANSI case-insensitive comparison the loader uses; it starts with "" for page
    // 0.
    std::unordered_set<std::string, TAnsiCaseHash, TAnsiCaseEqual> names{""};
    for (int i = 0; i < 1000; ++i) {
        const char* name = wanted[i % std::size(wanted)];
        text += std::string("NEWPAGE=") + name + "\r\n";
        // Page i's expected name is what UniquePageName gives for its index and the names chosen
        // so far.
        expected.push_back(UniquePageName(name, expected.size(),
                                          [&](std::string_view n) { return names.count(n) > 0; }));
        names.insert(expected.back());
    }
    TPublicationModel m = Parse(text);
    std::vector<std::string> got;
    for (const TDefPage& p : m.Pages)
        got.push_back(p.Name);
    EXPECT_EQ(got, expected);

    std::string same;
    for (int i = 0; i < 5000; ++i)
        same += "NEWPAGE=Page\r\n";
    m = Parse(same);
    // 5000 copies of one name give page 0 plus 5000 pages: the first keeps "Page" and the rest
    // take Page1 to Page4999.
    ASSERT_EQ(m.Pages.size(), 5001u);
    EXPECT_EQ(m.Pages.back().Name, "Page4999");
}

TEST(Definition, PagesObjectsAndNesting) {
    std::vector<TDefinitionWarning> warnings;
    TPublicationModel m =
        Parse("PAGECOLOR=1\r\n" // 1: before any page
              "X=5\r\n"         // 2: before any page
              "MASTERPAGE\r\n"
              "PAGECOLOR=255\r\n"
              "OBJECTTYPE=5\r\nNAME=Frame\r\n"
              "NEWPAGE=One\r\n"
              "NAME=Nobody\r\n" // 8: no object yet
              "PGENTERACTION=A\xB6\x42\r\n"
              "OBJECTTYPE=3\r\nNAME=Button\r\nTEXT=Line1\xB6Line2\r\nTEXT=\r\nX=10\r\n"
              "OBJECTTYPE=20\r\nNAME=Group\r\nGROUPBEGIN\r\n"
              "OBJECTTYPE=8\r\nNAME=Inner\r\n"
              "OBJECTTYPE=21\r\nCONTAINERBEGIN\r\nOBJECTTYPE=24\r\nNAME=Deep\r\nCONTAINEREND\r\n"
              "GROUPEND\r\n"
              "VISIBLE=No\r\n" // goes to the group
              "OBJECTTYPE=25\r\nNAME=Lost\r\n"
              "OBJECTTYPE=24\r\n"
              "PAGECOLOR=65280\r\n",
              kRunNormal, 0, &warnings);

    ASSERT_EQ(m.Pages.size(), 2u);
    // MASTERPAGE directs the following keys to page 0, so the frame object and PAGECOLOR=255 land
    // there; Find looks up a stored key by its numeric code.
    const TDefPage& master = m.Pages[0];
    EXPECT_EQ(master.Find(28)->Int, 255);
    ASSERT_EQ(master.Objects.size(), 1u);
    EXPECT_EQ(master.Objects[0].Find(98)->Text, "Frame");

    const TDefPage& one = m.Pages[1];
    EXPECT_EQ(one.Name, "One");
    EXPECT_EQ(one.Find(54)->Text, "A\r\nB");
    // A page key after the objects still goes to the page and replaces nothing else.
    EXPECT_EQ(one.Find(28)->Int, 65280);
    ASSERT_EQ(one.Objects.size(), 3u);
    const TDefObject& button = one.Objects[0];
    EXPECT_EQ(button.Type, 3);
    EXPECT_EQ(button.Find(26)->Text, "Line1\r\nLine2"); // the empty TEXT= changed nothing
    EXPECT_EQ(button.Find(6)->Int, 10);
    const TDefObject& group = one.Objects[1];
    EXPECT_EQ(group.Type, 20);
    EXPECT_FALSE(group.Find(102)->Bool());
    // GROUPBEGIN and CONTAINERBEGIN make the last object a parent, and the matching end goes back
    // up one level.
    ASSERT_EQ(group.Children.size(), 2u);
    EXPECT_EQ(group.Children[0].Find(98)->Text, "Inner");
    ASSERT_EQ(group.Children[1].Children.size(), 1u);
    EXPECT_EQ(group.Children[1].Children[0].Find(98)->Text, "Deep");
    EXPECT_EQ(one.Objects[2].Type, 24); // type 25 made no object, so its NAME was dropped
    EXPECT_EQ(one.Objects[2].Find(98), nullptr);
    EXPECT_EQ(m.LinkedArticles, 2);

    std::vector<int32_t> lines;
    for (const TDefinitionWarning& w : warnings)
        lines.push_back(w.Line);
    EXPECT_EQ(lines, (std::vector<int32_t>{1, 2, 8, 27, 28}));
}

TEST(Definition, DeepOrUnbalancedBlocksStayBounded) {
    std::string text = "NEWPAGE=P\r\n";
    for (int i = 0; i < 5000; ++i)
        text += "OBJECTTYPE=20\r\nGROUPBEGIN\r\n";
    text += "GROUPEND\r\nGROUPEND\r\nGROUPEND\r\n"; // more ends than a page has blocks is harmless
    for (int i = 0; i < 10; ++i)
        text += "CONTAINEREND\r\nGROUPEND\r\n";
    text += "NEWPAGE=Q\r\nOBJECTTYPE=2\r\n";
    TPublicationModel m = Parse(text);
    // Pages 0, P and Q: the unbalanced ends did not stop the second NEWPAGE, and Q's object sits
    // at top level.
    ASSERT_EQ(m.Pages.size(), 3u);
    size_t depth = 0;
    // Follows the last child down to measure how deep the kept nesting goes; it stays below 300
    // levels.
    for (const TDefObject* o = &m.Pages[1].Objects[0]; !o->Children.empty();
         o = &o->Children.back())
        ++depth;
    EXPECT_LT(depth, 300u);
    EXPECT_EQ(m.Pages[2].Objects.size(), 1u);
}

TEST(Definition, MenuBlocks) {
    const char* text =
        "MENUBEGIN\r\n"
        "MENUNAME=File\r\nMENUTEXT=&File\r\n"
        "MENUBEGIN\r\n"
        "MENUNAME=Quit\r\nMENUACTION=SetVar \"a\" "
        "\"1\"\xB6\x45xit\r\nMENUSTATE=3\r\nMENUVAR=Checked\r\n"
        "MENUEND\r\n"
        "MENUNAME=Help\r\n"
        "MENUEND\r\n"
        "TRAYMENUBEGIN\r\nMENUNAME=Show\r\nMENUBEGIN\r\nMENUNAME=Sub\r\nMENUEND\r\nMENUEND\r\n"
        "NEWPAGE=One\r\n";
    // A top-level MENUBEGIN adds a main-menu item, and a nested one fills that item's submenu. The
    // main menu ends with File and Help, with Quit under File.
    TPublicationModel normal = Parse(text);
    ASSERT_TRUE(normal.HasMainMenu);
    ASSERT_EQ(normal.MainMenu.size(), 2u); // the tray block did not leak into the main menu
    EXPECT_FALSE(normal.HasTrayMenu);
    const TDefMenuItem& quit = normal.MainMenu[0].Items.at(0);
    EXPECT_EQ(quit.Find(kCodeMenuName)->Text, "Quit");
    EXPECT_EQ(quit.Find(kCodeMenuAction)->Text, "SetVar \"a\" \"1\"\r\nExit");
    EXPECT_EQ(quit.Find(955)->Int, 3);
    EXPECT_EQ(quit.Find(957)->Text, "Checked"); // read as a name
    EXPECT_EQ(normal.Pages.size(), 2u);

    // With publication type 2 the tray block fills TrayMenu; with type 0 it is read and dropped.
    TPublicationModel tray = Parse(text, kRunNormal, 2);
    ASSERT_TRUE(tray.HasTrayMenu);
    ASSERT_EQ(tray.TrayMenu.size(), 1u);
    EXPECT_EQ(tray.TrayMenu[0].Items.at(0).Find(kCodeMenuName)->Text, "Sub");
}

TEST(Definition, GarbageNeverStopsTheLoad) {
    std::string noise;
    uint32_t x = 7;
    for (int i = 0; i < 20000; ++i)
        noise += static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    TPublicationModel m = Parse(noise + "\r\nTITLE=After the noise\r\nNEWPAGE=Last\r\n");
    EXPECT_EQ(m.Settings.Title, "After the noise");
    EXPECT_EQ(m.Pages.back().Name, "Last");
}

TEST(Definition, CompiledAndHandBuiltPublicationsLoadAlike) {
    const std::string def = "TITLE=Same\r\nSTARTUPACTION=A\xB6\x42\r\nMASTERPAGE\r\nNEWPAGE="
                            "One\r\nOBJECTTYPE=3\r\nNAME=B\r\n";
    // The compiler takes its source in UTF-8 with LF line ends and "¶".
    qvtest::TTempDir src;
    // The same definition, but written in the compiler's form: LF line ends and the ¶ as its two
    // UTF-8 bytes. The hand-built record below holds it uncompressed.
    src.Write("publication.pub",
              "TITLE=Same\nSTARTUPACTION=A\xC2\xB6\x42\nMASTERPAGE\nNEWPAGE=One\n"
              "OBJECTTYPE=3\nNAME=B\n");
    TStoreWriter compiled = CompilePublication(src.Str(), {});
    qvtest::THandStore hand;
    hand.NormalHeader();
    hand.Record("runtime.pub", 1, def); // stored, as a hand-built file may have it

    TPublicationModel models[2];
    const std::string files[2] = {compiled.Build(0), hand.Finish()};
    for (int i = 0; i < 2; ++i) {
        TEmbeddedStore store;
        ASSERT_EQ(store.OpenStore(MemorySource(files[i]), "p.exe", "", {}), 0);
        ASSERT_TRUE(LoadDefinition(store, {}, models[i]));
        // Once LoadDefinition succeeds, the definition record can no longer be found.
        EXPECT_EQ(store.FindEmbedded("RUNTIME.PUB"), nullptr); // hidden once loaded
    }
    EXPECT_EQ(models[0], models[1]);
    EXPECT_EQ(models[0].Settings.StartupAction, "A\r\nB");
    EXPECT_EQ(models[0].Pages[1].Objects.at(0).Find(98)->Text, "B");
}

TEST(Definition, MissingOrDamagedDefinitionFails) {
    qvtest::THandStore none;
    none.NormalHeader();
    none.Record("other.txt", 8, "x");
    qvtest::THandStore damaged;
    damaged.NormalHeader();
    // The store still opens; only LoadDefinition fails, because the record is absent or cannot be
    // inflated.
    damaged.RawRecord("RUNTIME.PUB", 1, 5000, 0, 100); // claims a zlib stream that is not there
    for (const qvtest::THandStore* h : {&none, &damaged}) {
        TEmbeddedStore store;
        ASSERT_EQ(store.OpenStore(MemorySource(h->Finish()), "p.exe", "", {}), 0);
        TPublicationModel model;
        EXPECT_FALSE(LoadDefinition(store, {}, model));
    }
}
