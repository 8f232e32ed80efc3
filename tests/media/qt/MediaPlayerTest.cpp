// The media player control over the null back-end: its modes, buttons,
// notices and errors, and where it puts a video.
#include "media/qt/MediaPlayer.h"
#include "support/NullMediaBackend.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Each test gets a fresh player on its own null back-end, and Notices collects the player's notify
// value at every Notify signal, in the order the signals come.
class MediaPlayerTest : public ::testing::Test {
protected:
    // Before the fixture's widget is made.
    static void SetUpTestSuite() { qvtest::UiApp(); }
    qvtest::TNullMediaBackend Backend;
    // Declared after Backend, so the player is built on a back-end that already exists and is
    // destroyed before it.
    TMediaPlayer Player{Backend};
    std::vector<TMPNotifyValues> Notices;

    void OpenFixture(const std::string& name) {
        Player.FileName = name;
        Player.Source.Name = name;
        Player.Source.Bytes = std::make_shared<const std::string>(qvtest::WaveFixture(1000));
        // The slot reads NotifyValue when the signal arrives, so each entry is the value current
        // at that notice.
        QObject::connect(&Player, &TMediaPlayer::Notify,
                         [this] { Notices.push_back(Player.NotifyValue); });
        Player.NotifyNext = false;
        Player.Open();
    }
};

TEST_F(MediaPlayerTest, CommandsNeedAnOpenDevice) {
    EXPECT_FALSE(Player.isVisible());
    EXPECT_EQ(Player.focusPolicy(), Qt::NoFocus);
    // Each command is tried on a player that has opened nothing; each must throw EMCIDeviceError
    // with this message, and one that returns normally is a failure.
    for (auto command : {&TMediaPlayer::Play, &TMediaPlayer::Stop, &TMediaPlayer::Pause,
                         &TMediaPlayer::Rewind, &TMediaPlayer::Back}) {
        try {
            (Player.*command)();
            ADD_FAILURE() << "no error";
        } catch (const EMCIDeviceError& e) {
            EXPECT_STREQ(e.what(), "No MCI device open");
        }
    }
    Player.Close(); // closing nothing is fine
    Player.FileName = "/nowhere/x.wav";
    // A missing file makes Open throw, leave its error code in Error and stay closed.
    EXPECT_THROW(Player.Open(), EMCIDeviceError);
    EXPECT_EQ(Player.Error, 275);
    EXPECT_FALSE(Player.IsOpen());
}

TEST_F(MediaPlayerTest, PlaysPausesAndRewindsAtTheEnd) {
    OpenFixture("song.wav");
    EXPECT_EQ(Player.Mode(), mpStopped);
    EXPECT_EQ(Player.Length(), 1000u);
    EXPECT_EQ(Player.EnabledButtons, unsigned(kBtnPlay));
    Player.Play();
    EXPECT_EQ(Player.Mode(), mpPlaying);
    // Playing swaps Play for Pause and Stop in the enabled set.
    EXPECT_EQ(Player.EnabledButtons, unsigned(kBtnPause | kBtnStop));
    Player.Pause();
    EXPECT_EQ(Player.Mode(), mpPaused);
    Player.Pause(); // resumes
    EXPECT_EQ(Player.Mode(), mpPlaying);

    // The end: the notice re-enables Play alone.
    Backend.Devices[0]->Finish();
    // The end notice only reaches Notices once the back-end is drained.
    Backend.Drain();
    ASSERT_FALSE(Notices.empty());
    EXPECT_EQ(Notices.back(), nvSuccessful);
    EXPECT_EQ(Player.EnabledButtons, unsigned(kBtnPlay));
    EXPECT_EQ(Player.Position(), 1000u);

    // Auto-rewind: playing again at the end starts from the beginning.
    Player.Play();
    // The play starts at 1000, the end, so it first goes back to 0.
    EXPECT_EQ(Player.Position(), 0u);
    Player.NotifyNext = true;
    Player.Play(); // supersedes nothing pending, then...
    Player.Stop(); // ...the stop aborts it
    Backend.Drain();
    EXPECT_EQ(Notices.back(), nvSuccessful);
    // The aborted play's notice comes before the stop's own successful one.
    EXPECT_EQ(Notices[Notices.size() - 2], nvAborted);
    EXPECT_EQ(Player.Mode(), mpStopped);
    Player.Close();
    EXPECT_EQ(Player.EnabledButtons, 0u);
}

TEST_F(MediaPlayerTest, VideoGoesToTheDisplay) {
    QWidget display;
    display.resize(400, 300);
    OpenFixture("clip.avi");
    ASSERT_TRUE(Player.HasVideo());
    EXPECT_EQ(Player.NaturalRect(), QRect(0, 0, 160, 120));
    Player.SetDisplay(&display);
    qvtest::TNullDevice* device = Backend.Devices[0];
    ASSERT_TRUE(device->Shown);
    EXPECT_EQ(device->Shown->Owner, &display);
    // A zero width and height keep the natural 160 x 120 size, so only the origin moves, to 10,
    // 20.
    Player.SetDisplayRect(QRect(10, 20, 0, 0)); // natural size at that origin
    EXPECT_EQ(device->Shown->Rect.Left, 10);
    EXPECT_EQ(device->Shown->Rect.Width, 160);
    Player.Play();
    Backend.Devices[0]->Position = 500;
    Player.Back();
    // From 500, Back is expected to land at 400.
    EXPECT_EQ(Player.Position(), 400u);
}

} // namespace
