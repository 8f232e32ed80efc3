// The close sequence on its own, over a plain widget and stand-ins for the
// window's other parts: who may refuse a close, what the shut-down action
// is told, and the order of the steps once a close is accepted.
#include "shell/window/CloseSequence.h"
#include "WindowFakes.h"
#include "script/CommandTable.h"
#include "script/Messages.h"
#include "script/Vars.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "store/Definition.h"
#include "store/EmbeddedStore.h"

#include <QCloseEvent>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A window that asks the sequence before it closes, as the main window does.
struct TClosingWindow : QWidget {
    TCloseSequence* Sequence = nullptr;
    void closeEvent(QCloseEvent* event) override { Sequence->HandleCloseEvent(event); }
};

struct TMail : IMailActivity {
    bool Sending = false;
    bool MailSending() const override { return Sending; }
};

// One page with an exit action and a shut-down action that logs who closes
// and refuses when `Refuse` says so. Every step of the sequence lands in Log.
struct TCloseRig : qvtest::TUiFirst, IActionRunner, IPublicationLife {
    TCloseRig() {
        Pages.InsertPage({}, 0);
        Pages.InsertPage("One", 1);
        Pages.SetPageIndex(1);
        Pages.Page(1)->Surface()->ExitAction = "exit";
        Model.Settings.Title = "Pub";
        Model.Settings.ShutdownAction = "shutdown";
        Window.Sequence = &Close;
        Close.SetMailActivity(&Mail);
        QObject::connect(&Close, &TCloseSequence::closing, [this] { Log.push_back("closing"); });
        QObject::connect(&Close, &TCloseSequence::floatingWindowsClosing,
                         [this] { Log.push_back("floating"); });
        QObject::connect(&Close, &TCloseSequence::closeAccepted, [this] {
            Log.push_back(std::string("accepted") + (Engine.Aborted() ? ",aborted" : "") +
                          (Close.ShuttingDown() ? ",shut" : ""));
        });
        Window.show();
    }

    void RunPublicationAction(const std::string& text, const std::string& name, uint8_t,
                              uint8_t kind) override {
        if (kind != kKindShutdown) {
            Log.push_back("run:" + text + "@" + name);
            return;
        }
        Log.push_back("run:" + text + "(" + Vars.GetVariable("ShutdownSource") + ")");
        if (Refuse)
            Vars.SetVariable("ShutdownStatus", "FALSE");
    }
    void PostAction(std::string_view, TPostedAction) override {}
    int Create(const std::string&) override { return 0; }
    void ReleasePublication(bool) override {}
    void FirstPaint() override {}

    std::vector<std::string> Log;
    bool Refuse = false;
    TMail Mail;
    TClosingWindow Window;
    TPublicationModel Model;
    TEmbeddedStore Store;
    TVarStore Vars;
    TCommandRegistry Registry;
    TActionEngine Engine{Vars, Registry};
    TQVPageList Pages;
    qvtest::TFakeWindowState State;
    qvtest::TFakeBoxes Boxes{Log};
    TCloseSequence Close{Window, Model, Store, Vars, Engine, Pages, State, Boxes, *this, *this};
};

} // namespace

// The shut-down action learns who closes; when it refuses, the window stays
// and the variables it was given are cleared; when it agrees, the window
// closes and the publication is shutting down.
TEST(CloseSequence, TheShutdownActionHearsWhoClosesAndMayKeepTheWindow) {
    struct TCase {
        const char* Source;
        std::function<void(TCloseRig&)> Close;
    };
    const TCase cases[] = {
        {"CloseButton", [](TCloseRig& r) { r.Window.close(); }},
        {"Windows", [](TCloseRig& r) { r.Close.CloseWith(kCloseWindows); }},
        {"Quarvel", [](TCloseRig& r) { r.Close.CloseWith(kCloseQuarvel); }},
        // A session that ends closes the window as the system, not as a click.
        {"Windows",
         [](TCloseRig& r) {
             r.Close.SessionEnds();
             r.Window.close();
         }},
    };
    for (const TCase& c : cases) {
        TCloseRig r;
        r.Refuse = true;
        c.Close(r);
        EXPECT_TRUE(r.Window.isVisible()) << c.Source;
        EXPECT_FALSE(r.Close.ShuttingDown());
        EXPECT_EQ(r.Log, std::vector<std::string>{std::string("run:shutdown(") + c.Source + ")"});
        EXPECT_EQ(r.Vars.GetVariable("ShutdownStatus"), "");
        EXPECT_EQ(r.Vars.GetVariable("ShutdownSource"), "");

        r.Log.clear();
        r.Refuse = false;
        c.Close(r);
        EXPECT_FALSE(r.Window.isVisible()) << c.Source;
        EXPECT_TRUE(r.Close.ShuttingDown());
        ASSERT_FALSE(r.Log.empty());
        EXPECT_EQ(r.Log.front(), std::string("run:shutdown(") + c.Source + ")");
    }
}

// Once accepted: the slide show and floating windows go, the page's exit
// action runs while actions still may, and only then is everything stopped.
TEST(CloseSequence, AnAcceptedCloseRunsTheExitActionBeforeStoppingTheRest) {
    TCloseRig r;
    r.Close.CloseWith(kCloseQuarvel);
    EXPECT_EQ(r.Log, (std::vector<std::string>{"run:shutdown(Quarvel)", "closing", "floating",
                                               "run:exit@One", "accepted,aborted,shut"}));
    // A close after that is not asked about again.
    r.Log.clear();
    r.Window.show();
    r.Window.close();
    EXPECT_FALSE(r.Window.isVisible());
    EXPECT_TRUE(r.Log.empty());
}

// A mail being sent and the exit password are asked about before the
// shut-down action, and each may keep the window.
TEST(CloseSequence, AMailBeingSentAndTheExitPasswordMayRefuseFirst) {
    struct TCase {
        bool MailSending;
        int CancelMail; // 1 Yes, 2 No
        TPasswordResult Password;
        bool Closes;
        std::vector<std::string> Asked;
    };
    const std::string mail = "ask:Pub:Sending eMail. Do you want to cancel?";
    const TCase cases[] = {
        {true, 1, TPasswordResult::Yes, false, {mail}},
        {true, 2, TPasswordResult::No, false, {mail, "password:bye"}},
        {true, 2, TPasswordResult::Yes, true, {mail, "password:bye", "run:shutdown(Quarvel)"}},
        {false, 1, TPasswordResult::No, false, {"password:bye"}},
    };
    for (const TCase& c : cases) {
        TCloseRig r;
        r.Model.Settings.ExitPassword = "bye";
        r.Mail.Sending = c.MailSending;
        r.Boxes.Answer = c.CancelMail;
        r.Boxes.Password = c.Password;
        r.Close.CloseWith(kCloseQuarvel);
        EXPECT_EQ(!r.Window.isVisible(), c.Closes);
        const size_t asked = std::min(r.Log.size(), c.Asked.size());
        EXPECT_EQ(std::vector<std::string>(r.Log.begin(), r.Log.begin() + long(asked)), c.Asked);
        EXPECT_EQ(r.Log.size() > c.Asked.size(), c.Closes);
    }
}
