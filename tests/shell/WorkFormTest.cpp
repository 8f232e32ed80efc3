// The main window in this process on the offscreen platform: publications
// written by the tests, driven by scripts, keys and closes, checked by their
// variables, pages and pixels.
#include "shell/window/WorkForm.h"
#include "Compiler.h"
#include "dialogs/QueryForm.h"
#include "imaging/PictureCache.h"
#include "platform/qt/HelpViewer.h"
#include "shell/app/RunMode.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "support/CursorBytes.h"
#include "support/Play.h"
#include "support/TempDir.h"
#include "support/UiApp.h"
#include "system/Registry.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

using namespace qv;

namespace {

using qvtest::Append;
using qvtest::Lines;
using qvtest::PngBytes;
using qvtest::TPlay;

// Three pages, each appending to Log when it is entered and left.
std::string ThreePages(const std::string& header = {}) {
    // The header text lands after the screen size and before the first NEWPAGE line, so whatever a
    // test passes comes ahead of every page's keys.
    std::string text = "TITLE=Test\r\nSCREENWIDTH=120\r\nSCREENHEIGHT=90\r\n" + header;
    // The pages are numbered 1, 2 and 3 in this order, and the tests compare CurrentPage against
    // those numbers.
    for (const char* name : {"One", "Two", "Three"}) {
        text += std::string("NEWPAGE=") + name + "\r\n";
        // The expected logs show each Append entry as the given word followed by a comma, for
        // example "enterOne,".
        text += "PGENTERACTION=" + Append(std::string("enter") + name) + "\r\n";
        text += "PGEXITACTION=" + Append(std::string("exit") + name) + "\r\n";
    }
    return text;
}

} // namespace

TEST(WorkForm, StartsWithTheStartupActionOnceThenTheEnterAction) {
    // Created holds the result of creating the form; the tests expect 0 from a publication that
    // started and kRefused from one turned away at its password.
    TPlay play(ThreePages("STARTUPACTION=" + Append("startup") + "\r\n"));
    ASSERT_EQ(play.Created, 0);
    EXPECT_EQ(play->CurrentPage(), 1);
    // The startup action runs once, before page One's enter action, and it does not run again on
    // later page changes.
    EXPECT_EQ(play.Var("Log"), "startup,enterOne,");
    play.Run("GotoPage \"Two\"");
    play.Run("GotoPage \"One\"");
    // Each move logs the exit of the page being left before the enter of the new one, and going
    // back to One runs its enter action a second time.
    EXPECT_EQ(play.Var("Log"), "startup,enterOne,exitOne,enterTwo,exitTwo,enterOne,");
}

TEST(WorkForm, ADamagedDefinitionIsReportedAndNothingStarts) {
    std::vector<TQueryRequest> shown;
    // Every box is recorded and answered with 1, which the Exit test shows to be the first button.
    SetQueryResponder([&](const TQueryRequest& r) {
        shown.push_back(r);
        return 1;
    });
    qvtest::UiApp();
    qvtest::TTempDir tmp;
    TStoreWriter writer; // no "RUNTIME.PUB" at all
    writer.Add("OTHER.TXT", 1, "x");
    WritePublication(writer, "", tmp / "pub.qvp");
    TWorkForm form;
    // A store without the definition and a file that does not exist both return 100, and each one
    // shows its own box, so two requests are expected.
    EXPECT_EQ(form.Create(tmp / "pub.qvp"), 100);
    EXPECT_EQ(form.Create(tmp / "missing.qvp"), 100);
    // The responder is cleared before the ASSERT below can return early, because the lambda refers
    // to the local vector shown.
    SetQueryResponder({});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Text,
              "Unable to access resource data.\r\rDisk read error! File may be damaged.");
    EXPECT_EQ(shown[0].Buttons, std::vector<std::string>{"OK"});
}

TEST(WorkForm, NavigationCommandsFindTheirPageOrReportIt) {
    TPlay play(ThreePages());
    struct TCase {
        const char* Script;
        int From, To;
        const char* Error; // part of LastError; empty for none
    } cases[] = {
        {"GotoPage \"tHREE\"", 1, 3, ""},
        {"GotoPage \"Nowhere\"", 1, 1, "\"Nowhere\"\rThis page does not exist."},
        {"GotoPageNum \"2\"", 1, 2, ""},
        {"GotoPageNum \"0\"", 2, 2, "This page does not exist."},
        {"GotoPageNum \"4\"", 2, 2, "This page does not exist."},
        {"GotoNextPage", 3, 3, ""},
        {"GotoNextPage", 2, 3, ""},
        {"GotoPrevPage", 1, 1, ""},
        {"GotoPrevPage", 3, 2, ""},
        {"GotoLastPage", 1, 3, ""},
        {"GotoFirstPage", 3, 1, ""},
    };
    // Each case starts from its own page and an empty LastError, so an error left by an earlier
    // case cannot satisfy a later check.
    for (const TCase& c : cases) {
        play->ChangePage(c.From, false);
        play->Vars().SetVariable("LastError", "");
        play.Run(c.Script);
        EXPECT_EQ(play->CurrentPage(), c.To) << c.Script;
        // An empty Error is found in any string, so the check below is what makes sure that case
        // left LastError empty.
        EXPECT_NE(play.Var("LastError").find(c.Error), std::string::npos)
            << c.Script << ": " << play.Var("LastError");
        if (!*c.Error) {
            EXPECT_EQ(play.Var("LastError"), "") << c.Script;
        }
    }
}

// Both the page change action and the exit action of page A try to go to C. The move to B still
// ends on page 2, and LastError reports that navigation is not allowed there.
TEST(WorkForm, ExitAndPageChangeActionsMayNotNavigate) {
    TPlay play("SCREENWIDTH=50\r\nSCREENHEIGHT=50\r\nPAGECHANGEACTION=GotoPage \"C\"\r\n"
               "NEWPAGE=A\r\nPGEXITACTION=GotoPage \"C\"\r\nNEWPAGE=B\r\nNEWPAGE=C\r\n");
    // With ShowErrors off, the test reads the failure from LastError and installs no responder.
    play->Vars().ShowErrors = false;
    play.Run("GotoPage \"B\"");
    EXPECT_EQ(play->CurrentPage(), 2);
    EXPECT_NE(play.Var("LastError").find("Page change actions are not allowed here."),
              std::string::npos);
}

// The change action logs the requested name. A request for Two is then rewritten to whatever
// Redirect holds, and an empty name cancels the change.
TEST(WorkForm, ThePageChangeActionRedirectsOrCancelsEveryChange) {
    TPlay play(
        ThreePages("PAGECHANGEACTION=" +
                   Lines({Append("change[PageChangeName]"), "If \"[PageChangeName]\" \"=\" \"Two\"",
                          "SetVar \"PageChangeName\" \"[Redirect]\"", "EndIf"}) +
                   "\r\n"));
    // Three is not Two, so the action only logs changeThree, and the change goes ahead: exitOne,
    // then enterThree.
    play.Run("GotoPage \"Three\"");
    EXPECT_EQ(play->CurrentPage(), 3);
    play.Run("SetVar \"Redirect\" \"One\"");
    // PageUp from 3 requests Two. Redirect turns that into One, so the log gains changeTwo,
    // exitThree and enterOne.
    QTest::keyClick(play.Form.get(), Qt::Key_PageUp);
    play.Settle();
    EXPECT_EQ(play->CurrentPage(), 1);
    play.Run("SetVar \"Redirect\" \"\"");
    // PageDown from 1 requests Two again, but the empty Redirect empties PageChangeName. Only
    // changeTwo is logged, no exit action runs, and the page stays at 1.
    QTest::keyClick(play.Form.get(), Qt::Key_PageDown);
    play.Settle();
    EXPECT_EQ(play->CurrentPage(), 1);
    EXPECT_EQ(play.Var("PageChangeName"), "");
    EXPECT_EQ(play.Var("Log"), "enterOne,changeThree,exitOne,enterThree,changeTwo,exitThree,"
                               "enterOne,changeTwo,");
}

TEST(WorkForm, PageKeysMoveWithinThePages) {
    TPlay play(ThreePages());
    struct TCase {
        Qt::Key Key;
        int From, To;
    } cases[] = {
        {Qt::Key_PageDown, 1, 2}, {Qt::Key_PageDown, 3, 3}, {Qt::Key_PageUp, 2, 1},
        {Qt::Key_PageUp, 1, 1},   {Qt::Key_End, 1, 3},      {Qt::Key_Home, 3, 1},
        {Qt::Key_Home, 1, 1},
    };
    // The cases show that PageDown on the last page and PageUp or Home on the first page stay
    // where they are; End and Home jump to the last and first page.
    for (const TCase& c : cases) {
        play->ChangePage(c.From, false);
        QTest::keyClick(play.Form.get(), c.Key);
        play.Settle();
        EXPECT_EQ(play->CurrentPage(), c.To) << c.Key << " from " << c.From;
    }

    // ALLOWPAGEUPDN=No makes PageDown do nothing, and ALLOWESC=No stops Escape from closing the
    // window, so the window stays on page 1 and visible.
    TPlay locked(ThreePages("ALLOWPAGEUPDN=No\r\nALLOWESC=No\r\n"));
    QTest::keyClick(locked.Form.get(), Qt::Key_PageDown);
    QTest::keyClick(locked.Form.get(), Qt::Key_Escape);
    locked.Settle();
    EXPECT_EQ(locked->CurrentPage(), 1);
    EXPECT_TRUE(locked->isVisible());
}

TEST(WorkForm, AnEnterActionEndingInAMoveChangesPageAfterItEnds) {
    // Deferred: only a comment and a label follow the move.
    TPlay deferred("NEWPAGE=A\r\nPGENTERACTION=" +
                   Lines({Append("enterA"), "GotoNextPage", "  . done", ":End"}) +
                   "\r\nPGEXITACTION=" + Append("exitA") +
                   "\r\nNEWPAGE=B\r\nPGENTERACTION=" + Append("enterB") + "\r\n");
    // Creating the form already ran page A's enter action. Because only a comment and a label
    // follow GotoNextPage, the move happens after the action has ended.
    EXPECT_EQ(deferred->CurrentPage(), 2);
    EXPECT_EQ(deferred.Var("Log"), "enterA,exitA,enterB,");
    // No suspended action is left behind once the deferred move has finished.
    EXPECT_EQ(deferred->Engine().SuspensionCount(), 0);

    // At once: a line follows, which runs after the next page was entered.
    TPlay nested(
        "NEWPAGE=A\r\nPGENTERACTION=" + Lines({Append("enterA"), "GotoNextPage", Append("after")}) +
        "\r\nPGEXITACTION=" + Append("exitA") +
        "\r\nNEWPAGE=B\r\nPGENTERACTION=" + Append("enterB") + "\r\n");
    EXPECT_EQ(nested->CurrentPage(), 2);
    // Here "after" is logged after enterB: the move ran inside the action, and the remaining line
    // ran after page B was entered.
    EXPECT_EQ(nested.Var("Log"), "enterA,exitA,enterB,after,");
}

TEST(WorkForm, HistoryKeepsTheLast25PagesAndReturnToPageWalksBack) {
    TPlay play(ThreePages());
    for (int i = 0; i < 30; ++i)
        play.Run(i % 2 ? "GotoPage \"Two\"" : "GotoPage \"Three\"");
    // Thirty moves give more entries than the history holds, and it stops at 25.
    EXPECT_EQ(play->PageHistory().size(), 25u);
    EXPECT_EQ(play->CurrentPage(), 2);
    play.Run("GotoPage \"One\"");
    // GotoPage One adds an entry, but the history stays capped at 25. Each ReturnToPage then takes
    // one entry off, walking back to 2 and then 3, which leaves 23.
    play.Run("ReturnToPage");
    EXPECT_EQ(play->CurrentPage(), 2);
    play.Run("ReturnToPage");
    EXPECT_EQ(play->CurrentPage(), 3);
    EXPECT_EQ(play->PageHistory().size(), 23u);
}

TEST(WorkForm, TheShutdownActionSeesWhoClosesAndMayRefuse) {
    // The shutdown action logs who closed the window and writes Answer into ShutdownStatus.
    // "False" refuses the close and "true" accepts it; the two are written in different letter
    // case.
    const std::string header =
        "SHUTDOWNACTION=" +
        Lines({Append("shutdown[ShutdownSource]"), "SetVar \"ShutdownStatus\" \"[Answer]\""}) +
        "\r\n";
    struct TCase {
        const char* Source;
        std::function<void(TPlay&)> Close;
    } cases[] = {
        {"Quarvel", [](TPlay& p) { p.Run("Exit \"\" \"\""); }},
        {"CloseButton", [](TPlay& p) { p->windowHandle()->close(); }},
        {"Windows",
         [](TPlay& p) {
             QTest::keyClick(p.Form.get(), Qt::Key_Escape);
             p.Settle();
         }},
    };
    for (const TCase& c : cases) {
        TPlay play(ThreePages(header));
        play.Run("SetVar \"Answer\" \"False\"");
        c.Close(play);
        EXPECT_TRUE(play->isVisible()) << c.Source;
        EXPECT_FALSE(play->ShuttingDown());
        // The action set ShutdownStatus to "False", yet it reads empty afterwards, so the window
        // clears both variables once a refused close has been handled.
        EXPECT_EQ(play.Var("ShutdownStatus"), "");
        EXPECT_EQ(play.Var("ShutdownSource"), "");

        play.Run("SetVar \"Answer\" \"true\"");
        c.Close(play);
        EXPECT_FALSE(play->isVisible()) << c.Source;
        EXPECT_TRUE(play->ShuttingDown());
        const std::string s = std::string("shutdown") + c.Source + ",";
        // The shutdown action is logged once for the refused close and once for the accepted one,
        // and only the accepted close runs page One's exit action.
        EXPECT_EQ(play.Var("Log"), "enterOne," + s + s + "exitOne,") << c.Source;
    }
}

TEST(WorkForm, ExitAsksFirstWhenGivenATitleOrMessage) {
    TPlay play(ThreePages("L_YES=Yes\r\nL_NO=No\r\n"));
    std::vector<TQueryRequest> asked;
    // The answer is 2 first, which picks the second button, "No", so the window stays open.
    int answer = 2;
    SetQueryResponder([&](const TQueryRequest& r) {
        asked.push_back(r);
        return answer;
    });
    play.Run("Exit \"Leaving\" \"Really?\"");
    EXPECT_TRUE(play->isVisible());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, "Leaving");
    EXPECT_EQ(asked[0].Text, "Really?");
    // The button captions come from the L_YES and L_NO keys in the header.
    EXPECT_EQ(asked[0].Buttons, (std::vector<std::string>{"Yes", "No"}));
    answer = 1;
    // An empty title with a message still asks first. Answering 1 closes the window, and the
    // Append line after the Exit never runs.
    play.Run("Exit \"\" \"Really?\"\r\n" + Append("after"));
    EXPECT_FALSE(play->isVisible());
    // Nothing of the publication runs once its window has accepted to close.
    EXPECT_EQ(play.Var("Log"), "enterOne,exitOne,");
}

TEST(WorkForm, AnErrorInAnActionIsShownAndThePublicationGoesOn) {
    std::vector<std::string> errors;
    SetQueryResponder([&](const TQueryRequest& r) {
        errors.push_back(r.Text);
        return 1;
    });
    // The unknown command in the startup action raises one box, and the publication still goes on
    // to enter page One.
    TPlay play(ThreePages("STARTUPACTION=NoSuchCommand\r\n"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("I don't understand this command!"), std::string::npos) << errors[0];
    EXPECT_EQ(play.Var("Log"), "enterOne,");
}

// A failure the publication reports through LastError carries its own error
// title; the window's box for unexpected failures keeps the publication's.
TEST(WorkForm, ErrorBoxesAreTitledForWhatTheyReport) {
    TPlay play(ThreePages("L_OK=OK\r\nL_ERRORTITLE=Oops\r\n"));
    std::vector<TQueryRequest> shown;
    SetQueryResponder([&](const TQueryRequest& r) {
        shown.push_back(r);
        return 1;
    });
    // Setting LastError through a script is enough to raise the first box, titled from
    // L_ERRORTITLE.
    play.Run("SetVar \"LastError\" \"Boom\"");
    // ShowError titles its box with the publication's TITLE, which ThreePages sets to Test.
    play->ShowError("Crash");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Title, "Oops");
    EXPECT_EQ(shown[0].Text, "Boom");
    EXPECT_EQ(shown[1].Title, "Test");
    EXPECT_EQ(shown[1].Text, "Crash");
    for (const TQueryRequest& r : shown)
        EXPECT_EQ(r.Buttons, std::vector<std::string>{"OK"}) << r.Text;
}

TEST(WorkForm, SlideShowsStepPauseStopAndCallTheirEndLabel) {
    const std::string header =
        "SUBROUTINEACTION=" + Lines({":Done", Append("done"), "Return"}) + "\r\n";
    auto wait = [](TPlay& play, const std::function<bool()>& done) {
        EXPECT_TRUE(QTest::qWaitFor(done, 5000));
        play.Settle();
    };
    {
        TPlay play(ThreePages(header));
        // An interval of 50 reads back as 100, and the show moves to its first listed page at
        // once.
        play.Run("StartSlideShow \"Two|Three\" \"50\" \"\" \"Done\"");
        EXPECT_EQ(play->SlideShowInterval(), 100);
        EXPECT_EQ(play->CurrentPage(), 2);
        wait(play, [&] { return !play->SlideShowActive(); });
        // Without looping, the show passes Two and Three, then stops by itself and calls the end
        // label once.
        EXPECT_EQ(play.Var("Log"), "enterOne,exitOne,enterTwo,exitTwo,enterThree,done,");
    }
    {
        TPlay play(ThreePages(header));
        // An interval that is not a number, "x", reads back as 2000.
        play.Run("StartSlideShow \"All\" \"x\" \"loop\" \"Done\"");
        EXPECT_EQ(play->SlideShowInterval(), 2000);
        play.Run("PauseSlideShow");
        play.Run("StopSlideShow");
        // Pausing and then stopping leaves no show running.
        EXPECT_FALSE(play->SlideShowActive());
        play.Run("StartSlideShow \"All\" \"100\" \"Loop\" \"Done\"");
        // The search starts at offset 40, past the log's first entries, so the wait ends only when
        // a later "enterOne" shows that the loop has wrapped.
        wait(play, [&] { return play.Var("Log").find("enterOne", 40) != std::string::npos; });
        EXPECT_TRUE(play->SlideShowActive());
        play.Run("StopSlideShow");
        // Stopping a looping show still calls its end label, so the log ends with "done,".
        EXPECT_EQ(play.Var("Log").substr(play.Var("Log").size() - 5), "done,");
    }
    {
        TPlay play(ThreePages(header));
        play->Vars().ShowErrors = false;
        play.Run("StartSlideShow \"Two|Gone|Three\" \"100\" \"\" \"Done\"");
        // The missing page Gone makes the step after Two fail. LastError names it, the show stays
        // active, and the page stays at 2.
        wait(play, [&] { return !play.Var("LastError").empty(); });
        EXPECT_NE(play.Var("LastError").find("\"Gone\"\rThis page does not exist."),
                  std::string::npos);
        EXPECT_TRUE(play->SlideShowActive());
        EXPECT_EQ(play->CurrentPage(), 2);
        play.Run("StopSlideShow");
        EXPECT_EQ(play.Var("Log"), "enterOne,exitOne,enterTwo,done,");

        // A show whose only page is missing does not start, and it does not call the end label
        // either.
        play.Run("StartSlideShow \"Gone\" \"100\" \"\" \"Done\"");
        EXPECT_FALSE(play->SlideShowActive());
        EXPECT_EQ(play.Var("Log"), "enterOne,exitOne,enterTwo,done,");
    }
}

TEST(WorkForm, PagesPaintTheirBackgrounds) {
    // The tile is black with one yellow pixel at (0, 0), so the checks on the tiled, centred and
    // stretched pages can tell where each copy of the tile falls.
    QImage tile(4, 4, QImage::Format_RGB888);
    tile.fill(QColor(0, 0, 0));
    tile.setPixelColor(0, 0, QColor(255, 255, 0));
    // Windows colour values: 255 red, 65280 green, 16711680 blue.
    const std::string definition =
        "SCREENWIDTH=100\r\nSCREENHEIGHT=100\r\n"
        "NEWPAGE=Solid\r\nPAGECOLOR=65280\r\n"
        "NEWPAGE=Down\r\nPAGESTYLE=1\r\n"
        "NEWPAGE=Across\r\nPAGESTYLE=1\r\nPAGEGRADIENTDIR=0\r\nPAGEGRADIENT1=255\r\n"
        "PAGEGRADIENT2=65280\r\n"
        "NEWPAGE=Tiled\r\nPAGESTYLE=2\r\nPAGEWALLPAPER=tile.png\r\n"
        "NEWPAGE=Centred\r\nPAGESTYLE=2\r\nWALLPAPERSTYLE=1\r\nPAGECOLOR=255\r\n"
        "PAGEWALLPAPER=tile.png\r\n"
        "NEWPAGE=Stretched\r\nPAGESTYLE=2\r\nWALLPAPERSTYLE=2\r\nPAGEWALLPAPER=tile.png\r\n"
        "NEWPAGE=Missing\r\nPAGESTYLE=2\r\nPAGECOLOR=16711680\r\nPAGEWALLPAPER=none.png\r\n"
        "NEWPAGE=NoMaster\r\nSHOWMASTERPAGE=No\r\nPAGECOLOR=0\r\n"
        "NEWPAGE=ButtonFace\r\nSHOWMASTERPAGE=No\r\nPAGECOLOR=-2147483633\r\n";
    TPlay play(definition, {{"tile.png", PngBytes(tile)}});
    // The expected value for page 9 is read from the running application's palette rather than
    // written as a fixed colour.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    struct TCase {
        int Page, X, Y;
        QColor Want;
    } cases[] = {
        {1, 0, 0, QColor(0, 255, 0)},     {1, 99, 99, QColor(0, 255, 0)},
        {2, 50, 0, QColor(0, 0, 255)},    {2, 50, 99, QColor(255, 0, 0)},
        {3, 0, 50, QColor(255, 0, 0)},    {3, 99, 50, QColor(0, 255, 0)},
        {4, 0, 0, QColor(255, 255, 0)},   {4, 4, 4, QColor(255, 255, 0)},
        {4, 5, 4, QColor(0, 0, 0)},       {5, 0, 0, QColor(255, 0, 0)},
        {5, 48, 48, QColor(255, 255, 0)}, {5, 49, 48, QColor(0, 0, 0)},
        {6, 0, 0, QColor(255, 255, 0)},   {6, 99, 99, QColor(0, 0, 0)},
        {7, 50, 50, QColor(0, 0, 255)},   {8, 50, 50, QColor(0, 0, 0)},
        {9, 50, 50, buttonFace}, // a system colour, written with 0x80 in the high byte
    };
    for (const TCase& c : cases) {
        play->ChangePage(c.Page, false);
        const QColor got = play.PixelAt(c.X, c.Y);
        // Gradients end within a step of their colours.
        EXPECT_LE(std::abs(got.red() - c.Want.red()) + std::abs(got.green() - c.Want.green()) +
                      std::abs(got.blue() - c.Want.blue()),
                  12)
            << "page " << c.Page << " at " << c.X << "," << c.Y << ": " << got.name().toStdString();
    }
}

TEST(WorkForm, PostedActionsRunBetweenTwoLinesOfARunningAction) {
    TPlay play(ThreePages("SUBROUTINEACTION=" +
                          Lines({":CommandLine_OnChange", Append("handover"), "Return"}) + "\r\n"));
    // The posted action waits until the running action below reaches the point between two of its
    // lines.
    play->PostAction({}, {Append("posted"), 23, 0});
    // A change of the command line is answered by the subroutine label CommandLine_OnChange, which
    // logs "handover".
    play->CommandLineChanged();
    play.Run(Append("first") + "\r\n" + Append("second"));
    // Both the posted action and the handover subroutine run after "first" and before "second".
    EXPECT_EQ(play.Var("Log"), "enterOne,first,posted,handover,second,");
}

// The publication's cache size holds while it runs, and the cache reads
// pictures from its store; the window's end empties it.
TEST(WorkForm, ThePictureCacheServesThePublication) {
    QImage tile(4, 3, QImage::Format_RGB32);
    tile.fill(qRgb(0, 128, 255));
    {
        // CACHESIZE sets the capacity of the shared picture cache while this publication runs.
        TPlay play(ThreePages("CACHESIZE=5\r\n"), {{"tile.png", PngBytes(tile)}});
        EXPECT_EQ(PictureCache().Capacity(), 5);
        const TCachedPicture cached = PictureCache().GetCachedPicture(
            "tile.png", std::nullopt, false, -1, -1, kNoTransparentColor);
        ASSERT_NE(cached.Picture, nullptr);
        EXPECT_FALSE(cached.Picture->BadImage());
        EXPECT_EQ(cached.Picture->Width(), 4);
        // The colour qRgb(0, 128, 255) reads back as 0x0080FF, red in the high byte and no alpha
        // in the compared value.
        EXPECT_EQ(cached.Picture->Bitmap().Pixel(0, 0), 0x0080FFu);
    }
    // Once the publication's window has gone at the end of the scope, the cache holds no pictures.
    EXPECT_EQ(PictureCache().Count(), 0u);
}

TEST(WorkForm, TheReturnActionRunsAfterAQuietSpell) {
    // With RETURNTIME=1 and no input at all, the return action moves to page Three; the test waits
    // for it for up to 5 seconds.
    TPlay play(ThreePages("AUTORETURN=Yes\r\nRETURNTIME=1\r\nRETURNACTION=GotoPage \"Three\"\r\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return play->CurrentPage() == 3; }, 5000));
    EXPECT_EQ(play.Var("Log"), "enterOne,exitOne,enterThree,");
}

TEST(WorkForm, RunQuarvelReplacesThePublicationInTheSameWindow) {
    TPlay play(ThreePages("SHUTDOWNACTION=" + Append("shutdown") + "\r\n"));
    auto second = [&](const std::string& name) {
        TStoreWriter writer;
        writer.Add("RUNTIME.PUB", 1,
                   "TITLE=Second\r\nNEWPAGE=Only\r\nPAGECOLOR=255\r\nSTARTUPACTION=" +
                       Append("startup2") + "\r\nPGENTERACTION=" + Append("enterOnly") + "\r\n");
        WritePublication(writer, "", play.Tmp / name);
    };
    second("second.qvp");
    play->Vars().ShowErrors = false;
    // A publication that cannot be found only sets LastError; the current publication keeps
    // running.
    play.Run("RunQuarvel \"nowhere.qvp\" \"\"");
    EXPECT_EQ(play.Var("LastError"), "File not found!");

    // Found beside the publication; the variables carry over unless asked otherwise.
    play.Run("RunQuarvel \"second.qvp\" \"\"\r\n" + Append("never"));
    EXPECT_EQ(play->windowTitle(), "Second");
    EXPECT_EQ(play->PageList().PageCount(), 2);
    // The old publication's shutdown action runs before its exit action. The new publication then
    // runs its startup action and its page's enter action, on top of the Log that was carried
    // over.
    EXPECT_EQ(play.Var("Log"), "enterOne,shutdown,exitOne,startup2,enterOnly,");
    // The new page's PAGECOLOR of 255 paints it red.
    EXPECT_EQ(play.PixelAt(5, 5), QColor(255, 0, 0));

    play.Run("RunQuarvel \"" + play.Tmp.Str() + "/second.qvp\" \"clearvars\"");
    // With clearvars the earlier Log is gone before the new publication starts, so only its own
    // two entries remain.
    EXPECT_EQ(play.Var("Log"), "startup2,enterOnly,");
    EXPECT_TRUE(play->isVisible());
}

TEST(WorkForm, AnExitInsideTheClosingActionsDoesNotCloseAgain) {
    TPlay play("SHUTDOWNACTION=" + Lines({"Exit \"\" \"\"", Append("shutdown")}) +
               "\r\nNEWPAGE=A\r\nPGEXITACTION=" + Lines({"Exit \"\" \"\"", Append("exitA")}) +
               "\r\n");
    play.Run("Exit \"\" \"\"");
    EXPECT_FALSE(play->isVisible());
    // The Exit at the start of each closing action does not start another close, and each action
    // goes on to its Append line.
    EXPECT_EQ(play.Var("Log"), "shutdown,exitA,");
}

TEST(WorkForm, StartAndExitPasswordsGuardThePublication) {
    const std::string texts = "L_OK=OK\r\nL_CANCEL=Cancel\r\nL_PWORDTITLE=Password\r\n"
                              "L_PWORDMSG=Say it\r\nL_PWORDPROMPT=Word:\r\nL_PWORDERROR=Wrong\r\n";
    std::vector<std::string> boxes;
    std::string typing;
    int answer = 1;
    auto respond = [&] {
        SetQueryResponder([&](const TQueryRequest& r) {
            boxes.push_back(r.Title + ":" + r.Text);
            // Only the password box carries an Entry to fill; the "Wrong" message box does not.
            if (r.Entry) {
                EXPECT_TRUE(r.SecretEntry);
                EXPECT_EQ(r.EntryPrompt, "Word:");
                EXPECT_EQ(r.Buttons, (std::vector<std::string>{"OK", "Cancel"}));
                *r.Entry = typing;
            }
            return answer;
        });
    };
    struct TCase {
        const char* Typed;
        int Answer;
        int Created;
        std::vector<std::string> Boxes;
    } cases[] = {
        {"OPEN sesame", 1, 0, {"Password:Say it"}},
        {"open says me", 1, TWorkForm::kRefused, {"Password:Say it", "Password:Wrong"}},
        {"open sesame", 2, TWorkForm::kRefused, {"Password:Say it"}},
    };
    for (const TCase& c : cases) {
        boxes.clear();
        typing = c.Typed;
        answer = c.Answer;
        // The responder is installed again before each TPlay is built.
        respond();
        TPlay play(ThreePages(texts + "STARTPASSWORD=open sesame\r\n"));
        EXPECT_EQ(play.Created, c.Created) << c.Typed;
        EXPECT_EQ(boxes, c.Boxes) << c.Typed;
        // A refused publication runs no action at all, so its Log stays empty.
        EXPECT_EQ(play.Var("Log"), c.Created == 0 ? "enterOne," : "") << c.Typed;
    }

    // The exit password comes before the shut-down action, and a wrong one
    // keeps the publication open.
    respond();
    TPlay play(
        ThreePages(texts + "EXITPASSWORD=bye\r\nSHUTDOWNACTION=" + Append("shutdown") + "\r\n"));
    boxes.clear();
    answer = 1;
    typing = "hi";
    // The wrong exit password shows the same prompt and the Wrong box, and the window stays open.
    play.Run("Exit \"\" \"\"");
    EXPECT_TRUE(play->isVisible());
    EXPECT_EQ(boxes, (std::vector<std::string>{"Password:Say it", "Password:Wrong"}));
    typing = "BYE";
    // "BYE" matches "bye" regardless of letter case. Only then does the shutdown action run,
    // followed by page One's exit action.
    play.Run("Exit \"\" \"\"");
    EXPECT_FALSE(play->isVisible());
    EXPECT_EQ(play.Var("Log"), "enterOne,shutdown,exitOne,");
}

// What the window tells the plug-ins and the floating windows, from the
// definition's loading to the accepted close.
TEST(WorkForm, PlugInsAndFloatingWindowsHearOfTheWindowsLife) {
    qvtest::UiApp();
    qvtest::TTempDir tmp;
    TStoreWriter writer;
    writer.Add("RUNTIME.PUB", 1,
               ThreePages("ACTIVATEACTION=" + Append("active") +
                          "\r\nDEACTIVATEACTION=" + Append("inactive") + "\r\n"));
    WritePublication(writer, "", tmp / "pub.qvp");
    TWorkForm form;
    std::vector<std::pair<int, int>> notices;
    // The connection below calls through heard by reference, so assigning a new function to heard
    // later changes what the slot does.
    std::function<void(int, int)> heard = [&](int code, int param) {
        if (code != kPluginMovedOrSized)
            notices.emplace_back(code, param);
    };
    QObject::connect(&form, &TWorkForm::pluginNotice,
                     [&](int code, int param) { heard(code, param); });
    int moved = 0;
    std::string floating;
    QObject::connect(&form, &TWorkForm::minimised, [&] { floating += 'M'; });
    QObject::connect(&form, &TWorkForm::restored, [&] { floating += 'R'; });
    QObject::connect(&form.Closer(), &TCloseSequence::floatingWindowsClosing,
                     [&] { floating += 'C'; });
    ASSERT_EQ(form.Create(tmp / "pub.qvp"), 0);
    // Losing the focus before the first paint runs nothing.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    form.show();
    // Started becomes true only after the window has been shown, so the test waits for it instead
    // of checking right after show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Started(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, (std::vector<std::pair<int, int>>{{9, 0}, {1, 0}}));
    EXPECT_EQ(form.Vars().GetVariable("Log"), "enterOne,");

    notices.clear();
    // From here on, the move and size notices are only counted, so that the list of other notices
    // stays exact.
    heard = [&](int code, int param) {
        if (code == kPluginMovedOrSized)
            ++moved;
        else
            notices.emplace_back(code, param);
    };
    // Losing and regaining the focus after the start runs DEACTIVATEACTION and then
    // ACTIVATEACTION, which log inactive and active.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    form.RunPublicationAction("GotoPage \"Three\"", {}, 0, 23);
    form.move(form.x() + 7, form.y() + 5);
    QCoreApplication::processEvents();
    EXPECT_GE(moved, 1);
    form.showMinimized();
    QCoreApplication::processEvents();
    // WindowState follows the window's real state: Minimized after showMinimized and Normal after
    // showNormal.
    EXPECT_EQ(form.Vars().GetVariable("WindowState"), "Minimized");
    form.showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Vars().GetVariable("WindowState"), "Normal");
    form.RunPublicationAction("Exit \"\" \"\"", {}, 0, 23);
    EXPECT_EQ(notices,
              (std::vector<std::pair<int, int>>{{3, 0}, {4, 0}, {6, 3}, {7, 0}, {8, 0}, {2, 0}}));
    // Minimising, restoring and the accepted close each reach the floating windows exactly once,
    // in that order.
    EXPECT_EQ(floating, "MRC");
    EXPECT_EQ(form.Vars().GetVariable("Log"),
              "enterOne,inactive,active,exitOne,enterThree,exitThree,");
}

TEST(WorkForm, TheCursorsComeFromThePublication) {
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0));
    const std::string png = PngBytes(picture);
    TStoreWriter writer;
    writer.Add("RUNTIME.PUB", 1,
               "APPCURSOR=app.cur\r\nHOTSPOTCURSOR=hand.ani\r\nDRAGCURSOR=broken.cur\r\n"
               "BUSYCURSOR=missing.cur\r\nNEWPAGE=One\r\nNEWPAGE=Two\r\n");
    // CurBytes builds an 8 by 6 cursor whose last two arguments become the hot spot, and the
    // checks below read back (5, 3).
    writer.Add("app.cur", KindForFile("app.cur"), qvtest::CurBytes(png, 8, 6, 5, 3));
    writer.Add("hand.ani", KindForFile("hand.ani"),
               qvtest::AniBytes({qvtest::CurBytes(png, 8, 6, 2, 1)}));
    // broken.cur holds text that is not a cursor, and missing.cur is never added to the store, so
    // each falls back to its built-in shape.
    writer.Add("broken.cur", KindForFile("broken.cur"), "not a cursor");
    TPlay play(writer);
    ASSERT_EQ(play.Created, 0);
    const TPublicationCursors& cursors = play->Cursors();
    EXPECT_EQ(cursors.App.hotSpot(), QPoint(5, 3));
    EXPECT_EQ(cursors.App.pixmap().size(), QSize(8, 6));
    EXPECT_EQ(cursors.App.pixmap().toImage().pixelColor(4, 4), QColor(255, 0, 0));
    EXPECT_EQ(cursors.Hotspot.hotSpot(), QPoint(2, 1));
    // What cannot be read leaves the built-in shapes.
    EXPECT_EQ(cursors.Drag.shape(), Qt::OpenHandCursor);
    EXPECT_EQ(cursors.Busy.shape(), Qt::BusyCursor);
    // Page indices 0 to 2 are checked, and every page's surface takes the publication's
    // application cursor.
    for (int page : {0, 1, 2})
        EXPECT_EQ(play->PageList().Page(page)->Surface()->cursor().hotSpot(), QPoint(5, 3));
}

TEST(WorkForm, F1OpensTheHelpFile) {
    std::vector<std::string> opened;
    // The opener gets a real file on disk and an empty topic; it records only the file name.
    SetHelpOpener([&](const std::string& path, const std::string& topic) {
        EXPECT_EQ(topic, "");
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
        opened.push_back(std::filesystem::path(path).filename().string());
        return true;
    });
    {
        TStoreWriter writer;
        writer.Add("RUNTIME.PUB", 1, ThreePages("HELPFILE=Guide.chm\r\n"));
        // A help file stored in the publication reaches the opener as a file on disk that keeps
        // its name.
        writer.Add("Guide.chm", KindForFile("Guide.chm"), "ITSF help");
        TPlay play(writer);
        QTest::keyClick(play.Form.get(), Qt::Key_F1);
        play.Settle();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], "Guide.chm");
    }
    {
        // Named through a variable, the help file is a path as it stands.
        TPlay play(ThreePages("HELPFILE=[HelpDir]Other.chm\r\n"));
        play.Tmp.Write("Other.chm", "ITSF");
        // The folder is given in drive-letter and backslash form, and the opener must still
        // receive an existing file named Other.chm.
        std::string folder = "Z:" + play.Tmp.Str() + "/";
        std::replace(folder.begin(), folder.end(), '/', '\\');
        play->Vars().SetVariable("HelpDir", folder);
        QTest::keyClick(play.Form.get(), Qt::Key_F1);
        play.Settle();
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[1], "Other.chm");
    }
    {
        TPlay play(ThreePages());
        QTest::keyClick(play.Form.get(), Qt::Key_F1);
        play.Settle();
        // Without HELPFILE, F1 does not call the opener, so the count stays at 2.
        EXPECT_EQ(opened.size(), 2u);
    }
    SetHelpOpener({});
}

TEST(WorkForm, RunQuarvelChainsToAPackageKeepingOrClearingWhatItWasAsked) {
    QImage red(2, 2, QImage::Format_RGB32), blue(2, 2, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    blue.fill(qRgb(0, 0, 255));
    auto cachedPixel = [] {
        const TCachedPicture cached = PictureCache().GetCachedPicture(
            "tile.png", std::nullopt, false, -1, -1, kNoTransparentColor);
        // A picture that is missing counts as 0, so a failed lookup can never equal either
        // expected colour.
        return cached.Picture ? cached.Picture->Bitmap().Pixel(0, 0) : 0u;
    };
    TPlay play(ThreePages(), {{"tile.png", PngBytes(red)}});
    EXPECT_EQ(cachedPixel(), 0xFF0000u);
    int closedWindows = 0;
    QObject::connect(&play->Closer(), &TCloseSequence::floatingWindowsClosing,
                     [&] { ++closedWindows; });
    TStoreHeader header;
    // The store is marked as a package in its header, and the file name below gives it the .PKG
    // extension.
    header.IsPackage = true;
    TStoreWriter writer(header);
    writer.Add("RUNTIME.PUB", 1,
               "TITLE=Package\r\nNEWPAGE=P\r\nPGENTERACTION=" + Append("type[QVType]") + "\r\n");
    // A package is one by its extension, in any letter case.
    writer.Add("tile.png", 3, PngBytes(blue));
    WritePublication(writer, "", play.Tmp / "next.PKG");
    play.Run("SetVar \"Kept\" \"yes\"");
    play.Run("RunQuarvel \"next.PKG\" \"\"");
    EXPECT_EQ(play->windowTitle(), "Package");
    // The package's page logs its QVType, which reads W here. The Log from the first publication
    // is kept, since no options were given.
    EXPECT_EQ(play.Var("Log"), "enterOne,exitOne,typeW,");
    EXPECT_EQ(play.Var("Kept"), "yes");
    // Without CloseWindows, the floating windows are not told to close.
    EXPECT_EQ(closedWindows, 0);
    // The picture of the same name is the new publication's.
    EXPECT_EQ(cachedPixel(), 0x0000FFu);

    // ClearVars empties Log and Kept before the package starts again, and CloseWindows closes the
    // floating windows once.
    play.Run("RunQuarvel \"next.PKG\" \"ClearVars CloseWindows\"");
    EXPECT_EQ(play.Var("Log"), "typeW,");
    EXPECT_EQ(play.Var("Kept"), "");
    EXPECT_EQ(closedWindows, 1);
}

TEST(WorkForm, PagesKeepTheirPaletteAndHiddenPagesGiveUpTheirWindows) {
    // Page Four's palette lists four entries; the third, "x", is not a number.
    TPlay play(ThreePages() + "NEWPAGE=Four\r\nPAGEPALETTE=255 65280 x 16711680 \r\n");
    EXPECT_TRUE(play->PaletteCustomised());
    const std::vector<QRgb>& palette = play->PageList().Page(4)->Surface()->Palette;
    // The palette always has 256 entries. Listed numbers fill the front, the entry that is not a
    // number becomes black, and the rest (index 4 onward) are black.
    ASSERT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette[0], qRgb(255, 0, 0));
    EXPECT_EQ(palette[1], qRgb(0, 255, 0));
    EXPECT_EQ(palette[2], qRgb(0, 0, 0)); // not a number
    EXPECT_EQ(palette[3], qRgb(0, 0, 255));
    EXPECT_EQ(palette[4], qRgb(0, 0, 0));
    // A page without PAGEPALETTE keeps an empty palette.
    EXPECT_TRUE(play->PageList().Page(1)->Surface()->Palette.empty());

    // A page that needed a native window of its own gives it up off screen.
    TQVPage* one = play->PageList().Page(1);
    // winId gives page One a native window, so the move below can show whether it is released.
    one->winId();
    ASSERT_NE(one->internalWinId(), 0u);
    play.Run("GotoPage \"Two\"");
    // Leaving page One gives up its native window, because ConserveResources has not been turned
    // off yet.
    EXPECT_EQ(one->internalWinId(), 0u);
    play->PageList().ConserveResources = false;
    TQVPage* two = play->PageList().Page(2);
    two->winId();
    play.Run("GotoPage \"One\"");
    // With ConserveResources off, page Two keeps its native window after being left.
    EXPECT_NE(two->internalWinId(), 0u);
}

TEST(WorkForm, AShownScreenSaverWithMouseExitEndsAtInput) {
    const TEntryPlan before = ProcessEntry();
    TEntryPlan saver = before;
    saver.RunMode.Mode = kRunSaverShow;
    // The whole process is switched to showing a screen saver, and TRestore puts the previous plan
    // back when the test leaves, even through an ASSERT.
    SetProcessEntry(saver);
    struct TRestore {
        TEntryPlan Plan;
        ~TRestore() { SetProcessEntry(Plan); }
    } restore{before};
    struct TCase {
        const char* What;
        std::function<void(QWidget*)> Input;
        bool Ends;
    } cases[] = {
        {"a pixel's move", [](QWidget* w) { QTest::mouseMove(w, QPoint(19, 19)); }, false},
        {"a longer move", [](QWidget* w) { QTest::mouseMove(w, QPoint(23, 20)); }, true},
        {"a click", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 20)); },
         true},
        {"a key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_A); }, true},
    };
    for (const TCase& c : cases) {
        TPlay play(ThreePages("MOUSEEXIT=Yes\r\n"));
        // While the saver runs, the pointer is hidden by an override cursor.
        ASSERT_EQ(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                    : Qt::ArrowCursor,
                  Qt::BlankCursor);
        QWidget* page = play->PageList().Page(1)->Surface();
        QTest::mouseMove(page, QPoint(20, 20));
        c.Input(page);
        play.Settle();
        EXPECT_EQ(play->isVisible(), !c.Ends) << c.What;
        if (c.Ends) {
            // Ending the saver takes the override cursor away.
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.What;
        }
    }
    // Without mouse exit a saver still ends at Escape alone.
    TPlay play(ThreePages("ALLOWESC=No\r\n"));
    // Without MOUSEEXIT, a key other than Escape leaves the saver running. Escape ends it even
    // though ALLOWESC=No.
    QTest::keyClick(play.Form.get(), Qt::Key_A);
    play.Settle();
    EXPECT_TRUE(play->isVisible());
    QTest::keyClick(play.Form.get(), Qt::Key_Escape);
    play.Settle();
    EXPECT_FALSE(play->isVisible());
}

TEST(WorkForm, BlockingTaskSwitchingSetsTheTaskManagerSwitchUntilTheClose) {
    qvtest::TTempDir regDir;
    TRegistry registry(regDir.Str());
    // InstallRegistry returns the registry it replaces, and the test puts that one back at the
    // end.
    TRegistry* before = InstallRegistry(&registry);
    const auto switchValue = [&]() -> std::optional<uint32_t> {
        const TRegValue* v = registry.FindValue(
            TRegRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
            "DisableTaskMgr");
        return v ? std::optional<uint32_t>(v->Number) : std::nullopt;
    };
    {
        TPlay play(ThreePages("NOCTRLALTDEL=Yes\r\n"));
        // NOCTRLALTDEL=Yes sets DisableTaskMgr to 1 while the publication runs.
        EXPECT_EQ(switchValue(), 1u);
        play->close();
        EXPECT_EQ(switchValue(), 0u); // absent before: written back as 0
    }
    // This time a value of 7 is already present, and closing must put exactly that value back.
    registry.SetValue(TRegRoot::CurrentUser,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                      "DisableTaskMgr", TRegType::Number, {}, 7);
    {
        TPlay play(ThreePages("NOCTRLALTDEL=Yes\r\n"));
        EXPECT_EQ(switchValue(), 1u);
        play->close();
        EXPECT_EQ(switchValue(), 7u);
    }
    {
        TPlay play(ThreePages());
        // A publication without NOCTRLALTDEL leaves the stored value untouched.
        EXPECT_EQ(switchValue(), 7u);
    }
    InstallRegistry(before);
}
