// A modal box waits through the current pump: without a window it waits for
// its answer, modal as exec() would make it; with the window's pump, an
// abort of the publication also closes it unanswered.
#include "dialogs/ModalRun.h"
#include "script/ActionEval.h"
#include "script/CommandTable.h"
#include "script/Vars.h"
#include "shell/WindowFakes.h"
#include "shell/host/WindowPump.h"
#include "support/UiApp.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace qv;

TEST(ModalRun, ABoxWaitsForItsAnswerOrForTheWindowsPumpToStop) {
    qvtest::UiApp();
    struct TCase {
        const char* What;
        bool Window;
        std::function<void(QDialog&, TActionEngine&)> During;
        int Result;
    } cases[] = {
        {"answered, no window", false, [](QDialog& box, TActionEngine&) { box.done(7); }, 7},
        {"answered, in a window", true, [](QDialog& box, TActionEngine&) { box.done(3); }, 3},
        {"aborted, in a window", true, [](QDialog&, TActionEngine& engine) { engine.Abort(); }, 0},
    };
    for (const TCase& c : cases) {
        TVarStore vars;
        TCommandRegistry registry;
        TActionEngine engine{vars, registry};
        qvtest::TFakeWindowState window;
        TWindowPump pump(engine, window);
        IEventPump* slot = nullptr;
        IEventPump** saved = InstallEventPumpSlot(&slot);
        if (c.Window)
            SetEventPump(&pump);
        QDialog box;
        bool modal = false;
        QTimer::singleShot(20, &box, [&] {
            modal = QApplication::activeModalWidget() == &box;
            c.During(box, engine);
        });
        // Nobody answers: the case fails rather than hangs.
        QTimer::singleShot(3000, &box, [&box] { box.done(-1); });
        EXPECT_EQ(RunModal(box), c.Result) << c.What;
        EXPECT_TRUE(modal) << c.What;
        EXPECT_FALSE(box.isVisible()) << c.What;
        InstallEventPumpSlot(saved);
    }
}
