// Page objects built from definitions and played by the main window on the
// offscreen platform: what each type shows, what clicks and typing do to
// variables and actions, and what variable changes do to the objects.
#include "imaging/ImageLib.h"
#include "objects/ObjectFactory.h"
#include "objects/buttons/QuarvelPushBtn.h"
#include "objects/buttons/QuarvelRadioBtn.h"
#include "objects/containers/Containers.h"
#include "objects/inputs/ListObjects.h"
#include "objects/inputs/QuarvelEditField.h"
#include "objects/inputs/QuarvelTrackBar.h"
#include "objects/pictures/QuarvelAnimator.h"
#include "objects/players/QuarvelFlash.h"
#include "objects/players/QuarvelMediaPlayer.h"
#include "objects/players/QuarvelWebBrowser.h"
#include "objects/shapes/QuarvelShapes.h"
#include "objects/text/Articles.h"
#include "objects/text/QuarvelText.h"
#include "objects/timer/QuarvelTimer.h"
#include "shell/pages/QuarvelBackground.h"
#include "support/Play.h"
#include "system/PathMap.h"
#include <QApplication>

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <set>

using namespace qv;
using qvtest::Append;
using qvtest::Find;
using qvtest::Grab;
using qvtest::Lines;
using qvtest::Obj;
using qvtest::PngBytes;
using qvtest::TPlay;

namespace {

// A 200 x 150 publication whose first page holds `objects` on white.
std::string OnePage(const std::string& objects, const std::string& more = {}) {
    // Every key ends in CRLF, and `objects` is appended right after the page colour. Callers
    // therefore pass objects already terminated, and `more` (usually a further NEWPAGE) follows
    // them.
    return "TITLE=Objects\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=150\r\n"
           "NEWPAGE=One\r\nPAGECOLOR=16777215\r\n" +
           objects + more;
}

// A null point stands for the widget's centre. Because QPoint() is null, a click requested at
// exactly (0, 0) also lands on the centre.
void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = {}) {
    QTest::mouseClick(widget, button, {}, at.isNull() ? widget->rect().center() : at);
}

} // namespace

// One object is defined for each code from 1 to 25, each with X equal to its code so that its
// geometry identifies it. Every code in the known range must then come back as an object of that
// same type.
TEST(Objects, EveryTypeCodeBuildsItsClassWhereTheAuthorPlacedIt) {
    std::string objects;
    for (int type = 1; type <= 25; ++type)
        objects += Obj(type, {"NAME=O" + std::to_string(type), "X=" + std::to_string(type), "Y=7",
                              "W=30", "H=20"});
    TPlay play(OnePage(objects));
    // Created is 0 when the publication starts and 100 when the start is stopped, as the name
    // tests below show.
    ASSERT_EQ(play.Created, 0);
    for (int type = kObjTypeFirst; type <= kObjTypeLast; ++type) {
        const std::string name = "o" + std::to_string(type); // names ignore case
        TQuarvelObj* object = play->FindObject(name);
        ASSERT_TRUE(object) << type;
        EXPECT_EQ(object->ObjType(), type);
        // These size themselves.
        if (type != kObjTypeLine && type != kObjTypeComboBox && type != kObjTypeAnimator) {
            EXPECT_EQ(object->geometry(), QRect(type, 7, 30, 20)) << type;
        }
        // A timer is the one type expected to stay hidden; every other type is shown on its page.
        EXPECT_EQ(object->isVisibleTo(object->parentWidget()), type != kObjTypeTimer) << type;
    }
    // Codes 1 and 25 must not produce anything FindObject can reach.
    EXPECT_FALSE(play->FindObject("O1"));
    EXPECT_FALSE(play->FindObject("O25"));
    // A few codes are checked against their concrete classes: 3 push button, 13 radio button, 21
    // container, 24 linked article.
    EXPECT_TRUE(qobject_cast<TQuarvelPushBtn*>(play->FindObject("O3")));
    EXPECT_TRUE(qobject_cast<TQuarvelRadioBtn*>(play->FindObject("O13")));
    EXPECT_TRUE(qobject_cast<TQuarvelContainer*>(play->FindObject("O21")));
    EXPECT_TRUE(qobject_cast<TQuarvelLinkedArticle*>(play->FindObject("O24")));
}

// Append actions add their text and a comma to the Log variable, as the expected values show.
// [Self] expands to the acting object's name. A right click runs OBJRACTION instead of OBJACTION.
TEST(Objects, APushButtonFiresOnACompletedClickWithItsNameAsSelf) {
    TPlay play(OnePage(Obj(3, {"NAME=Go", "X=10", "Y=10", "W=80", "H=30", "TEXT=Go",
                               "OBJACTION=" + Append("[Self]"), "OBJRACTION=" + Append("right")})));
    auto* button = Find<TQuarvelPushBtn>(play, "Go");
    ASSERT_TRUE(button);
    Click(button);
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "Go,");
    Click(button, Qt::RightButton);
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "Go,right,");
    // Released outside: nothing fires and the button is up again.
    const QImage up = Grab(button);
    // Pressing draws the button down, so its grab must differ from the up image taken before.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(Grab(button), up);
    // A release built by hand at (200, 200) lands outside the 80 x 30 button. It must cancel the
    // click and redraw the button up.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(200, 200), QPointF(200, 200),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "Go,right,");
    EXPECT_EQ(Grab(button), up);
}

TEST(Objects, CheckBoxesWriteCheckedAndFollowTruthWords) {
    TPlay play(OnePage(
        Obj(12, {"NAME=Box", "X=10", "Y=10", "W=80", "H=20", "TEXT=Box", "VARNAME=Agreed",
                 "INITSTATE=1", "OBJACTION=" + Append("click")}) +
        Obj(12, {"NAME=Free", "X=10", "Y=40", "W=80", "H=20", "OBJACTION=" + Append("free")})));
    auto* box = Find<TQuarvelCheckBox>(play, "Box");
    ASSERT_TRUE(box);
    // INITSTATE=1 starts the box checked, and the bound variable already holds "Checked" before
    // any click.
    EXPECT_EQ(play.Var("Agreed"), "Checked"); // published at initialisation
    Click(box);
    play.Settle();
    EXPECT_FALSE(box->Checked());
    // Unchecking writes an empty string rather than a word for false.
    EXPECT_EQ(play.Var("Agreed"), "");
    EXPECT_EQ(play.Var("Log"), "click,");
    // Each word must give the checked state beside it. Words beginning "yes", "OK" and "T" count
    // as checked; "0" and "Nope" do not.
    for (auto [value, checked] :
         {std::pair{"yes+more", true}, {"0", false}, {"OK", true}, {"Nope", false}, {"T", true}}) {
        play.Run(std::string("SetVar \"Agreed\" \"") + value + "\"");
        EXPECT_EQ(box->Checked(), checked) << value;
    }
    EXPECT_EQ(play.Var("Log"), "click,"); // variable changes fire nothing
    // Without a variable the box still toggles and fires.
    auto* free = Find<TQuarvelCheckBox>(play, "Free");
    Click(free);
    play.Settle();
    EXPECT_TRUE(free->Checked());
    EXPECT_EQ(play.Var("Log"), "click,free,");
}

// Both buttons bind "Colour", so they act as one group. The selected button writes its caption,
// with variables expanded, into that variable.
TEST(Objects, RadioButtonsSharingAVariableFormAGroup) {
    TPlay play(OnePage(Obj(13, {"NAME=Red", "X=10", "Y=10", "W=80", "H=20", "TEXT=Red",
                                "VARNAME=Colour", "INITSTATE=1", "OBJACTION=" + Append("red")}) +
                       Obj(13, {"NAME=Mine", "X=10", "Y=40", "W=80", "H=20", "TEXT=[Who]'s",
                                "VARNAME=Colour", "OBJACTION=" + Append("mine")})));
    auto* red = Find<TQuarvelRadioBtn>(play, "Red");
    auto* mine = Find<TQuarvelRadioBtn>(play, "Mine");
    ASSERT_TRUE(red && mine);
    EXPECT_EQ(play.Var("Colour"), "Red");
    // Red is already selected from INITSTATE=1, so clicking it again must run no action.
    Click(red); // already selected: nothing fires
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "");
    // Mine's caption "[Who]'s" is expanded when clicked, so "Ann" becomes "Ann's".
    play.Run("SetVar \"Who\" \"Ann\"");
    Click(mine);
    play.Settle();
    EXPECT_TRUE(mine->Checked());
    EXPECT_FALSE(red->Checked());
    EXPECT_EQ(play.Var("Colour"), "Ann's");
    // The selected button follows its caption's variable.
    play.Run("SetVar \"Who\" \"Bob\"");
    EXPECT_EQ(play.Var("Colour"), "Bob's");
    EXPECT_EQ(play.Var("Log"), "mine,");
}

TEST(Objects, EntryFieldsWriteEveryEditAndTakeValuesQuietly) {
    TPlay play(OnePage(Obj(9, {"NAME=Field", "X=10", "Y=10", "W=120", "H=24", "TEXT=abc",
                               "VARNAME=Typed", "EDITLEN=5", "OBJACTION=" + Append("edit")})));
    // Initial TEXT is published to the variable at start, so Typed is "abc" before any typing.
    auto* field = Find<TQuarvelEditField>(play, "Field");
    ASSERT_TRUE(field);
    EXPECT_EQ(play.Var("Typed"), "abc");
    auto* edit = field->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    edit->setFocus();
    // end(false) puts the cursor after the text without selecting it, so the typed keys append
    // rather than replace.
    edit->end(false);
    QTest::keyClicks(edit, "de");
    play.Settle();
    EXPECT_EQ(play.Var("Typed"), "abcde");
    // Two keystrokes make two edits, and each edit runs the change action once.
    EXPECT_EQ(play.Var("Log"), "edit,edit,"); // one change action per edit
    // A value from SetVar is cut to EDITLEN 5, and unlike typing it runs no action.
    play.Run("SetVar \"Typed\" \"1234567\"");
    EXPECT_EQ(field->EditText(), "12345"); // cut to the maximum length
    EXPECT_EQ(play.Var("Log"), "edit,edit,");
}

// Single lists write the chosen line's text. Multi-select lists take "|"-separated texts. A combo
// box with VARTYPE=1 takes a number.
TEST(Objects, ListAndComboBoxesSelectByTextOrNumber) {
    TPlay play(OnePage(
        Obj(10, {"NAME=List", "X=0", "Y=0", "W=100", "H=80", "TEXT=" + Lines({"a", "b", "c"}),
                 "VARNAME=Pick", "OBJACTION=" + Append("[Pick]")}) +
        Obj(10, {"NAME=Many", "X=100", "Y=0", "W=100", "H=80", "TEXT=" + Lines({"a", "b", "c"}),
                 "VARNAME=Picks", "MULTISELECT=Yes"}) +
        Obj(11, {"NAME=Combo", "X=0", "Y=90", "W=100", "H=20", "TEXT=" + Lines({"x", "y", "z"}),
                 "VARNAME=Num", "VARTYPE=1"})));
    auto* list = Find<TQuarvelListBox>(play, "List");
    ASSERT_TRUE(list);
    QListWidget* inner = list->List();
    // The click goes to the viewport at row 1's rectangle, which selects "b".
    QTest::mouseClick(inner->viewport(), Qt::LeftButton, {},
                      inner->visualItemRect(inner->item(1)).center());
    play.Settle();
    EXPECT_EQ(play.Var("Pick"), "b");
    EXPECT_EQ(play.Var("Log"), "b,");
    // Matching text ignores case: "C" selects row 2.
    play.Run("SetVar \"Pick\" \"C\"");
    EXPECT_EQ(inner->currentRow(), 2);
    EXPECT_EQ(play.Var("Log"), "b,");

    play.Run("SetVar \"Picks\" \"a|c\"");
    auto* many = Find<TQuarvelListBox>(play, "Many")->List();
    EXPECT_EQ(many->selectedItems().size(), 2);
    EXPECT_TRUE(many->item(0)->isSelected() && many->item(2)->isSelected());

    QComboBox* combo = Find<TQuarvelComboBox>(play, "Combo")->Combo();
    // Numbers count from 1, so "2" selects index 1. Both 0 and a number past the three items, such
    // as 4, clear the selection to -1.
    for (auto [value, index] : {std::pair{"2", 1}, {"0", -1}, {"3", 2}, {"4", -1}}) {
        play.Run(std::string("SetVar \"Num\" \"") + value + "\"");
        EXPECT_EQ(combo->currentIndex(), index) << value;
    }
}

// MIN above MAX is repaired so that the range is 99 to 100. The initial value 0 is then clamped up
// to 99.
TEST(Objects, TrackBarsClampAndFollowTheThumb) {
    TPlay play(OnePage(Obj(16, {"NAME=Odd", "X=0", "Y=0", "W=200", "H=20", "MIN=150", "MAX=100"}) +
                       Obj(16, {"NAME=Level", "X=0", "Y=40", "W=200", "H=20", "VARNAME=Level",
                                "OBJACTION=" + Append("[Level]")})));
    auto* odd = Find<TQuarvelTrackBar>(play, "Odd");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->Minimum, 99);
    EXPECT_EQ(odd->Maximum, 100);
    EXPECT_EQ(odd->Value(), 99); // the initial value 0, clamped at initialisation
    auto* level = Find<TQuarvelTrackBar>(play, "Level");
    EXPECT_EQ(play.Var("Level"), "0");
    // Dragging the thumb from near the left edge to x 97 of the 200-pixel bar must end at 50. The
    // release runs the action once with that value.
    QTest::mousePress(level, Qt::LeftButton, {}, QPoint(2, 10));
    QTest::mouseMove(level, QPoint(97, 10));
    QTest::mouseRelease(level, Qt::LeftButton, {}, QPoint(97, 10));
    play.Settle();
    EXPECT_EQ(level->Value(), 50);
    EXPECT_EQ(play.Var("Log"), "50,");
    // 500 clamps to the maximum of 100. A non-number such as "many" leaves the value where it was.
    play.Run("SetVar \"Level\" \"500\"");
    EXPECT_EQ(level->Value(), 100);
    play.Run("SetVar \"Level\" \"many\"");
    EXPECT_EQ(level->Value(), 100);
}

// Colour numbers keep red in the low byte: 255 paints (255, 0, 0), 65280 (0, 255, 0) and 16711680
// (0, 0, 255).
TEST(Objects, ShapesPaintFillFramePatternAndArrows) {
    TPlay play(OnePage(
        Obj(5, {"NAME=Box", "X=10", "Y=10", "W=40", "H=30", "FILLCOLOR=255", "LINECOLOR=0",
                "LINEWIDTH=2"}) +
        Obj(6, {"NAME=Ring", "X=60", "Y=10", "W=40", "H=40", "FILLCOLOR=65280", "LINEWIDTH=0"}) +
        Obj(5, {"NAME=Hatch", "X=110", "Y=10", "W=16", "H=16", "FILLPATTERN=5", "FILLMODE=Yes",
                "FILLCOLOR=16711680", "LINEWIDTH=0"}) +
        Obj(7,
            {"NAME=Arrow", "X1=10", "Y1=100", "X2=110", "Y2=100", "ENDCAPS=512", "LINECOLOR=255"}) +
        Obj(5, {"NAME=Raised", "X=140", "Y=40", "W=30", "H=20", "LINESTYLE=5", "LINEWIDTH=2",
                "LINECOLOR=0", "FILLCOLOR=65280"})));
    auto pixel = [&](int x, int y) { return play.PixelAt(x, y); };
    EXPECT_EQ(pixel(30, 25), QColor(255, 0, 0)); // fill
    // LINEWIDTH=2 puts the frame on columns 10 and 11, inside the 40 x 30 box rather than around
    // it.
    EXPECT_EQ(pixel(10, 25), QColor(0, 0, 0));   // 2-pixel frame, inside the box
    EXPECT_EQ(pixel(11, 25), QColor(0, 0, 0));
    EXPECT_EQ(pixel(80, 30), QColor(0, 255, 0));     // circle centre
    EXPECT_EQ(pixel(61, 11), QColor(255, 255, 255)); // outside the ellipse
    // Pattern 5: dark rows (0x00) in the fill colour, light rows show the page.
    int dark = 0, light = 0;
    // Column 118 crosses all 16 rows of the 16 x 16 hatch, so the counts must split 8 and 8.
    for (int y = 10; y < 26; ++y) {
        const QColor c = pixel(118, y);
        dark += c == QColor(0, 0, 255);
        light += c == QColor(255, 255, 255);
    }
    EXPECT_EQ(dark, 8);
    EXPECT_EQ(light, 8);
    // The arrow's tip is the end point; nothing is drawn past it.
    EXPECT_EQ(pixel(109, 100).red(), 255);
    EXPECT_EQ(pixel(112, 100), QColor(255, 255, 255));
    EXPECT_EQ(pixel(60, 100), QColor(255, 0, 0));
    // A raised frame: white at the top and left, the line colour at the
    // bottom and right, their blend where they meet; 2 pixels deep.
    EXPECT_EQ(pixel(150, 41), QColor(255, 255, 255));
    EXPECT_EQ(pixel(141, 50), QColor(255, 255, 255));
    EXPECT_EQ(pixel(150, 58), QColor(0, 0, 0));
    EXPECT_EQ(pixel(168, 50), QColor(0, 0, 0));
    // The blend of black and white is 127 in each channel at the corners where the light and dark
    // edges meet.
    EXPECT_EQ(pixel(169, 40), QColor(127, 127, 127));
    EXPECT_EQ(pixel(141, 58), QColor(127, 127, 127));
    // Inside the 2-pixel raised frame, the fill shows green.
    EXPECT_EQ(pixel(155, 50), QColor(0, 255, 0));
}

// Page One has container Box at (50, 40) holding group Set at (10, 5), which holds button Inner.
// Page Two reuses the names Inner and Inner2.
TEST(Objects, GroupsAndContainersHoldTheirMembers) {
    // Objects keep their names in two places; the current page's win.
    const std::string text =
        "TITLE=Objects\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=150\r\nNEWPAGE=One\r\n" +
        Obj(21, {"NAME=Box", "X=50", "Y=40", "W=100", "H=80", "LINEWIDTH=0"}) +
        "CONTAINERBEGIN\r\n" + Obj(20, {"NAME=Set", "X=10", "Y=5", "W=60", "H=40"}) +
        "GROUPBEGIN\r\n" +
        Obj(3, {"NAME=Inner", "X=10", "Y=10", "W=30", "H=20", "OBJACTION=" + Append("[Self]")}) +
        "GROUPEND\r\nCONTAINEREND\r\n" + "NEWPAGE=Two\r\n" +
        Obj(3, {"NAME=Inner", "X=0", "Y=0", "W=30", "H=20"}) +
        Obj(20, {"NAME=Inner2", "X=0", "Y=30", "W=50", "H=50"}) + "GROUPBEGIN\r\n" +
        Obj(3, {"NAME=Inner2", "X=0", "Y=0", "W=30", "H=20"}) + "GROUPEND\r\n";
    TPlay play(text);
    // Lookups ignore case, and the shown page's Inner is found rather than page Two's.
    TQuarvelObj* inner = play->FindObject("inner");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->parentWidget()->objectName(), "Set");
    // Inner sits at (10, 10) inside Set, which is at (10, 5) inside Box, so its origin maps to
    // (20, 15) in Box.
    EXPECT_EQ(inner->mapTo(play->FindObject("Box"), QPoint(0, 0)), QPoint(20, 15));
    // On page Two the group and its member both carry the name Inner2. The lookup must return the
    // group, which is defined first.
    EXPECT_EQ(play->FindObject("Inner2")->ObjType(), kObjTypeGroup); // the group before its member
    Click(inner);
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "Inner,");
    // After the page change, Inner resolves to page Two's button, whose parent has no object name.
    play.Run("GotoPage \"Two\"");
    EXPECT_EQ(play->FindObject("Inner")->parentWidget()->objectName(), "");
    // Disabling a group disables its members.
    auto* set = qobject_cast<TQuarvelGroup*>(play->FindObject("Set"));
    // Disabling the group must also turn off its member's enabled state.
    set->SetEnabledState(false);
    EXPECT_FALSE(inner->EnabledState());
}

TEST(Objects, AVariableChangeReachesOnlyTheObjectsThatUseIt) {
    TPlay play(
        OnePage(Obj(8, {"NAME=Label", "X=0", "Y=0", "W=200", "H=20",
                        "TEXT={\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Score: [Score]\\par}"}) +
                Obj(9, {"NAME=Field", "X=0", "Y=30", "W=100", "H=24", "VARNAME=Score"}) +
                Obj(5, {"NAME=Plain", "X=0", "Y=60", "W=10", "H=10"})));
    auto* label = Find<TQuarvelText>(play, "Label");
    ASSERT_TRUE(label);
    // Only the field binds Score through VARNAME, so the index holds one object. The label still
    // follows [Score] in its text.
    EXPECT_EQ(play->Objects().BoundCount(), 1u);
    play.Run("SetVar \"Score\" \"42\"");
    EXPECT_EQ(label->ShownText(), "Score: 42");
    EXPECT_EQ(Find<TQuarvelEditField>(play, "Field")->EditText(), "42");
}

// Each text is defined with raw bytes and a FONTCHARSET. It must show the Unicode characters
// beside them and convert back to the same bytes.
TEST(Objects, TextsBecomeUnicodeByTheirCharacterSet) {
    struct TCase {
        int Charset;
        const char* Bytes;
        const char* Shown;
    } cases[] = {
        {0, "\xE9\x80", "\u00E9\u20AC"}, {204, "\xC0\xFF", "\u0410\u044F"},
        {161, "\xC1", "\u0391"},         {238, "\x8A\xE8", "\u0160\u010D"},
        {162, "\xF0", "\u011F"},         {2, "abp", "\u03B1\u03B2\u03C0"},
    };
    std::string objects;
    for (const TCase& c : cases)
        objects +=
            Obj(8, {"NAME=T" + std::to_string(c.Charset), "W=50", "H=20",
                    "FONTCHARSET=" + std::to_string(c.Charset), std::string("TEXT=") + c.Bytes});
    TPlay play(OnePage(objects));
    for (const TCase& c : cases) {
        auto* text = Find<TQuarvelText>(play, ("T" + std::to_string(c.Charset)).c_str());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->ShownText(), QString::fromUtf8(c.Shown)) << c.Charset;
        EXPECT_EQ(text->FromUnicode(text->ShownText()), c.Bytes) << c.Charset;
    }
    // A byte the code page leaves undefined, a character it cannot show.
    auto* cyrillic = Find<TQuarvelText>(play, "T204");
    // The byte literal is split so that "b" is not read as a further hex digit of "\x98".
    EXPECT_EQ(cyrillic->ToUnicode("a\x98"
                                  "b"),
              QString::fromUtf8("a\uFFFDb"));
    // A character the code page lacks comes back as "?", and the ones it has are converted as
    // usual.
    EXPECT_EQ(cyrillic->FromUnicode(QString::fromUtf8("\u0416\u4E2D!")), "\xC6?!");
}

// INTERVAL=-20 reads as 20, and the timer runs as soon as its page shows. Its variable receives a
// running time of at least 15 once it fires.
TEST(Objects, TimersFireAtOnceAndStopWhenTheirPageIsLeft) {
    TPlay play(OnePage(
        Obj(15, {"NAME=Tick", "INTERVAL=-20", "VARNAME=Elapsed", "OBJACTION=" + Append("[Self]")}),
        "NEWPAGE=Two\r\n"));
    auto* timer = Find<TQuarvelTimer>(play, "Tick");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->Running());
    EXPECT_EQ(timer->Interval, 20);
    // The test waits up to 2 seconds for the first firing rather than sleeping a fixed time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !play.Var("Log").empty(); }, 2000));
    EXPECT_EQ(play.Var("Log").substr(0, 5), "Tick,");
    EXPECT_GE(std::stoi(play.Var("Elapsed")), 15);
    // Leaving the page stops the timer.
    play.Run("GotoPage \"Two\"");
    EXPECT_FALSE(timer->Running());
}

// Pictures come from the window's picture cache and draw inside their frame:
// by paint mode and zoom, without their transparent colour's pixels (the
// bottom-left one's by default), through their alpha channel, blended by
// their opacity; a damaged file shows the placeholder, a missing one only
// the fill.
TEST(Objects, PicturesShowTheirImageByPaintMode) {
    // 4 x 2: red, with a green left column and one blue pixel at (3, 0).
    QImage keyed(4, 2, QImage::Format_RGB32);
    // Bottom-left (0, 1) is green, which matters for the default transparent colour below.
    keyed.fill(QColor(255, 0, 0));
    keyed.setPixel(0, 0, qRgb(0, 255, 0));
    keyed.setPixel(0, 1, qRgb(0, 255, 0));
    keyed.setPixel(3, 0, qRgb(0, 0, 255));
    QImage alpha(2, 2, QImage::Format_ARGB32);
    alpha.fill(QColor(0, 0, 255));
    alpha.setPixel(1, 0, qRgba(0, 0, 255, 0));
    QImage blue(4, 2, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    // Only the first 40 bytes of a valid PNG are kept, giving a file that cannot be decoded.
    const std::string damaged = PngBytes(blue).substr(0, 40);

    // The default QColor is invalid. The near check treats it as "any dark pixel", which suits a
    // frame whose exact grey is not fixed.
    const QColor white(255, 255, 255), red(255, 0, 0), green(0, 255, 0), navy(0, 0, 255),
        fill(0, 255, 255), frame; // the frame: any dark grey
    // Each object is 20 x 20 at (x, y); the page is white, fills cyan.
    const std::string bare = "LINEWIDTH=0", hollow = "FILLPATTERN=1";
    struct TCase {
        const char* Name;
        std::vector<std::string> Keys;
        std::vector<std::pair<QPoint, QColor>> Pixels; // relative to the object
    };
    const std::vector<TCase> cases = {
        {"Normal",
         {"FILENAME=keyed.png", bare, hollow},
         {{{3, 0}, navy}, {{1, 1}, red}, {{4, 0}, white}}},
        // Stretched inside its 1-pixel frame: the frame stays.
        {"Stretch",
         {"FILENAME=keyed.png", "PICTSTYLE=1"},
         {{{1, 1}, green}, {{18, 18}, red}, {{18, 1}, navy}, {{19, 10}, frame}, {{0, 10}, frame}}},
        {"Zoomed",
         {"FILENAME=keyed.png", "PICTZOOMFACTOR=300", bare, hollow},
         {{{2, 5}, green}, {{3, 5}, red}, {{11, 0}, navy}, {{12, 0}, white}, {{0, 6}, white}}},
        {"Tiled",
         {"FILENAME=keyed.png", "PICTSTYLE=3", bare},
         {{{4, 2}, green}, {{7, 18}, navy}, {{6, 19}, red}}},
        {"Aspect",
         {"FILENAME=keyed.png", "PICTSTYLE=2", "CENTERED=Yes", bare},
         {{{0, 4}, fill}, {{0, 5}, green}, {{19, 5}, navy}, {{10, 14}, red}, {{10, 15}, fill}}},
        // The auto mode shrinks only what does not fit.
        {"AutoSmall", {"FILENAME=keyed.png", "PICTSTYLE=6", bare}, {{{3, 1}, red}, {{5, 1}, fill}}},
        {"AutoBig",
         {"FILENAME=keyed.png", "PICTSTYLE=6", "PICTZOOMFACTOR=1000", bare},
         {{{0, 0}, green}, {{19, 0}, navy}, {{10, 9}, red}, {{10, 10}, fill}}},
        {"KeyRed",
         {"FILENAME=keyed.png", "PICTTRANSCOLOR=255", bare, hollow},
         {{{1, 1}, white}, {{0, 1}, green}, {{3, 0}, navy}}},
        {"KeyDefault",
         {"FILENAME=keyed.png", "PICTTRANSCOLOR=536870912", bare, hollow},
         {{{0, 1}, white}, {{1, 1}, red}}},
        // A keyed picture on a fill shows the fill through its holes.
        {"KeyOnFill",
         {"FILENAME=keyed.png", "PICTTRANSCOLOR=255", "PICTSTYLE=1", bare},
         {{{10, 15}, fill}, {{1, 1}, green}}},
        {"Alpha", {"FILENAME=alpha.png", bare, hollow}, {{{0, 0}, navy}, {{1, 0}, white}}},
        // Opacity 0 is the least there is, 1.
        {"Opacity",
         {"FILENAME=keyed.png", "OPACITYEX=0", bare, hollow},
         {{{1, 1}, QColor(255, 254, 254)}}},
        {"Missing", {"FILENAME=none.png", bare}, {{{1, 1}, fill}}},
    };
    std::string objects;
    int x = 0, y = 0;
    std::vector<QPoint> corners;
    for (const TCase& c : cases) {
        // Keys are written out by hand in the same CRLF form that Obj produces, with a cyan fill
        // (16776960).
        std::string keys = "OBJECTTYPE=4\r\nNAME=" + std::string(c.Name) +
                           "\r\nX=" + std::to_string(x) + "\r\nY=" + std::to_string(y) +
                           "\r\nW=20\r\nH=20\r\nFILLCOLOR=16776960\r\n";
        for (const std::string& key : c.Keys)
            keys += key + "\r\n";
        objects += keys;
        corners.emplace_back(x, y);
        // Objects are placed 25 pixels apart. Once x passes 150 a new row starts 25 lower, so
        // seven fit in a row.
        x += 25;
        if (x > 150) {
            x = 0;
            y += 25;
        }
    }
    objects += Obj(4, {"NAME=Damaged", "X=0", "Y=100", "W=30", "H=30", "FILENAME=damaged.png",
                       "PICTSTYLE=1", bare, "FILLCOLOR=16776960"});
    objects += Obj(4, {"NAME=Named", "X=50", "Y=100", "W=20", "H=20", "FILENAME=[Which].png", bare,
                       "FILLCOLOR=16776960"});
    TPlay play(OnePage(objects), {{"keyed.png", PngBytes(keyed)},
                                  {"alpha.png", PngBytes(alpha)},
                                  {"damaged.png", damaged},
                                  {"blue.png", PngBytes(blue)}});
    ASSERT_EQ(play.Created, 0);
    const QImage page = Grab(&play->PageList());
    // Channels may differ by 1 to allow for rounding in scaling and blending.
    auto near = [](QColor a, QColor b) {
        if (!b.isValid())
            return qGray(a.rgb()) < 128;
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1;
    };
    for (size_t i = 0; i < cases.size(); ++i)
        for (const auto& [at, colour] : cases[i].Pixels)
            EXPECT_TRUE(near(page.pixelColor(corners[i] + at), colour))
                << cases[i].Name << " at " << at.x() << "," << at.y() << ": "
                << page.pixelColor(corners[i] + at).name().toStdString();

    auto* missing = Find<TQuarvelPicture>(play, "Missing");
    EXPECT_FALSE(missing->FileExists());
    EXPECT_EQ(missing->ImageWidth(), 0);
    auto* normal = Find<TQuarvelPicture>(play, "Normal");
    EXPECT_TRUE(normal->FileExists());
    EXPECT_EQ(QSize(normal->ImageWidth(), normal->ImageHeight()), QSize(4, 2));
    EXPECT_TRUE(Find<TQuarvelPicture>(play, "Alpha")->HasAlphaMask());

    // The placeholder at its own size, even when stretched.
    const TQVBitmap placeholder = MakePlaceholder();
    // The 30 x 30 picture shows the placeholder at its own size even with PICTSTYLE=1. The point
    // (25, 125) lies beyond it and shows the cyan fill.
    for (const QPoint at : {QPoint(0, 0), QPoint(10, 10), QPoint(20, 21)})
        EXPECT_EQ(page.pixel(QPoint(0, 100) + at) & 0xFFFFFF, placeholder.Pixel(at.x(), at.y()));
    EXPECT_EQ(page.pixelColor(25, 125), fill);

    // A variable in the file name picks the picture.
    auto* named = Find<TQuarvelPicture>(play, "Named");
    EXPECT_FALSE(named->FileExists());
    play.Run("SetVar \"Which\" \"blue\"");
    EXPECT_TRUE(named->FileExists());
    EXPECT_EQ(play.PixelAt(51, 101), navy);
}

TEST(Objects, ShortcutKeysClickButtonsAndFocusFields) {
    // KEY takes a key number; 113 is shared by the hidden button and the field.
    TPlay play(OnePage(Obj(3, {"NAME=Go", "W=40", "H=20", "KEY=16474", // Ctrl+Z
                               "OBJACTION=" + Append("go")}) +
                       Obj(3, {"NAME=Hidden", "W=40", "H=20", "KEY=113", "VISIBLE=No",
                               "OBJACTION=" + Append("hidden")}) +
                       Obj(9, {"NAME=Field", "Y=30", "W=80", "H=24", "KEY=113"})));
    QTest::keyClick(play.Form.get(), Qt::Key_Z, Qt::ControlModifier);
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "go,");
    // Z without Ctrl must not click Go. F2 must skip the invisible button and give the field's
    // line edit the focus.
    QTest::keyClick(play.Form.get(), Qt::Key_Z); // without Ctrl it is no shortcut
    QTest::keyClick(play.Form.get(), Qt::Key_F2);
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "go,"); // the hidden button does not count
    auto* field = Find<TQuarvelEditField>(play, "Field");
    EXPECT_TRUE(field->findChild<QLineEdit*>()->hasFocus());
}

// Alt with the letter a caption marks ("^") clicks that button, check box or
// radio button; a shortcut of its own ("KEY=") comes first, and a doubled
// "&" marks nothing.
TEST(Objects, AltWithACaptionsMarkedLetterClicksIt) {
    TPlay play(OnePage(
        Obj(3, {"NAME=Go", "W=40", "H=20", "TEXT=^Go", "OBJACTION=" + Append("go")}) +
        Obj(3, {"NAME=Own", "Y=25", "W=40", "H=20", "TEXT=^Own", "KEY=32839", // Alt+G
                "OBJACTION=" + Append("own")}) +
        Obj(12, {"NAME=Tick", "Y=50", "W=80", "H=20", "TEXT=Save ^as", "VARNAME=Saved"}) +
        Obj(3, {"NAME=Amp", "Y=75", "W=40", "H=20", "TEXT=B&B", "OBJACTION=" + Append("amp")})));
    for (const Qt::Key key : {Qt::Key_G, Qt::Key_O, Qt::Key_A, Qt::Key_B}) {
        QTest::keyClick(play.Form.get(), key, Qt::AltModifier);
        play.Settle();
    }
    EXPECT_EQ(play.Var("Log"), "own,own,");
    EXPECT_EQ(play.Var("Saved"), "Checked");
}

// A shortcut shows the button pressed while the window goes on handling
// events, then clicks; objects built without a window click at once.
TEST(Objects, AShortcutHoldsTheButtonDownWhileTheWindowRunsThenClicks) {
    TPlay play(OnePage(Obj(3, {"NAME=Go", "X=10", "Y=10", "W=60", "H=30", "KEY=16474",
                               "OBJACTION=" + Append("go")}) +
                       Obj(3, {"NAME=Other", "X=10", "Y=50", "W=60", "H=30", "KEY=113",
                               "OBJACTION=" + Append("other")})));
    auto* button = Find<TQuarvelPushBtn>(play, "Go");
    const QImage up = Grab(button);
    QImage held;
    std::string logWhileHeld = "(the window stood still)";
    // The timer fires during the held press, while keyClick has not yet returned. It records the
    // button's look and the log, then handles another button's shortcut.
    QTimer::singleShot(50, [&] {
        held = Grab(button);
        logWhileHeld = play.Var("Log");
        // Another button's shortcut is handled meanwhile.
        QTest::keyClick(play.Form.get(), Qt::Key_F2);
        play.Settle();
    });
    // The log must still be empty while the button is held. Other's action runs before Go's click
    // completes.
    QTest::keyClick(play.Form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(logWhileHeld, "");
    EXPECT_NE(held, up); // drawn pressed
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "other,go,");
    EXPECT_EQ(Grab(button), up);

    // A button that goes while it is held does not click.
    QTimer::singleShot(50, [&] { delete button; });
    QTest::keyClick(play.Form.get(), Qt::Key_Z, Qt::ControlModifier);
    play.Settle();
    EXPECT_FALSE(play->FindObject("Go"));
    EXPECT_EQ(play.Var("Log"), "other,go,");

    // Without a window there is no hold. TakeShortcut reports success and checks the box
    // immediately.
    TObjectContext bare;
    QWidget parent;
    std::unique_ptr<TQuarvelObj> box(CreateObject(kObjTypeCheckBox, &bare, &parent));
    EXPECT_TRUE(box->TakeShortcut());
    EXPECT_TRUE(qobject_cast<TQuarvelCheckBox*>(box.get())->Checked());
}

TEST(Objects, TheShowcaseHasEveryTypeAndButtonsThatNavigate) {
    // SHOWCASE_DIR is compiled as a whole publication. The slide show is stopped so the test
    // controls which page is shown.
    TPlay play(CompilePublication(SHOWCASE_DIR, {}));
    ASSERT_EQ(play.Created, 0);
    play.Run("StopSlideShow");
    play.Run("GotoPage \"Objects\"");
    std::set<int> types;
    // This walks nested objects recursively, so members of groups and containers count towards the
    // set of types.
    std::function<void(const QWidget*)> collect = [&](const QWidget* parent) {
        for (TQuarvelObj* object : ObjectsOf(parent)) {
            types.insert(object->ObjType());
            collect(object);
        }
    };
    collect(play->PageList().Page(play->CurrentPage())->Surface());
    for (int type = kObjTypeFirst; type <= kObjTypeLast; ++type)
        EXPECT_TRUE(types.count(type)) << type;

    const int navigation = play->PageList().IndexOfPage("Navigation");
    play.Run("GotoPage \"Navigation\"");
    Click(play->FindObject("NavNext"));
    play.Settle();
    // NavNext moves to the page right after Navigation. F1, NavFirst's key, moves to page 1.
    EXPECT_EQ(play->CurrentPage(), navigation + 1);
    play.Run("GotoPage \"Navigation\"");
    QTest::keyClick(play.Form.get(), Qt::Key_F1); // NavFirst's key
    play.Settle();
    EXPECT_EQ(play->CurrentPage(), 1);
}

// TABORDER sets the focus chain, and an entry field at X 300 lies beyond the 200-pixel page and is
// skipped. Without the keyboard-navigation header key, buttons take no focus at all.
TEST(Objects, TabOrderFollowsTheDefinitionAndSkipsWhatLiesOffThePage) {
    TPlay play(OnePage(Obj(9, {"NAME=Second", "X=0", "Y=0", "W=80", "H=24", "TABORDER=2"}) +
                           Obj(9, {"NAME=First", "X=0", "Y=30", "W=80", "H=24", "TABORDER=1"}) +
                           Obj(9, {"NAME=Away", "X=300", "Y=0", "W=80", "H=24", "TABORDER=3"}) +
                           Obj(3, {"NAME=Go", "X=0", "Y=60", "W=80", "H=24", "TABORDER=4",
                                   "OBJACTION=" + Append("go")}),
                       ""));
    auto edit = [&](const char* name) {
        return Find<TQuarvelEditField>(play, name)->findChild<QLineEdit*>();
    };
    edit("First")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(edit("Second")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(edit("Away")->hasFocus());           // it lies off the page
    EXPECT_FALSE(play->FindObject("Go")->hasFocus()); // no keyboard navigation
    EXPECT_EQ(play->FindObject("Go")->focusPolicy(), Qt::NoFocus);
}

TEST(Objects, WithKeyboardNavigationButtonsTakeTheFocusAndClickOnSpace) {
    // SHOWMARQUEE=Yes in the header is the only difference from OnePage. With it, the first
    // control takes focus when the page shows.
    TPlay play("TITLE=Objects\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=150\r\nSHOWMARQUEE=Yes\r\n"
               "NEWPAGE=One\r\n" +
               Obj(3, {"NAME=Go", "X=0", "Y=0", "W=80", "H=24", "OBJACTION=" + Append("go")}));
    auto* button = Find<TQuarvelPushBtn>(play, "Go");
    EXPECT_TRUE(button->hasFocus()); // the first control takes it when its page shows
    button->clearFocus();
    const QImage plain = Grab(button);
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    // A focused button draws a focus rectangle, so its grab must differ from the unfocused one.
    EXPECT_NE(Grab(button), plain); // the focus rectangle
    QTest::keyClick(button, Qt::Key_Space);
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "go,");
}

TEST(Objects, EnterAndLeaveRunAtOnceWhileEnabledAndHintsShowCurrentValues) {
    TPlay play(OnePage(
        Obj(4, {"NAME=Spot", "W=40", "H=40", "HINT=Score [Score]",
                "OBJENTERACTION=" + Append("in:[Self]"), "OBJEXITACTION=" + Append("out")}) +
        Obj(3,
            {"NAME=Off", "Y=50", "W=40", "H=20", "ENABLED=No", "OBJENTERACTION=" + Append("off")}) +
        Obj(8, {"NAME=Label", "Y=80", "W=40", "H=20", "HINT=ignored"})));
    // Enter and leave events are sent directly. The log is already filled when sendEvent returns,
    // so the actions run inside the handler and are not posted.
    auto enter = [](QWidget* w) {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(w, &event);
    };
    auto leave = [](QWidget* w) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(w, &event);
    };
    TQuarvelObj* spot = play->FindObject("Spot");
    enter(spot);
    EXPECT_EQ(play.Var("Log"), "in:Spot,"); // no posting: it ran inside the handler
    leave(spot);
    // Off has ENABLED=No, so entering it runs nothing.
    enter(play->FindObject("Off"));
    EXPECT_EQ(play.Var("Log"), "in:Spot,out,");

    play.Run("SetVar \"Score\" \"7\"");
    // The hint is expanded when the tooltip is asked for, so it shows Score's current value of 7.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), spot->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(spot, &help);
    EXPECT_EQ(QToolTip::text(), "Score 7");
    EXPECT_EQ(play->FindObject("Label")->Hint(), ""); // text objects take no hint
}

TEST(Objects, AContainerFiresItsSizeActionAndDocksItsMembers) {
    // The 2-pixel line plus margins 3 and 4 inset the members to (5, 6) with a width of 100 minus
    // 2 times 5, which is 90. Bar keeps its height of 8. Rest fills from y 14 to 60 minus 6, a
    // height of 40.
    TPlay play(OnePage(Obj(21, {"NAME=Box", "X=10", "Y=10", "W=100", "H=60", "LINEWIDTH=2",
                                "HMARGIN=3", "VMARGIN=4", "OBJACTION=" + Append("size")}) +
                       "CONTAINERBEGIN\r\n" + Obj(5, {"NAME=Bar", "W=10", "H=8", "ANCHOR=1"}) +
                       Obj(5, {"NAME=Rest", "W=10", "H=10", "ANCHOR=5"}) + "CONTAINEREND\r\n"));
    TQuarvelObj* box = play->FindObject("Box");
    EXPECT_EQ(play->FindObject("Bar")->geometry(), QRect(5, 6, 90, 8));
    EXPECT_EQ(play->FindObject("Rest")->geometry(), QRect(5, 14, 90, 40));
    // Widening Box to 120 runs the size action and stretches Rest to 110.
    box->resize(120, 60);
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "size,");
    EXPECT_EQ(play->FindObject("Rest")->geometry(), QRect(5, 14, 110, 40));
    box->resize(120, 60); // the same size again fires nothing
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "size,");
}

TEST(Objects, NumbersOnlyFieldsTakeDigitsAndPasteWholeNumbers) {
    // EDITNUMBER turns off the password echo that EDITPASSWORD would give.
    TPlay play(OnePage(Obj(9, {"NAME=Count", "W=120", "H=24", "VARNAME=Count", "EDITPASSWORD=Yes",
                               "EDITNUMBER=Yes"})));
    QLineEdit* edit = Find<TQuarvelEditField>(play, "Count")->findChild<QLineEdit*>();
    edit->setFocus();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal); // numbers-only clears the password
    // The letter is rejected while the digits are typed, so "1a2" becomes 12.
    QTest::keyClicks(edit, "1a2");
    EXPECT_EQ(play.Var("Count"), "12");
    // A paste is appended only when it is a whole number: "0042" adds 42, "7x" is refused, and " 9
    // " adds 9 once trimmed.
    for (auto [clip, result] : {std::pair{"0042", "1242"}, {"7x", "1242"}, {" 9 ", "12429"}}) {
        QGuiApplication::clipboard()->setText(clip);
        QTest::keySequence(edit, QKeySequence::Paste);
        EXPECT_EQ(play.Var("Count"), result) << clip;
    }
}

TEST(Objects, ANewPublicationInTheWindowStartsItsBoundObjectsClean) {
    TPlay play(OnePage(
        Obj(9, {"NAME=Old", "W=80", "H=24", "TEXT=Ann", "VARNAME=Name"}) +
        Obj(13, {"NAME=Tea", "Y=30", "W=80", "H=20", "TEXT=Tea", "VARNAME=Drink", "INITSTATE=1"})));
    play.Run("SetVar \"Fruit\" \"Apple\"");
    play.Run("SetVar \"Other\" \"kept\"");
    // A second publication is written to the test's temporary folder, then started in the same
    // window with RunQuarvel.
    TStoreWriter writer;
    writer.Add(
        "RUNTIME.PUB", 1,
        OnePage(Obj(9, {"NAME=Field", "W=80", "H=24", "VARNAME=Name"}) +
                Obj(10, {"NAME=List", "Y=30", "W=80", "H=40", "TEXT=Apple", "VARNAME=Fruit"}) +
                Obj(13, {"NAME=Coffee", "Y=80", "W=80", "H=20", "TEXT=Coffee", "VARNAME=Drink",
                         "INITSTATE=1"}) +
                Obj(13, {"NAME=Tea", "Y=100", "W=80", "H=20", "TEXT=Tea", "VARNAME=Drink"})));
    WritePublication(writer, "", play.Tmp / "second.qvp");
    play.Run("RunQuarvel \"second.qvp\" \"\"");
    EXPECT_FALSE(play->FindObject("Old"));
    EXPECT_EQ(play.Var("Name"), "");
    EXPECT_EQ(play.Var("Fruit"), "");
    // Variables bound by the new objects are cleared, except that the initially selected Coffee
    // sets Drink. An unbound variable such as Other keeps its value.
    EXPECT_EQ(play.Var("Drink"), "Coffee"); // the unselected Tea does not wipe it
    EXPECT_EQ(play.Var("Other"), "kept");
    // The index holds exactly the new publication's four bound objects.
    EXPECT_EQ(play->Objects().BoundCount(), 4u); // the old objects are gone from the index
    play.Run("SetVar \"Name\" \"Bob\"");
    EXPECT_EQ(Find<TQuarvelEditField>(play, "Field")->EditText(), "Bob");
}

TEST(Objects, MasterPageObjectsShowBehindThePageAndHearItsMessages) {
    // The master page's red band and timer appear under page One. Page Bare turns the master page
    // off.
    TPlay play(
        "TITLE=Objects\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=150\r\nMASTERPAGE\r\n" +
        Obj(5, {"NAME=Band", "X=0", "Y=0", "W=200", "H=20", "FILLCOLOR=255", "LINEWIDTH=0"}) +
        Obj(15, {"NAME=Beat", "INTERVAL=10000"}) + "NEWPAGE=One\r\n" +
        Obj(5, {"NAME=Patch", "X=0", "Y=0", "W=20", "H=20", "FILLCOLOR=65280", "LINEWIDTH=0"}) +
        "NEWPAGE=Bare\r\nSHOWMASTERPAGE=No\r\n");
    // The page's green patch covers the band's left end, so the master page's objects paint behind
    // the page's own.
    EXPECT_EQ(play.PixelAt(50, 10), QColor(255, 0, 0)); // the master's band
    EXPECT_EQ(play.PixelAt(10, 10), QColor(0, 255, 0)); // the page's object above it
    auto* beat = Find<TQuarvelTimer>(play, "Beat");
    ASSERT_TRUE(beat);
    EXPECT_TRUE(beat->Running());
    play.Run("GotoPage \"Bare\"");
    // Moving to a page without the master page stops the master's timer and removes the band.
    EXPECT_FALSE(beat->Running()); // the page left showed the master page
    EXPECT_NE(play.PixelAt(50, 10), QColor(255, 0, 0));
}

// Each key is parsed as a real definition line and handed to a fresh object of the type. ApplyKey
// must return whether that type takes the key.
TEST(Objects, EachTypeTakesOnlyItsOwnKeys) {
    qvtest::UiApp();
    struct TCase {
        int Type;
        const char* Key;
        bool Taken;
    } cases[] = {
        {kObjTypeText, "OBJACTION=x", false},
        {kObjTypeText, "HINT=x", false},
        {kObjTypeText, "DROPTARGET=a|b", true},
        {kObjTypePolygon, "DRAGMODE=1", true},
        {kObjTypePushButton, "VARNAME=x", false},
        {kObjTypePushButton, "INITSTATE=1", false},
        {kObjTypeCheckBox, "VARNAME=x", true},
        {kObjTypeRectangle, "OBJENTERACTION=x", false},
        {kObjTypeContainer, "OBJENTERACTION=x", true},
        {kObjTypeArticle, "TEXT=x", false},
        {kObjTypeLinkedArticle, "TEXT=x", true},
        {kObjTypeLinkedArticle, "WORDWRAP=No", false},
        {kObjTypeTrackBar, "THUMBSIZE=4", true},
        {kObjTypeTimer, "HINT=x", false},
        {kObjTypeGroup, "FONT=Arial", false},
        {kObjTypeCircle, "LINEWIDTH=3", true},
    };
    TObjectContext context;
    QWidget parent;
    for (const TCase& c : cases) {
        std::unique_ptr<TQuarvelObj> object(CreateObject(c.Type, &context, &parent));
        TPublicationModel model;
        // Pages[1] is the page the NEWPAGE line starts. The key under test is the last one parsed
        // for its object.
        ParseDefinitionText("NEWPAGE=P\r\nOBJECTTYPE=" + std::to_string(c.Type) + "\r\n" + c.Key +
                                "\r\n",
                            {}, model);
        const TKeyValue& key = model.Pages[1].Objects.at(0).Keys.back();
        EXPECT_EQ(object->ApplyKey(key), c.Taken) << c.Type << " " << c.Key;
    }
}

TEST(Objects, PicturesPanWithTheMouseAndScrollInABox) {
    // Each pixel encodes its own position as red x and green y, so a shown colour tells which
    // image point is there.
    QImage image(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, qRgb(x, y, 0));
    TPlay play(OnePage(Obj(4, {"NAME=Pan", "X=0", "Y=0", "W=40", "H=40", "LINEWIDTH=0",
                               "FILENAME=ramp.png", "PICTMOUSEPAN=Yes", "FILLPATTERN=1",
                               "OBJACTION=" + Append("click")}) +
                           Obj(4, {"NAME=Box", "X=50", "Y=0", "W=40", "H=40", "FILENAME=ramp.png",
                                   "SCROLLBAR=Yes", "OBJACTION=" + Append("box")}),
                       "NEWPAGE=Two\r\n"),
               {{"ramp.png", PngBytes(image)}});
    auto* pan = Find<TQuarvelPicture>(play, "Pan");
    ASSERT_TRUE(pan);
    // Press, move and release are all sent to the picture in its own coordinates, with the button
    // held until the release.
    auto drag = [&](QPoint from, QPoint to) {
        for (auto [type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                {QEvent::MouseMove, to},
                                {QEvent::MouseButtonRelease, to}}) {
            QMouseEvent event(type, QPointF(at), pan->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(pan, &event);
        }
    };
    // Dragging by (-20, -15) pans the image by (20, 15), so the top-left shows image pixel (20,
    // 15).
    drag(QPoint(30, 30), QPoint(10, 15));
    EXPECT_EQ(pan->PanOffset(), QPoint(20, 15));
    EXPECT_EQ(play.PixelAt(0, 0), QColor(20, 15, 0));
    // A further drag by 49 would reach 69. The offset stops at 60, which is 100 minus the 40-pixel
    // view.
    drag(QPoint(39, 39), QPoint(-10, -10));
    EXPECT_EQ(pan->PanOffset(), QPoint(60, 60)); // as far as the image reaches
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "");   // a drag is no click
    EXPECT_EQ(pan->FillPattern(), 0); // panned pictures paint their background

    auto* box = Find<TQuarvelPicture>(play, "Box");
    EXPECT_TRUE(box->Scrolls());
    // Box's image starts at (51, 1) inside its frame. A click on a scrolling picture runs no
    // action.
    EXPECT_EQ(play.PixelAt(51, 1), QColor(0, 0, 0)); // the image's corner inside the frame
    Click(box);
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "");

    // Leaving the page frees the box; coming back builds it again.
    play.Run("GotoPage \"Two\"");
    EXPECT_FALSE(box->Scrolls());
    play.Run("GotoPage \"One\"");
    EXPECT_TRUE(box->Scrolls());
}

// Commands find objects by name, so a name that is no identifier or that a
// sibling already has (without case) stops the start with the message; the
// same name under another parent or on another page is fine.
TEST(Objects, BadOrDuplicateNamesStopTheStart) {
    // An empty Error means the definition must start with no message shown.
    struct TCase {
        std::string Definition;
        std::string Error; // empty: the publication starts
    };
    const std::string two = "NEWPAGE=Two\r\n";
    const TCase cases[] = {
        {OnePage(Obj(5, {"NAME=1st"})), "\"1st\" is not a valid object name."},
        {OnePage(Obj(5, {"NAME=Big box"})), "\"Big box\" is not a valid object name."},
        {OnePage(Obj(5, {"NAME=K\xE4se"})), "\"K\xE4se\" is not a valid object name."},
        {OnePage(Obj(5, {"NAME=Box"}) + Obj(6, {"NAME=BOX"})),
         "An object named \"BOX\" already exists."},
        // A member's name comes before a later sibling of its group.
        {OnePage(Obj(20, {"NAME=G", "GROUPBEGIN"}) + Obj(5, {"NAME=a-b"}) + "GROUPEND\r\n" +
                 Obj(5, {"NAME=G"})),
         "\"a-b\" is not a valid object name."},
        {OnePage(Obj(5, {"NAME=Box"}) + Obj(20, {"NAME=G", "GROUPBEGIN"}) + Obj(5, {"NAME=Box"}) +
                 "GROUPEND\r\n" + two + Obj(5, {"NAME=box"}) +
                 Obj(5, {"NAME=_Box2", "NAME=Box_3"})),
         ""},
        // Renaming an object leaves its old name free.
        {OnePage(Obj(5, {"NAME=Old", "NAME=New"}) + Obj(5, {"NAME=Old"})), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Error);
        std::vector<std::string> shown;
        // The responder records each message and answers 1, so the stopped start can show both of
        // its messages without a dialog.
        SetQueryResponder([&](const TQueryRequest& r) {
            shown.push_back(r.Text);
            return 1;
        });
        TPlay play(c.Definition);
        if (c.Error.empty()) {
            EXPECT_EQ(play.Created, 0);
            EXPECT_TRUE(shown.empty()) << shown[0];
            continue;
        }
        EXPECT_EQ(play.Created, 100);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], c.Error);
        EXPECT_EQ(shown[1],
                  "Unable to access resource data.\r\rDisk read error! File may be damaged.");
    }

    // The program itself says so and ends with a failure status.
    qvtest::TTempDir tmp;
    TStoreWriter writer;
    writer.Add("RUNTIME.PUB", 1, OnePage(Obj(5, {"NAME=9lives"})));
    WritePublication(writer, "", tmp / "pub.qvp");
    QProcess runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The runtime is started as a separate process on the offscreen platform. It must exit
    // normally with code 1 and print the name message on standard error.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    runtime.setProcessEnvironment(env);
    runtime.start(QUARVEL_PATH, {"/R", QString::fromStdString(tmp / "pub.qvp")});
    ASSERT_TRUE(runtime.waitForFinished(30000));
    EXPECT_EQ(runtime.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runtime.exitCode(), 1);
    const QString err = QString::fromUtf8(runtime.readAllStandardError());
    EXPECT_TRUE(err.contains("\"9lives\" is not a valid object name.")) << err.toStdString();
}

// Entry fields take dropped files while their page is shown: the names, one
// a line, replace the text and reach the variable and the change action.
TEST(Objects, EntryFieldsTakeDroppedFilesWhileTheirPageIsShown) {
    TPlay play(OnePage(
        Obj(9, {"NAME=One", "W=80", "H=20", "VARNAME=Single", "OBJACTION=" + Append("one")}) +
            Obj(9, {"NAME=Lines", "Y=30", "W=80", "H=40", "EDITMULTILINE=Yes", "VARNAME=Several"}),
        "NEWPAGE=Two\r\n" + Obj(9, {"NAME=Later", "W=80", "H=20"})));
    ASSERT_EQ(play.Created, 0);
    // The entry field's focus proxy is the inner editor, which receives the drag events.
    auto inner = [&](const char* name) { return Find<QWidget>(play, name)->focusProxy(); };
    auto drop = [&](const char* name, const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        QWidget* target = inner(name);
        // DragEnter must be accepted before Drop, so both are sent in that order to the same
        // editor.
        for (QEvent::Type type : {QEvent::DragEnter, QEvent::Drop}) {
            std::unique_ptr<QDropEvent> event;
            if (type == QEvent::DragEnter)
                event = std::make_unique<QDragEnterEvent>(QPoint(5, 5), Qt::CopyAction, &data,
                                                          Qt::LeftButton, Qt::NoModifier);
            else
                event = std::make_unique<QDropEvent>(QPointF(5, 5), Qt::CopyAction, &data,
                                                     Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, event.get());
        }
        play.Settle();
    };
    EXPECT_TRUE(inner("One")->acceptDrops());
    EXPECT_FALSE(inner("Later")->acceptDrops());

    // Dropped names arrive in the form HostToWindowsPath gives. The multi-line field joins several
    // of them with CRLF.
    const std::string a = HostToWindowsPath("/tmp/a.txt"), b = HostToWindowsPath("/tmp/b c.txt");
    drop("One", {"/tmp/a.txt"});
    EXPECT_EQ(play.Var("Single"), a);
    EXPECT_EQ(play.Var("Log"), "one,");
    drop("Lines", {"/tmp/a.txt", "/tmp/b c.txt"});
    EXPECT_EQ(play.Var("Several"), a + "\r\n" + b);

    // After the page change, drop acceptance moves to page Two's field. A drop on One then leaves
    // Single unchanged.
    play.Run("GotoPage \"Two\"");
    EXPECT_FALSE(inner("One")->acceptDrops());
    EXPECT_TRUE(inner("Later")->acceptDrops());
    drop("One", {"/tmp/b c.txt"});
    EXPECT_EQ(play.Var("Single"), a);
}

// A combo box without the theme is flat: the chosen item on the object's
// fill in its font colour, a flat button with a grey edge, items one "M"
// high; with the theme the style draws it.
TEST(Objects, ComboBoxesAreFlatUnlessThemed) {
    // FILLCOLOR 65535 is yellow and TEXTCOLOR 255 is red, in the low-byte-red order shown above.
    const std::string keys = "W=100\r\nFILLCOLOR=65535\r\nTEXTCOLOR=255\r\nFONTSIZE=10\r\n";
    TPlay play(OnePage("OBJECTTYPE=11\r\nNAME=Flat\r\nVARNAME=Pick\r\n" + keys +
                       "TEXT=" + Lines({"WWWW", "Pear"}) + "\r\n" +
                       "OBJECTTYPE=11\r\nNAME=Themed\r\nY=40\r\nXPTHEME=Yes\r\nVARNAME=Pick\r\n" +
                       keys + "TEXT=" + Lines({"WWWW", "Pear"}) + "\r\n"));
    ASSERT_EQ(play.Created, 0);
    play.Run("SetVar \"Pick\" \"WWWW\"");
    auto* flat = Find<TQuarvelComboBox>(play, "Flat");
    auto* themed = Find<TQuarvelComboBox>(play, "Themed");
    // Focus would highlight the chosen item and hide the fill behind it.
    flat->Combo()->clearFocus(); // focused, the item is highlighted
    const QImage a = Grab(flat->Combo()), b = Grab(themed->Combo());
    // The flat button is as wide as the style's scroll bar extent. The pixel just left of it shows
    // the yellow fill, and the right edge shows the grey line.
    const int button = flat->Combo()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(a.pixelColor(a.width() - button - 2, 2), QColor(255, 255, 0));
    EXPECT_EQ(a.pixelColor(a.width() - 1, a.height() / 2), QColor(128, 128, 128));
    // Strongly red pixels left of the button come from the chosen item's text in the font colour.
    int red = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() - button; ++x) {
            const QColor c = a.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 100 && c.blue() < 100;
        }
    EXPECT_GT(red, 10); // the chosen item's text
    EXPECT_NE(a, b);
    // The flat box is one line high plus 6 for the line's padding and 2 for the frame. The themed
    // list's rows come out taller than one line.
    const int m = QFontMetrics(flat->Combo()->font()).height();
    EXPECT_EQ(flat->height(), m + 6 + 2); // its line and the frame around it
    EXPECT_EQ(flat->Combo()->view()->sizeHintForRow(0), m);
    EXPECT_GT(themed->Combo()->view()->sizeHintForRow(0), m);
}
