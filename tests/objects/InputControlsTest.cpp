// The input controls driven as a user drives them, by mouse, keys and wheel,
// on small generated pictures: what they show in each state, what reaches
// their variables, and which actions run.
#include "objects/buttons/QuarvelPushBtn.h"
#include "objects/buttons/QuarvelRadioBtn.h"
#include "objects/inputs/ListObjects.h"
#include "objects/inputs/QuarvelEditField.h"
#include "objects/inputs/QuarvelTrackBar.h"
#include "support/Play.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>

using namespace qv;
using qvtest::Append;
using qvtest::Find;
using qvtest::Grab;
using qvtest::Lines;
using qvtest::Obj;
using qvtest::PngBytes;
using qvtest::TPlay;

namespace {

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);
const QColor kMagenta(255, 0, 255), kShadow(128, 128, 128);
constexpr int kMagentaRef = 0xFF00FF; // the same colour as the definition writes it

// A 300 x 200 publication whose first page holds `objects` on white. The
// pointer rests at the page's corner: objects meant to be pointed at by the
// test lie away from it.
std::string OnePage(const std::string& objects, const std::string& header = {}) {
    return "TITLE=Inputs\r\nSCREENWIDTH=300\r\nSCREENHEIGHT=200\r\n" + header +
           "NEWPAGE=One\r\nPAGECOLOR=16777215\r\n" + objects;
}

// A picture of `size` in `colour` with a one-pixel magenta border.
QImage Framed(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kMagenta);
    for (int y = 1; y < size.height() - 1; ++y)
        for (int x = 1; x < size.width() - 1; ++x)
            image.setPixelColor(x, y, colour);
    return image;
}

// Three 10 x 10 states side by side: up red, over green, down blue, each
// on a bottom row of magenta, the strip's own transparent colour.
QImage Strip() {
    QImage image(30, 10, QImage::Format_RGB32);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 10; ++y)
            image.setPixelColor(x, y, y == 9 ? kMagenta : x < 10 ? kRed : x < 20 ? kGreen : kBlue);
    return image;
}

void Enter(QWidget* widget) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(widget, &event);
}

void Leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void Wheel(QWidget* widget, int steps) {
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at, widget->mapToGlobal(at), {}, QPoint(0, -120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

// The bounding box of the pixels darker than mid grey.
QRect DarkPixels(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// The library strip shows its thirds by state; individual pictures fall back
// from down to over to up, each without its transparent colour; a disabled
// button veils its picture.
TEST(InputControls, PushButtonsShowTheirStatePictures) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"strip.png", PngBytes(Strip())},
        {"up.png", PngBytes(Framed({10, 10}, kRed))},
        {"over.png", PngBytes(Framed({10, 10}, kGreen))}};
    const std::string plain = "LINEWIDTH=0\r\nBEVELWIDTH=0\r\nFILLCOLOR=16777215";
    TPlay play(OnePage(Obj(3, {"NAME=Lib", "X=50", "W=40", "H=30", "IMAGESTYLE=1",
                               "LIBIMAGE=strip.png", plain, "OBJACTION=" + Append("lib")}) +
                       Obj(3, {"NAME=Each", "X=50", "Y=40", "W=40", "H=30", "IMAGESTYLE=2",
                               "UPIMAGE=up.png", "OVERIMAGE=over.png", "DOWNIMAGE=gone.png",
                               "UPTRANSCOLOR=" + std::to_string(kMagentaRef),
                               "OVERTRANSCOLOR=" + std::to_string(kMagentaRef), plain})),
               files);
    ASSERT_EQ(play.Created, 0);
    auto* lib = Find<TQuarvelPushBtn>(play, "Lib");
    const QPoint centre(20, 15);
    EXPECT_EQ(Grab(lib).pixelColor(centre), kRed);
    Enter(lib);
    EXPECT_EQ(Grab(lib).pixelColor(centre), kGreen);
    Mouse(lib, QEvent::MouseButtonPress, centre);
    EXPECT_EQ(Grab(lib).pixelColor(centre), kBlue);
    // Dragged off while held: the state before the press shows (pointed at).
    Mouse(lib, QEvent::MouseMove, QPoint(100, 100));
    EXPECT_EQ(Grab(lib).pixelColor(centre), kGreen);
    Mouse(lib, QEvent::MouseMove, centre);
    Mouse(lib, QEvent::MouseButtonRelease, centre);
    Leave(lib);
    play.Settle();
    EXPECT_EQ(Grab(lib).pixelColor(centre), kRed);
    EXPECT_EQ(play.Var("Log"), "lib,");

    auto* each = Find<TQuarvelPushBtn>(play, "Each");
    QImage up = Grab(each);
    EXPECT_EQ(up.pixelColor(centre), kRed);
    EXPECT_EQ(up.pixelColor(15, 10), kWhite); // the picture's border is its transparent colour
    Enter(each);
    EXPECT_EQ(Grab(each).pixelColor(centre), kGreen);
    Mouse(each, QEvent::MouseButtonPress, centre);
    EXPECT_EQ(Grab(each).pixelColor(centre), kGreen); // no down picture: the over one
    Mouse(each, QEvent::MouseButtonRelease, centre);
    Leave(each);
    play.Run("DisableObject \"Each\"");
    const QColor veiled = Grab(each).pixelColor(centre);
    EXPECT_NE(veiled, kRed);
    EXPECT_GT(veiled.green(), 0);
}

// Over a picture the caption lies centred and the picture keeps to the edge
// its alignment names, inside frame and bevel.
TEST(InputControls, OverlaidCaptionsLeaveThePictureAtItsEdge) {
    TPlay play(OnePage(Obj(3, {"NAME=Left", "W=80", "H=30", "ALIGN=1", "OVERLAYTEXT=Yes",
                               "IMAGESTYLE=2", "UPIMAGE=up.png", "TEXT=Hi"}) +
                       Obj(3, {"NAME=Right", "Y=40", "W=80", "H=30", "ALIGN=4", "OVERLAYTEXT=Yes",
                               "IMAGESTYLE=2", "UPIMAGE=up.png", "TEXT=Hi"})),
               {{"up.png", PngBytes(Framed({10, 10}, kRed))}});
    // Frame 1 and bevel 2: the picture starts 3 pixels in.
    EXPECT_EQ(Grab(Find(play, "Left")).pixelColor(3 + 5, 15), kRed);
    EXPECT_EQ(Grab(Find(play, "Right")).pixelColor(80 - 3 - 5, 15), kRed);
    EXPECT_NE(Grab(Find(play, "Left")).pixelColor(80 - 3 - 5, 15), kRed);
}

// Up, a framed button shows a raised bevel; pressed, shadow bands along its
// top and left. Without a bevel the depress effect moves the content one
// pixel, except for library pictures or when it is off.
TEST(InputControls, PressedButtonsSinkOrShiftTheirContent) {
    TPlay play(
        OnePage(Obj(3, {"NAME=Bevel", "W=40", "H=30", "BEVELWIDTH=3", "FILLCOLOR=16777215"}) +
                Obj(3, {"NAME=Shift", "Y=40", "W=40", "H=30", "BEVELWIDTH=0", "TEXT=X"}) +
                Obj(3, {"NAME=Still", "Y=80", "W=40", "H=30", "BEVELWIDTH=0", "DEPRESSEFFECT=No",
                        "TEXT=X"}) +
                Obj(3, {"NAME=Lib", "Y=120", "W=40", "H=30", "BEVELWIDTH=0", "IMAGESTYLE=1",
                        "LIBIMAGE=none.png", "TEXT=X"})));
    auto* bevel = Find(play, "Bevel");
    QImage up = Grab(bevel);
    EXPECT_EQ(up.pixelColor(2, 2), kWhite);
    EXPECT_EQ(up.pixelColor(37, 27), kShadow);
    Mouse(bevel, QEvent::MouseButtonPress, QPoint(20, 15));
    const QImage down = Grab(bevel);
    EXPECT_EQ(down.pixelColor(2, 2), kShadow);
    EXPECT_EQ(down.pixelColor(2, 20), kShadow);
    EXPECT_EQ(down.pixelColor(37, 27), kWhite);
    Mouse(bevel, QEvent::MouseButtonRelease, QPoint(20, 15));

    for (auto [name, moves] : {std::pair{"Shift", true}, {"Still", false}, {"Lib", false}}) {
        TQuarvelObj* button = Find(play, name);
        const QRect before = DarkPixels(Grab(button).copy(2, 2, 36, 26));
        Mouse(button, QEvent::MouseButtonPress, QPoint(20, 15));
        const QRect pressed = DarkPixels(Grab(button).copy(2, 2, 36, 26));
        Mouse(button, QEvent::MouseButtonRelease, QPoint(20, 15));
        ASSERT_FALSE(before.isEmpty()) << name;
        EXPECT_EQ(pressed, moves ? before.translated(1, 1) : before) << name;
    }
}

// A caption of two lines is one centred box; its lines align inside it as
// the button's alignment says.
TEST(InputControls, CaptionLinesAlignInTheirBox) {
    const std::string caption = "TEXT=" + Lines({"WWWWWW", "I"});
    TPlay play(
        OnePage(Obj(3, {"NAME=L", "W=120", "H=50", "BEVELWIDTH=0", "ALIGN=1", caption}) +
                Obj(3, {"NAME=C", "Y=60", "W=120", "H=50", "BEVELWIDTH=0", "ALIGN=2", caption}) +
                Obj(3, {"NAME=R", "Y=120", "W=120", "H=50", "BEVELWIDTH=0", "ALIGN=4", caption})));
    auto lines = [&](const char* name) {
        const QImage image = Grab(Find(play, name)).copy(2, 2, 116, 46);
        const QRect all = DarkPixels(image);
        const int middle = all.center().y();
        return std::pair{DarkPixels(image.copy(0, 0, 116, middle)),
                         DarkPixels(image.copy(0, middle, 116, 46 - middle))};
    };
    const auto [left1, left2] = lines("L");
    const auto [centre1, centre2] = lines("C");
    const auto [right1, right2] = lines("R");
    // The box itself is centred alike (to a pixel of rounding).
    EXPECT_LE(std::abs(left1.left() - centre1.left()), 1);
    EXPECT_LE(std::abs(right1.right() - centre1.right()), 1);
    EXPECT_LE(std::abs(left2.left() - left1.left()), 2);
    EXPECT_LE(std::abs(right2.right() - right1.right()), 2);
    EXPECT_LE(std::abs(centre2.center().x() - centre1.center().x()), 2);
}

// A check box shows the press, completes it only inside, and leaves the
// grey state for the checked one; boxes that size themselves follow their
// caption and font.
TEST(InputControls, CheckBoxesByMouseKeyAndSize) {
    TPlay play(
        OnePage(Obj(12, {"NAME=Grey", "W=80", "H=20", "TEXT=Grey", "INITSTATE=2", "VARNAME=Grey",
                         "OBJACTION=" + Append("grey")}) +
                    Obj(12, {"NAME=Plain", "Y=90", "W=80", "H=20", "TEXT=Plain", "XPTHEME=No",
                             "OBJACTION=" + Append("plain")}) +
                    Obj(12, {"NAME=Fit", "Y=30", "TEXT=Hi", "AUTOSIZE=Yes"}) +
                    Obj(12, {"NAME=Above", "Y=60", "TEXT=Hi", "AUTOSIZE=Yes", "ALIGN=2"}) +
                    Obj(13, {"NAME=Tea", "Y=120", "W=80", "H=20", "TEXT=Tea", "VARNAME=Drink"}),
                "SHOWMARQUEE=Yes\r\n"));
    auto* plain = Find<TQuarvelCheckBox>(play, "Plain");
    const QImage clear = Grab(plain);
    Mouse(plain, QEvent::MouseButtonPress, QPoint(5, 10));
    EXPECT_NE(Grab(plain), clear); // being pressed
    Mouse(plain, QEvent::MouseButtonRelease, QPoint(200, 10));
    play.Settle();
    EXPECT_EQ(Grab(plain), clear);
    EXPECT_FALSE(plain->Checked());
    EXPECT_EQ(play.Var("Log"), "");

    auto* grey = Find<TQuarvelCheckBox>(play, "Grey");
    EXPECT_FALSE(grey->Checked());
    EXPECT_EQ(play.Var("Grey"), ""); // only a checked box publishes
    Mouse(grey, QEvent::MouseButtonPress, QPoint(5, 10));
    Mouse(grey, QEvent::MouseButtonRelease, QPoint(5, 10));
    play.Settle();
    EXPECT_TRUE(grey->Checked());
    EXPECT_EQ(play.Var("Grey"), "Checked");
    EXPECT_EQ(play.Var("Log"), "grey,");

    auto* fit = Find(play, "Fit");
    const QFontMetrics metrics(fit->font());
    EXPECT_EQ(fit->size(), QSize(metrics.size(0, "Hi").width() + 20,
                                 std::max(metrics.size(0, "Hi").height() + 3, 13)));
    EXPECT_EQ(Find(play, "Above")->height(), metrics.size(0, "Hi").height() + 20);
    play.Run("SetObjectCaption \"Fit\" \"A longer caption\"");
    EXPECT_EQ(fit->width(), metrics.size(0, "A longer caption").width() + 20);
    const int before = fit->height();
    play.Run("SetObjectFont \"Fit\" \"\" \"\" \"30\" \"\"");
    EXPECT_GT(fit->height(), before);

    // With keyboard navigation a radio button takes Space.
    auto* tea = Find<TQuarvelRadioBtn>(play, "Tea");
    tea->setFocus();
    ASSERT_TRUE(tea->hasFocus());
    QTest::keyClick(tea, Qt::Key_Space);
    play.Settle();
    EXPECT_TRUE(tea->Checked());
    EXPECT_EQ(play.Var("Drink"), "Tea");
}

// A themed button shows the pointer over it.
TEST(InputControls, PointingRepaintsWhatShowsIt) {
    TPlay play(OnePage(Obj(3, {"NAME=Themed", "X=50", "W=60", "H=30", "XPTHEME=Yes", "TEXT=Go"})));
    auto* themed = Find(play, "Themed");
    const QImage normal = Grab(themed);
    Enter(themed);
    EXPECT_NE(Grab(themed), normal);
    Leave(themed);
    EXPECT_EQ(Grab(themed), normal);
}

// Entry fields: a multi-line field stops at its maximum length (a line break
// counts two), takes Enter, and scrolls with the wheel; the case is forced;
// a field keeps its selection when another takes the focus; a command's
// change is a change.
TEST(InputControls, EntryFieldsByKeysPasteAndWheel) {
    TPlay play(OnePage(
        Obj(9, {"NAME=Notes", "W=100", "H=60", "EDITMULTILINE=Yes", "EDITLEN=6", "VARNAME=Notes"}) +
        Obj(9, {"NAME=Upper", "Y=70", "W=100", "H=24", "EDITCASE=1", "VARNAME=Upper"}) +
        Obj(9, {"NAME=Sel", "Y=100", "W=100", "H=24", "TEXT=abcdef", "VARNAME=Sel",
                "OBJACTION=" + Append("sel")}) +
        Obj(9, {"NAME=Long", "X=150", "W=100", "H=60", "EDITMULTILINE=Yes", "VARNAME=Long"})));
    ASSERT_EQ(play.Created, 0);
    play->activateWindow();
    auto* notes = Find(play, "Notes")->findChild<QPlainTextEdit*>();
    notes->setFocus();
    QTest::keyClicks(notes, "ab");
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "cdef");
    play.Settle();
    EXPECT_EQ(play.Var("Notes"), "ab\r\ncd");
    QTest::keyClick(notes, Qt::Key_Backspace);
    QGuiApplication::clipboard()->setText("xyz");
    QTest::keySequence(notes, QKeySequence::Paste);
    play.Settle();
    EXPECT_EQ(play.Var("Notes"), "ab\r\ncx");

    auto* upper = Find(play, "Upper")->findChild<QLineEdit*>();
    upper->setFocus();
    QTest::keyClicks(upper, "abC");
    EXPECT_EQ(play.Var("Upper"), "ABC");

    auto* sel = Find<TQuarvelEditField>(play, "Sel");
    QLineEdit* selEdit = sel->findChild<QLineEdit*>();
    selEdit->setFocus();
    selEdit->setSelection(1, 2);
    upper->setFocus();
    play.Run("GetObjectInfo \"Sel\" \"SelectedText\" \"Got\"");
    EXPECT_EQ(play.Var("Got"), "bc");
    // Without a maximum, a field takes up to 60000 characters from its variable.
    play.Run("SetVar \"Sel\" \"" + std::string(40000, 'x') + "\"");
    EXPECT_EQ(sel->EditText().size(), 40000u);
    play.Run("SetVar \"Sel\" \"" + std::string(70000, 'y') + "\"");
    EXPECT_EQ(sel->EditText().size(), 60000u);
    play.Run("SetVar \"Log\" \"\"");
    play.Run("SetObjectCaption \"Sel\" \"new\"");
    EXPECT_EQ(play.Var("Sel"), "new");
    EXPECT_EQ(play.Var("Log"), "sel,");

    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "line " + std::to_string(i) + "[#10]";
    play.Run("SetVar \"Long\" \"" + many + "\"");
    auto* longEdit = Find(play, "Long")->findChild<QPlainTextEdit*>();
    EXPECT_EQ(longEdit->toPlainText().count('\n'), 40);
    EXPECT_EQ(Find<TQuarvelEditField>(play, "Long")->EditText().substr(0, 8), "line 0\r\n");
    // The caret went to the end, and the field scrolled to it.
    EXPECT_TRUE(longEdit->textCursor().atEnd());
    EXPECT_GT(longEdit->verticalScrollBar()->value(), 30);
    longEdit->verticalScrollBar()->setValue(0);
    Wheel(longEdit->viewport(), 1);
    EXPECT_GT(longEdit->verticalScrollBar()->value(), 0);
}

// A numbers-only field pastes from its menu as from the keys: a whole
// number in its plain form, anything else not at all.
TEST(InputControls, NumbersOnlyFieldsPasteFromTheirMenu) {
    TPlay play(OnePage(Obj(9, {"NAME=Count", "W=120", "H=24", "VARNAME=Count", "EDITNUMBER=Yes"})));
    QLineEdit* edit = Find(play, "Count")->findChild<QLineEdit*>();
    edit->setFocus();
    for (auto [clip, result] : {std::pair{"0042", "42"}, {"4x", "42"}, {"-7", "42-7"}}) {
        QGuiApplication::clipboard()->setText(clip);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                edit->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(edit, &event);
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << clip;
        QAction* paste = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().startsWith("&Paste"))
                paste = action;
        ASSERT_TRUE(paste);
        paste->trigger();
        menu->close();
        play.Settle();
        EXPECT_EQ(play.Var("Count"), result) << clip;
    }
}

// Unfocused, a one-line field hides its selection and a multi-line field
// still shows it; the pointer over a field's inner edit runs the field's
// enter and exit actions.
TEST(InputControls, SelectionsAndPointerOverFields) {
    TPlay play(
        OnePage(Obj(9, {"NAME=One", "X=50", "Y=50", "W=100", "H=24", "TEXT=WWWWWW",
                        "OBJENTERACTION=" + Append("in"), "OBJEXITACTION=" + Append("out")}) +
                Obj(9, {"NAME=Many", "X=50", "Y=90", "W=100", "H=60", "EDITMULTILINE=Yes",
                        "TEXT=WWWWWW"})));
    play->activateWindow();
    auto* one = Find(play, "One")->findChild<QLineEdit*>();
    auto* many = Find(play, "Many")->findChild<QPlainTextEdit*>();
    auto highlighted = [](QWidget* widget) {
        const QImage image = Grab(widget);
        const QColor highlight = widget->palette().color(QPalette::Active, QPalette::Highlight);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == highlight;
        return count;
    };
    one->setFocus();
    one->setSelection(0, 3);
    EXPECT_GT(highlighted(one), 20);
    many->setFocus();
    QTextCursor cursor = many->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    many->setTextCursor(cursor);
    ASSERT_TRUE(many->hasFocus());
    EXPECT_EQ(highlighted(one), 0);
    EXPECT_EQ(Find<TQuarvelEditField>(play, "One")->SelectedText(), "WWW");
    one->setFocus();
    EXPECT_GT(highlighted(one), 20); // back with the focus
    EXPECT_GT(highlighted(many->viewport()), 20);

    QTest::mouseMove(one, QPoint(10, 10));
    play.Settle();
    QTest::mouseMove(play.Form.get(), QPoint(5, 5));
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "in,out,");
}

// Enter is a button's shortcut, except while a multi-line field has the
// focus: there it starts a new line.
TEST(InputControls, EnterBelongsToAMultiLineField) {
    TPlay play(OnePage(
        Obj(3, {"NAME=Go", "X=200", "W=60", "H=30", "KEY=13", "OBJACTION=" + Append("go")}) +
        Obj(9, {"NAME=Notes", "W=100", "H=60", "EDITMULTILINE=Yes", "VARNAME=Notes"}) +
        Obj(10, {"NAME=List", "Y=70", "W=100", "H=60", "TEXT=" + Lines({"a", "b"})})));
    play->activateWindow();
    auto* notes = Find(play, "Notes")->findChild<QPlainTextEdit*>();
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_Return);
    play.Settle();
    EXPECT_EQ(play.Var("Notes"), "\r\n");
    EXPECT_EQ(play.Var("Log"), "");
    QListWidget* list = Find<TQuarvelListBox>(play, "List")->List();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "go,");
}

// Input masks, usual, odd and broken: each row gives what typing makes of
// them and what the variable gets.
TEST(InputControls, MasksShapeWhatIsTypedEvenWhenOddOrBroken) {
    struct TCase {
        const char* Mask;
        const char* Typed;
        const char* Value;
    } cases[] = {
        {"!(999)000-0000;1;_", "1234567890", "(123)456-7890"},
        {"!(999)000-0000;0;_", "1234567890", "1234567890"},
        {">LL-00", "ab12", "AB-12"},
        {"NN\\:99;1; ", "x7", "NN:7"}, // N is a literal here, x no digit
        {";1;_", "ab1", "ab1"},        // no mask field: no mask
        {"!", "ab", "ab"},             // nothing to type into: no mask
        {">", "ab", "ab"},             // a case mark alone is no mask either
        {"99\\", "123", "12"},         // a trailing escape escapes nothing
        {"00\\;00;1;_", "1234", "12;34"},
        {"00\\;00;0;_", "1234", "1234"},
        {"<>LL", "aB", "aB"}, // case left as typed
        {"[0]{0};1;_", "12", "[1]{2}"},
        {"0000;1;", "12", "12"}, // an empty blank field keeps "_"
        {"LL;0;0", "ab", "ab"},
    };
    std::string objects;
    int n = 0;
    for (const TCase& c : cases) {
        objects +=
            Obj(9, {"NAME=F" + std::to_string(n), "Y=" + std::to_string(14 * n), "W=150", "H=13",
                    "VARNAME=V" + std::to_string(n), std::string("EDITMASK=") + c.Mask});
        ++n;
    }
    TPlay play(OnePage(objects));
    ASSERT_EQ(play.Created, 0);
    n = 0;
    for (const TCase& c : cases) {
        const std::string id = std::to_string(n++);
        QLineEdit* edit = Find(play, ("F" + id).c_str())->findChild<QLineEdit*>();
        edit->setFocus();
        edit->home(false);
        QTest::keyClicks(edit, c.Typed);
        play.Settle();
        EXPECT_EQ(play.Var("V" + id), c.Value) << c.Mask;
    }
    // A value with a ";" meets the literal.
    play.Run("SetVar \"V8\" \"56;78\"");
    EXPECT_EQ(Find<TQuarvelEditField>(play, "F8")->EditText(), "56;78");
}

// List boxes: rows one "M" high and scrolling sideways as far as the widest
// item; a multi-select list by clicks, Ctrl-clicks and a double click; the
// wheel scrolls; a shortcut focuses the list.
TEST(InputControls, ListBoxesByMouseWheelAndShortcut) {
    TPlay play(
        OnePage(Obj(10, {"NAME=Rows", "W=100", "H=60", "TEXT=" + Lines({"a", "b", "c"})}) +
                Obj(10, {"NAME=Many", "X=110", "W=100", "H=100", "MULTISELECT=Yes", "VARTYPE=1",
                         "TEXT=" + Lines({"a", "b", "c", "d", "e"}), "VARNAME=Picks", "KEY=113",
                         "OBJACTION=" + Append("chg"), "DBLCLICK=" + Append("dbl")})));
    ASSERT_EQ(play.Created, 0);
    QListWidget* rows = Find<TQuarvelListBox>(play, "Rows")->List();
    const QFontMetrics metrics(rows->font());
    EXPECT_EQ(rows->visualItemRect(rows->item(1)).height(), metrics.height());
    EXPECT_EQ(rows->horizontalScrollBar()->maximum(), 0);
    const std::string wide(40, 'W');
    play.Run("ListBoxAddItem \"Rows\" \"\" \"" + wide + "\"");
    const int widest = metrics.horizontalAdvance(QString::fromStdString(wide)) + 4;
    EXPECT_EQ(rows->horizontalScrollBar()->maximum(), widest - rows->viewport()->width());
    play.Run("ListBoxDeleteItem \"Rows\" \"4\"");
    EXPECT_EQ(rows->horizontalScrollBar()->maximum(), 0);
    for (int i = 0; i < 30; ++i)
        play.Run("ListBoxAddItem \"Rows\" \"\" \"more " + std::to_string(i) + "\"");
    Wheel(rows->viewport(), 1);
    EXPECT_GT(rows->verticalScrollBar()->value(), 0);

    QListWidget* many = Find<TQuarvelListBox>(play, "Many")->List();
    auto at = [&](int row) { return many->visualItemRect(many->item(row)).center(); };
    QTest::mouseClick(many->viewport(), Qt::LeftButton, {}, at(0));
    QTest::mouseClick(many->viewport(), Qt::LeftButton, Qt::ControlModifier, at(2));
    play.Settle();
    EXPECT_EQ(play.Var("Picks"), "1\r3");
    EXPECT_EQ(play.Var("Log"), "chg,chg,");
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        Mouse(many->viewport(), type, at(1));
    play.Settle();
    EXPECT_NE(play.Var("Log").find("dbl,"), std::string::npos) << play.Var("Log");
    play.Run("SetVar \"Log\" \"\"");
    play.Run("SetVar \"Picks\" \"2[#13][#10]4\"");
    EXPECT_TRUE(many->item(1)->isSelected() && many->item(3)->isSelected());
    EXPECT_EQ(many->selectedItems().size(), 2);
    EXPECT_EQ(play.Var("Log"), ""); // taken from the variable: no action

    rows->setFocus();
    QTest::keyClick(play.Form.get(), Qt::Key_F2);
    EXPECT_TRUE(many->hasFocus());
}

// With keyboard navigation the focused list frames its current item.
TEST(InputControls, ListBoxesShowTheFocusWithKeyboardNavigation) {
    TPlay play(OnePage(Obj(10, {"NAME=List", "W=100", "H=60", "TEXT=" + Lines({"a", "b"})}),
                       "SHOWMARQUEE=Yes\r\n"));
    QListWidget* list = Find<TQuarvelListBox>(play, "List")->List();
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    auto framed = [&] {
        const QImage image = Grab(list->viewport());
        const QRect row = list->visualItemRect(list->item(0));
        int dark = 0;
        for (int x = 50; x < 90; ++x)
            dark += qGray(image.pixel(x, row.top())) < 100;
        return dark;
    };
    play->activateWindow();
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    EXPECT_GT(framed(), 10);
    list->clearFocus();
    EXPECT_EQ(framed(), 0);
}

// Rows of a list box and of a flat combo box's list are a line of text
// high, not the height of a capital letter: with a known font the written
// rows, one every second row, begin two line spacings apart, and each one's
// ink, descenders included, stays inside its own row.
TEST(InputControls, ListRowsAreALineOfTextHigh) {
    const std::string items = "TEXT=" + Lines({"Hg", "", "Hg", "", "Hg"});
    const std::vector<std::string> font = {"FONT=DejaVu Sans", "FONTSIZE=10"};
    auto keys = [&](std::vector<std::string> own) {
        own.insert(own.end(), font.begin(), font.end());
        own.push_back(items);
        return own;
    };
    TPlay play(OnePage(Obj(10, keys({"NAME=List", "W=120", "H=150"})) +
                       Obj(11, keys({"NAME=Combo", "X=150", "W=120"}))));
    ASSERT_EQ(play.Created, 0);
    QComboBox* combo = Find<TQuarvelComboBox>(play, "Combo")->Combo();
    combo->setCurrentIndex(-1);
    combo->showPopup();
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(Find<TQuarvelListBox>(play, "List")->List()),
          combo->view()}) {
        SCOPED_TRACE(view->metaObject()->className());
        ASSERT_EQ(QFontInfo(view->font()).family(), "DejaVu Sans");
        const int line = QFontMetrics(view->font()).height();
        const QImage image = Grab(view->viewport());
        // Runs of scan lines that hold ink: one run per written row.
        std::vector<std::pair<int, int>> runs;
        for (int y = 0; y < image.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < image.width() / 2 && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 100;
            if (ink && !runs.empty() && runs.back().second == y - 1)
                runs.back().second = y;
            else if (ink)
                runs.emplace_back(y, y);
        }
        ASSERT_EQ(runs.size(), 3u);
        const int first = view->visualRect(view->model()->index(0, 0)).top();
        for (int row = 0; row < 3; ++row) {
            const int top = view->visualRect(view->model()->index(2 * row, 0)).top();
            EXPECT_EQ(top - first, 2 * row * line);
            EXPECT_GE(runs[row].first, top);
            EXPECT_LT(runs[row].second, top + line);
        }
        EXPECT_EQ(runs[1].first - runs[0].first, 2 * line);
        EXPECT_EQ(runs[2].first - runs[1].first, 2 * line);
    }
    combo->hidePopup();
    EXPECT_EQ(combo->height(), QFontMetrics(combo->font()).height() + 6);
}

// Combo boxes: keys choose, and each choice that changes the variable runs
// the change action; a value equal to the chosen item keeps it even when an
// earlier item has the same text; items that follow a variable are rebuilt
// and lose the choice.
TEST(InputControls, ComboBoxesByKeysAndVariables) {
    TPlay play(OnePage(Obj(11, {"NAME=Fruit", "W=100", "TEXT=" + Lines({"Pear", "Apple", "pear"}),
                                "VARNAME=Fruit", "OBJACTION=" + Append("[Fruit]")}) +
                       Obj(11, {"NAME=Kinds", "Y=40", "W=100",
                                "TEXT=" + Lines({"[Kind] one", "two"}), "VARNAME=Kind2"})));
    ASSERT_EQ(play.Created, 0);
    QComboBox* fruit = Find<TQuarvelComboBox>(play, "Fruit")->Combo();
    fruit->setFocus();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(fruit, Qt::Key_Down);
        play.Settle();
    }
    EXPECT_EQ(fruit->currentIndex(), 2);
    EXPECT_EQ(play.Var("Fruit"), "pear");
    EXPECT_EQ(play.Var("Log"), "Pear,Apple,pear,");
    play.Run("SetVar \"Fruit\" \"PEAR\"");
    EXPECT_EQ(fruit->currentIndex(), 2);
    play.Run("SetVar \"Fruit\" \"apple\"");
    EXPECT_EQ(fruit->currentIndex(), 1);
    play.Run("SetVar \"Fruit\" \"plum\"");
    EXPECT_EQ(fruit->currentIndex(), -1);
    EXPECT_EQ(play.Var("Log"), "Pear,Apple,pear,");

    QComboBox* kinds = Find<TQuarvelComboBox>(play, "Kinds")->Combo();
    play.Run("SetVar \"Kind2\" \"two\"");
    EXPECT_EQ(kinds->currentIndex(), 1);
    play.Run("SetVar \"Kind\" \"Big\"");
    EXPECT_EQ(kinds->itemText(0), "Big one");
    EXPECT_EQ(kinds->currentIndex(), -1);
}

// Track bars: a click beside the thumb steps towards the pointer; dragging
// runs the changing action at once on every change and ignores the
// variable; the change action comes on release when the value moved.
TEST(InputControls, TrackBarsStepAndDrag) {
    TPlay play(OnePage(Obj(16, {"NAME=V", "W=20", "H=110", "ALIGN=1", "MIN=0", "MAX=10",
                                "THUMBSIZE=10", "VARNAME=Lvl", "OBJACTION=" + Append("chg[Lvl]"),
                                "CHANGINGACTION=" + Append("ing[Lvl]")})));
    auto* bar = Find<TQuarvelTrackBar>(play, "V");
    ASSERT_TRUE(bar);
    // Value 0: the thumb lies at the bottom (y 100 to 109); above it is +1.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(10, 50));
    play.Settle();
    EXPECT_EQ(bar->Value(), 1);
    EXPECT_EQ(play.Var("Log"), "chg1,");
    // Value 1: the thumb at y 90; held 5 pixels into it and moved to y 35,
    // the thumb's top is at 30: 10 - round(30 / 100 * 10) = 7.
    Mouse(bar, QEvent::MouseButtonPress, QPoint(10, 95));
    Mouse(bar, QEvent::MouseMove, QPoint(10, 35));
    EXPECT_EQ(bar->Value(), 7);
    EXPECT_EQ(play.Var("Log"), "chg1,ing7,"); // at once, inside the move
    play.Run("SetVar \"Lvl\" \"2\"");
    EXPECT_EQ(bar->Value(), 7); // being dragged, it ignores its variable
    Mouse(bar, QEvent::MouseButtonRelease, QPoint(10, 35));
    play.Settle();
    EXPECT_EQ(play.Var("Lvl"), "7");
    EXPECT_EQ(play.Var("Log"), "chg1,ing7,chg7,");
    // Dragged and brought back: no change action.
    Mouse(bar, QEvent::MouseButtonPress, QPoint(10, 35));
    Mouse(bar, QEvent::MouseMove, QPoint(10, 45));
    Mouse(bar, QEvent::MouseMove, QPoint(10, 35));
    Mouse(bar, QEvent::MouseButtonRelease, QPoint(10, 35));
    play.Settle();
    EXPECT_EQ(play.Var("Log"), "chg1,ing7,chg7,ing6,ing7,");
}

// Thumb and track pictures are stretched into their rectangles, without
// their transparent colours, and give the thumb and track their sizes.
TEST(InputControls, TrackBarPicturesAndVeil) {
    QImage track(200, 4, QImage::Format_RGB32);
    track.fill(kRed);
    TPlay play(OnePage(Obj(16, {"NAME=T", "W=206", "H=20", "INITSTATE=50", "THUMBIMAGE=thumb.png",
                                "TRACKIMAGE=track.png", "TRACKTRANSCOLOR=536870911",
                                "THUMBTRANSCOLOR=" + std::to_string(kMagentaRef)})),
               {{"thumb.png", PngBytes(Framed({6, 20}, kBlue))}, {"track.png", PngBytes(track)}});
    auto* bar = Find<TQuarvelTrackBar>(play, "T");
    EXPECT_EQ(bar->ThumbWidth, 6);
    EXPECT_EQ(bar->TrackHeight, 4);
    const QImage shown = play->PageList().grab().toImage();
    const QPoint origin = bar->mapTo(&play->PageList(), QPoint(0, 0));
    auto pixel = [&](int x, int y) { return shown.pixelColor(origin + QPoint(x, y)); };
    // The thumb at (50 - 0) / 100 * (206 - 6) = 100.
    EXPECT_EQ(pixel(102, 5), kBlue);
    EXPECT_EQ(pixel(100, 5), kWhite); // its magenta border is transparent
    EXPECT_EQ(pixel(50, 9), kRed);    // the track, centred: rows 8 to 11
    EXPECT_EQ(pixel(50, 3), kWhite);
    play.Run("DisableObject \"T\"");
    EXPECT_NE(Grab(bar).pixelColor(50, 9), kRed);
}

// Bounds the wrong way round, equal bounds and initial values outside the
// range: the value stays inside, the thumb inside the bar, and clicks and
// drags change nothing they cannot.
TEST(InputControls, TrackBarsWithOddBounds) {
    struct TCase {
        std::vector<std::string> Keys;
        int Min, Max, Value;
    } cases[] = {
        {{"MIN=150", "MAX=100"}, 99, 100, 99}, {{"MIN=5", "MAX=5"}, 5, 5, 5},
        {{"INITSTATE=500"}, 0, 100, 100},      {{"INITSTATE=-7"}, 0, 100, 0},
        {{"MAX=-20"}, -21, -20, -20},
    };
    std::string objects;
    int n = 0;
    for (const TCase& c : cases) {
        std::vector<std::string> keys = {"NAME=T" + std::to_string(n),
                                         "Y=" + std::to_string(25 * n), "W=100", "H=20",
                                         "VARNAME=T" + std::to_string(n)};
        keys.insert(keys.end(), c.Keys.begin(), c.Keys.end());
        objects += Obj(16, keys);
        ++n;
    }
    TPlay play(OnePage(objects));
    n = 0;
    for (const TCase& c : cases) {
        auto* bar = Find<TQuarvelTrackBar>(play, ("T" + std::to_string(n)).c_str());
        EXPECT_EQ(bar->Minimum, c.Min) << n;
        EXPECT_EQ(bar->Maximum, c.Max) << n;
        EXPECT_EQ(bar->Value(), c.Value) << n;
        EXPECT_EQ(play.Var("T" + std::to_string(n)), std::to_string(c.Value)) << n;
        ++n;
    }
    // A script may cross the bounds: the minimum wins and nothing moves.
    auto* bar = Find<TQuarvelTrackBar>(play, "T2");
    play.Run("TrackBarSetMin \"T2\" \"300\"");
    EXPECT_EQ(bar->Maximum, 100);
    EXPECT_EQ(bar->Value(), 300);
    EXPECT_EQ(play.Var("T2"), "300");
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(90, 10));
    Mouse(bar, QEvent::MouseButtonPress, QPoint(3, 10));
    Mouse(bar, QEvent::MouseMove, QPoint(60, 10));
    Mouse(bar, QEvent::MouseButtonRelease, QPoint(60, 10));
    EXPECT_EQ(bar->Value(), 300);
    EXPECT_FALSE(Grab(bar).isNull());
}
