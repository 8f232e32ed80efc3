// The page controller and the window's object host over a page list of their
// own, without a main window: the window's actions run as scripts of a bare
// engine, and the window's state and boxes are plain fakes.
#include "shell/pages/PageController.h"
#include "objects/ObjectFactory.h"
#include "objects/QuarvelObj.h"
#include "script/EvalFixture.h"
#include "shell/host/ObjectHost.h"
#include "shell/window/PublicationCursors.h"
#include "store/Definition.h"
#include "store/EmbeddedStore.h"
#include "support/UiApp.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qv;

namespace {

std::string Append(const std::string& what) {
    return "SetVar \"Log\" \"[Log]" + what + ",\"";
}

std::string Rect(const std::string& name) {
    return "OBJECTTYPE=5\r\nNAME=" + name + "\r\nX=0\r\nY=0\r\nW=10\r\nH=10\r\n";
}

// Three pages, each appending to Log when it is entered and left; `master`
// and `onTwo` are lines of the master page and of page Two.
std::string ThreePages(const std::string& header = {}, const std::string& master = {},
                       const std::string& onTwo = {}) {
    std::string text = "TITLE=Test\r\n" + header + "MASTERPAGE\r\n" + master;
    for (const char* name : {"One", "Two", "Three"}) {
        text += std::string("NEWPAGE=") + name + "\r\n";
        text += "PGENTERACTION=" + Append(std::string("enter") + name) + "\r\n";
        text += "PGEXITACTION=" + Append(std::string("exit") + name) + "\r\n";
        if (std::string(name) == "Two")
            text += onTwo;
    }
    return text;
}

// The pages of a definition, shown from page 1 as the window's first paint
// shows them; the rig stands for the window's action host and state.
class TPagesRig : public IActionRunner, public IWindowState {
public:
    explicit TPagesRig(const std::string& definition) {
        ParseDefinitionText(definition, {}, Model);
        Objects.Vars = &Script.Vars;
        Objects.Engine = &Script.Engine;
        Controller.RegisterCommands(Script.Engine);
        Pages->InsertPage({}, 0);
        Controller.BuildPages();
        Controller.AttachPageList();
        Pages->SetPageIndex(1);
        Controller.ShowPage(1);
    }

    void RunPublicationAction(const std::string& text, const std::string& name, uint8_t flag,
                              uint8_t kind) override {
        if (Closing || text.empty())
            return;
        Script.Engine.RunAction(text, flag, kind, 0, name);
        Closing = CloseInExitAction && kind == kEventPageLeave;
    }
    void PostAction(std::string_view, TPostedAction) override {}
    bool IsLoading() const override { return false; }
    bool IsCreated() const override { return true; }
    bool FirstPaintPending() const override { return false; }
    bool ShuttingDown() const override { return Closing; }

    std::string Log() { return Script.Get("Log"); }
    TQuarvelBackground* Surface(int page) { return Pages->Page(page)->Surface(); }

    // Cursors and widgets need the application before anything else.
    QApplication& App = qvtest::UiApp();
    bool Closing = false;
    bool CloseInExitAction = false;
    qvtest::TScriptRig Script;
    TPublicationModel Model;
    TEmbeddedStore Store;
    TObjectContext Objects;
    TPublicationCursors Cursors;
    QWidget Window;
    TQVPageList* Pages = new TQVPageList(&Window);
    TPageController Controller{*Pages,  Model,   Store, Script.Vars, Script.Engine,
                               Objects, Cursors, *this, *this,       Window};
};

class TRecordedBoxes : public IWindowBoxes {
public:
    int Ask(const std::string&, const std::string&, std::vector<std::string>,
            const std::string&) override {
        return 1;
    }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    void ShowLastError(const std::string& text) override { Errors.push_back(text); }
    TPasswordResult ShowPasswordEntry(const std::string&) override { return TPasswordResult::Yes; }
    std::vector<std::string> Errors;
};

} // namespace

TEST(PageController, PageActionsRunInOrderAndTheWindowHearsOfEachPage) {
    TPagesRig rig(ThreePages("STARTUPACTION=" + Append("startup") + "\r\n"));
    EXPECT_EQ(rig.Log(), "startup,enterOne,");
    QSignalSpy showing(&rig.Controller, &TPageController::pageShowing);
    QSignalSpy entered(&rig.Controller, &TPageController::pageEntered);
    rig.Script.Run("GotoPage \"Two\"");
    // Without its actions the page left runs no exit action.
    rig.Controller.ChangePage(3, false);
    rig.Script.Run("GotoPrevPage");
    EXPECT_EQ(rig.Log(), "startup,enterOne,exitOne,enterTwo,enterThree,exitThree,enterTwo,");
    EXPECT_EQ(rig.Controller.CurrentPage(), 2);
    ASSERT_EQ(showing.size(), 3);
    EXPECT_EQ(showing[0][0].toInt(), 2);
    EXPECT_EQ(showing[1][0].toInt(), 3);
    EXPECT_EQ(showing[2][0].toInt(), 2);
    EXPECT_EQ(entered.size(), 3);
    // An exit action that closes the window is the last thing that runs.
    rig.Script.Run("SetVar \"Log\" \"\"");
    rig.CloseInExitAction = true;
    rig.Controller.ChangePage(1, true);
    EXPECT_EQ(rig.Log(), "exitTwo,");
    EXPECT_EQ(rig.Controller.CurrentPage(), 2);
}

// The page-change action sees the page asked for in PageChangeName and may
// send the move elsewhere, or cancel it by emptying the name.
TEST(PageController, ThePageChangeActionRedirectsOrCancelsTheMove) {
    struct TCase {
        const char* Chosen;
        int Page;
        const char* Log;
        bool Error;
    };
    const TCase cases[] = {
        {"Three", 3, "exitOne,enterThree,", false},
        {"", 1, "", false},
        {"Nowhere", 1, "", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Chosen);
        const std::string action = "SetVar \"Asked\" \"[PageChangeName]\"\xB6SetVar "
                                   "\"PageChangeName\" \"" +
                                   std::string(c.Chosen) + "\"";
        TPagesRig rig(ThreePages("PAGECHANGEACTION=" + action + "\r\n"));
        rig.Script.Run("SetVar \"Log\" \"\"");
        rig.Script.Run("GotoPage \"Two\"");
        EXPECT_EQ(rig.Script.Get("Asked"), "Two");
        EXPECT_EQ(rig.Controller.CurrentPage(), c.Page);
        EXPECT_EQ(rig.Log(), c.Log);
        EXPECT_EQ(rig.Script.Get("PageChangeName"), "");
        EXPECT_EQ(rig.Script.LastError().find("Nowhere") != std::string::npos, c.Error);
    }
}

TEST(PageController, ReturnToPageWalksTheHistoryBackWithoutAddingToIt) {
    TPagesRig rig(ThreePages());
    rig.Script.Run("GotoPage \"Two\"");
    rig.Script.Run("GotoPage \"Three\"");
    rig.Script.Run("SetVar \"Log\" \"\"");
    rig.Script.Run("ReturnToPage");
    EXPECT_EQ(rig.Controller.CurrentPage(), 2);
    rig.Script.Run("ReturnToPage");
    EXPECT_EQ(rig.Controller.CurrentPage(), 1);
    EXPECT_EQ(rig.Log(), "exitThree,enterTwo,exitTwo,enterOne,");
    // The history keeps the latest pages only.
    for (int i = 0; i < 40; ++i)
        rig.Script.Run(i % 2 ? "GotoPage \"One\"" : "GotoPage \"Two\"");
    EXPECT_EQ(rig.Controller.History().size(), 25u);
    EXPECT_EQ(rig.Controller.History().back(), 2);
}

// An object's page is brought up with the page actions; the master page,
// whose objects show on every page, never is.
TEST(ObjectHost, ShowsThePageThatHoldsAnObjectButNeverTheMasterPage) {
    TPagesRig rig(ThreePages({}, Rect("Logo"), Rect("Box")));
    TRecordedBoxes boxes;
    TObjectHost host(*rig.Pages, rig.Controller, rig.Store, boxes, rig);
    rig.Objects.Window = &host;

    TObjectPlace place;
    TQuarvelObj* box = host.FindObject("box", place);
    ASSERT_TRUE(box);
    EXPECT_EQ(place.Surface, rig.Surface(2));
    EXPECT_FALSE(place.Floating);
    TQuarvelObj* logo = host.FindObject("Logo", place);
    ASSERT_TRUE(logo);
    EXPECT_EQ(place.Surface, rig.Surface(0));
    EXPECT_EQ(host.FindObject("Nothing", place), nullptr);

    rig.Script.Run("SetVar \"Log\" \"\"");
    host.ShowPageOf(box);
    EXPECT_EQ(rig.Controller.CurrentPage(), 2);
    host.ShowPageOf(logo);
    EXPECT_EQ(rig.Controller.CurrentPage(), 2);
    EXPECT_EQ(rig.Log(), "exitOne,enterTwo,");

    // Objects see the window close through their context.
    EXPECT_FALSE(rig.Objects.IsClosing());
    rig.Closing = true;
    EXPECT_TRUE(rig.Objects.IsClosing());
    rig.Objects.Window = nullptr;
}
