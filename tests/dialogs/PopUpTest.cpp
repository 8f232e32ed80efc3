// The popups as a script shows them over a playing publication on the
// offscreen platform: where they open, what they draw, and what ends them
// (a key, a click, their display time), with the script going on after.
#include "dialogs/PopUpBalloon.h"
#include "dialogs/PopUpImage.h"
#include "dialogs/PopUpMenu.h"
#include "dialogs/PopUpStickyNote.h"
#include "support/Play.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;
using qvtest::Append;
using qvtest::Obj;
using qvtest::PngBytes;
using qvtest::TPlay;

namespace {

// A red page with a button over its top-left quarter.
std::string Publication() {
    // Script coordinates below are relative to this 300 by 200 page. PAGECOLOR=255 draws as pure
    // red (255, 0, 0), which the pixel checks rely on. A press of Go appends "clicked" to Log, so
    // a stray click on the top-left quarter shows up in the log.
    return "TITLE=Popups\r\nSCREENWIDTH=300\r\nSCREENHEIGHT=200\r\nL_OK=OK\r\n"
           "NEWPAGE=One\r\nPAGECOLOR=255\r\n" +
           Obj(3, {"NAME=Go", "X=0", "Y=0", "W=150", "H=100", "TEXT=Go",
                   "OBJACTION=" + Append("clicked")});
}

// Only forms whose Waiting() is true count as shown, so a form that still exists but has stopped
// waiting is skipped. The first match among the top-level widgets wins.
template <class TForm> TForm* ShownPopup() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TForm*>(widget); form && form->Waiting())
            return form;
    return nullptr;
}

// Counts every top-level form of the kind, waiting or not, so a zero after a run means the popup
// was deleted and not just hidden.
template <class TForm> int PopupCount() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<TForm*>(widget) != nullptr;
    return count;
}

// Runs `script` and hands the first popup of its kind that shows to `act`,
// which ends it; the script then logs "done".
template <class TForm>
void RunWithPopup(TPlay& play, const std::string& script, std::function<void(TForm&)> act) {
    // Switched on for the run and off again after it, so the setting does not carry into later
    // tests.
    ShowBoxesWithoutScreen(true);
    bool seen = false;
    QTimer poll;
    // Polls every 5 ms. The seen flag lets act run once only, so a second popup of the same kind
    // shown later in the run is never handed to act.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TForm* form = ShownPopup<TForm>();
        if (!form || seen)
            return;
        seen = true;
        act(*form);
    });
    poll.start(5);
    // Clearing Log first lets each check compare the exact list of appends; "done," alone means
    // the script went on past the popup and nothing else appended.
    play->Vars().SetVariable("Log", "");
    // The poll timer can fire only while Run keeps the event loop turning, so act is called from
    // inside the popup's wait.
    play.Run(script + "\r\n" + Append("done"));
    poll.stop();
    ShowBoxesWithoutScreen(false);
    EXPECT_TRUE(seen) << script;
    // Checked in two steps: no form of the kind is still waiting, and then none exists at all.
    EXPECT_EQ(ShownPopup<TForm>(), nullptr);
    EXPECT_EQ(PopupCount<TForm>(), 0) << "the popup is freed once it has gone";
}

// Page-relative script coordinates are checked against this rectangle, the page list mapped to
// global coordinates; for example, the spot (200, 20) lands at page.topLeft() + (200, 20).
QRect PageArea(TPlay& play) {
    QWidget& pages = play->PageList();
    return {pages.mapToGlobal(QPoint(0, 0)), pages.size()};
}

// What the main window shows at a point of the screen.
QColor Behind(TPlay& play, QPoint global) {
    // Grabs the whole main window and maps the global point into it, so a popup pixel can be
    // compared with the page pixel at the same place on screen.
    return play->grab().toImage().pixelColor(play->mapFromGlobal(global));
}

// The first width / 2 columns take left and the rest take right. For a width of 40, columns 0 to
// 19 are left and 20 to 39 are right, so (30, y) has the right colour.
QImage TwoColors(QSize size, QColor left, QColor right) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixelColor(x, y, left);
    return image;
}

} // namespace

// A rectangle that overhangs the 800 by 600 area is pulled back in: 780 + 50 overhangs 800, so x
// becomes 800 - 50 = 750, and y becomes 600 - 40 = 560.
TEST(Popups, KeptInsideTheWorkArea) {
    const QRect work(0, 0, 800, 600);
    struct TCase {
        QRect Bounds;
        QPoint Expected;
    } cases[] = {
        {{100, 100, 50, 40}, {100, 100}},
        {{-20, -5, 50, 40}, {0, 0}},
        {{780, 590, 50, 40}, {750, 560}},
        {{10, 10, 900, 700}, {0, 0}}, // never past left or top
    };
    // For a rectangle larger than the area, the left and top edges win, so the last case lands at
    // (0, 0) rather than at a negative position.
    for (const TCase& c : cases)
        EXPECT_EQ(TPopUpPalette::KeptInside(c.Bounds, work), c.Expected);
}

// With a 100 by 60 client, a bottom stem puts the body 60 above the tip and centred on it, so tip
// (400, 300) gives (350, 240). A tip at y 20 has no room for 60 above, so the stem flips to the
// top and the body starts at the tip.
TEST(Popups, BalloonStemPointsAtTheSpot) {
    const QRect screen(0, 0, 800, 600);
    const QSize client(100, 60);
    struct TCase {
        QPoint Tip;
        TStemPos Stem;
        QPoint TopLeft;
    } cases[] = {
        {{400, 300}, spBottom, {350, 240}},
        {{400, 20}, spTop, {350, 20}},      // no room above: opens below the spot
        {{790, 300}, spBottom, {700, 240}}, // the right edge holds it in
        {{5, 300}, spBottom, {0, 240}},
        {{400, 650}, spBottom, {350, 540}}, // a spot below the screen
    };
    for (const TCase& c : cases) {
        // A tip below the screen still keeps the body inside: y 650 - 60 = 590 is clamped to 600 -
        // 60 = 540.
        const TBalloonPlace place = PlaceBalloon(c.Tip, client, screen);
        EXPECT_EQ(place.Stem, c.Stem);
        EXPECT_EQ(place.TopLeft, c.TopLeft);
        // When an edge pushes the body, StemOffset moves the stem back under the tip. For tip x
        // 790 the body is held at 800 - 100 = 700, its centre is 750, and the offset is 40.
        EXPECT_EQ(place.TopLeft.x() + client.width() / 2 + place.StemOffset, c.Tip.x());
    }
}

TEST(Popups, BalloonDrawsOverWhatWasBehindAndEndsAtAKey) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    const QRect page = PageArea(play);
    // The "|" splits the text into two lines, and a display time of 0 means that only the key can
    // end the balloon.
    RunWithPopup<TPopUpBalloonForm>(
        play, "Balloon \"Hello|world\" \"200\" \"150\" \"0\"", [&](TPopUpBalloonForm& form) {
            const TQuarvelBalloon& balloon = *form.TextBalloon;
            EXPECT_EQ(balloon.StemPos, spBottom);
            // The tip is at the spot, and the body opens above it.
            EXPECT_EQ(form.mapToGlobal(balloon.StemTip()),
                      page.topLeft() + QPoint(200, 150) - QPoint(0, 1));
            // The form's last row is the tip's row, page.top() + 149, one pixel above the spot, so
            // the balloon leaves the spot itself uncovered.
            EXPECT_EQ(form.geometry().bottom(), page.top() + 149);
            EXPECT_GE(form.width(), 25);
            const QImage shown = form.grab().toImage();
            // Cream inside the body, the grey outline at its top, and the
            // page's red beside the stem.
            EXPECT_EQ(shown.pixelColor(form.width() / 2, 3), QColor(255, 251, 240));
            EXPECT_EQ(shown.pixelColor(form.width() / 2, 0), QColor(178, 178, 162));
            // Near the bottom-left corner, beside the stem and outside the body, the form shows
            // what the main window has behind it (red here) instead of a fill of its own.
            const QPoint beside(2, form.height() - 2);
            EXPECT_EQ(shown.pixelColor(beside), Behind(play, form.mapToGlobal(beside)));
            EXPECT_EQ(shown.pixelColor(beside), QColor(255, 0, 0));
            // Two lines of text.
            EXPECT_GT(balloon.TextHeight(), QFontMetrics(form.font()).height());
            EXPECT_TRUE(form.isVisible());
            // The key goes to the page list, not to the balloon, and it still ends the balloon.
            QTest::keyClick(&play->PageList(), Qt::Key_A);
        });
    EXPECT_EQ(play.Var("Log"), "done,");
}

TEST(Popups, ClicksElsewhereAndEscapeDismissWithoutReachingThePage) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    RunWithPopup<TPopUpBalloonForm>(
        play, "Balloon \"Hi\" \"250\" \"150\" \"0\"", [&](TPopUpBalloonForm&) {
            // The point (20, 20) lies on Go, which covers 0..150 by 0..100. If the click had
            // reached the page, Log would read "clicked,done,".
            QTest::mouseClick(&play->PageList(), Qt::LeftButton, {}, QPoint(20, 20));
        });
    // The button under the click was not pressed.
    EXPECT_EQ(play.Var("Log"), "done,");

    // Escape ends the popup, not the publication.
    RunWithPopup<TPopUpStickyNoteForm>(
        play, "StickyNote \"10\" \"10\" \"Note\" \"0\"",
        [&](TPopUpStickyNoteForm&) { QTest::keyClick(&play->PageList(), Qt::Key_Escape); });
    EXPECT_EQ(play.Var("Log"), "done,");
    // The main window stays up and is not shutting down, so Escape stopped at the sticky note.
    EXPECT_TRUE(play->isVisible());
    EXPECT_FALSE(play->ShuttingDown());
}

TEST(Popups, DisplayTimeEndsThePopupByItself) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    // The last argument, 150, is the display time. The act does nothing, so only that time can end
    // this balloon.
    RunWithPopup<TPopUpBalloonForm>(play, "Balloon \"Soon gone\" \"100\" \"100\" \"150\"",
                                    [](TPopUpBalloonForm&) {});
    EXPECT_EQ(play.Var("Log"), "done,");

    // Without a display time it waits for the user.
    RunWithPopup<TPopUpStickyNoteForm>(play, "StickyNote \"10\" \"10\" \"Stays\" \"0\"",
                                       [](TPopUpStickyNoteForm& form) {
                                           // Waits longer than the 150 used above, so a note with
                                           // a display time of 0 is shown to stay up.
                                           QTest::qWait(250);
                                           EXPECT_TRUE(form.isVisible());
                                           QTest::mouseClick(form.StickyNote, Qt::LeftButton);
                                       });
    EXPECT_EQ(play.Var("Log"), "done,");
}

TEST(Popups, StickyNoteIsCentredAndWrapsALongText) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    const QRect page = PageArea(play);
    RunWithPopup<TPopUpStickyNoteForm>(
        play, "StickyNote \"-1\" \"-1\" \"One|Two\" \"0\"", [&](TPopUpStickyNoteForm& form) {
            // A position of -1, -1 centres the note on the page area, to within a pixel, not on
            // the screen.
            EXPECT_NEAR(form.geometry().center().x(), page.center().x(), 1);
            EXPECT_NEAR(form.geometry().center().y(), page.center().y(), 1);
            const QImage shown = form.grab().toImage();
            // The outermost pixel is the grey frame, and (3, 3) is already the note's own
            // background.
            EXPECT_EQ(shown.pixelColor(0, 0), QColor(118, 118, 118));
            EXPECT_EQ(shown.pixelColor(3, 3), form.StickyNote->BackgroundColor);
            const int line = QFontMetrics(form.font()).height();
            // Two lines plus a fixed 16 pixels fit between these bounds, so "One|Two" makes
            // exactly two lines.
            EXPECT_GE(form.height(), 2 * line + 16);
            EXPECT_LT(form.height(), 3 * line + 16);
            QTest::keyClick(&play->PageList(), Qt::Key_Space);
        });

    const QRect screen = TPopUpPalette::ScreenAt(page.topLeft());
    std::string words;
    // 60 copies of 15 characters make 900 characters, far more than fits on one line.
    for (int i = 0; i < 60; ++i)
        words += "wrapping words ";
    RunWithPopup<TPopUpStickyNoteForm>(
        play, "StickyNote \"0\" \"0\" \"" + words + "\" \"0\"", [&](TPopUpStickyNoteForm& form) {
            // The note widens to the screen width less 10, then wraps, and stays wholly inside the
            // screen found at the page's corner.
            EXPECT_EQ(form.width(), screen.width() - 10);
            EXPECT_GT(form.height(), 2 * QFontMetrics(form.font()).height() + 16);
            EXPECT_TRUE(screen.contains(form.geometry()));
            QTest::keyClick(&play->PageList(), Qt::Key_Return);
        });
}

TEST(Popups, PictureShowsAtItsSizeWithOrWithoutAnEffect) {
    const QImage picture = TwoColors({40, 30}, Qt::blue, Qt::green);
    // Its bottom-left pixel, magenta, is its transparent colour.
    const QImage holed = TwoColors({40, 30}, Qt::magenta, Qt::blue);
    TPlay play(Publication(), {{"pic.png", PngBytes(picture)}, {"holed.png", PngBytes(holed)}});
    ASSERT_EQ(play.Created, 0);
    const QRect page = PageArea(play);
    struct TCase {
        const char* Script;
        QImage Expected;
    } cases[] = {
        {"PopUpImage \"-1\" \"-1\" \"pic.png\" \"0\" \"\" \"\"", picture},
        {"PopUpImage \"-1\" \"-1\" \"pic.png\" \"0\" \"Wipe Right\" \"0\"", picture},
        {"PopUpImage \"-1\" \"-1\" \"pic.png\" \"0\" \"Dissolve\" \"fast\"", picture},
        {"PopUpImage \"-1\" \"-1\" \"pic.png\" \"0\" \"No Such Effect\" \"3\"", picture},
    };
    // Each effect, with any speed argument and even an unknown name, ends on the same picture at
    // its own size, centred on the page.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        RunWithPopup<TPopUpImageForm>(play, c.Script, [&](TPopUpImageForm& form) {
            EXPECT_EQ(form.size(), QSize(40, 30));
            EXPECT_EQ(form.geometry().center(), page.center());
            EXPECT_EQ(form.Shown(), c.Expected.convertToFormat(QImage::Format_RGB32));
            // Column 30 is in the green right half, read here from the widget's own grab rather
            // than from Shown().
            EXPECT_EQ(form.grab().toImage().pixelColor(30, 10), QColor(Qt::green));
            // A click on the child named "ImageArea" ends the popup, and the next case starts
            // again from an empty Log.
            QTest::mouseClick(form.findChild<QWidget*>("ImageArea"), Qt::LeftButton);
        });
        EXPECT_EQ(play.Var("Log"), "done,");
    }

    // "Transparent": the page shows through the transparent colour.
    RunWithPopup<TPopUpImageForm>(
        play, "PopUpImage \"200\" \"20\" \"holed.png\" \"0\" \"Transparent\" \"\"",
        [&](TPopUpImageForm& form) {
            // Non-negative coordinates place the top-left corner, relative to the page.
            EXPECT_EQ(form.pos(), page.topLeft() + QPoint(200, 20));
            const QImage shown = form.Shown();
            // (5, 5) is in the magenta half, the transparent colour, so it shows the page's red.
            // (30, 5) in the blue half stays blue.
            EXPECT_EQ(shown.pixelColor(5, 5), QColor(255, 0, 0));
            EXPECT_EQ(shown.pixelColor(5, 5), Behind(play, form.mapToGlobal(QPoint(5, 5))));
            EXPECT_EQ(shown.pixelColor(30, 5), QColor(Qt::blue));
            QTest::keyClick(&play->PageList(), Qt::Key_Escape);
        });
}

TEST(Popups, OnlyOnePictureAtATime) {
    const QImage picture = TwoColors({20, 20}, Qt::blue, Qt::green);
    TPlay play(Publication(), {{"pic.png", PngBytes(picture)}});
    ASSERT_EQ(play.Created, 0);
    RunWithPopup<TPopUpImageForm>(
        play, "PopUpImage \"0\" \"0\" \"pic.png\" \"0\" \"\" \"\"", [&](TPopUpImageForm& form) {
            // An action that runs meanwhile asks for another.
            play->RunPublicationAction("PopUpImage \"50\" \"50\" \"pic.png\" \"0\" \"\" \"\"\r\n" +
                                           Append("second"),
                                       {}, 0, 23);
            // The second request makes no second form. Its own script still goes on and appends
            // "second" while the first picture waits, so the log reads "second,done,".
            EXPECT_EQ(PopupCount<TPopUpImageForm>(), 1);
            EXPECT_TRUE(form.isVisible());
            QTest::keyClick(&play->PageList(), Qt::Key_Space);
        });
    EXPECT_EQ(play.Var("Log"), "second,done,");
}

TEST(Popups, AMissingPictureIsAScriptError) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    std::vector<std::string> shown;
    // Records each message text and answers 1 instead of showing a box, so the error can be
    // checked without a user.
    SetQueryResponder([&](const TQueryRequest& request) {
        shown.push_back(request.Text);
        return 1;
    });
    play->Vars().SetVariable("Log", "");
    play.Run("PopUpImage \"0\" \"0\" \"gone.png\" \"0\" \"\" \"\"\r\n" + Append("after"));
    EXPECT_EQ(play.Var("Log"), "") << "the error stops the run";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("\"gone.png\""), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("This file does not exist!"), std::string::npos) << shown[0];
    // No image form is left behind after the error.
    EXPECT_EQ(PopupCount<TPopUpImageForm>(), 0);
}

TEST(Popups, MenuPicksByMouseAndKeys) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    const QRect page = PageArea(play);
    using TAct = std::function<void(TPlay&, TPopUpMenuForm&)>;
    // Builds an act that presses each key in order on the page list.
    auto keys = [](std::vector<Qt::Key> pressed) {
        return TAct([pressed](TPlay& p, TPopUpMenuForm&) {
            for (Qt::Key key : pressed)
                QTest::keyClick(&p->PageList(), key);
        });
    };
    struct TCase {
        const char* Items;
        TAct Act;
        // The value of the script's variable afterwards: the item's position counting the
        // separator, so Four is 4, and "0" for no choice.
        const char* Chosen;
    } cases[] = {
        {"One|Two|-|Four", keys({Qt::Key_End, Qt::Key_Return}), "4"},
        // Down skips the separator; Up from nothing starts at the end.
        {"One|Two|-|Four", keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}), "4"},
        {"One|Two|-|Four", keys({Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return}), "1"},
        {"One|Two|-|Four", keys({Qt::Key_End, Qt::Key_Down, Qt::Key_Return}), "1"},
        {"&Apple|Ba&nana",
         TAct([](TPlay& p, TPopUpMenuForm&) { QTest::keyClick(&p->PageList(), 'N'); }), "2"},
        {"One|Two", keys({Qt::Key_Down, Qt::Key_Escape}), "0"},
        {"One|Two", keys({Qt::Key_Return}), "0"},
        {"One|Two", TAct([](TPlay& p, TPopUpMenuForm&) {
             // (290, 190) is near the page's bottom-right corner, away from a menu at (20, 30) and
             // off the Go button, so the click dismisses the menu with 0.
             QTest::mouseClick(&p->PageList(), Qt::LeftButton, {}, QPoint(290, 190));
         }),
         "0"},
        {"One|Two", TAct([](TPlay&, TPopUpMenuForm& form) {
             // y = kItemHeight + 3 falls in the second row, so "Two" is picked.
             QTest::mouseClick(form.findChild<QWidget*>("MenuBox"), Qt::LeftButton, {},
                               QPoint(5, TPopUpMenuForm::kItemHeight + 3));
         }),
         "2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Items);
        // MenuEx takes x, y, the items (split by "|", with "-" as a separator and "&" before a key
        // letter) and the name of the variable to set.
        RunWithPopup<TPopUpMenuForm>(
            play, std::string("MenuEx \"20\" \"30\" \"") + c.Items + "\" \"Picked\"",
            std::function<void(TPopUpMenuForm&)>([&](TPopUpMenuForm& form) {
                EXPECT_EQ(form.pos(), page.topLeft() + QPoint(20, 30));
                c.Act(play, form);
            }));
        EXPECT_EQ(play.Var("Picked"), c.Chosen);
        EXPECT_EQ(play.Var("Log"), "done,");
    }
}

TEST(Popups, MenuDrawsItemsAndHalfHighSeparators) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    RunWithPopup<TPopUpMenuForm>(
        play, "MenuEx \"-1\" \"-1\" \"One|Two|-|Four\" \"Picked\"", [&](TPopUpMenuForm& form) {
            const int h = TPopUpMenuForm::kItemHeight;
            // Three items, one half-high separator and 2 for the frame. If h were 20, that would
            // be 60 + 10 + 2 = 72.
            EXPECT_EQ(form.height(), 3 * h + h / 2 + 2);
            const QRect client(play->mapToGlobal(QPoint(0, 0)), play->size());
            // With -1, -1 a menu centres on the main window's client area, not on the page area as
            // the sticky note does.
            EXPECT_NEAR(form.geometry().center().x(), client.center().x(), 1);
            EXPECT_NEAR(form.geometry().center().y(), client.center().y(), 1);
            QTest::keyClick(&play->PageList(), Qt::Key_Home);
            // Lets the highlight from Home repaint before the grab.
            QApplication::processEvents();
            const QImage shown = form.grab().toImage();
            const QColor highlight = form.palette().color(QPalette::Highlight);
            // Four pixels in from the right, row 3 lies in the first item and must be the
            // highlight; row h + 3, in the second item, must not be.
            EXPECT_EQ(shown.pixel(form.width() - 4, 3), highlight.rgb());
            EXPECT_NE(shown.pixel(form.width() - 4, h + 3), highlight.rgb());
            // The groove of the separator, in the middle of its half line.
            const int groove = 1 + 2 * h + (h / 2) / 2;
            EXPECT_EQ(shown.pixel(form.width() / 2, groove),
                      form.palette().color(QPalette::Dark).rgb());
            EXPECT_EQ(shown.pixel(form.width() / 2, groove + 1),
                      form.palette().color(QPalette::Light).rgb());
            QTest::keyClick(&play->PageList(), Qt::Key_Escape);
        });
    EXPECT_EQ(play.Var("Picked"), "0");
}

TEST(Popups, MenuRunsTheLineOfTheChosenItem) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    // Plain Menu sets no variable; the menu line is followed by one script line per item.
    const std::string script = "Menu \"0\" \"0\" \"A|B|C\"\r\n" + Append("a") + "\r\n" +
                               Append("b") + "\r\n" + Append("c");
    RunWithPopup<TPopUpMenuForm>(play, script, [&](TPopUpMenuForm&) {
        QTest::keyClick(&play->PageList(), Qt::Key_Down);
        QTest::keyClick(&play->PageList(), Qt::Key_Down);
        QTest::keyClick(&play->PageList(), Qt::Key_Return);
    });
    // The first Down reaches A and the second reaches B, so only the "b" line runs. The other item
    // lines are skipped and the script goes on to "done".
    EXPECT_EQ(play.Var("Log"), "b,done,");
    RunWithPopup<TPopUpMenuForm>(
        play, script, [&](TPopUpMenuForm&) { QTest::keyClick(&play->PageList(), Qt::Key_Escape); });
    // Escape runs none of the item lines.
    EXPECT_EQ(play.Var("Log"), "done,");
}
