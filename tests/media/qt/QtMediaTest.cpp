// The Qt Multimedia back-end with its real decoder: files open from disk and
// from memory with their length known, unplayable files fail as the media
// commands expect, and, where this machine has a sound output, a 0.2 s wave
// plays to its end.
#include "media/MciErrors.h"
#include "media/MciInterpreter.h"
#include "media/MidiSynth.h"
#include "media/WavFile.h"
#include "media/qt/QtMediaBackend.h"
#include "support/TempDir.h"
#include "support/UiApp.h"

#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class QtMediaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TQtMediaBackend::SelectPlaybackEngine();
        qvtest::UiApp();
    }
    qvtest::TTempDir Dir;
    TQtMediaBackend Backend;
    TMciInterpreter Mci{Backend};
    std::string Wave = MakeToneWav(440, 200, 22050);

    void SetUp() override {
        Dir.Write("tone.wav", Wave);
        Dir.Write("noise.mp3", std::string(4000, '\x55'));
    }
};

TEST_F(QtMediaTest, OpensFromDiskAndFromMemory) {
    ASSERT_EQ(Mci.Send("open \"" + Dir / "tone.wav" + "\" alias disk wait").Error, 0);
    EXPECT_NEAR(std::stoi(Mci.Send("status disk length").Text), 200, 30);
    EXPECT_EQ(Mci.Send("status disk mode").Text, "stopped");

    TMediaSource memory;
    memory.Name = "EMBEDDED\\TONE.WAV";
    memory.Bytes = std::make_shared<const std::string>(Wave);
    uint16_t id = 0;
    ASSERT_EQ(Mci.OpenElement(memory, "memory", id), 0);
    EXPECT_NEAR(double(Mci.Device(id)->LengthMs()), 200, 30);
    EXPECT_FALSE(Mci.Device(id)->HasVideo());
    Mci.CloseAll();
}

TEST_F(QtMediaTest, UnplayableFilesFail) {
    EXPECT_EQ(Mci.Send("open \"" + Dir / "noise.mp3" + "\" alias n").Error, kMciInvalidFile);
    Dir.Write("song.mid", "MThd");
    EXPECT_EQ(Mci.Send("open \"" + Dir / "song.mid" + "\" alias s").Error,
              MidiSoundFont().empty() ? kMciDeviceNotInstalled : kMciInvalidFile);
    EXPECT_EQ(Mci.OpenCount(), 0u);
}

TEST_F(QtMediaTest, PlaysAShortWaveToItsEnd) {
    if (!TQtMediaBackend::HasAudioOutput())
        GTEST_SKIP() << "no sound output on this machine";
    ASSERT_EQ(Mci.Send("open \"" + Dir / "tone.wav" + "\" alias t").Error, 0);
    int notices = 0;
    ASSERT_EQ(Mci.Send("play t from 0 wait", [&](int, uint16_t) { ++notices; }).Error, 0);
    EXPECT_EQ(Mci.Send("status t mode").Text, "stopped");
    EXPECT_EQ(notices, 0);
}

// A MIDI file plays as the wave FluidSynth renders from it: one half-second
// note at 120 beats a minute, then the sound dying away.
TEST_F(QtMediaTest, MidiPlaysThroughTheSynthesiser) {
    if (MidiSoundFont().empty())
        GTEST_SKIP() << "built without FluidSynth, or no sound font";
    const std::string track("\x00\x90\x3C\x64\x60\x80\x3C\x40\x00\xFF\x2F\x00", 12);
    const std::string midi = std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) +
                             std::string("MTrk\0\0\0\x0C", 8) + track;
    Dir.Write("note.mid", midi);
    ASSERT_EQ(Mci.Send("open \"" + Dir / "note.mid" + "\" alias n").Error, 0);
    EXPECT_EQ(Mci.Send("capability n device type").Text, "sequencer");
    // The note, and the tail of its release.
    const int length = std::stoi(Mci.Send("status n length").Text);
    EXPECT_GE(length, 500);
    EXPECT_LT(length, 2500);
}

// Without a sound output a sound still takes its time: waits, notices and
// loops behave as where it can be heard.
TEST_F(QtMediaTest, SilentSoundsKeepTheirTime) {
    if (TQtMediaBackend::HasAudioOutput())
        GTEST_SKIP() << "this machine has a sound output";
    ASSERT_EQ(Mci.Send("open \"" + Dir / "tone.wav" + "\" alias t").Error, 0);
    std::vector<int> notices;
    const TMciNotifyFn notify = [&](int flags, uint16_t) { notices.push_back(flags); };
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(Mci.Send("play t from 50 wait").Error, 0);
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(Mci.Send("status t position").Text, "200");
    ASSERT_EQ(Mci.Send("play t from 0 to 100 notify", notify).Error, 0);
    EXPECT_EQ(Mci.Send("status t mode").Text, "playing");
    EXPECT_TRUE(Backend.WaitUntil([&] { return !notices.empty(); }, 2000));
    EXPECT_EQ(notices, std::vector<int>{kMciNotifySuccessful});
    EXPECT_EQ(Mci.Send("status t position").Text, "100");
    EXPECT_EQ(Mci.Send("status t mode").Text, "stopped");
}

} // namespace
