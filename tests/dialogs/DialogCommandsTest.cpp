// The script boxes as a user meets them: opened by scripts on the offscreen
// platform, found among the windows, answered with the mouse and keyboard,
// and checked by their layout, pixels and result variables.
#include "dialogs/DialogCommands.h"
#include "dialogs/QueryForm.h"
#include "platform/qt/HelpViewer.h"
#include "support/Play.h"
#include "support/TempDir.h"
#include "system/PathMap.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;
using qvtest::PngBytes;
using qvtest::TPlay;

namespace {

// These two texts give the OK and Cancel captions; the alert box test expects "Okay" on its only
// button, so the boxes take their captions from here.
const std::string kTexts = "L_OK=Okay\r\nL_CANCEL=Abort\r\n";

// Builds a small publication with a 200 by 100 screen, the captions above, any extra settings
// passed in `more`, and a single page named One, each line ended by CRLF.
std::string Publication(const std::string& more = {}) {
    return "TITLE=Boxes\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=100\r\n" + kTexts + more +
           "NEWPAGE=One\r\n";
}

// Runs `script` and hands the first modal box it opens to `answer`.
template <class TBox = QDialog>
void RunAnswering(TPlay& play, const std::string& script, std::function<void(TBox&)> answer) {
    // Boxes are allowed to show while the script runs and the setting is switched back off
    // afterwards, so it stays off between calls.
    ShowBoxesWithoutScreen(true);
    bool answered = false;
    // play.Run blocks while the modal box runs its own event loop, so a timer ticking inside that
    // loop is what finds the box and answers it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TBox*>(QApplication::activeModalWidget());
        // The box is answered only once it is visible, and only once per run, even if a later tick
        // finds another modal box.
        if (!box || answered || !box->isVisible())
            return;
        answered = true;
        answer(*box);
    });
    // The timer is started before Run because Run only returns after the box has closed.
    poll.start(5);
    play.Run(script);
    poll.stop();
    ShowBoxesWithoutScreen(false);
    // If no box of type TBox ever appeared, the failure message names the script.
    EXPECT_TRUE(answered) << script;
}

// findChildren gives no layout order, so the buttons are sorted by x and index 0 is the leftmost.
QList<QPushButton*> Buttons(QDialog& box) {
    QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

// As the Open or Save button does.
void Accept(QDialog& box) {
    // accept() ends the dialog with the Accepted result.
    box.accept();
}

// Samples the pixel at (16, 8) of the icon label; the test reads it as blue or red to tell a
// question box from a plain one.
QColor IconCentre(QDialog& box) {
    auto* image = box.findChild<QLabel*>("ImagePanel");
    return image->grab().toImage().pixelColor(16, 8);
}

} // namespace

// Each case gives the captions, the expected button count, whether a bluish question icon is
// expected, how to answer and the expected variable value: the clicked button's place counted from
// 1, or 0 for Escape.
TEST(DialogCommands, MessageBoxButtonsAndAnswers) {
    TPlay play(Publication());
    struct TCase {
        const char* Captions;
        int Buttons;
        bool Ask;
        std::function<void(QDialog&)> Answer;
        const char* Result;
    } cases[] = {
        {"Yes|No|Maybe", 3, true,
         [](QDialog& box) { QTest::mouseClick(Buttons(box)[1], Qt::LeftButton); }, "2"},
        {"Fine", 1, false, [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Return); }, "1"},
        {"Yes|No", 2, true, [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); }, "0"},
        {"", 0, false, [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); }, "0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Captions);
        RunAnswering(play,
                     std::string("MessageBox \"Asking\" \"Line one|Line two\" \"") + c.Captions +
                         "\" \"Answer\"",
                     std::function<void(QDialog&)>([&](QDialog& box) {
                         EXPECT_EQ(box.windowTitle(), "Asking");
                         // Bars in the message text become line breaks in the prompt label.
                         EXPECT_EQ(box.findChild<QLabel*>("Prompt")->text(), "Line one\nLine two");
                         const QList<QPushButton*> buttons = Buttons(box);
                         ASSERT_EQ(buttons.size(), c.Buttons);
                         for (int i = 1; i < buttons.size(); ++i) {
                             EXPECT_EQ(buttons[i]->width(), buttons[0]->width());
                             // geometry().right() is x + width - 1, so x = right + 9 leaves eight
                             // empty pixels between neighbouring buttons, and all buttons share
                             // the first one's width.
                             EXPECT_EQ(buttons[i]->x(), buttons[i - 1]->geometry().right() + 9);
                         }
                         // Buttons below the text, centred in the box.
                         if (!buttons.isEmpty()) {
                             // The left margin (the first button's x) must equal the right margin
                             // (width - right() - 1) within 2 pixels.
                             EXPECT_NEAR(buttons.front()->x(),
                                         box.width() - buttons.back()->geometry().right() - 1, 2);
                         }
                         const QColor icon = IconCentre(box);
                         // Boxes that ask show a bluer icon; with no blue dominance, Ask is
                         // expected to be false.
                         EXPECT_EQ(icon.blue() > icon.red(), c.Ask) << icon.name().toStdString();
                         c.Answer(box);
                     }));
        // The box has closed here, and the result variable holds the answer.
        EXPECT_EQ(play.Var("Answer"), c.Result);
    }

    // At most fifty buttons.
    std::string many = "1";
    // Builds "1|2|...|51", which is 51 captions; only 50 buttons show, and clicking the last one
    // gives 50.
    for (int i = 2; i <= 51; ++i)
        many += "|" + std::to_string(i);
    RunAnswering(play, "MessageBox \"Many\" \"Pick\" \"" + many + "\" \"Answer\"",
                 std::function<void(QDialog&)>([](QDialog& box) {
                     EXPECT_EQ(Buttons(box).size(), 50);
                     Buttons(box).back()->click();
                 }));
    EXPECT_EQ(play.Var("Answer"), "50");
}

TEST(DialogCommands, LongMessagesWrapAndScrollOnTheScreen) {
    TPlay play(Publication());
    std::string wide, tall;
    // 600 words ("word " repeated) make one line of 3000 characters; 400 bar-separated lines make
    // a message too tall to show whole.
    for (int i = 0; i < 600; ++i)
        wide += "word ";
    for (int i = 0; i < 400; ++i)
        tall += "line " + std::to_string(i) + "|";
    for (const std::string* text : {&wide, &tall}) {
        RunAnswering(play, "AlertBox \"Long\" \"" + *text + "\"",
                     std::function<void(QDialog&)>([&](QDialog& box) {
                         const QRect screen = box.screen()->availableGeometry();
                         // The box must never grow past the screen's available area in either
                         // direction.
                         EXPECT_LE(box.width(), screen.width());
                         EXPECT_LE(box.height(), screen.height());
                         auto* prompt = box.findChild<QLabel*>("Prompt");
                         // Every line fits the label that shows it.
                         EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width()) - 2);
                         // Only the tall message gets a scroll area; the wide one wraps instead.
                         EXPECT_EQ(box.findChild<QScrollArea*>() != nullptr, text == &tall);
                         Buttons(box).front()->click();
                     }));
    }
}

TEST(DialogCommands, AlertBoxShowsThePublicationsPictureAndOkText) {
    QImage picture(48, 40, QImage::Format_RGB888);
    picture.fill(QColor(0, 200, 0));
    // The second argument supplies files by name, here the PNG bytes that ALERTBOXIMAGE points to.
    TPlay play(Publication("ALERTBOXIMAGE=alert.png\r\n"), {{"alert.png", PngBytes(picture)}});
    RunAnswering(play, "AlertBox \"Note\" \"Hello\"",
                 std::function<void(QDialog&)>([](QDialog& box) {
                     auto* image = box.findChild<QLabel*>("ImagePanel");
                     // The image panel takes the picture's own 48 by 40 size, and its centre shows
                     // the fill colour.
                     EXPECT_EQ(image->size(), QSize(48, 40));
                     EXPECT_EQ(image->grab().toImage().pixelColor(24, 20), QColor(0, 200, 0));
                     ASSERT_EQ(Buttons(box).size(), 1);
                     EXPECT_EQ(Buttons(box).front()->text(), "Okay");
                     Buttons(box).front()->click();
                 }));
}

TEST(DialogCommands, InputBoxEditsTheVariable) {
    TPlay play(Publication());
    struct TCase {
        // Each case chooses whether to type, then OK or Cancel; Cancel empties the variable rather
        // than restoring "start".
        const char* Typed; // null: leave the line as it is
        bool Ok;
        const char* Result;
    } cases[] = {
        {"new text", true, "new text"},
        {nullptr, true, "start"},
        {"lost", false, ""},
    };
    for (const TCase& c : cases) {
        // Reset before every case, because the previous case changed the variable.
        play->Vars().SetVariable("Name", "start");
        RunAnswering(play, "InputBox \"Who\" \"Your name:\" \"Name\"",
                     std::function<void(QDialog&)>([&](QDialog& box) {
                         auto* edit = box.findChild<QLineEdit*>("EditBox");
                         EXPECT_EQ(edit->text(), "start");
                         EXPECT_GE(edit->width(), 269);
                         if (c.Typed) {
                             // Selecting all first makes the typed text replace "start" instead of
                             // adding to it.
                             edit->selectAll();
                             QTest::keyClicks(edit, c.Typed);
                         }
                         QTest::mouseClick(
                             box.findChild<QPushButton*>(c.Ok ? "OKBtn" : "CancelBtn"),
                             Qt::LeftButton);
                     }));
        EXPECT_EQ(play.Var("Name"), c.Result);
    }
    // Escape works like Cancel and also leaves the variable empty.
    play->Vars().SetVariable("Name", "start");
    RunAnswering(
        play, "InputBox \"Who\" \"Your name:\" \"Name\"",
        std::function<void(QDialog&)>([](QDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); }));
    EXPECT_EQ(play.Var("Name"), "");
}

TEST(DialogCommands, FileBoxesGiveWindowsPaths) {
    TPlay play(Publication());
    qvtest::TTempDir dir;
    // Writing "sub/inner.txt" also creates the sub folder.
    for (const char* name : {"a.txt", "b.txt", "c.log", "sub/inner.txt"})
        dir.Write(name, "x");
    // Scripts see Windows-style paths; the dialog shows the host path that the path map gives for
    // it.
    const std::string folder = HostToWindowsPath(dir.Str());

    RunAnswering<QFileDialog>(
        play,
        "FileOpenBox \"Open\" \"Text|*.txt|All|*.*\" \"" + folder + "\" \"Chosen\" \"multiple\"",
        [&](QFileDialog& box) {
            EXPECT_EQ(box.directory().absolutePath().toStdString(), dir.Str());
            // "Text|*.txt|All|*.*" becomes two Qt filters, and "*.*" becomes "*".
            EXPECT_EQ(box.nameFilters(), (QStringList{"Text (*.txt)", "All (*)"}));
            EXPECT_EQ(box.fileMode(), QFileDialog::ExistingFiles);
            // Two quoted names select two files, which the "multiple" option allows by putting the
            // dialog in ExistingFiles mode.
            box.selectFile("\"a.txt\" \"b.txt\"");
            Accept(box);
        });
    // The chosen files come back as full Windows paths joined by ";".
    EXPECT_EQ(play.Var("Chosen"), folder + "\\a.txt;" + folder + "\\b.txt");

    // With an empty filter, cancelling leaves the result variable empty.
    RunAnswering<QFileDialog>(play, "FileOpenBox \"Open\" \"\" \"" + folder + "\" \"Chosen\" \"\"",
                              [](QFileDialog& box) { box.reject(); });
    EXPECT_EQ(play.Var("Chosen"), "");

    // Save: a folder opens with no name; a name typed without an extension
    // takes the filter's, and full stops at the end go.
    struct TSave {
        const char* Typed;
        const char* Result;
    } saves[] = {{"report", "\\report.txt"}, {"notes.md", "\\notes.md"}, {"dots..", "\\dots"}};
    for (const TSave& s : saves) {
        RunAnswering<QFileDialog>(
            play, "FileSaveBox \"Save\" \"Text|*.txt\" \"" + folder + "\" \"Saved\"",
            [&](QFileDialog& box) {
                EXPECT_EQ(box.acceptMode(), QFileDialog::AcceptSave);
                EXPECT_EQ(box.directory().absolutePath().toStdString(), dir.Str());
                box.selectFile(s.Typed);
                Accept(box);
            });
        EXPECT_EQ(play.Var("Saved"), folder + s.Result) << s.Typed;
    }
    // A file names the folder and the name to start with.
    RunAnswering<QFileDialog>(
        play, "FileSaveBox \"Save\" \"\" \"" + folder + "\\sub\\fresh.txt\" \"Saved\"",
        [&](QFileDialog& box) {
            // A starting path that names a file opens its folder, and accepting returns that same
            // file.
            EXPECT_EQ(box.directory().absolutePath().toStdString(), dir / "sub");
            Accept(box);
        });
    EXPECT_EQ(play.Var("Saved"), folder + "\\sub\\fresh.txt");

    // With a trailing backslash, the box opens in the parent folder dir, and the result comes back
    // as folder\sub without the trailing separator.
    play->Vars().SetVariable("Where", folder + "\\sub\\");
    RunAnswering<QFileDialog>(play, "FolderBox \"Pick a folder\" \"Where\"", [&](QFileDialog& box) {
        EXPECT_EQ(box.fileMode(), QFileDialog::Directory);
        EXPECT_EQ(box.directory().absolutePath().toStdString(), dir.Str());
        Accept(box);
    });
    EXPECT_EQ(play.Var("Where"), folder + "\\sub");
}

TEST(DialogCommands, FiltersBecomeQtFilters) {
    // Bar-separated pairs become "name (patterns)" joined by ";;", with ";" between patterns
    // turned into spaces.
    EXPECT_EQ(QtFileFilter("Text files|*.txt;*.log|All files|*.*"),
              "Text files (*.txt *.log);;All files (*)");
    // A name that already has parentheses still gets the pattern list added after it.
    EXPECT_EQ(QtFileFilter("Pictures (*.png)|*.png"), "Pictures (*.png) (*.png)");
    EXPECT_EQ(QtFileFilter(""), "");
    // A missing pattern becomes "*".
    EXPECT_EQ(QtFileFilter("Odd|"), "Odd (*)");
}

TEST(DialogCommands, HelpTopicOpensTheHelpFileAtTheTopic) {
    qvtest::TTempDir dir;
    dir.Write("guide.chm", "help");
    std::vector<std::pair<std::string, std::string>> opened;
    // The help opener is replaced by a recorder of the host path and topic, and reset with {}
    // after the run so later tests use the default again.
    SetHelpOpener([&](const std::string& host, const std::string& topic) {
        opened.emplace_back(host, topic);
        return true;
    });
    TPlay play(Publication("HELPFILE=" + HostToWindowsPath(dir / "guide.chm") + "\r\n"));
    // Two commands separated by "\r"; an empty topic still opens the help file.
    play.Run("HelpTopic \"install\"\rHelpTopic \"\"");
    SetHelpOpener({});
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>>{
                          {dir / "guide.chm", "install"}, {dir / "guide.chm", ""}}));
}

TEST(DialogCommands, ABoxEndsWhenTheWindowCloses) {
    TPlay play(Publication());
    play->Vars().SetVariable("Answer", "none");
    RunAnswering(
        play,
        "MessageBox \"Asking\" \"Still there?\" \"Yes|No\" \"Answer\"\rSetVar \"After\" \"ran\"",
        std::function<void(QDialog&)>([&](QDialog&) { play->close(); }));
    EXPECT_FALSE(play->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The box counts as dismissed, like Escape, and the SetVar after it never runs.
    EXPECT_EQ(play.Var("Answer"), "0");
    EXPECT_EQ(play.Var("After"), ""); // the publication ended under the box
}
