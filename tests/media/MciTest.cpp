// The command-string reader, the wave header reader and the interpreter
// over the null back-end.
#include "media/MciErrors.h"
#include "media/MciInterpreter.h"
#include "media/MciParser.h"
#include "media/MciTimeFormat.h"
#include "media/WavFile.h"
#include "support/NullMediaBackend.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::TNullMediaBackend;

namespace {

// Each string is parsed into a fresh request, and the returned number must be exactly the error
// listed beside it. The cases show which fault wins when several are possible: a quote that is
// never closed is reported before any keyword is checked, a negative number counts as a bad
// integer, and a name that is present but not followed by a value is a missing parameter.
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

// One request object is reused across five parses, so each check covers only the fields that the
// latest command sets.
TEST(MciParser, ReadsTheWordsOfACommand) {
    TMciRequest r;
    // Words outside quotes are matched without regard to case: the device type comes back lowered
    // ("waveaudio"), while the quoted path and the alias "Tune" keep their case.
    ASSERT_EQ(ParseMciCommand("OPEN \"C:\\My Music\\a b.wav\" Type WaveAudio ALIAS Tune wait", r),
              0);
    EXPECT_EQ(r.Verb, TMciVerb::Open);
    EXPECT_EQ(r.Device, "C:\\My Music\\a b.wav");
    EXPECT_EQ(r.Type, "waveaudio");
    EXPECT_EQ(r.Alias, "Tune");
    EXPECT_TRUE(r.Wait);

    // 4294967295 is the largest uint32_t, so "to" accepts the full unsigned 32-bit range.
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
    // "sequencer!song.mid" splits at the "!" into a type and a device, with no separate "type"
    // keyword.
    ASSERT_EQ(ParseMciCommand("open sequencer!song.mid alias s", r), 0);
    EXPECT_EQ(r.Type, "sequencer");
    EXPECT_EQ(r.Device, "song.mid");
}

TEST(MciParser, PositionsWithPartsPackOneAByte) {
    TMciRequest r;
    // The first part goes into the lowest byte: "1:2:3:4" gives 0x04030201, and "0:0:5" puts 5 in
    // the third byte, giving 0x050000.
    ASSERT_EQ(ParseMciCommand("play m from 1:2:3:4 to 0:0:5", r), 0);
    EXPECT_EQ(r.From, 0x04030201u);
    EXPECT_EQ(r.To, 0x050000u);
    ASSERT_EQ(ParseMciCommand("set m time format SMPTE 30 Drop", r), 0);
    EXPECT_EQ(r.TimeFormat, "smpte 30 drop");
    // Each part has to fit in one byte, there can be at most four parts, and no part may be empty;
    // breaking any of these gives kMciBadInteger.
    for (const char* bad : {"play m from 1:256", "play m from 1:2:3:4:5", "play m from :1",
                            "play m from 1:", "play m from 1::2"}) {
        EXPECT_EQ(ParseMciCommand(bad, r), kMciBadInteger) << bad;
    }
}

// Every position read in a format and read back names the same position:
// this catches drop-frame and rounding faults over two hours of media.
TEST(MciTimeFormat, PositionsSurviveTheWayThereAndBack) {
    // A frame rate that is not a whole number means frame positions do not land on whole
    // milliseconds.
    TMciTimeBase base;
    base.FrameRate = 29.97;
    using F = TMciTimeFormat;
    for (F format : {F::kFrames, F::kHms, F::kMsf, F::kTmsf, F::kSmpte24, F::kSmpte25, F::kSmpte30,
                     F::kSmpte30Drop}) {
        // Stepping by 997 ms, which is prime, makes the probes drift across second and frame
        // boundaries, giving about 7,200 probes per format.
        for (uint64_t ms = 0; ms < 2 * 3600 * 1000; ms += 997) {
            const uint32_t value = MciTimeFromMs(format, ms, base);
            uint64_t back = 0;
            ASSERT_TRUE(MciTimeToMs(format, value, base, back))
                << MciTimeFormatName(format) << " " << ms;
            // Reading a value back must give the start of the unit that holds ms, which is never
            // later than ms. Converting that start forward again must give the same value.
            ASSERT_LE(back, ms) << MciTimeFormatName(format);
            ASSERT_EQ(MciTimeFromMs(format, back, base), value)
                << MciTimeFormatName(format) << " " << ms;
        }
    }
}

TEST(WavHeader, ReadsPcmAndRefusesBrokenHeaders) {
    // The fixture is mono, 8000 Hz and 16-bit, so 16000 bytes make one second and 200 ms is 3200
    // data bytes after a 44-byte header.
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
    // The file is cut to 800 data bytes, and 800 / 16000 bytes per second gives 50 ms.
    EXPECT_EQ(info.LengthMs(), 50u);

    std::string noChannels = wav;
    // Byte 22 of a canonical WAVE header holds the channel count, so this header claims zero
    // channels.
    noChannels[22] = 0;
    std::string badAlign = wav;
    // Byte 32 holds the block align, so 3 no longer matches the 2 bytes per frame of mono 16-bit
    // audio.
    badAlign[32] = 3;
    // The 8-byte data chunk header is moved ahead of the 24-byte fmt chunk.
    std::string dataFirst = wav.substr(0, 12) + wav.substr(36, 8) + wav.substr(12, 24);
    std::string hugeChunk = wav;
    // Bytes 16 to 19 hold the fmt chunk's size, here set to 0xFFFFFFFF.
    hugeChunk[16] = char(0xFF), hugeChunk[17] = char(0xFF), hugeChunk[18] = char(0xFF),
    hugeChunk[19] = char(0xFF);
    // The inputs to refuse are: an empty string, a cut inside the 12-byte RIFF header, a cut
    // inside fmt, a cut before the data size, a RIFF form of type AVI, and the four damaged
    // headers above.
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
    // 150 ms at 22050 Hz is 3307.5 frames, and the file holds 3308 two-byte frames after its
    // 44-byte header.
    EXPECT_EQ(tone.size(), 44u + 3308 * 2);

    // The synthesiser's stereo header: four bytes a frame.
    const std::string stereo = PcmWavHeader(2, 44100, 44100 * 4) + std::string(44100 * 4, '\0');
    ASSERT_TRUE(ReadWavHeader(stereo, stereo.size(), info));
    EXPECT_EQ(info.Channels, 2);
    EXPECT_EQ(info.BlockAlign, 4);
    EXPECT_EQ(info.ByteRate, 44100u * 4);
    EXPECT_EQ(info.LengthMs(), 1000u);
}

// A wave file lasts its samples' time to the nearest millisecond, and
// positions given in bytes or samples round the same way.
TEST(WavHeader, LengthsRoundToTheNearestMillisecond) {
    struct TCase {
        uint16_t Channels;
        uint32_t Rate;
        uint32_t Frames;
        uint64_t Ms;
    };
    // These are rounded millisecond counts. At 22050 Hz, 33074 frames is 1499.95 ms and rounds to
    // 1500. At 33064 frames the result is 1499.50 ms, which still rounds up, but 33063 frames is
    // 1499.46 ms and rounds to 1499. 7 frames at 8000 Hz is 0.875 ms, giving 1, and 4 frames at
    // 11025 Hz is 0.36 ms, giving 0.
    const TCase cases[] = {
        {1, 22050, 33075, 1500}, {1, 22050, 33074, 1500}, {2, 22050, 33064, 1500},
        {1, 22050, 33063, 1499}, {2, 44100, 44099, 1000}, {1, 8000, 7, 1},
        {1, 11025, 4, 0},
    };
    for (const TCase& c : cases) {
        // Each sample is two bytes, so a frame takes 2 × Channels bytes.
        const uint32_t bytes = c.Frames * 2 * c.Channels;
        const std::string wav = PcmWavHeader(c.Channels, c.Rate, bytes) + std::string(bytes, '\0');
        TWavInfo info;
        ASSERT_TRUE(ReadWavHeader(wav, wav.size(), info));
        EXPECT_EQ(info.LengthMs(), c.Ms) << c.Frames << " frames at " << c.Rate;
    }

    TMciTimeBase base;
    base.SampleRate = 22050;
    base.ByteRate = 44100;
    // The base describes mono 16-bit audio at 22050 Hz holding 33074 frames.
    base.DataSize = 33074 * 2;
    using F = TMciTimeFormat;
    // Samples and bytes round to the nearest millisecond. 12 samples is 0.544 ms and gives 1,
    // while 11 samples is 0.499 ms and gives 0. In bytes, 24 is 0.544 ms and gives 1, while 22 is
    // 0.499 ms and gives 0.
    const std::tuple<F, uint32_t, uint64_t> positions[] = {
        {F::kSamples, 33074, 1500}, {F::kSamples, 12, 1}, {F::kSamples, 11, 0},
        {F::kBytes, 66148, 1500},   {F::kBytes, 22, 0},   {F::kBytes, 24, 1},
    };
    for (const auto& [format, value, ms] : positions) {
        uint64_t back = 0;
        ASSERT_TRUE(MciTimeToMs(format, value, base, back));
        EXPECT_EQ(back, ms) << MciTimeFormatName(format) << " " << value;
    }
    // The length counted in samples or bytes is still the file's own.
    EXPECT_EQ(MciTimeFromMs(F::kSamples, 1500, base, true), 33074u);
    EXPECT_EQ(MciTimeFromMs(F::kBytes, 1500, base, true), 66148u);
}

// Each test gets a fresh temporary folder, back-end and interpreter. Every notice the interpreter
// sends is collected in Notices as a pair of flags and id.
class MciInterpreterTest : public ::testing::Test {
protected:
    qvtest::TTempDir Dir;
    TNullMediaBackend Backend;
    // Members are built in the order they are declared, so Backend already exists when the
    // interpreter is given it.
    TMciInterpreter Mci{Backend};
    std::vector<std::pair<int, uint16_t>> Notices;
    TMciNotifyFn Notify = [this](int flags, uint16_t id) { Notices.emplace_back(flags, id); };

    void SetUp() override {
        Dir.Write("a.wav", qvtest::WaveFixture(1000));
        // b.mp3 holds nothing decodable, yet it opens later in the tests, so its contents are not
        // checked when it is opened.
        Dir.Write("b.mp3", "ID3 not really");
        // c.wav starts like a RIFF WAVE file but has no fmt chunk, which is the invalid file
        // expected in FaultsGiveTheirNumbers.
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
    // 1000 ms of 8000 Hz audio is 8000 samples, so the play from 9000 below falls past the end.
    EXPECT_EQ(Send("status tune length").Text, "8000");
    EXPECT_EQ(Send("status tune time format").Text, "samples");
    EXPECT_EQ(Send("set tune time format frames").Error, kMciBadTimeFormat);
    EXPECT_EQ(Send("play tune from 9000").Error, kMciOutOfRange);
    ASSERT_EQ(Send("play tune from 4000 notify").Error, 0);
    EXPECT_EQ(Send("status tune mode").Text, "playing");
    // The null back-end does not advance, so the position stays where the play began.
    EXPECT_EQ(Send("status tune position").Text, "4000");

    // A second play with notify supersedes the first; the end reports success.
    ASSERT_EQ(Send("play tune notify").Error, 0);
    // Notices arrive only when Drain runs: the first drain delivers the superseded notice, and
    // Finish followed by a second drain delivers the successful one.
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
    // End is checked in milliseconds because the time format was just set to ms.
    EXPECT_EQ(Backend.Devices[0]->End, 300u);

    // Stopping aborts the pending notice; closing frees the alias.
    Notices.clear();
    ASSERT_EQ(Send("play tune from 0 notify").Error, 0);
    EXPECT_EQ(Send("stop tune").Error, 0);
    Backend.Drain();
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0].first, kMciNotifyAborted);
    EXPECT_EQ(Send("close tune").Error, 0);
    // After close, the alias no longer names an open device.
    EXPECT_EQ(Send("status tune mode").Error, kMciInvalidDeviceName);
    EXPECT_EQ(Mci.OpenCount(), 0u);
}

TEST_F(MciInterpreterTest, FaultsGiveTheirNumbers) {
    // Each failure has its own number: a missing file, a WAVE file without a valid header, a path
    // with no extension, and a device type that is not installed.
    EXPECT_EQ(Send("open \"" + Dir / "missing.wav" + "\" alias m").Error, kMciFileNotFound);
    EXPECT_EQ(Send("open \"" + Dir / "c.wav" + "\" alias m").Error, kMciInvalidFile);
    EXPECT_EQ(Send("open \"" + Dir / "a" + "\" alias m").Error, kMciExtensionNotFound);
    EXPECT_EQ(Send("open cdaudio").Error, kMciDeviceNotInstalled);
    EXPECT_EQ(Send("play nothing").Error, kMciInvalidDeviceName);
    EXPECT_EQ(Send("status all mode").Error, kMciCannotUseAll);
    ASSERT_EQ(Send("open \"" + Dir / "a.wav" + "\" alias m").Error, 0);
    // Aliases are compared without regard to case, so "M" collides with "m".
    EXPECT_EQ(Send("open \"" + Dir / "b.mp3" + "\" alias M").Error, kMciDuplicateAlias);
    EXPECT_EQ(Send("status m loudness").Error, kMciUnrecognizedKeyword);
    EXPECT_EQ(Send("window m state show").Error, kMciUnsupportedFunction);
    // 4294967295 passes the parser but lies past the one-second file.
    EXPECT_EQ(Send("seek m to 4294967295").Error, kMciOutOfRange);
    ASSERT_EQ(Send("open \"" + Dir / "b.mp3" + "\" alias n").Error, 0);
    // A device called "all" is reached through "all" without going round.
    ASSERT_EQ(Send("open \"" + Dir / "a.wav" + "\" alias all").Error, 0);
    // When a device has the alias "all", "stop all" and "close all" still succeed. Afterwards
    // OpenCount is 0, so m, n and "all" are all closed.
    EXPECT_EQ(Send("stop all").Error, 0);
    EXPECT_EQ(Send("close all").Error, 0);
    EXPECT_EQ(Mci.OpenCount(), 0u);
    EXPECT_NE(MciErrorText(kMciInvalidDeviceName).find("not open"), std::string::npos);
}

TEST_F(MciInterpreterTest, PlayingAFileOpensAndClosesItForThatPlay) {
    // Playing a file name directly with notify is refused with 300, while the same play with wait
    // is accepted.
    EXPECT_EQ(Send("play \"" + Dir / "a.wav" + "\" notify").Error, 300);
    ASSERT_EQ(Send("play \"" + Dir / "a.wav" + "\" wait").Error, 0);
    EXPECT_EQ(Backend.Waits, 1);
    Backend.Drain();
    // The device opened for that play is closed again once the drain has run.
    EXPECT_EQ(Mci.OpenCount(), 0u);
}

// Each device type takes the formats it takes on the system the scripts
// were written for; positions go in and come out in the format set.
TEST_F(MciInterpreterTest, TimeFormatsByDevice) {
    // With the synthesiser present, the .mid file opens; in PlayingMediaTest, without it, the same
    // open gives kMciDeviceNotInstalled.
    Backend.Synth = true;
    for (const char* name : {"v.avi", "s.mid", "t.cda", "d.vd"})
        Dir.Write(name, "RIFF");
    const std::string open[] = {
        "open \"" + Dir / "a.wav" + "\" alias w",
        "open \"" + Dir / "v.avi" + "\" alias v",
        "open \"" + Dir / "s.mid" + "\" alias s",
        "open \"" + Dir / "t.cda" + "\" type cdaudio alias cd",
        "open \"" + Dir / "d.vd" + "\" type videodisc alias vd",
    };
    for (const std::string& command : open)
        ASSERT_EQ(Send(command).Error, 0) << command;
    // The wave lasts 1 s; the others 200 s.
    for (const char* name : {"s.mid", "t.cda", "d.vd", "v.avi"})
        Backend.Find(name)->Length = 200000;

    struct TCase {
        const char* Command;
        int Error;
        const char* Answer;
    };
    // Worked positions. Wave bytes: one second at 16000 bytes per second is 16000 bytes. Video
    // frames: 5000 frames over 200 s makes 25 frames per second, so frames 50 to 100 are 2000 to
    // 4000 ms. SMPTE 25: 0:0:2:10 is 2.4 s, which SMPTE 24 shows as 2 s and 9.6 frames, cut to 09.
    // Drop-frame: frames 0 and 1 are skipped at minute 1, so 0:1:0:0 is refused and 0:1:0:2 is
    // accepted.
    const TCase cases[] = {
        {"set w time format frames", kMciBadTimeFormat, ""},
        {"set w time format tmsf", kMciBadTimeFormat, ""},
        {"set w time format smpte 25", kMciBadTimeFormat, ""},
        {"set w time format song pointer", kMciBadTimeFormat, ""},
        {"set w time format bytes", 0, ""},
        {"status w length", 0, "16000"},
        {"play w from 8000", 0, ""},
        {"status w position", 0, "8000"},

        {"set v time format hms", kMciBadTimeFormat, ""},
        {"set v time format frames", 0, ""},
        {"status v time format", 0, "frames"},
        {"status v length", 0, "5000"},
        {"play v from 50 to 100", 0, ""},
        {"status v position", 0, "50"},
        {"seek v to 5001", kMciOutOfRange, ""},

        {"set s time format frames", kMciBadTimeFormat, ""},
        {"set s time format smpte 25", 0, ""},
        {"status s length", 0, "00:03:20:00"},
        {"status s start position", 0, "00:00:00:00"},
        {"play s from 0:0:2:10", 0, ""},
        {"status s position", 0, "00:00:02:10"},
        {"play s from 0:0:2:25", kMciOutOfRange, ""},
        {"play s from 0:0:60:0", kMciOutOfRange, ""},
        {"set s time format smpte 24", 0, ""},
        {"status s position", 0, "00:00:02:09"},
        {"set s time format smpte 30 drop", 0, ""},
        {"status s time format", 0, "smpte 30 drop"},
        {"seek s to 0:1:0:0", kMciOutOfRange, ""},
        {"seek s to 0:1:0:2", 0, ""},
        {"status s position", 0, "00:01:00:02"},
        {"seek s to 0:3:20:2", kMciOutOfRange, ""},

        {"set cd time format frames", kMciBadTimeFormat, ""},
        {"set cd time format tmsf", 0, ""},
        {"status cd length", 0, "03:20:00"},
        {"status cd start position", 0, "01:00:00:00"},
        {"play cd from 1:1:2:3", 0, ""},
        {"status cd position", 0, "01:01:02:03"},
        {"play cd from 2", kMciOutOfRange, ""},
        {"play cd from 1:3:20:1", kMciOutOfRange, ""},
        {"set cd time format msf", 0, ""},
        {"status cd position", 0, "01:02:03"},
        {"seek cd to 0:59:75", kMciOutOfRange, ""},
        {"seek cd to 3:20:0", 0, ""},
        {"status cd position", 0, "03:20:00"},

        {"set vd time format milliseconds", kMciBadTimeFormat, ""},
        {"set vd time format hms", 0, ""},
        {"status vd length", 0, "00:03:20"},
        {"seek vd to 0:2:5", 0, ""},
        {"status vd position", 0, "00:02:05"},
        {"seek vd to 0:60:0", kMciOutOfRange, ""},
    };
    for (const TCase& c : cases) {
        const TMciReply reply = Send(c.Command);
        EXPECT_EQ(reply.Error, c.Error) << c.Command;
        EXPECT_EQ(reply.Text, c.Answer) << c.Command;
    }
    // The device played what the positions named.
    EXPECT_EQ(Backend.Find("v.avi")->Position, 2000u);
    EXPECT_EQ(Backend.Find("v.avi")->End, 4000u);
    EXPECT_EQ(Backend.Find("d.vd")->Position, 125000u);
}

TEST_F(MciInterpreterTest, VideoWindowsArePlacedAndAnswered) {
    Dir.Write("v.avi", "RIFF");
    ASSERT_EQ(Send("open \"" + Dir / "v.avi" + "\" alias v").Error, 0);
    // A newly opened video reports a source of 160 × 120 at the origin.
    EXPECT_EQ(Send("where v source").Text, "0 0 160 120");
    EXPECT_EQ(Send("put v destination at 2147483647 -3 20 10").Error, 0);
    // The destination is stored as given, keeping the largest int and a negative top.
    EXPECT_EQ(Send("where v destination").Text, "2147483647 -3 20 10");
    EXPECT_EQ(Send("window v handle 1234").Error, kMciUnsupportedFunction);
    EXPECT_EQ(Send("window v state hide").Error, 0);
    // Hiding the window puts the destination back to the source rectangle.
    EXPECT_EQ(Send("where v destination").Text, "0 0 160 120");
}

} // namespace
