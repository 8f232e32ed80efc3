// The media commands in a real main window: a publication's embedded wave
// plays from memory, waits hold the script until it has played, and the
// window's close, or a change of the display settings, stops whatever
// still plays.
#include "media/WavFile.h"
#include "support/Play.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QVideoWidget>

using namespace qv;
using qvtest::TPlay;

namespace {

// Appends v as four bytes, lowest first: 0x12345678 goes out as 78 56 34 12.
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Builds a RIFF chunk: a four-letter id, the 32-bit body size, the body, and one zero byte after
// an odd-sized body so the next chunk starts on an even offset. A 3-byte body takes 4 + 4 + 3 + 1
// = 12 bytes.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string out = id;
    Put32(out, uint32_t(body.size()));
    return out + body + (body.size() % 2 ? std::string(1, '\0') : std::string());
}

// A LIST chunk's size covers its four-letter type as well as the body.
std::string List(const std::string& type, const std::string& body) {
    return Chunk("LIST", type + body);
}

// An uncompressed AVI video: `frames` grey frames of 32 x 24 at 10 a second.
std::string AviFixture(int frames) {
    // Each frame holds width x height x 3 bytes, which is 2,304 for 32 x 24.
    const uint32_t width = 32, height = 24, frameSize = width * height * 3;
    std::string avih;
    for (uint32_t v : {100000u, frameSize * 10, 0u, 0x10u, uint32_t(frames), 0u, 1u, frameSize,
                       width, height, 0u, 0u, 0u, 0u})
        Put32(avih, v);
    std::string strh = "vidsDIB ";
    for (uint32_t v : {0u, 0u, 0u, 1u, 10u, 0u, uint32_t(frames), frameSize, 0xFFFFFFFFu, 0u})
        Put32(strh, v);
    Put32(strh, 0);
    Put32(strh, width | height << 16);
    std::string strf;
    for (uint32_t v : {40u, width, height})
        Put32(strf, v);
    Put32(strf, 1 | 24 << 16);
    for (uint32_t v : {0u, frameSize, 0u, 0u, 0u, 0u})
        Put32(strf, v);
    std::string movi, index;
    // Each index entry gives a frame's offset counted from the movi type tag, hence the 4. The
    // first frame sits at 4, and the second at 4 + 8 + 2,304 = 2,316.
    for (int i = 0; i < frames; ++i) {
        index += "00db";
        Put32(index, 0x10);
        Put32(index, uint32_t(4 + movi.size()));
        Put32(index, frameSize);
        // Each frame is filled with one byte value: 40 for the first, rising by 20 a frame to 220
        // for the tenth.
        movi += Chunk("00db", std::string(frameSize, char(40 + 20 * i)));
    }
    const std::string hdrl =
        List("hdrl", Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf)));
    return Chunk("RIFF", "AVI " + hdrl + List("movi", movi) + Chunk("idx1", index));
}

std::string Publication() {
    // The screen size sets the page area the video test centres on. The extraction error text is
    // what LastError carries for a missing embedded file.
    return "TITLE=Media\r\nSCREENWIDTH=120\r\nSCREENHEIGHT=90\r\nL_EXTRACTERROR=Cannot "
           "extract.\r\nNEWPAGE=One\r\n";
}

TEST(MediaWindow, EmbeddedSoundsPlayWaitAndStop) {
    // The publication carries chime.wav as an embedded file, so the script plays it from memory.
    // The tone is 300 ms long.
    TPlay play(Publication(), {{"chime.wav", MakeToneWav(660, 300, 8000)}});
    ASSERT_EQ(play.Created, 0);
    QElapsedTimer clock;
    clock.start();
    play.Run("PlaySoundFile \"chime.wav\" \"Wait\"\nSetVar \"Done\" \"yes\"");
    // The wait holds the script for the tone's length, allowing 50 ms of slack below its 300 ms.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(play.Var("Done"), "yes");
    EXPECT_EQ(play.Var("LastError"), "");
    EXPECT_EQ(play->PlayingMedia().Count(), 0u);

    play.Run("PlaySoundFile \"chime.wav\" \"Loop\"");
    ASSERT_EQ(play->PlayingMedia().Count(), 1u);
    // The playing list keeps the file name upper-cased.
    EXPECT_EQ(play->PlayingMedia().Items().front().File, "CHIME.WAV");
    play.Run("StopMedia \"\"");
    EXPECT_EQ(play->PlayingMedia().Count(), 0u);

    play.Run("PlaySoundFile \"missing.wav\" \"\"");
    // The error text is the file name and the publication's extraction text, joined by a bar.
    EXPECT_EQ(play.Var("LastError"), "missing.wav|Cannot extract.");

    play.Run("PlaySoundFile \"chime.wav\" \"Normal\"");
    EXPECT_EQ(play->PlayingMedia().Count(), 1u);
    // Closing the window stops a sound that is still playing.
    play->close();
    EXPECT_EQ(play->PlayingMedia().Count(), 0u);
}

TEST(MediaWindow, VideosShowCentredOnThePageArea) {
    TPlay play(Publication(), {{"clip.avi", AviFixture(10)}});
    ASSERT_EQ(play.Created, 0);
    play.Run("PlayVideoFile \"-1\" \"-1\" \"-1\" \"-1\" \"clip.avi\" \"\"");
    EXPECT_EQ(play.Var("LastError"), "");
    ASSERT_EQ(play->PlayingMedia().Count(), 1u);
    EXPECT_TRUE(play->PlayingMedia().Items().front().Video);
    auto* video = play->PageList().findChild<QVideoWidget*>();
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->isVisible());
    // With -1 for every coordinate, the 32 x 24 video keeps its size and is centred on the 120 x
    // 90 page: left is (120 - 32) / 2 = 44 and top is (90 - 24) / 2 = 33.
    EXPECT_EQ(video->geometry(), QRect((120 - 32) / 2, (90 - 24) / 2, 32, 24));
    play.Run("StopMedia \"VIDEO\"");
    EXPECT_EQ(play->PlayingMedia().Count(), 0u);
    EXPECT_EQ(play->PageList().findChild<QVideoWidget*>(), nullptr);

    // A video waited for ends with its last frame.
    QElapsedTimer clock;
    clock.start();
    play.Run("PlayVideoFile \"0\" \"0\" \"64\" \"48\" \"clip.avi\" \"Wait\"");
    // Ten frames at ten a second last about a second; the bounds leave room for start-up and a
    // slow machine.
    EXPECT_GE(clock.elapsed(), 800);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(play->PlayingMedia().Count(), 0u);
}

// The offscreen screen cannot change its mode, so the test announces the
// change the way the screen would.
TEST(MediaWindow, DisplayChangesStopEverything) {
    TPlay play(Publication(),
               {{"chime.wav", MakeToneWav(660, 300, 8000)}, {"clip.avi", AviFixture(10)}});
    ASSERT_EQ(play.Created, 0);
    play.Run("PlaySoundFile \"chime.wav\" \"Loop\"\nPlayVideoFile \"0\" \"0\" \"-1\" \"-1\" "
             "\"clip.avi\" \"Loop\"");
    ASSERT_EQ(play->PlayingMedia().Count(), 2u);
    QScreen* screen = QGuiApplication::primaryScreen();
    emit screen->geometryChanged(QRect(0, 0, 640, 480));
    EXPECT_EQ(play->PlayingMedia().Count(), 2u); // told once the change is complete
    // Running the queued events lets the stop take effect, so both the sound and the video widget
    // go.
    QCoreApplication::processEvents();
    EXPECT_EQ(play->PlayingMedia().Count(), 0u);
    EXPECT_EQ(play->PageList().findChild<QVideoWidget*>(), nullptr);
}

} // namespace
