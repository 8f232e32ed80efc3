// The list of playing media and the media commands run as scripts, over the
// null back-end.
#include "common/WinPathNames.h"
#include "media/MciErrors.h"
#include "media/MediaCommands.h"
#include "script/EvalFixture.h"
#include "store/EmbeddedStore.h"
#include "support/HandStore.h"
#include "support/NullMediaBackend.h"
#include "support/TempDir.h"
#include "system/PathMap.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::TNullDevice;
using qvtest::TNullMediaBackend;

namespace {

// LanguageText answers only the extract-error code and returns empty text for every other code.
// VideoOwner returns the address of Owner so tests can compare it. PageArea provides the rectangle
// that videos are centred in.
class TTestMediaHost : public IMediaHost {
public:
    int Owner = 0;
    std::string LanguageText(int code) override {
        return code == kMediaTextExtractError ? "Unable to extract the file." : std::string();
    }
    void* VideoOwner() override { return &Owner; }
    TMciRect PageArea() override { return {0, 20, 640, 460}; }
};

class MediaTest : public ::testing::Test {
protected:
    qvtest::TTempDir Dir;
    TNullMediaBackend Backend;
    TTestMediaHost Host;
    qvtest::TScriptRig Rig;
    // Session is declared after Rig, Host and Backend, so it is built from objects that already
    // exist. Playing is a reference into Session's list, so it must come after Session.
    std::shared_ptr<TMediaSession> Session = RegisterMediaCommands(Rig.Engine, Host, Backend);
    TPlayingMedia& Playing = Session->Playing;

    void SetUp() override {
        for (const char* name : {"one.wav", "two.wav", "tune.mp3", "clip.avi"})
            Dir.Write(name, qvtest::WaveFixture(300));
        Dir.Write("song.mid", "MThd");
    }
    // The file as a script names it.
    std::string Win(const std::string& name) { return HostToWindowsPath(Dir / name); }
    void Run(const std::string& script) { ASSERT_EQ(Rig.Run(script), 0) << script; }
    // The list's file names, in list order, as ExtractFileName gives them; the tests expect these
    // in upper case.
    std::vector<std::string> Files() {
        std::vector<std::string> files;
        for (const TMediaItem& item : Playing.Items())
            files.push_back(ExtractFileName(item.File));
        return files;
    }
};

TEST_F(MediaTest, RivalsAndRepeats) {
    Run("PlaySoundFile \"" + Win("one.wav") + "\" \"Normal\"");
    Run("PlaySoundFile \"" + Win("song.mid") + "\" \"Normal\"");
    // No synthesiser: the device error, without its first word.
    EXPECT_EQ(Rig.LastError(), MciErrorText(kMciDeviceNotInstalled).substr(4));
    Run("PlaySoundFile \"" + Win("tune.mp3") + "\" \"\"");
    Run("PlaySoundFile \"" + Win("tune.mp3") + "\" \"\"");
    // The newest item comes first. song.mid failed to open, and the second play of tune.mp3 adds
    // nothing.
    EXPECT_EQ(Files(), (std::vector<std::string>{"TUNE.MP3", "ONE.WAV"}));
    const int plays = Backend.Find("tune.mp3")->Plays;
    EXPECT_EQ(plays, 1); // already playing: not started again

    // A second wave replaces the first; the mp3 plays on.
    Run("PlaySoundFile \"" + Win("two.wav") + "\" \"Normal\"");
    // two.wav replaces one.wav and goes to the front, leaving one device per file, two in all.
    EXPECT_EQ(Files(), (std::vector<std::string>{"TWO.WAV", "TUNE.MP3"}));
    EXPECT_EQ(Backend.Devices.size(), 2u);

    // The end of a sound removes it from the list.
    Backend.Find("two.wav")->Finish();
    Backend.Drain();
    EXPECT_EQ(Files(), (std::vector<std::string>{"TUNE.MP3"}));
    Run("StopMedia \"\"");
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(Backend.Devices.empty());
}

TEST_F(MediaTest, LoopsAndWaits) {
    // A looping wave goes to the system's looping sound, and "SOUND" stops it.
    Run("PlaySoundFile \"" + Win("one.wav") + "\" \"Loop\"");
    ASSERT_EQ(Playing.Count(), 1u);
    EXPECT_EQ(Playing.Items().front().Kind, kMediaLoopingWave);
    // A looping wave is handed to the back-end under its Windows-style name and does not appear
    // among Devices.
    EXPECT_EQ(Backend.LoopingWave, Win("one.wav"));
    Run("StopMedia \"sound\"");
    EXPECT_EQ(Playing.Count(), 0u);
    EXPECT_TRUE(Backend.LoopingWave.empty());

    // Other files loop by playing again at each end.
    Run("PlaySoundFile \"" + Win("tune.mp3") + "\" \"Loop\"");
    for (int i = 0; i < 3; ++i) {
        Backend.Find("tune.mp3")->Finish();
        Backend.Drain();
    }
    ASSERT_EQ(Playing.Count(), 1u);
    // Each Finish followed by Drain replays the file from position 0 and adds one to LoopCount.
    EXPECT_EQ(Playing.Items().front().LoopCount, 3);
    EXPECT_EQ(Backend.Find("tune.mp3")->Position, 0u);
    Run("StopMedia \"TUNE.MP3\"");
    EXPECT_EQ(Playing.Count(), 0u);

    // Wait returns once the sound has ended and left the list.
    Run("PlaySoundFile \"" + Win("two.wav") + "\" \"Wait\"\nSetVar \"After\" \"[#34]\"");
    EXPECT_EQ(Backend.Waits, 1);
    EXPECT_EQ(Playing.Count(), 0u);
    EXPECT_TRUE(Backend.Devices.empty());
}

TEST_F(MediaTest, VideosAreCentredAndStoppedByKind) {
    Run("PlayVideoFile \"-1\" \"-1\" \"-1\" \"-1\" \"" + Win("clip.avi") + "\" \"\"");
    TNullDevice* clip = Backend.Find("clip.avi");
    ASSERT_TRUE(clip && clip->Shown);
    EXPECT_EQ(clip->Shown->Owner, &Host.Owner);
    // Centring in the page area 0, 20, 640 × 460 puts a 160 × 120 video at (640 − 160) / 2 = 240
    // and 20 + (460 − 120) / 2 = 190.
    EXPECT_EQ(clip->Shown->Rect.Left, (640 - 160) / 2);
    EXPECT_EQ(clip->Shown->Rect.Top, 20 + (460 - 120) / 2);
    EXPECT_EQ(clip->Shown->Rect.Width, 160);
    Run("PlaySoundFile \"" + Win("one.wav") + "\" \"\"");
    // "VIDEO" stops only the video; the wave keeps playing.
    Run("StopMedia \"VIDEO\"");
    EXPECT_EQ(Files(), (std::vector<std::string>{"ONE.WAV"}));
    Run("PlayVideoFile \"5\" \"6\" \"7\" \"8\" \"" + Win("clip.avi") + "\" \"\"");
    // The given top of 6 is measured from the page area's top of 20, which gives 26.
    EXPECT_EQ(Backend.Find("clip.avi")->Shown->Rect.Top, 26);
    EXPECT_EQ(Backend.Find("clip.avi")->Shown->Rect.Height, 8);
}

TEST_F(MediaTest, MissingFilesReportTheExtractError) {
    Run("PlaySoundFile \"" + Win("gone.wav") + "\" \"\"");
    // The error text is the file-name part, a "|", and then the host's extract message.
    EXPECT_EQ(Rig.LastError(), "gone.wav|Unable to extract the file.");
    Dir.Write("bad.wav", "RIFF\x10\0\0\0WAVEfmt ");
    Run("PlaySoundFile \"" + Win("bad.wav") + "\" \"\"");
    // A header cut off after "fmt " is refused by the MCI layer, and nothing is added to the list.
    EXPECT_EQ(Rig.LastError(), MciErrorText(kMciInvalidFile).substr(4));
    EXPECT_EQ(Playing.Count(), 0u);
}

// A sound or video the store lacks is found like any publication file: by
// its file-name part in the publication's folder or, depth first, in its
// subfolders, whatever folder the script names.
TEST_F(MediaTest, FilesInThePublicationsSubfoldersPlay) {
    qvtest::THandStore h;
    h.NormalHeader();
    Dir.Write("pub/demo.exe", h.Finish());
    Dir.Write("pub/Media/Sounds/Ding.wav", qvtest::WaveFixture(700));
    Dir.Write("pub/Media/Clip.avi", qvtest::WaveFixture(300));
    TEmbeddedStore store;
    ASSERT_EQ(store.OpenStore(Dir / "pub/demo.exe"), 0);
    Rig.Engine.SetStore(&store);
    // Case 1 uses a bare name. Case 2 names a foreign folder and a different case, but the file is
    // still found in pub/Media/Sounds. Case 3 finds a video in pub/Media.
    const struct {
        const char *Script, *Playing;
    } cases[] = {
        {R"(PlaySoundFile "Ding.wav" "")", "DING.WAV"},
        {R"(PlaySoundFile "C:\Authoring\Sounds\ding.WAV" "")", "DING.WAV"},
        {R"(PlayVideoFile "0" "0" "-1" "-1" "Clip.avi" "")", "CLIP.AVI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        Rig.Vars.SetLastErrorText("");
        Run(c.Script);
        EXPECT_EQ(Rig.LastError(), "");
        EXPECT_EQ(Files(), std::vector<std::string>{c.Playing});
        Run(R"(StopMedia "")");
    }
    // The store is a local variable, so the engine is cleared before the store goes out of scope.
    Rig.Engine.SetStore(nullptr);
}

TEST_F(MediaTest, MciCommandSetsItsVariables) {
    Run("MCICommand \"open " + Win("one.wav") + " alias x\"");
    EXPECT_EQ(Rig.Get("MCIResult"), "0");
    EXPECT_EQ(Rig.LastError(), "");
    Run("MCICommand \"status x length\"");
    EXPECT_EQ(Rig.Get("MCIResponse"), "300");
    Run("MCICommand \"fly x\"");
    // An unknown verb sets MCIResult to the error number, clears MCIResponse, and puts the full
    // error text, with nothing removed, into the last error.
    EXPECT_EQ(Rig.Get("MCIResult"), "261");
    EXPECT_EQ(Rig.Get("MCIResponse"), "");
    EXPECT_EQ(Rig.LastError(), MciErrorText(kMciUnrecognizedCommand));
    Run("MCICommand \"close x\"");
    EXPECT_EQ(Rig.Get("MCIResult"), "0");
    EXPECT_EQ(Rig.LastError(), "");
}

TEST_F(MediaTest, BeepsAndVolumes) {
    Run("PlayTone \"-440\"\nSoundBuzzer\nSystemSound \"systemstop\"\nSystemSound \"Other\"");
    ASSERT_EQ(Backend.Sounds.size(), 4u);
    TWavInfo info;
    ASSERT_TRUE(ReadWavHeader(Backend.Sounds[0], Backend.Sounds[0].size(), info));
    EXPECT_EQ(info.LengthMs(), 150u);
    // "systemstop" maps to the Hand sound, and an unknown name falls back to Beep.
    EXPECT_EQ(Backend.Sounds[2], "system " + std::to_string(int(TSystemSound::Hand)));
    EXPECT_EQ(Backend.Sounds[3], "system " + std::to_string(int(TSystemSound::Beep)));

    Run("SetVolume \"Wave\" \"128\"\nGetVolume \"wave\" \"W\"\nGetVolume \"Master\" \"M\"");
    EXPECT_EQ(Rig.Get("W"), "128");
    EXPECT_EQ(Rig.Get("M"), "255");
    // 128 is widened to 16 bits by multiplying by 257 (32896) and then divided by 65535, which
    // gives about 0.502.
    EXPECT_NEAR(Backend.Volume, 128 * 257 / 65535.0, 1e-9);
    // Lines this system does not have read 0 and ignore writes; 256 wraps to 0.
    Run("SetVolume \"Microphone\" \"200\"\nGetVolume \"Microphone\" \"Mic\"");
    Run("SetVolume \"Speakers\" \"256\"\nGetVolume \"Speakers\" \"S\"");
    EXPECT_EQ(Rig.Get("Mic"), "0");
    EXPECT_EQ(Rig.Get("S"), "0");
}

} // namespace
