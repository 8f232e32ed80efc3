// The program commands against real windows on an X11 display with a window
// manager (run under xvfb-run with openbox: label x11). A helper program
// shows a window and logs what reaches it. Without a display every case is
// skipped.
#include "support/Play.h"
#include "system/PathMap.h"

#include <QWindow>
#include <cstdlib>
#include <sstream>

using namespace qv;
using qvtest::Obj;
using qvtest::TPlay;

namespace {

// True only when DISPLAY is set and not empty; otherwise every case is skipped.
bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

std::string Publication() {
    return "TITLE=Programs\r\nSCREENWIDTH=400\r\nSCREENHEIGHT=300\r\nNEWPAGE=One\r\n" +
           Obj(5, {"NAME=Rect", "X=20", "Y=20", "W=200", "H=150", "FILLCOLOR=255", "LINEWIDTH=2"});
}

// The publication played with error boxes off, so that a failure shows in
// LastError instead of waiting for a click.
struct TX11Play : TPlay {
    TX11Play() : TPlay(Publication()) { Form->Vars().ShowErrors = false; }
};

// A running helper with its own log file, named after `name` in the play's temporary folder. Two
// helpers in one test need different names so their logs stay apart.
struct THelper {
    TPlay& Play;
    std::string Name, Log;
    explicit THelper(TPlay& play, const std::string& name = "helper")
        : Play(play), Name(name), Log(play.Tmp / (name + ".log")) {}

    // Runs the helper with a title and a result variable; it shows itself.
    void Start(const std::string& var, const std::string& title = "HelperWindow") {
        // The argument text is the log path in Windows form followed by the title, the mode is
        // Normal, and there is no end action.
        Play.Run("Run \"" + std::string(QV_WINDOW_HELPER) + "\" \"" + HostToWindowsPath(Log) + " " +
                 title + "\" \"Normal\" \"\" \"" + var + "\"");
    }
    // Runs it in the rectangle object "Rect" with options, result variable E.
    void Embed(const std::string& title, const std::string& options = "") {
        // Options go in the fourth argument, for example "HideMenu", and the result lands in E.
        Play.Run("RunInRectangle \"Rect\" \"" + std::string(QV_WINDOW_HELPER) + "\" \"" +
                 HostToWindowsPath(Log) + " " + title + "\" \"" + options + "\" \"\" \"E\"");
    }
    // Reads the log afresh on each call, so polling sees new lines.
    std::string Lines() { return Play.Tmp.Read(Name + ".log"); }
    // Polls the log, running the event loop, until `text` appears or `ms` pass.
    bool WaitFor(const std::string& text, int ms = 5000) {
        return QTest::qWaitFor([&] { return Lines().find(text) != std::string::npos; }, ms);
    }
};

} // namespace

class ProgramWindowsX11 : public ::testing::Test {
protected:
    // The skip happens before the test body builds a play, so no X11 connection is tried without a
    // display.
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X11 display";
    }
};

TEST_F(ProgramWindowsX11, FindsMovesTypesIntoAndClosesAWindow) {
    TX11Play play;
    ASSERT_EQ(play.Created, 0);
    THelper helper(play);
    helper.Start("Helper");
    ASSERT_TRUE(helper.WaitFor("shown"));
    EXPECT_EQ(play.Var("LastError"), "");
    // A window was found: its handle is neither "0" nor empty.
    EXPECT_NE(play.Var("Helper.WinHandle"), "0");
    EXPECT_NE(play.Var("Helper.WinHandle"), "");

    play.Run("SetWindowPos \"[Helper]\" \"50\" \"60\" \"300\" \"200\"");
    EXPECT_EQ(play.Var("LastError"), "");
    // The window manager applies a move asynchronously, so the position is polled. Here the window
    // is found by the helper's program name rather than by the variable.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            play.Run("GetWindowPos \"qv_window_helper\" \"wl\" \"wt\" \"ww\" \"wh\"");
            return play.Var("wl") == "50" && play.Var("wt") == "60" && play.Var("ww") == "300" &&
                   play.Var("wh") == "200";
        },
        5000))
        << play.Var("wl") << "," << play.Var("wt") << " " << play.Var("ww") << "x"
        << play.Var("wh");

    // -1 keeps the size and centres on the work area (the whole screen here).
    play.Run("SetWindowPos \"[Helper]\" \"-1\" \"x\" \"-1\" \"-1\"");
    // The expected left and top depend on the size of the display's screen; the width of 300 is
    // the one kept from before.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            play.Run("GetWindowPos \"[Helper]\" \"wl\" \"wt\" \"ww\" \"wh\"");
            return play.Var("wl") == "362" && play.Var("wt") == "284" && play.Var("ww") == "300";
        },
        5000))
        << play.Var("wl") << "," << play.Var("wt") << " " << play.Var("ww") << "x"
        << play.Var("wh");

    // The log must show the keys in order, with {TAB}, {F13} and ~ arriving as Tab, F13 and Enter.
    play.Run("SendKeys \"[Helper]\" \"Hi+{TAB}{F13}~\"");
    EXPECT_EQ(play.Var("LastError"), "");
    EXPECT_TRUE(helper.WaitFor("<Enter>"));
    EXPECT_NE(helper.Lines().find("H\ni\n+\n<Tab>\n<F13>\n<Enter>"), std::string::npos)
        << helper.Lines();

    play.Run("IsAppRunning \"[Helper]\" \"r\"");
    EXPECT_EQ(play.Var("r"), "True");
    play.Run("CloseApp \"[Helper]\" \"RequestClose\"");
    EXPECT_EQ(play.Var("LastError"), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return play.Var("Helper.ExitCode") == "3"; }, 5000));
    EXPECT_TRUE(helper.WaitFor("closed"));
    EXPECT_EQ(play.Var("Helper"), "");
}

TEST_F(ProgramWindowsX11, ClicksReachAWindowOnlyWhileItIsEnabled) {
    TX11Play play;
    ASSERT_EQ(play.Created, 0);
    THelper helper(play);
    helper.Start("Helper");
    ASSERT_TRUE(helper.WaitFor("shown"));
    // This puts the helper across screen pixels 500 to 699 and down 300 to 449.
    play.Run("SetWindowPos \"[Helper]\" \"500\" \"300\" \"200\" \"150\"");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            play.Run("GetWindowPos \"[Helper]\" \"wl\" \"wt\" \"ww\" \"wh\"");
            return play.Var("wl") == "500" && play.Var("wt") == "300";
        },
        5000));
    // Raises the helper so the click reaches it rather than a window above it.
    play.Run("BringAppToFront \"[Helper]\"");
    // SetMousePos takes page coordinates, so the page list's screen origin is subtracted. The
    // pointer then lands at screen point 600,400, inside the helper.
    const QPoint origin = play->PageList().mapToGlobal(QPoint(0, 0));
    play.Run("SetMousePos \"" + std::to_string(600 - origin.x()) + "\" \"" +
             std::to_string(400 - origin.y()) + "\"");
    // Counts the "<Click>" lines in the helper's log.
    auto clicks = [&] {
        const std::string lines = helper.Lines();
        size_t n = 0;
        for (size_t at = lines.find("<Click>"); at != std::string::npos;
             at = lines.find("<Click>", at + 1))
            ++n;
        return n;
    };
    play.Run("ClickMouse");
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks() == 1; }, 3000)) << helper.Lines();
    play.Run("DisableApp \"[Helper]\"");
    EXPECT_EQ(play.Var("LastError"), "");
    play.Run("ClickMouse");
    // A dropped click leaves nothing to wait for, so a fixed 300 ms pause comes before the count
    // is checked.
    QTest::qWait(300);
    EXPECT_EQ(clicks(), 1u);
    play.Run("EnableApp \"[Helper]\"");
    play.Run("ClickMouse");
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks() == 2; }, 3000)) << helper.Lines();

    play.Run("CloseApp \"[Helper]\" \"\"");
}

TEST_F(ProgramWindowsX11, DropsFilesOnAWindowThatTakesThem) {
    TX11Play play;
    ASSERT_EQ(play.Created, 0);
    // Two helpers with separate logs; the one started with the title NoDrops is expected to refuse
    // drops.
    THelper taker(play), refuser(play, "refuser");
    taker.Start("Taker");
    refuser.Start("Refuser", "NoDrops");
    ASSERT_TRUE(taker.WaitFor("shown"));
    ASSERT_TRUE(refuser.WaitFor("shown"));
    play.Tmp.Write("Two words.txt", "a");
    play.Tmp.Write("caf\xC3\xA9.txt", "b");
    // The first path is written in capitals while the file on disk is "Two words.txt". The
    // expected drop carries the real name with its space unescaped. Paths are joined with "|".
    const std::string files = HostToWindowsPath(play.Tmp / "TWO WORDS.TXT") + "|" +
                              HostToWindowsPath(play.Tmp / "caf\xC3\xA9.txt");

    // Found by case, handed over as file addresses.
    play.Run("DropFile \"[Taker]\" \"" + files + "\"");
    EXPECT_EQ(play.Var("LastError"), "");
    // Waits for the second file's name, by which time both drop lines are in the log in order.
    EXPECT_TRUE(taker.WaitFor("caf"));
    EXPECT_NE(taker.Lines().find("<Drop> file://" + (play.Tmp / "Two words.txt") +
                                 "\n<Drop> file://" + (play.Tmp / "caf\xC3\xA9.txt") + "\n"),
              std::string::npos)
        << taker.Lines();

    // A window whose program turns the files down.
    play.Run("DropFile \"[Refuser]\" \"" + files + "\"");
    EXPECT_EQ(play.Var("LastError"), "Application does not accept dropped files.");
    EXPECT_EQ(refuser.Lines().find("<Drop>"), std::string::npos);
    play.Run("CloseApp \"[Taker]\" \"\"");
    play.Run("CloseApp \"[Refuser]\" \"\"");
}

TEST_F(ProgramWindowsX11, ChoosesItemsOfAProgramsMenuBar) {
    TX11Play play;
    ASSERT_EQ(play.Created, 0);
    THelper menus(play), plain(play, "plain");
    menus.Start("MenuApp", "MenuWindow");
    plain.Start("PlainApp");
    ASSERT_TRUE(menus.WaitFor("shown"));
    ASSERT_TRUE(plain.WaitFor("shown"));
    // The program joins the accessibility bus a moment after it shows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Retries the first menu command until it succeeds, so exactly one Open is recorded,
            // and it comes first below.
            play.Run("SendMenuCommand \"[MenuApp]\" \"file,Open\"");
            return play.Var("LastError").empty();
        },
        5000))
        << play.Var("LastError");

    const struct {
        const char* Path;
        const char* Error;
    } cases[] = {
        {"2,2,1", ""},                  // by position: Edit, Insert, Date
        {"File,3", ""},                 // the separator counts: Exit
        {"EDIT , copy", ""},            // captions ignore case and the spaces around
        {"Help,About", ""},             // no such menu: nothing happens
        {"7", ""},                      // nor beyond the bar
        {"File,Save", "Syntax Error!"}, // no such item in an existing menu
        {"Edit,Insert,Time", "Syntax Error!"},
    };
    for (const auto& c : cases) {
        play.Run("SendMenuCommand \"[MenuApp]\" \"" + std::string(c.Path) + "\"");
        EXPECT_EQ(play.Var("LastError"), c.Error) << c.Path;
    }
    // Chosen items are done by the time the command returns.
    std::string chosen, line;
    // Collects, in log order, the caption after "<Menu> ", which is 7 characters long. The retried
    // Open comes first, then Date, Exit and Copy from the cases that name existing items.
    std::istringstream log(menus.Lines());
    while (std::getline(log, line))
        if (line.rfind("<Menu> ", 0) == 0)
            chosen += line.substr(7) + ";";
    EXPECT_EQ(chosen, "Open...;Date;Exit;Copy;");

    play.Run("SendMenuCommand \"[PlainApp]\" \"File,Open\"");
    EXPECT_EQ(play.Var("LastError"), "This application does not have a menu.");
    play.Run("CloseApp \"[MenuApp]\" \"\"");
    play.Run("CloseApp \"[PlainApp]\" \"\"");
}

TEST_F(ProgramWindowsX11, MouseCommandsWorkInPageCoordinates) {
    TX11Play play;
    ASSERT_EQ(play.Created, 0);
    play.Run("SetMousePos \"30\" \"40\"");
    EXPECT_EQ(play.Var("LastError"), "");
    play.Run("GetMousePos \"x\" \"y\"");
    EXPECT_EQ(play.Var("x"), "30");
    EXPECT_EQ(play.Var("y"), "40");
}

TEST_F(ProgramWindowsX11, RunInRectangleEmbedsTheWindowInTheObject) {
    TX11Play play;
    ASSERT_EQ(play.Created, 0);
    THelper helper(play);
    helper.Embed("Embedded");
    EXPECT_EQ(play.Var("LastError"), "");
    ASSERT_NE(play.Var("E"), "");
    // The container is found under "rect" although the object is named Rect.
    QWidget* container = play->Programs().EmbeddedContainer("rect");
    ASSERT_NE(container, nullptr);
    // Inside the object, inset by its line.
    EXPECT_EQ(container->geometry(), QRect(2, 2, 196, 146));
    // The window follows the object's size.
    play.Run("SizeObject \"Rect\" \"120\" \"90\"");
    // Resizing to 120 x 90 leaves 116 x 86 inside the 2-pixel line on each side. The container
    // follows asynchronously, hence the wait.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return container->geometry() == QRect(2, 2, 116, 86); }, 2000))
        << container->geometry().width() << "x" << container->geometry().height();
    // A second program cannot go into the same object.
    play.Run("RunInRectangle \"Rect\" \"/bin/true\" \"\" \"\" \"\" \"F\"");
    EXPECT_EQ(play.Var("LastError"), "An application is already attached to Rect.");
    play.Run("CloseApp \"[E]\" \"\"");
    // Closing the embedded program removes its container.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !play->Programs().EmbeddedContainer("rect"); }, 2000));
}

TEST_F(ProgramWindowsX11, HideMenuPutsTheMenuBarAboveTheObject) {
    TX11Play play;
    ASSERT_EQ(play.Created, 0);
    THelper helper(play);
    helper.Embed("MenuWindow", "HideMenu");
    EXPECT_EQ(play.Var("LastError"), "");
    ASSERT_TRUE(helper.WaitFor("menu bar "));
    const std::string lines = helper.Lines();
    // 9 is the length of "menu bar ", so atoi reads the height the helper logged after it. The
    // WaitFor above ensures that text is present.
    const size_t at = lines.find("menu bar ") + 9;
    const int barHeight = std::atoi(lines.c_str() + at);
    ASSERT_GT(barHeight, 10);
    QWidget* frame = play->Programs().EmbeddedContainer("rect");
    ASSERT_NE(frame, nullptr);
    // The helper's window is a child of the container.
    auto* window = frame->findChild<QWidget*>();
    ASSERT_NE(window, nullptr);
    // The object shows the window from just below its menu bar.
    EXPECT_EQ(frame->geometry(), QRect(2, 2, 196, 146));
    // Moving the window up by the bar height and making it that much taller puts the bar above the
    // frame's top edge, while the area below still fills 196 x 146.
    EXPECT_EQ(window->geometry(), QRect(0, -barHeight, 196, 146 + barHeight));
    play.Run("SizeObject \"Rect\" \"120\" \"90\"");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->geometry() == QRect(0, -barHeight, 116, 86 + barHeight); }, 2000));
    play.Run("CloseApp \"[E]\" \"\"");
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // xcb is chosen only when there is a display, before any test builds the application, since Qt
    // reads QT_QPA_PLATFORM when the application starts. Without a display, every case skips in
    // SetUp.
    if (HaveDisplay())
        qputenv("QT_QPA_PLATFORM", "xcb");
    return RUN_ALL_TESTS();
}
