// The command-string reader, the wave header reader and the interpreter
// over the null back-end.
#include "media/MciErrors.h"
#include "media/MciInterpreter.h"
#include "media/MciParser.h"
#include "media/WavFile.h"
#include "support/NullMediaBackend.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::TNullMediaBackend;

namespace {

TEST(MciParser, ErrorsOfBadStrings) {
    struct TCase {
        const char* Text;
        int Error;
    };
    const TCase cases[] = {
        {"", kMciMissingCommandString},
        {"   ", kMciMissingCommandString},
        {"dance music", kMciUnrecognizedCommand},
        {"record music", kMciUnsupportedFunction},
        {"play", kMciMissingDeviceName},
        {"open \"c:\\my music.wav alias m", kMciNoClosingQuote},
        {"open \"a.wav\"x alias m", kMciExtraCharacters},
        {"play m from 99999999999", kMciBadInteger},
        {"play m from -5", kMciBadInteger},
        {"play m from", kMciMissingParameter},
        {"play m notify notify", kMciDuplicateFlags},
        {"play m loudly", kMciUnrecognizedKeyword},
        {"seek m", kMciMissingParameter},
        {"status m", kMciMissingParameter},
        {"set m time", kMciUnrecognizedKeyword},
        {"open m.wav alias", kMciMissingStringArgument},
        {"put m destination at 1 2 3", kMciMissingParameter},
    };
    for (const TCase& c : cases) {
        TMciRequest r;
        EXPECT_EQ(ParseMciCommand(c.Text, r), c.Error) << c.Text;
    }
}

TEST(MciParser, ReadsTheWordsOfACommand) {
    TMciRequest r;
    ASSERT_EQ(ParseMciCommand("OPEN \"C:\\My Music\\a b.wav\" Type WaveAudio ALIAS Tune wait", r),
              0);
    EXPECT_EQ(r.Verb, TMciVerb::Open);
    EXPECT_EQ(r.Device, "C:\\My Music\\a b.wav");
    EXPECT_EQ(r.Type, "waveaudio");
    EXPECT_EQ(r.Alias, "Tune");
    EXPECT_TRUE(r.Wait);

    ASSERT_EQ(ParseMciCommand("play tune from 10 to 4294967295 notify", r), 0);
    EXPECT_EQ(r.From, 10u);
    EXPECT_EQ(r.To, 4294967295u);
    EXPECT_TRUE(r.Notify);

    ASSERT_EQ(ParseMciCommand("status tune time format", r), 0);
    EXPECT_EQ(r.Item, "time format");
    ASSERT_EQ(ParseMciCommand("seek tune to end", r), 0);
    EXPECT_TRUE(r.ToEnd);
    ASSERT_EQ(ParseMciCommand("put v destination at -5 10 320 240", r), 0);
    ASSERT_TRUE(r.At);
    EXPECT_EQ(r.At->Left, -5);
    EXPECT_EQ(r.At->Height, 240);
    ASSERT_EQ(ParseMciCommand("open sequencer!song.mid alias s", r), 0);
    EXPECT_EQ(r.Type, "sequencer");
    EXPECT_EQ(r.Device, "song.mid");
}

TEST(WavHeader, ReadsPcmAndRefusesBrokenHeaders) {
    const std::string wav = qvtest::WaveFixture(200);
    TWavInfo info;
    ASSERT_TRUE(ReadWavHeader(wav, wav.size(), info));
    EXPECT_EQ(info.Channels, 1);
    EXPECT_EQ(info.SampleRate, 8000u);
    EXPECT_EQ(info.BitsPerSample, 16);
    EXPECT_EQ(info.DataOffset, 44u);
    EXPECT_EQ(info.LengthMs(), 200u);

    // A file cut short plays what it holds.
    ASSERT_TRUE(ReadWavHeader(wav.substr(0, 44 + 800), 44 + 800, info));
    EXPECT_EQ(info.LengthMs(), 50u);

    std::string noChannels = wav;
    noChannels[22] = 0;
    std::string badAlign = wav;
    badAlign[32] = 3;
    std::string dataFirst = wav.substr(0, 12) + wav.substr(36, 8) + wav.substr(12, 24);
    std::string hugeChunk = wav;
    hugeChunk[16] = char(0xFF), hugeChunk[17] = char(0xFF), hugeChunk[18] = char(0xFF),
    hugeChunk[19] = char(0xFF);
    for (const std::string& bad :
         {std::string(), wav.substr(0, 11), wav.substr(0, 30), wav.substr(0, 40),
          std::string("RIFF\0\0\0\0AVI ", 12), noChannels, badAlign, dataFirst, hugeChunk})
        EXPECT_FALSE(ReadWavHeader(bad, bad.size(), info)) << bad.size();
}

TEST(WavHeader, ToneLastsAndStaysInRange) {
    const std::string tone = MakeToneWav(100, 150, 22050);
    TWavInfo info;
    ASSERT_TRUE(ReadWavHeader(tone, tone.size(), info));
    EXPECT_EQ(info.LengthMs(), 150u);
    EXPECT_EQ(tone.size(), 44u + 3308 * 2);
}

class MciInterpreterTest : public ::testing::Test {
protected:
    qvtest::TTempDir Dir;
    TNullMediaBackend Backend;
    TMciInterpreter Mci{Backend};
    std::vector<std::pair<int, uint16_t>> Notices;
    TMciNotifyFn Notify = [this](int flags, uint16_t id) { Notices.emplace_back(flags, id); };

    void SetUp() override {
        Dir.Write("a.wav", qvtest::WaveFixture(1000));
        Dir.Write("b.mp3", "ID3 not really");
        Dir.Write("c.wav", "RIFF....WAVEjunk");
    }
    TMciReply Send(const std::string& text) { return Mci.Send(text, Notify); }
};

TEST_F(MciInterpreterTest, OpenPlayStatusAndNotices) {
    ASSERT_EQ(Send("open \"" + Dir / "a.wav" + "\" alias tune").Error, 0);
    EXPECT_EQ(Send("status tune mode").Text, "stopped");
    EXPECT_EQ(Send("status TUNE length").Text, "1000");
    EXPECT_EQ(Send("status tune ready").Text, "true");
    EXPECT_EQ(Send("capability tune device type").Text, "waveaudio");
    EXPECT_EQ(Send("set tune time format samples").Error, 0);
    EXPECT_EQ(Send("status tune length").Text, "8000");
    EXPECT_EQ(Send("status tune time format").Text, "samples");
    EXPECT_EQ(Send("set tune time format frames").Error, kMciBadTimeFormat);
    EXPECT_EQ(Send("play tune from 9000").Error, kMciOutOfRange);
    ASSERT_EQ(Send("play tune from 4000 notify").Error, 0);
    EXPECT_EQ(Send("status tune mode").Text, "playing");
    EXPECT_EQ(Send("status tune position").Text, "4000");

    // A second play with notify supersedes the first; the end reports success.
    ASSERT_EQ(Send("play tune notify").Error, 0);
    Backend.Drain();
    Backend.Devices[0]->Finish();
    Backend.Drain();
    ASSERT_EQ(Notices.size(), 2u);
    EXPECT_EQ(Notices[0].first, kMciNotifySuperseded);
    EXPECT_EQ(Notices[1].first, kMciNotifySuccessful);

    // Resuming keeps the end the play was given.
    ASSERT_EQ(Send("set tune time format ms").Error, 0);
    ASSERT_EQ(Send("play tune from 100 to 300").Error, 0);
    EXPECT_EQ(Send("pause tune").Error, 0);
    EXPECT_EQ(Send("status tune mode").Text, "paused");
    EXPECT_EQ(Send("resume tune").Error, 0);
    EXPECT_EQ(Backend.Devices[0]->End, 300u);

    // Stopping aborts the pending notice; closing frees the alias.
    Notices.clear();
    ASSERT_EQ(Send("play tune from 0 notify").Error, 0);
    EXPECT_EQ(Send("stop tune").Error, 0);
    Backend.Drain();
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0].first, kMciNotifyAborted);
    EXPECT_EQ(Send("close tune").Error, 0);
    EXPECT_EQ(Send("status tune mode").Error, kMciInvalidDeviceName);
    EXPECT_EQ(Mci.OpenCount(), 0u);
}

TEST_F(MciInterpreterTest, FaultsGiveTheirNumbers) {
    EXPECT_EQ(Send("open \"" + Dir / "missing.wav" + "\" alias m").Error, kMciFileNotFound);
    EXPECT_EQ(Send("open \"" + Dir / "c.wav" + "\" alias m").Error, kMciInvalidFile);
    EXPECT_EQ(Send("open \"" + Dir / "a" + "\" alias m").Error, kMciExtensionNotFound);
    EXPECT_EQ(Send("open cdaudio").Error, kMciDeviceNotInstalled);
    EXPECT_EQ(Send("play nothing").Error, kMciInvalidDeviceName);
    EXPECT_EQ(Send("status all mode").Error, kMciCannotUseAll);
    ASSERT_EQ(Send("open \"" + Dir / "a.wav" + "\" alias m").Error, 0);
    EXPECT_EQ(Send("open \"" + Dir / "b.mp3" + "\" alias M").Error, kMciDuplicateAlias);
    EXPECT_EQ(Send("status m loudness").Error, kMciUnrecognizedKeyword);
    EXPECT_EQ(Send("window m state show").Error, kMciUnsupportedFunction);
    EXPECT_EQ(Send("seek m to 4294967295").Error, kMciOutOfRange);
    ASSERT_EQ(Send("open \"" + Dir / "b.mp3" + "\" alias n").Error, 0);
    EXPECT_EQ(Send("close all").Error, 0);
    EXPECT_EQ(Mci.OpenCount(), 0u);
    EXPECT_NE(MciErrorText(kMciInvalidDeviceName).find("not open"), std::string::npos);
}

TEST_F(MciInterpreterTest, PlayingAFileOpensAndClosesItForThatPlay) {
    EXPECT_EQ(Send("play \"" + Dir / "a.wav" + "\" notify").Error, 300);
    ASSERT_EQ(Send("play \"" + Dir / "a.wav" + "\" wait").Error, 0);
    EXPECT_EQ(Backend.Waits, 1);
    Backend.Drain();
    EXPECT_EQ(Mci.OpenCount(), 0u);
}

TEST_F(MciInterpreterTest, VideoWindowsArePlacedAndAnswered) {
    Dir.Write("v.avi", "RIFF");
    ASSERT_EQ(Send("open \"" + Dir / "v.avi" + "\" alias v").Error, 0);
    EXPECT_EQ(Send("where v source").Text, "0 0 160 120");
    EXPECT_EQ(Send("put v destination at 2147483647 -3 20 10").Error, 0);
    EXPECT_EQ(Send("where v destination").Text, "2147483647 -3 20 10");
    EXPECT_EQ(Send("window v handle 1234").Error, kMciUnsupportedFunction);
    EXPECT_EQ(Send("window v state hide").Error, 0);
    EXPECT_EQ(Send("where v destination").Text, "0 0 160 120");
}

} // namespace
