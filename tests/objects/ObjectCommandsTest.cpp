// The object commands played from scripts on the offscreen platform: what
// each does to objects, variables and pixels, and every failure it reports.
#include "objects/buttons/QuarvelPushBtn.h"
#include "objects/commands/CommandValues.h"
#include "objects/containers/Containers.h"
#include "objects/inputs/ListObjects.h"
#include "objects/inputs/QuarvelEditField.h"
#include "objects/inputs/QuarvelTrackBar.h"
#include "objects/pictures/QuarvelAnimator.h"
#include "objects/shapes/QuarvelShapes.h"
#include "objects/timer/QuarvelTimer.h"
#include "support/Play.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

using namespace qv;
using qvtest::Find;
using qvtest::Lines;
using qvtest::Obj;
using qvtest::PngBytes;
using qvtest::TPlay;

namespace {

// Page One holds one object of most types; page Two one rectangle.
std::string Publication() {
    // Builds the publication text one CRLF-ended line at a time, with each Obj call adding one
    // object of the given type number and its settings. The tests rely on this layout. Box
    // (10,10,40,30) and Over (30,20,40,30) overlap around (35,25), and Over comes later, so it
    // covers Box there. Button sits inside GROUPBEGIN/GROUPEND under Set, so its X and Y count
    // from Set's corner. Rule's end points (10,150) and (60,140) give a bounding box of left 10,
    // top 140, width 50 and height 10.
    return "TITLE=Commands\r\nSCREENWIDTH=300\r\nSCREENHEIGHT=200\r\n"
           "NEWPAGE=One\r\nPAGECOLOR=16777215\r\n" +
           Obj(5,
               {"NAME=Box", "X=10", "Y=10", "W=40", "H=30", "FILLCOLOR=16711680", "LINEWIDTH=0"}) +
           Obj(5, {"NAME=Over", "X=30", "Y=20", "W=40", "H=30", "FILLCOLOR=65280", "LINEWIDTH=0"}) +
           Obj(10, {"NAME=List", "X=200", "Y=0", "W=100", "H=80",
                    "TEXT=" + Lines({"Pear", "apple", "Fig"}), "VARNAME=Fruit"}) +
           Obj(10, {"NAME=Many", "X=200", "Y=90", "W=100", "H=60",
                    "TEXT=" + Lines({"a", "b", "c", "d"}), "MULTISELECT=Yes"}) +
           Obj(11, {"NAME=Combo", "X=200", "Y=160", "W=100", "H=20", "TEXT=" + Lines({"x", "y"}),
                    "VARNAME=Pick"}) +
           Obj(9, {"NAME=Field", "X=80", "Y=100", "W=100", "H=24", "TEXT=hello world"}) +
           Obj(15, {"NAME=Tick", "INTERVAL=100000", "AUTOSTART=No", "VARNAME=Elapsed"}) +
           Obj(16, {"NAME=Level", "X=0", "Y=170", "W=150", "H=20", "MIN=0", "MAX=100",
                    "INITSTATE=50", "VARNAME=Level"}) +
           Obj(4, {"NAME=Pic", "X=80", "Y=60", "W=30", "H=30", "FILENAME=red.png"}) +
           Obj(7, {"NAME=Rule", "X1=10", "Y1=150", "X2=60", "Y2=140", "LINEWIDTH=2"}) +
           Obj(20, {"NAME=Set", "X=120", "Y=10", "W=60", "H=40"}) + "GROUPBEGIN\r\n" +
           Obj(3, {"NAME=Button", "X=10", "Y=5", "W=40", "H=20", "TEXT=Go"}) + "GROUPEND\r\n" +
           Obj(19, {"NAME=Anim", "X=0", "Y=120", "W=20", "H=20"}) +
           Obj(14, {"NAME=Web", "X=0", "Y=0", "W=5", "H=5", "VISIBLE=No"}) +
           Obj(8, {"NAME=Label", "X=120", "Y=130", "W=60", "H=20", "TEXT=Hi"}) + "NEWPAGE=Two\r\n" +
           Obj(5, {"NAME=Far", "X=10", "Y=10", "W=20", "H=20", "FILLCOLOR=255"}) +
           Obj(2, {"NAME=Story", "X=50", "Y=50", "W=100", "H=80"});
}

// Supplies one 6x4 image filled with red, stored as PNG under the name red.png. Pic loads it
// through FILENAME, which is where the ImageWidth 6 and ImageHeight 4 answers come from.
std::vector<std::pair<std::string, std::string>> Files() {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    return {{"red.png", PngBytes(image)}};
}

// Script lines as a run takes them.
std::string Script(std::initializer_list<std::string> lines) {
    // Ends every line with CRLF, the last one included, so several commands can be given to one
    // Run call.
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

} // namespace

TEST(ObjectCommandValues, NumbersColorsStylesAndCharsets) {
    // WholeParam trims surrounding spaces and returns 0 for text with trailing junk, for text too
    // large for 32 bits and for empty text.
    EXPECT_EQ(WholeParam(" 42 "), 42);
    EXPECT_EQ(WholeParam("-7"), -7);
    EXPECT_EQ(WholeParam("12abc"), 0);
    EXPECT_EQ(WholeParam("99999999999"), 0);
    EXPECT_EQ(WholeParam(""), 0);
    // Colour parts are packed with the first number in the low byte: "0,128,255" gives 0xFF8000.
    // "1,2" leaves the third part 0. "300" in one part is held to 255. A single plain number
    // passes through unchanged. Unknown names, non-numbers, four parts or empty text give no
    // value.
    const std::pair<const char*, std::optional<int32_t>> colours[] = {
        {"0,128,255", 0xFF8000},   {"Red", 0x0000FF},
        {"red", 0x0000FF},         {"12", 12},
        {"1,2", 0x000201},         {"btnface", int32_t(0xFF00000F)},
        {"Mauve", std::nullopt},   {"1,x,3", std::nullopt},
        {"1,2,3,4", std::nullopt}, {"", std::nullopt},
        {"300,0,0", 255},
    };
    for (const auto& [text, value] : colours)
        EXPECT_EQ(ColorParam(text), value) << text;
    // The pairs show bold 1, italic 2, underline 4 and strikeout 8. Either '+' or ',' can separate
    // the names, case is ignored, and "plain" sets none.
    EXPECT_EQ(FontStyleParam("underline+Bold"), 1 | 4);
    EXPECT_EQ(FontStyleParam("StrikeOut,ITALIC"), 2 | 8);
    EXPECT_EQ(FontStyleParam("plain"), 0);
    // Charset names are matched without regard to case, and a plain number passes through
    // unchanged.
    EXPECT_EQ(CharsetParam("ansi_charset"), 0);
    EXPECT_EQ(CharsetParam("204"), 204);
    EXPECT_EQ(CharsetParam("cyrillic"), 1);
}

// Every failure text, and which commands clear LastError first: each
// script starts with a failed lookup, so a command that does not clear it
// leaves that text.
TEST(ObjectCommands, ErrorTextsAndLastErrorClearing) {
    TPlay play(Publication(), Files());
    // The text left by the failed ShowObject on "Gone" that starts every script; a command that
    // does not clear LastError leaves exactly this.
    const std::string stale = "\"Gone\"||This object does not exist.";
    const std::pair<const char*, std::string> cases[] = {
        {"ShowObject \"Nope\" \"\" \"\"", "\"Nope\"||This object does not exist."},
        {"MoveObject \"\" \"1\" \"1\"", "\"\"||This object does not exist."},
        {"GetObjectInfo \"Box\" \"Position\" \"V\"",
         "Position||This is not a valid object info type."},
        {"GetObjectInfo \"Nope\" \"left\" \"V\"", "\"Nope\"||This object does not exist."},
        {"SetObjectCaption \"Box\" \"x\"", "Object does not have a caption."},
        {"SetObjectFileName \"Box\" \"x.png\"", "Object does not have a file name."},
        {"BrowserPrint \"Web\"", "Action requires visible object."},
        {"SizeObject \"Box\" \"-5\" \"10\"", "The size of an object cannot be negative."},
        // Type-specific commands on another type: cleared, nothing else.
        {"ListBoxAddItem \"Box\" \"1\" \"x\"", ""},
        {"TimerStart \"List\" \"10\"", ""},
        {"FlashPlay \"Box\" \"1\"", ""},
        {"SetObjectFill \"Box\" \"Red\" \"\" \"\"", ""},
        // Show, hide, enable, move and info keep the last error.
        {"EnableObject \"Box\"", stale},
        {"MoveObject \"Box\" \"10\" \"10\"", stale},
        {"GetObjectInfo \"Box\" \"Left\" \"V\"", stale},
    };
    for (const auto& [line, expected] : cases) {
        // Both lines run in one script, so each case sees the stale error first and then whatever
        // its own command wrote over it or left.
        play.Run(Script({"ShowObject \"Gone\" \"\" \"\"", line}));
        EXPECT_EQ(play.Var("LastError"), expected) << line;
    }
    // The mistyped ListBoxAddItem on Box must not have reached List, which still holds its three
    // items.
    EXPECT_EQ(Find<TQuarvelListBox>(play, "List")->ItemCount(), 3);
}

TEST(ObjectCommands, GetObjectInfoReadsEveryItem) {
    TPlay play(Publication(), Files());
    // Over is disabled and Box hidden first, so the Visible and Enabled items have a False answer
    // to report.
    play.Run(Script({"SetObjectCaption \"Field\" \"hello world\"", "DisableObject \"Over\"",
                     "HideObject \"Box\" \"\" \"\""}));
    auto* field = Find<TQuarvelEditField>(play, "Field");
    auto* line = field->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    // Selects "world", five characters from index 6 of "hello world". Qt leaves the cursor at 11,
    // the end of the selection, and the CursorPosition item below reports 12 for it.
    line->setSelection(6, 5);
    // Each row gives object, item name and expected variable text. Item names match in any case.
    // Button's AbsLeft 130 is Set's 120 plus its own 10, and AbsTop 15 is 10 plus 5. Rule reports
    // its bounding box, with Top taken from the smaller Y. Lists and combos join their items with
    // '|'. Box answers "" for ImageWidth but "0" for MediaLength. Far answers although its page is
    // not shown.
    const std::tuple<const char*, const char*, std::string> cases[] = {
        {"Box", "visible", "False"},
        {"Over", "Visible", "True"},
        {"Over", "ENABLED", "False"},
        {"Tick", "Visible", "False"},
        {"Box", "Left", "10"},
        {"Box", "Top", "10"},
        {"Box", "Width", "40"},
        {"Box", "Height", "30"},
        {"Button", "Left", "10"},
        {"Button", "AbsLeft", "130"},
        {"Button", "AbsTop", "15"},
        {"Button", "Caption", "Go"},
        {"Rule", "Left", "10"},
        {"Rule", "Top", "140"},
        {"Rule", "Width", "50"},
        {"Rule", "Height", "10"},
        {"Rule", "AbsTop", "140"},
        {"Pic", "FileName", "red.png"},
        {"Pic", "ImageWidth", "6"},
        {"Pic", "ImageHeight", "4"},
        {"Box", "ImageWidth", ""},
        {"Field", "Caption", "hello world"},
        {"Field", "SelectedText", "world"},
        {"Field", "CursorPosition", "12"},
        {"Box", "SelectedText", ""},
        {"List", "Caption", "Pear|apple|Fig"},
        {"Combo", "Caption", "x|y"},
        {"Label", "Caption", "Hi"},
        {"Box", "Caption", ""},
        {"Box", "MediaLength", "0"},
        {"Far", "Left", "10"},
    };
    for (const auto& [object, item, expected] : cases) {
        // Quotes each argument the way the script reader expects, and stores every answer in the
        // same variable, Info.
        play.Run("GetObjectInfo \"" + std::string(object) + "\" \"" + item + "\" \"Info\"");
        EXPECT_EQ(play.Var("Info"), expected) << object << " " << item;
    }
}

// Showing and hiding: what the page shows, objects of pages not shown only
// take the setting, and timers are never shown or hidden.
TEST(ObjectCommands, ShowAndHideChangeWhatThePageShows) {
    TPlay play(Publication(), Files());
    // Box's FILLCOLOR shows as pure blue on screen, and that pixel lies outside Over.
    EXPECT_EQ(play.PixelAt(15, 15), QColor(0, 0, 255));
    // Even with an effect and no transition hook set, the hide takes effect at once: the next
    // frame shows the white page colour.
    play.Run("HideObject \"Box\" \"Fade\" \"5\"");
    EXPECT_EQ(play.PixelAt(15, 15), QColor(255, 255, 255));
    EXPECT_FALSE(play->FindObject("Box")->VisibleState());
    play.Run("ShowObject \"Box\" \"\" \"\"");
    EXPECT_EQ(play.PixelAt(15, 15), QColor(0, 0, 255));

    // Far lies on page Two, which is not shown.
    play.Run("HideObject \"Far\" \"Wipe\" \"1\"");
    EXPECT_FALSE(play->FindObject("Far")->VisibleState());
    play.Run("GotoPage \"Two\"");
    // Far stays hidden when its page comes up, so (15,15) shows Two's page colour.
    EXPECT_EQ(play.PixelAt(15, 15), QColor(255, 255, 255));
    play.Run(Script({"GotoPage \"One\"", "ShowObject \"Far\" \"\" \"\""}));
    EXPECT_TRUE(play->FindObject("Far")->VisibleState());
    play.Run("GotoPage \"Two\"");
    // Far's FILLCOLOR 255 shows as pure red once it is shown again.
    EXPECT_EQ(play.PixelAt(15, 15), QColor(255, 0, 0));

    auto* tick = Find<TQuarvelTimer>(play, "Tick");
    // Hiding a timer leaves both its running state and its stored visible state alone.
    play.Run(Script({"TimerStart \"Tick\" \"100000\"", "HideObject \"Tick\" \"\" \"\""}));
    EXPECT_TRUE(tick->Running());
    EXPECT_TRUE(tick->VisibleState());
    // Whatever it was told, a timer has nothing on screen.
    play.Run(
        Script({"ShowObject \"Tick\" \"\" \"\"", "GetObjectInfo \"Tick\" \"Visible\" \"Seen\""}));
    // GetObjectInfo reports a timer as not visible even right after ShowObject.
    EXPECT_EQ(play.Var("Seen"), "False");
}

TEST(ObjectCommands, EnableAndDisablePassThroughGroups) {
    TPlay play(Publication(), Files());
    // Disabling the group Set reaches its member Button, both in the stored state and in the Qt
    // widget.
    play.Run("DisableObject \"Set\"");
    EXPECT_FALSE(play->FindObject("Button")->EnabledState());
    EXPECT_FALSE(play->FindObject("Button")->isEnabled());
    play.Run("EnableObject \"Set\"");
    EXPECT_TRUE(play->FindObject("Button")->EnabledState());
    play.Run("DisableObject \"Field\"");
    // Disabling an edit field has to reach the QLineEdit inside it, or the user could still type.
    EXPECT_FALSE(play->FindObject("Field")->findChild<QLineEdit*>()->isEnabled());
}

// Placing: page objects relative to the page area, members in their group,
// lines by their end points; bad numbers read as 0, huge ones are bounded.
TEST(ObjectCommands, MoveAndSizePlaceObjects) {
    TPlay play(Publication(), Files());
    TQuarvelObj* box = play->FindObject("Box");
    // Each row is run in order, and the rectangle is Box's geometry after it. "abc" reads as 0 for
    // X. A negative width is refused and changes nothing. "99999999999" overflows and reads as 0.
    // Large values are held to ±1048576, so -5000000 becomes -1048576 and 2000000 becomes 1048576.
    const std::tuple<std::string, QRect> cases[] = {
        {"MoveObject \"Box\" \"100\" \"50\"", QRect(100, 50, 40, 30)},
        {"SizeObject \"Box\" \"20\" \"15\"", QRect(100, 50, 20, 15)},
        {"MoveObject \"Box\" \"abc\" \"7\"", QRect(0, 7, 20, 15)},
        {"SizeObject \"Box\" \"-1\" \"9\"", QRect(0, 7, 20, 15)},
        {"MoveObject \"Box\" \"99999999999\" \"-5000000\"", QRect(0, -1048576, 20, 15)},
        {"MoveObject \"Box\" \"2000000\" \"5\"", QRect(1048576, 5, 20, 15)},
    };
    for (const auto& [line, rect] : cases) {
        play.Run(line);
        EXPECT_EQ(box->geometry(), rect) << line;
    }
    // At (0,0) and 10x10 the box covers (5,5) but no longer (15,15), which then shows the white
    // page because Over starts at x 30.
    play.Run(Script({"MoveObject \"Box\" \"0\" \"0\"", "SizeObject \"Box\" \"10\" \"10\""}));
    EXPECT_EQ(play.PixelAt(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(play.PixelAt(15, 15), QColor(255, 255, 255));

    // A group member's position counts from the group, so (0,0) puts Button at Set's corner, not
    // at the page corner.
    play.Run("MoveObject \"Button\" \"0\" \"0\"");
    EXPECT_EQ(play->FindObject("Button")->mapTo(play->FindObject("Set"), QPoint()), QPoint(0, 0));

    auto* rule = Find<TQuarvelLine>(play, "Rule");
    // Moving a line shifts its bounding box corner from (10,140) to (100,20), an offset of
    // (+90,-120). The start (10,150) goes to (100,30) and the end (60,140) to (150,20).
    play.Run("MoveObject \"Rule\" \"100\" \"20\"");
    EXPECT_EQ(rule->Start(), QPoint(100, 30));
    EXPECT_EQ(rule->End(), QPoint(150, 20));
    // Sizing keeps the box corner at (100,20) and stretches the box to 20x40. The start stays at
    // the left and bottom, giving (100,60), and the end at the right and top, giving (120,20).
    play.Run("SizeObject \"Rule\" \"20\" \"40\"");
    EXPECT_EQ(rule->Start(), QPoint(100, 60));
    EXPECT_EQ(rule->End(), QPoint(120, 20));

    TQuarvelObj* tick = play->FindObject("Tick");
    const QRect before = tick->geometry();
    // A timer has no place on the page, so MoveObject leaves its geometry as it was.
    play.Run("MoveObject \"Tick\" \"50\" \"50\"");
    EXPECT_EQ(tick->geometry(), before);
}

// The appearance family: new colours, patterns, widths, fonts, captions and
// files, shown at once.
TEST(ObjectCommands, AppearanceCommandsChangeTheLook) {
    TPlay play(Publication(), Files());
    TQuarvelObj* box = play->FindObject("Box");
    // Rows run in order, and each keeps what the one before left. "12" as a colour is red 12.
    // "Mauve" is not a colour, so the colour stays while pattern 7 is still taken. An empty colour
    // with pattern 49 keeps both colour and pattern. "Solid" and "solid" both give pattern 0.
    const std::tuple<std::string, QColor, int> fills[] = {
        {"SetObjectFill \"Box\" \"0,128,255\" \"\" \"\"", QColor(0, 128, 255), 0},
        {"SetObjectFill \"Box\" \"Red\" \"Solid\" \"\"", QColor(255, 0, 0), 0},
        {"SetObjectFill \"Box\" \"12\" \"\" \"\"", QColor(12, 0, 0), 0},
        {"SetObjectFill \"Box\" \"Mauve\" \"7\" \"\"", QColor(12, 0, 0), 7},
        {"SetObjectFill \"Box\" \"\" \"49\" \"\"", QColor(12, 0, 0), 7},
        {"SetObjectFill \"Box\" \"Lime\" \"solid\" \"\"", QColor(0, 255, 0), 0},
    };
    for (const auto& [line, colour, pattern] : fills) {
        play.Run(line);
        EXPECT_EQ(box->FillColor(), colour) << line;
        EXPECT_EQ(box->FillPattern(), pattern) << line;
    }
    EXPECT_EQ(play.PixelAt(15, 15), QColor(0, 255, 0));
    // Hollow with "Yes" as the last argument makes Box transparent, so the page shows through
    // where the green fill was.
    play.Run("SetObjectFill \"Box\" \"\" \"Hollow\" \"Yes\"");
    EXPECT_EQ(play.PixelAt(15, 15), QColor(255, 255, 255));
    EXPECT_TRUE(box->Transparent());

    play.Run("SetObjectLine \"Box\" \"Navy\" \"5\" \"0\"");
    EXPECT_EQ(box->LineWidth(), 5);
    EXPECT_EQ(box->LineColor(), QColor(0, 0, 128));
    // With style 2 the width of 5 is stored as 1.
    play.Run("SetObjectLine \"Box\" \"\" \"5\" \"2\"");
    EXPECT_EQ(box->LineWidth(), 1);
    EXPECT_EQ(box->LineStyle(), 2);
    // Width 101 with style 9 leaves the width at the 1 set before.
    play.Run("SetObjectLine \"Box\" \"\" \"101\" \"9\"");
    EXPECT_EQ(box->LineWidth(), 1);

    TQuarvelObj* button = play->FindObject("Button");
    play.Run("SetObjectFont \"Button\" \"Red\" \"Courier New\" \"14\" \"bold underline\" \"\"");
    EXPECT_TRUE(button->font().bold());
    EXPECT_TRUE(button->font().underline());
    EXPECT_FALSE(button->font().italic());
    EXPECT_EQ(button->font().pointSize(), 14);
    // An empty style argument and size 0 leave the font as it is, so only the colour changes.
    play.Run("SetObjectFont \"Button\" \"Blue\" \"\" \"0\" \"\" \"\"");
    EXPECT_TRUE(button->font().bold()); // only the colour changed
    // A non-empty style replaces every style flag, so naming only Italic clears Bold.
    play.Run("SetObjectFont \"Button\" \"\" \"\" \"0\" \"Italic\" \"\"");
    EXPECT_FALSE(button->font().bold());
    EXPECT_TRUE(button->font().italic());

    // A combo caption is split on '|' into its items, while an edit field takes the text as it is.
    play.Run(Script({"SetObjectCaption \"Button\" \"Stop\"", "SetObjectCaption \"Field\" \"typed\"",
                     "SetObjectCaption \"Combo\" \"one|two|three\""}));
    EXPECT_EQ(button->Txt(), "Stop");
    EXPECT_EQ(Find<TQuarvelEditField>(play, "Field")->EditText(), "typed");
    EXPECT_EQ(Find<TQuarvelComboBox>(play, "Combo")->JoinedItems(), "one|two|three");

    // A picture given a file it cannot find shows none.
    play.Run(Script({"SetObjectFileName \"Pic\" \"missing.png\"",
                     "GetObjectInfo \"Pic\" \"ImageWidth\" \"W\""}));
    // After a file that cannot be loaded, ImageWidth reports 0 rather than keeping the old
    // picture's 6.
    EXPECT_EQ(play.Var("W"), "0");
    play.Run(Script(
        {"SetObjectFileName \"Pic\" \"red.png\"", "GetObjectInfo \"Pic\" \"ImageWidth\" \"W\""}));
    EXPECT_EQ(play.Var("W"), "6");
}

TEST(ObjectCommands, StackingOrderDecidesWhatShowsOnTop) {
    TPlay play(Publication(), Files());
    // (35,25) lies in both Box and Over, and Over is drawn above because it is declared later.
    EXPECT_EQ(play.PixelAt(35, 25), QColor(0, 255, 0)); // Over lies above Box
    play.Run("ObjectToFront \"Box\"");
    EXPECT_EQ(play.PixelAt(35, 25), QColor(0, 0, 255));
    // Sending Box to the back puts it under Over but not under the page, as (15,15) shows.
    play.Run("ObjectToBack \"Box\"");
    EXPECT_EQ(play.PixelAt(35, 25), QColor(0, 255, 0));
    EXPECT_EQ(play.PixelAt(15, 15), QColor(0, 0, 255)); // still above the page
}

TEST(ObjectCommands, ListCommandsOnListAndComboBoxes) {
    TPlay play(Publication(), Files());
    // Each row: a script, then the items of List and Combo it leaves and
    // the number of Combo's items.
    const std::tuple<std::string, std::string, std::string, int> cases[] = {
        {"ListBoxAddItem \"List\" \"1\" \"Kiwi\"", "Kiwi|Pear|apple|Fig", "x|y", 2},
        {"ListBoxAddItem \"List\" \"0\" \"Lime\"", "Kiwi|Pear|apple|Fig|Lime", "x|y", 2},
        {"ListBoxAddItem \"List\" \"all\" \"A|B[#13][#10]C\"", "Kiwi|Pear|apple|Fig|Lime|A|B|C",
         "x|y", 2},
        {"ListBoxDeleteItem \"List\" \"6\"", "Kiwi|Pear|apple|Fig|Lime|B|C", "x|y", 2},
        {"ListBoxDeleteItem \"List\" \"9\"", "Kiwi|Pear|apple|Fig|Lime|B|C", "x|y", 2},
        {"ListBoxChangeItem \"List\" \"7\" \"Date\"", "Kiwi|Pear|apple|Fig|Lime|B|Date", "x|y", 2},
        {"ListBoxMoveItem \"List\" \"1\" \"3\"", "Pear|apple|Kiwi|Fig|Lime|B|Date", "x|y", 2},
        {"ListBoxMoveItem \"List\" \"1\" \"8\"", "Pear|apple|Kiwi|Fig|Lime|B|Date", "x|y", 2},
        {"ListBoxSort \"List\"", "apple|B|Date|Fig|Kiwi|Lime|Pear", "x|y", 2},
        {"ListBoxDeleteItem \"List\" \"SELECTED\"", "apple|B|Date|Fig|Kiwi|Lime|Pear", "x|y", 2},
        {"ListBoxDeleteItem \"List\" \"ALL\"", "", "x|y", 2},
        // A combo box takes "ALL" and its text as one item.
        {"ListBoxAddItem \"Combo\" \"ALL\" \"p|q|r\"", "", "x|y|p|q|r", 3},
        {"ListBoxAddItem \"Combo\" \"1\" \"w\"", "", "w|x|y|p|q|r", 4},
        {"ListBoxDeleteItem \"Combo\" \"SELECTED\"", "", "w|x|y|p|q|r", 4},
        {"ListBoxSort \"Combo\" \"Yes\"", "", "p|q|r|w|x|y", 4},
        {"ListBoxMoveItem \"Combo\" \"4\" \"1\"", "", "y|p|q|r|w|x", 4},
        {"ListBoxDeleteItem \"Combo\" \"all\"", "", "", 0},
    };
    auto* list = Find<TQuarvelListBox>(play, "List");
    auto* combo = Find<TQuarvelComboBox>(play, "Combo");
    for (const auto& [line, listItems, comboItems, comboCount] : cases) {
        play.Run(line);
        EXPECT_EQ(list->JoinedItems(), listItems) << line;
        EXPECT_EQ(combo->JoinedItems(), comboItems) << line;
        EXPECT_EQ(combo->ItemCount(), comboCount) << line;
    }
    // Combo items are cut to 255 characters.
    play.Run("ListBoxAddItem \"Combo\" \"ALL\" \"" + std::string(300, 'z') + "\"");
    EXPECT_EQ(combo->ItemText(0), std::string(255, 'z'));

    // List is empty here, so the two adds make Melon item 1 and fig item 2. Index 0 gets nothing.
    // "all" joins every item. FindItem ignores case, answering 2 for "FIG", and answers 0 when
    // nothing matches.
    play.Run(
        Script({"ListBoxAddItem \"List\" \"0\" \"Melon\"", "ListBoxAddItem \"List\" \"0\" \"fig\"",
                "ListBoxGetItem \"List\" \"2\" \"Got\"", "ListBoxGetItem \"List\" \"0\" \"None\"",
                "ListBoxGetItem \"List\" \"all\" \"All\"", "ListBoxSize \"List\" \"Count\"",
                "ListBoxFindItem \"List\" \"FIG\" \"Where\"",
                "ListBoxFindItem \"List\" \"plum\" \"Nowhere\""}));
    EXPECT_EQ(play.Var("Got"), "fig");
    EXPECT_EQ(play.Var("None"), "");
    EXPECT_EQ(play.Var("All"), "Melon|fig");
    EXPECT_EQ(play.Var("Count"), "2");
    EXPECT_EQ(play.Var("Where"), "2");
    EXPECT_EQ(play.Var("Nowhere"), "0");

    // A list kept sorted places later items; the selection follows its item
    // and the variable follows the selection.
    play.Run(Script({"ListBoxSort \"List\" \"True\"", "ListBoxAddItem \"List\" \"1\" \"Zest\"",
                     "ListBoxAddItem \"List\" \"1\" \"Banana\""}));
    EXPECT_EQ(list->JoinedItems(), "Banana|fig|Melon|Zest");
    play.Run("SetVar \"Fruit\" \"Melon\"");
    // Setting the list's variable selects the matching item, here row 2 counting from 0.
    ASSERT_EQ(list->List()->currentRow(), 2);
    // Sorting off again, Yam goes in at 1, giving Yam|Banana|fig|Melon|Zest. Moving item 4, Melon,
    // to 1 carries the selection with it, and Fruit stays Melon.
    play.Run(Script({"ListBoxSort \"List\" \"No\"", "ListBoxAddItem \"List\" \"1\" \"Yam\"",
                     "ListBoxMoveItem \"List\" \"4\" \"1\""}));
    EXPECT_EQ(list->JoinedItems(), "Melon|Yam|Banana|fig|Zest");
    EXPECT_EQ(play.Var("Fruit"), "Melon");
    // Melon is item 1 now, so deleting it removes the chosen item and empties the variable.
    play.Run("ListBoxDeleteItem \"List\" \"1\"");
    EXPECT_EQ(play.Var("Fruit"), "");

    // Deleting the selection of a multi-select list.
    auto* many = Find<TQuarvelListBox>(play, "Many");
    // Rows 1 and 3 counting from 0, "b" and "d", are picked directly through Qt, outside any
    // script.
    many->List()->item(1)->setSelected(true);
    many->List()->item(3)->setSelected(true);
    play.Run("ListBoxDeleteItem \"Many\" \"Selected\"");
    EXPECT_EQ(many->JoinedItems(), "a|c");
}

// Deleting the chosen item of a list leaves nothing chosen, whether the user
// or the variable chose it and whatever the variable holds: no neighbour
// inherits the choice, and the variable empties. Deleting another item
// keeps the choice where it is.
TEST(ObjectCommands, DeletingTheChosenListItemLeavesNoneChosen) {
    // Three lists with the same four items. Named stores the chosen item's text in its variable.
    // Counted, with VARTYPE=1, stores a number that is "2" when row 1 is chosen. Loose has no
    // variable at all.
    const std::string items = "TEXT=" + Lines({"a", "b", "c", "d"});
    TPlay play(
        "TITLE=Lists\r\nSCREENWIDTH=300\r\nSCREENHEIGHT=200\r\n"
        "NEWPAGE=One\r\nPAGECOLOR=16777215\r\n" +
        Obj(10, {"NAME=Named", "W=90", "H=80", items, "VARNAME=Named"}) +
        Obj(10, {"NAME=Counted", "X=100", "W=90", "H=80", items, "VARTYPE=1", "VARNAME=Counted"}) +
        Obj(10, {"NAME=Loose", "X=200", "W=90", "H=80", items}));
    // Every case below depends on this publication loading, so the test stops at once if Created
    // is not 0.
    ASSERT_EQ(play.Created, 0);
    play->activateWindow();
    struct TCase {
        const char* Name;
        bool ByClick;        // chosen by the user, else through the variable
        const char* Chosen;  // the variable's value that chooses row 1 ("b")
        const char* Deleted; // the index deleted
        const char* Left;    // what the variable holds afterwards (Loose has none)
        int Row;             // the row chosen afterwards; -1 none
    };
    // The last three rows delete other items. Deleting item 1 moves the choice up to row 0: Named
    // keeps "b", and Counted's number drops to "1". Deleting item 4 leaves Counted at "2" and row
    // 1.
    const TCase cases[] = {
        {"Named", true, "b", "2", "", -1},    {"Named", false, "b", "2", "", -1},
        {"Counted", true, "2", "2", "", -1},  {"Counted", false, "2", "2", "", -1},
        {"Loose", true, "", "2", "", -1},     {"Named", true, "b", "1", "b", 0},
        {"Counted", false, "2", "1", "1", 0}, {"Counted", false, "2", "4", "2", 1},
    };
    for (const TCase& c : cases) {
        const std::string line =
            std::string(c.Name) + (c.ByClick ? " clicked" : " set") + ", deletes " + c.Deleted;
        const std::string name = "\"" + std::string(c.Name) + "\"";
        // Each case refills the list first, so what earlier cases deleted or chose does not carry
        // over.
        play.Run(Script({"ListBoxDeleteItem " + name + " \"ALL\"",
                         "ListBoxAddItem " + name + " \"ALL\" \"a|b|c|d\""}));
        QListWidget* list = Find<TQuarvelListBox>(play, c.Name)->List();
        if (c.ByClick) {
            // Clicks the centre of row 1 as a user would, and Settle lets the click's effects
            // reach the variable before the checks.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(1)).center());
            play.Settle();
        } else {
            play.Run("SetVar " + name + " \"" + c.Chosen + "\"");
        }
        // Checks the starting point: row 1 is chosen and the variable already matches it.
        ASSERT_EQ(list->currentRow(), 1) << line;
        ASSERT_EQ(play.Var(c.Name), c.Chosen) << line;
        play.Run("ListBoxDeleteItem " + name + " \"" + c.Deleted + "\"");
        // Collects the selected rows rather than only currentRow, so a neighbour quietly left
        // selected would fail the check.
        std::vector<int> rows;
        for (const QListWidgetItem* item : list->selectedItems())
            rows.push_back(list->row(item));
        EXPECT_EQ(rows, c.Row < 0 ? std::vector<int>{} : std::vector<int>{c.Row}) << line;
        EXPECT_EQ(play.Var(c.Name), c.Left) << line;
    }
}

TEST(ObjectCommands, TrackBarTimerAnimatorAndPicture) {
    TPlay play(Publication(), Files());
    auto* level = Find<TQuarvelTrackBar>(play, "Level");
    // Raising the minimum above the value 50 pulls the value up to 60, and the variable follows.
    play.Run("TrackBarSetMin \"Level\" \"60\"");
    EXPECT_EQ(level->Minimum, 60);
    EXPECT_EQ(level->Maximum, 100);
    EXPECT_EQ(level->Value(), 60);
    EXPECT_EQ(play.Var("Level"), "60");
    // A maximum below the minimum is stored as given, and the value 60 is pulled down to 40.
    play.Run("TrackBarSetMax \"Level\" \"40\""); // the bounds cross: nothing breaks
    EXPECT_EQ(level->Maximum, 40);
    EXPECT_EQ(level->Minimum, 60);
    // Widening the bounds to the full 32-bit range afterwards does not move the value from 40.
    play.Run(Script(
        {"TrackBarSetMin \"Level\" \"-2147483648\"", "TrackBarSetMax \"Level\" \"2147483647\""}));
    EXPECT_EQ(level->Value(), 40);

    auto* tick = Find<TQuarvelTimer>(play, "Tick");
    // A negative interval is stored as its size, 100000, and starting resets the variable to "0".
    play.Run("TimerStart \"Tick\" \"-100000\"");
    EXPECT_TRUE(tick->Running());
    EXPECT_EQ(tick->Interval, 100000);
    EXPECT_EQ(play.Var("Elapsed"), "0");
    // The interval is far longer than the wait, so the timer does not fire. The check after
    // TimerStop still expects at least 20, leaving some slack under the 30 waited.
    QTest::qWait(30);
    play.Run("TimerStop \"Tick\"");
    EXPECT_FALSE(tick->Running());
    EXPECT_GE(std::stoi(play.Var("Elapsed")), 20);
    play.Run("TimerStart \"Tick\" \"0\""); // marked running, never fires
    EXPECT_TRUE(tick->Running());
    EXPECT_FALSE(tick->Ticking());

    auto* anim = Find<TQuarvelAnimator>(play, "Anim");
    // A negative loop count is stored as its size, 3.
    play.Run("GIFPlay \"Anim\" \"-3\"");
    EXPECT_TRUE(anim->Playing());
    EXPECT_EQ(anim->LoopsToPlay(), 3);
    play.Run("GIFStop \"Anim\"");
    EXPECT_FALSE(anim->Playing());

    // Pic grows to 60x60 with no fill and no border, so only the image draws. At 500% the 6x4
    // image covers 30x20 from the corner. An offset of (25,15) falls inside it and (35,15) falls
    // on the white page.
    play.Run(
        Script({"SizeObject \"Pic\" \"60\" \"60\"", "SetObjectFill \"Pic\" \"\" \"Hollow\" \"\"",
                "SetObjectLine \"Pic\" \"\" \"0\" \"\"", "PictureMagnify \"Pic\" \"500\""}));
    EXPECT_EQ(play.PixelAt(80 + 25, 60 + 15), QColor(255, 0, 0));
    EXPECT_EQ(play.PixelAt(80 + 35, 60 + 15), QColor(255, 255, 255));
}

TEST(ObjectCommands, FocusRefreshAndHandles) {
    TPlay play(Publication(), Files());
    play->activateWindow();
    play.Run("FocusObject \"Field\"");
    EXPECT_TRUE(play->FindObject("Field")->findChild<QLineEdit*>()->hasFocus());
    // Box does not take focus, and asking it to leaves focus on the field.
    play.Run("FocusObject \"Box\""); // shapes take no focus
    EXPECT_TRUE(play->FindObject("Field")->findChild<QLineEdit*>()->hasFocus());

    // The timer and Web, which has VISIBLE=No, report handle 0, while the field reports a non-zero
    // handle.
    play.Run(Script({"GetObjectHandle \"Tick\" \"T\"", "GetObjectHandle \"Field\" \"F\"",
                     "GetObjectHandle \"Web\" \"W\""}));
    EXPECT_EQ(play.Var("T"), "0");
    EXPECT_NE(play.Var("F"), "0");
    EXPECT_EQ(play.Var("W"), "0");

    // Refreshing a picture, a label and a shape clears LastError and leaves Box drawn as before.
    play.Run(Script({"RefreshObject \"Pic\"", "RefreshObject \"Label\"", "RefreshObject \"Box\""}));
    EXPECT_EQ(play.Var("LastError"), "");
    EXPECT_EQ(play.PixelAt(15, 15), QColor(0, 0, 255));
    // An article's handle is its text control's, which exists while its
    // page shows.
    play.Run("GetObjectHandle \"Story\" \"S\"");
    EXPECT_EQ(play.Var("S"), "0");
    play.Run(Script({"GotoPage \"Two\"", "GetObjectHandle \"Story\" \"S\""}));
    EXPECT_NE(play.Var("S"), "0");
}

// An article on a page not shown brings its page up first, with the page
// actions; one on the page shown is only scrolled.
TEST(ObjectCommands, ArticleJumpToShowsTheArticlesPage) {
    TPlay play(Publication(), Files());
    EXPECT_EQ(play->CurrentPage(), 1);
    // Box is not an article, so the jump does nothing and the page stays 1.
    play.Run("ArticleJumpTo \"Box\" \"Top\""); // not an article
    EXPECT_EQ(play->CurrentPage(), 1);
    // Story lies on page Two, so the jump brings that page up, and LastError then reads empty.
    play.Run("ArticleJumpTo \"Story\" \"Top\"");
    EXPECT_EQ(play->CurrentPage(), 2);
    EXPECT_EQ(play.Var("LastError"), "");
}

// With an effect the transition gets the object's rectangle as it looked
// before and after; without one it is not asked.
TEST(ObjectCommands, EffectsHandTheTransitionBothImages) {
    TPlay play(Publication(), Files());
    QImage before, after;
    QRect area;
    int transitions = 0;
    // The hook takes the place of the visible transition, and the test records what it is given:
    // the object's rectangle on the page and images of that rectangle before and after the change.
    play->ObjectCommands().Transitions = [&](QWidget*, QRect rect, const std::string& effect,
                                             const std::string& speed, const QImage& from,
                                             const QImage& to) {
        EXPECT_EQ(effect, "Fade");
        EXPECT_EQ(speed, "5");
        area = rect;
        before = from;
        after = to;
        ++transitions;
    };
    play.Run("HideObject \"Box\" \"Fade\" \"5\"");
    // The rectangle is Box's geometry, and both images are cut to its 40x30 size.
    EXPECT_EQ(area, QRect(10, 10, 40, 30));
    ASSERT_EQ(before.size(), QSize(40, 30));
    EXPECT_EQ(before.pixelColor(2, 2), QColor(0, 0, 255));
    EXPECT_EQ(after.pixelColor(2, 2), QColor(255, 255, 255));
    // The after image is the page with only Box removed, so at (30,20) inside the rectangle Over
    // still shows green.
    EXPECT_EQ(after.pixelColor(30, 20), QColor(0, 255, 0)); // Over stays
    // Neither "None" nor an empty effect calls the hook, so the count stays at the single call
    // from the hide, yet Box is still shown again.
    play.Run(Script({"ShowObject \"Box\" \"None\" \"5\"", "ShowObject \"Box\" \"\" \"\""}));
    EXPECT_EQ(transitions, 1);
    EXPECT_EQ(play.PixelAt(15, 15), QColor(0, 0, 255));
}
