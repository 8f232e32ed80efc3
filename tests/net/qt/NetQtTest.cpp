// The Qt half of the Internet commands: the progress window, and a download
// waiting through the window's real event pump while timers keep firing,
// the worker waking the GUI thread, Cancel pressed in the window.
#include "net/NetCommands.h"
#include "net/qt/ProgressWindow.h"
#include "net/qt/QtNetHost.h"
#include "script/EvalFixture.h"
#include "shell/WindowFakes.h"
#include "shell/host/WindowPump.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"
#include "support/UiApp.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// ByteCountText drops the sign, so -1234567 reads "1,234,567 bytes"; the sign only tells Update to
// show a byte count instead of a percentage.
TEST(ProgressWindow, ByteCountsHaveThousandsSeparators) {
    EXPECT_EQ(ByteCountText(0), "0 bytes");
    EXPECT_EQ(ByteCountText(999), "999 bytes");
    EXPECT_EQ(ByteCountText(1000), "1,000 bytes");
    EXPECT_EQ(ByteCountText(-1234567), "1,234,567 bytes");
}

// With the publication font set to MS Sans Serif at size 8, the prompt is bold and the Cancel
// button is not. With another font, here DejaVu Sans at 9, the prompt stays plain.
TEST(ProgressWindow, ThePublicationsDialogFont) {
    qvtest::UiApp();
    TPublicationModel model;
    model.Settings.CustomFontName = "MS Sans Serif";
    model.Settings.CustomFontSize = 8;
    model.Settings.CustomFontStyle = 0;
    TProgressWindow window(&model);
    window.Show("T", "m", "Cancel", true, 100);
    EXPECT_EQ(window.Form()->font().family(), "MS Sans Serif");
    EXPECT_TRUE(window.Form()->Prompt->font().bold());
    EXPECT_FALSE(window.Form()->CancelBtn->font().bold());
    // Close comes before the settings change, so the next Show builds a new form that reads the
    // changed font.
    window.Close();
    model.Settings.CustomFontName = "DejaVu Sans";
    model.Settings.CustomFontSize = 9;
    window.Show("T", "m", "Cancel", true, 100);
    EXPECT_FALSE(window.Form()->Prompt->font().bold());
    window.Close();
}

TEST(ProgressWindow, LayoutAndCancel) {
    qvtest::UiApp();
    TProgressWindow window;
    // The "|" in the message becomes a line break in the prompt.
    window.Show("Title", "Downloading:|http://x/y", "Cancel", true, 100);
    TProgressForm* form = window.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Title");
    EXPECT_EQ(form->Prompt->text(), "Downloading:\nhttp://x/y");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    const int width = form->width();
    // The expected layout uses a 12-pixel margin on each side, 8 pixels between the prompt and the
    // bar, and 12 pixels under the bar and under the button. The button is centred to within one
    // pixel.
    EXPECT_EQ(width, std::max(form->ProgressBar->width() + 24, form->Prompt->width() + 24));
    EXPECT_EQ(form->ProgressBar->y(), form->Prompt->geometry().bottom() + 1 + 8);
    EXPECT_EQ(form->CancelBtn->y(), form->ProgressBar->geometry().bottom() + 1 + 12);
    EXPECT_NEAR(form->CancelBtn->x() * 2 + form->CancelBtn->width(), width, 1);
    EXPECT_EQ(form->height(), form->CancelBtn->geometry().bottom() + 1 + 12);
    EXPECT_GE(form->CancelBtn->height(), 25);

    // Update returns true while nothing has been cancelled.
    EXPECT_TRUE(window.Update(40));
    EXPECT_EQ(form->ProgressBar->value(), 40);
    // A negative value is a byte total, not a percentage: the bar hides and the label shows 12,345
    // bytes.
    EXPECT_TRUE(window.Update(-12345));
    EXPECT_TRUE(form->ProgressBar->isHidden());
    EXPECT_EQ(form->ByteCount->text(), "12,345 bytes");

    // A second Show keeps the one window.
    window.Show("Other", "x", "y", true, 100);
    EXPECT_EQ(window.Form(), form);

    // The close box counts as Cancel and does not close.
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(window.Update(50));
    window.Close();
    // Close destroys the form, and Form() is null until the next Show.
    EXPECT_EQ(window.Form(), nullptr);

    window.Show("T", "m", "Cancel", true, 100);
    window.Form()->CancelBtn->click();
    EXPECT_FALSE(window.Update(1));
    window.Close();
}

// The rig registers the net commands on a Qt host and installs a TWindowPump as the event pump, so
// a waiting command keeps Qt events flowing. The destructor clears the pump first and then puts
// back the slot that was there before.
struct TPumpRig {
    TPumpRig() {
        qvtest::UiApp();
        // Without this, a proxy from the environment could catch the requests to the local test
        // server.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        Session = RegisterNetCommands(Rig.Engine, Host);
        // InstallEventPumpSlot hands back the previous slot, which is kept in Saved for the
        // destructor.
        Saved = InstallEventPumpSlot(&Slot);
        SetEventPump(&Pump);
    }
    ~TPumpRig() {
        SetEventPump(nullptr);
        InstallEventPumpSlot(Saved);
    }
    // What the publication says: its title, and "Cancel" for every text but
    // the download prompt.
    static TPublicationModel Publication() {
        TPublicationModel model;
        model.Settings.Title = "Pump Test";
        model.Language.fill("Cancel");
        // Language is indexed from kCodeLanguageFirst, so the download text's code is offset by
        // that first code.
        model.Language[int(kNetTextDownloadFile) - kCodeLanguageFirst] = "Downloading: %s";
        return model;
    }
    qvtest::TScriptRig Rig;
    // Members are built in declaration order: Model must exist before Host, and Rig and Window
    // before Pump.
    TPublicationModel Model = Publication();
    TQtNetHost Host{Model};
    std::shared_ptr<TNetSession> Session;
    IEventPump* Slot = nullptr;
    IEventPump** Saved = nullptr;
    qvtest::TFakeWindowState Window; // a window that never closes
    TWindowPump Pump{Rig.Engine, Window};
    qvtest::THttpServer Server;
    qvtest::TTempDir Dir;
};

// A 10 ms timer records the ticks, whether the progress form was seen, and whether the other
// widget was ever disabled. More than ten ticks shows that events ran during DownloadFile.
TEST(NetPump, ADownloadKeepsTheWindowWorking) {
    TPumpRig r;
    QWidget other;
    other.show();
    int ticks = 0;
    bool sawWindow = false, sawDisabled = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (TProgressForm* form = r.Host.Progress().Form())
            sawWindow = sawWindow || form->isVisible();
        sawDisabled = sawDisabled || !other.isEnabled();
    });
    timer.start(10);
    const std::string target = r.Dir / "pump.bin";
    ASSERT_EQ(
        r.Rig.Run("DownloadFile \"" + r.Server.Url("/slow/150000") + "\" \"" + target + "\" \"\""),
        0);
    EXPECT_EQ(r.Rig.LastError(), "");
    EXPECT_EQ(std::filesystem::file_size(target), 150000u);
    EXPECT_GT(ticks, 10);
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(sawDisabled);
    // After the download the other widget is enabled again and the progress form is gone.
    EXPECT_TRUE(other.isEnabled());
    EXPECT_EQ(r.Host.Progress().Form(), nullptr);
    EXPECT_EQ(r.Rig.Get("DownloadProgress"), "100");
}

// Cancel is clicked from a timer once the form exists. The script still returns 0 with no error,
// and no partial file is left in the directory.
TEST(NetPump, CancelInTheWindowStopsTheDownload) {
    TPumpRig r;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (TProgressForm* form = r.Host.Progress().Form())
            form->CancelBtn->click();
    });
    timer.start(20);
    ASSERT_EQ(r.Rig.Run("DownloadFile \"" + r.Server.Url("/slow/4000000") + "\" \"" +
                        (r.Dir / "c.bin") + "\" \"\""),
              0);
    EXPECT_EQ(r.Rig.LastError(), "");
    EXPECT_TRUE(std::filesystem::is_empty(r.Dir.Str()));
}

// The first tick re-enables the other button and clicks it with a real mouse event; that click
// must be dropped. Later ticks click Cancel, which must still get through.
TEST(NetPump, SuspendedInputReachesOnlyTheProgressWindow) {
    TPumpRig r;
    QPushButton other("other");
    other.show();
    int otherClicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
    QTimer timer;
    bool clickedOther = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!clickedOther) {
            clickedOther = true;
            other.setEnabled(true); // Async would leave it so; the click must still be dropped
            QTest::mouseClick(&other, Qt::LeftButton);
            return;
        }
        if (TProgressForm* form = r.Host.Progress().Form())
            QTest::mouseClick(form->CancelBtn, Qt::LeftButton);
    });
    timer.start(30);
    ASSERT_EQ(r.Rig.Run("DownloadFile \"" + r.Server.Url("/slow/4000000") + "\" \"" +
                            (r.Dir / "s.bin") + "\" \"\"",
                        kRunSuspended),
              0);
    EXPECT_TRUE(clickedOther);
    EXPECT_EQ(otherClicks, 0);
    EXPECT_TRUE(std::filesystem::is_empty(r.Dir.Str()));
    // The suspended run leaves no override cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Input flows again afterwards.
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(otherClicks, 1);
}

// With HideProgress the request completes and fills V without any progress window.
TEST(NetPump, AQuickRequestNeedsNoEvents) {
    TPumpRig r;
    r.Server.Put("a", "abc");
    ASSERT_EQ(r.Rig.Run("InternetGet \"" + r.Server.Url("/file/a") + "\" \"V\" \"HideProgress\""),
              0);
    EXPECT_EQ(r.Rig.Get("V"), "abc");
}

} // namespace
