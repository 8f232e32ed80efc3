// The key preview on its own, over a plain widget and a page list: Escape,
// the page keys and F1 as the publication allows them, and only once the
// window is running.
#include "shell/window/KeyPreview.h"
#include "WindowFakes.h"
#include "script/ActionEval.h"
#include "shell/pages/QVPageList.h"
#include "store/Definition.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// What the keys ask for lands in Log.
struct TKeyRig : qvtest::TUiFirst, IActionHost, ICloseRequests, IHelpOpener {
    explicit TKeyRig(int current) {
        for (int i = 0; i <= 3; ++i)
            Pages.InsertPage(i == 0 ? std::string() : "P" + std::to_string(i), i);
        Pages.SetPageIndex(current);
        Model.Settings.AllowPageUpDn = true;
        Model.Settings.HelpFile = "pub.chm";
        Window.show();
        Keys.Install();
    }

    void RestartInactivityTimer() override { ++Inputs; }
    void PostPageChange(int pageIndex) override {
        Log.push_back("page:" + std::to_string(pageIndex));
    }
    void CloseWith(TCloseSource source) override {
        Log.push_back("close:" + std::to_string(int(source)));
    }
    bool OpenHelp(const std::string& topic) override {
        Log.push_back("help:" + topic);
        return true;
    }

    std::vector<std::string> Log;
    int Inputs = 0;
    QWidget Window;
    TQVPageList Pages{&Window};
    TPublicationModel Model;
    qvtest::TFakeWindowState State;
    TKeyPreview Keys{Window, Model, Pages, State, *this, *this, *this};
};

} // namespace

TEST(KeyPreview, TheKeysActForThePublicationAsItAllows) {
    struct TCase {
        int Current;
        Qt::Key Key;
        bool AllowEsc;
        bool FirstPaintDue;
        std::vector<std::string> Log;
    };
    const TCase cases[] = {
        {2, Qt::Key_PageDown, false, false, {"page:3"}},
        {2, Qt::Key_PageUp, false, false, {"page:1"}},
        {2, Qt::Key_Home, false, false, {"page:1"}},
        {2, Qt::Key_End, false, false, {"page:3"}},
        // Nothing past either end, nor to the page already shown.
        {3, Qt::Key_PageDown, false, false, {}},
        {1, Qt::Key_PageUp, false, false, {}},
        {1, Qt::Key_Home, false, false, {}},
        {2, Qt::Key_F1, false, false, {"help:"}},
        // Escape closes (as the system) only where the publication allows it.
        {2, Qt::Key_Escape, true, false, {"close:0"}},
        {2, Qt::Key_Escape, false, false, {}},
        // Before the first paint only Escape acts.
        {2, Qt::Key_PageDown, false, true, {}},
        {2, Qt::Key_Escape, true, true, {"close:0"}},
    };
    for (const TCase& c : cases) {
        TKeyRig r(c.Current);
        r.Model.Settings.AllowEsc = c.AllowEsc;
        r.State.FirstPaintDue = c.FirstPaintDue;
        QTest::keyClick(&r.Window, c.Key);
        // Escape closes once the key's handling is over.
        QCoreApplication::processEvents();
        EXPECT_EQ(r.Log, c.Log) << c.Current << " " << c.Key;
        EXPECT_GE(r.Inputs, 1); // every key counts as input for the idle timer
    }
}
