// Timers and animated GIFs on a played page: when they run, what they
// write, and how they stop and resume across page changes.
#include "objects/pictures/QuarvelAnimator.h"
#include "objects/timer/QuarvelTimer.h"
#include "support/PictureFixtures.h"
#include "support/Play.h"

#include <QTest>

#include <QElapsedTimer>

using namespace qv;
using qvtest::Append;
using qvtest::Find;
using qvtest::Lines;
using qvtest::Obj;
using qvtest::TPlay;

namespace {

std::string Pages(const std::string& one, const std::string& two = {}) {
    return "TITLE=Moving\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=150\r\n"
           "NEWPAGE=One\r\nPAGECOLOR=16777215\r\n" +
           one + "NEWPAGE=Two\r\nPAGECOLOR=16777215\r\n" + two;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// 6 x 4 frames of one colour each, 20 ms apart.
std::string ColorFrames(int loops = -1) {
    using qv::fixtures::TGifFrame;
    std::vector<TGifFrame> frames;
    for (uint8_t c = 1; c <= 3; ++c) {
        TGifFrame f{0, 0, 6, 4, std::vector<uint8_t>(24, c)};
        f.Delay = 2;
        frames.push_back(f);
    }
    return qv::fixtures::EncodeAnimatedGif(6, 4, {0, 0xFF0000, 0x00FF00, 0x0000FF}, frames, loops);
}

} // namespace

// An interval of 0 never fires and never spins; a run-once timer fires once
// per start; a timer's action never overlaps its next tick.
TEST(Timers, IntervalsRunOnceAndSlowActions) {
    TPlay play(
        Pages(Obj(15, {"NAME=Zero", "INTERVAL=0", "OBJACTION=" + Append("Zero")}) +
              Obj(15, {"NAME=Once", "INTERVAL=10", "AUTOSTART=No", "RUNONCE=Yes",
                       "OBJACTION=" + Append("Once")}) +
              Obj(15, {"NAME=Slow", "INTERVAL=5", "AUTOSTART=No",
                       "OBJACTION=" + Lines({"SetVar \"Depth\" \"[Depth]x\"", Append("[Depth]"),
                                             "Delay \"30\"", "SetVar \"Depth\" \"\""})})));
    auto* zero = Find<TQuarvelTimer>(play, "Zero");
    EXPECT_TRUE(zero->Running());
    EXPECT_FALSE(zero->Ticking());

    play.Run("TimerStart \"Once\" \"10\"");
    QTest::qWait(120);
    EXPECT_EQ(Count(play.Var("Log"), "Once"), 1u);
    EXPECT_FALSE(Find<TQuarvelTimer>(play, "Once")->Running());
    play.Run("TimerStart \"Once\" \"10\"");
    QTest::qWait(120);
    EXPECT_EQ(Count(play.Var("Log"), "Once"), 2u);

    play.Run("TimerStart \"Slow\" \"5\"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(play.Var("Log"), "x,") >= 3; }, 3000));
    play.Run("TimerStop \"Slow\"");
    EXPECT_EQ(Count(play.Var("Log"), "xx"), 0u) << play.Var("Log");
    EXPECT_EQ(Count(play.Var("Log"), "Zero"), 0u);
}

// Leaving the page stops an auto-stop timer; one that keeps running goes
// on counting from its first start when the page shows again.
TEST(Timers, PageChangesStopOrKeepThem) {
    TPlay play(Pages(Obj(15, {"NAME=Keep", "INTERVAL=20", "AUTOSTOP=No", "VARNAME=KeepMs"}) +
                     Obj(15, {"NAME=Stop", "INTERVAL=20", "VARNAME=StopMs"})));
    QElapsedTimer since;
    since.start();
    auto* keep = Find<TQuarvelTimer>(play, "Keep");
    auto* stop = Find<TQuarvelTimer>(play, "Stop");
    play.Run("GotoPage \"Two\"");
    EXPECT_TRUE(keep->Ticking());
    EXPECT_FALSE(stop->Running());
    QTest::qWait(100);
    play.Run("GotoPage \"One\"");
    EXPECT_TRUE(stop->Ticking());
    const qint64 before = since.elapsed();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !play.Var("KeepMs").empty() && std::stoll(play.Var("KeepMs")) >= before; },
        2000));
    // The stopped one started over: its count is below the time since the
    // page first showed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return play.Var("StopMs") != "0"; }, 2000));
    EXPECT_LT(std::stoll(play.Var("StopMs")), before);
}

// The frames play in turn, the given number of loops; then the done action
// runs once and the animation rests on its last frame (or its first with
// AutoRewind). A stop without rewinding freezes it where it is, and play
// goes on from there.
TEST(Animators, PlayLoopsThenRestAndRunTheDoneAction) {
    TPlay play(
        Pages(Obj(19, {"NAME=Keep", "X=10", "Y=10", "W=50", "H=50", "FILENAME=a.gif", "LOOPTIMES=2",
                       "AUTOREWIND=No", "LINEWIDTH=0", "OBJDONEACTION=" + Append("Keep")}) +
              Obj(19, {"NAME=Back", "X=100", "Y=10", "FILENAME=a.gif", "LOOPTIMES=-1",
                       "OBJDONEACTION=" + Append("Back")})),
        {{"a.gif", ColorFrames()}});
    auto* keep = Find<TQuarvelAnimator>(play, "Keep");
    auto* back = Find<TQuarvelAnimator>(play, "Back");
    ASSERT_TRUE(keep->AnimationLoaded());
    EXPECT_EQ(keep->size(), QSize(6, 4)); // sized to the animation
    EXPECT_EQ(back->size(), QSize(6 + 2 * back->LineWidth(), 4 + 2 * back->LineWidth()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(play.Var("Log"), "Keep") == 1; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(play.Var("Log"), "Back") == 1; }, 3000));
    QTest::qWait(100);
    EXPECT_EQ(play.Var("Log"), "Back,Keep,");
    EXPECT_EQ(keep->LoopsPlayed(), 2);
    EXPECT_FALSE(keep->Playing());
    EXPECT_EQ(keep->Frame(), 2);
    EXPECT_EQ(play.PixelAt(12, 12), QColor(0, 0, 255));
    EXPECT_EQ(back->Frame(), 0);
    EXPECT_EQ(play.PixelAt(100 + back->LineWidth() + 1, 10 + back->LineWidth() + 1),
              QColor(255, 0, 0));

    // Endless play, frozen at a frame, resumed from it.
    play.Run("GIFPlay \"Keep\" \"0\"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keep->Frame() == 1; }, 2000));
    play.Run("GIFStop \"Keep\"");
    const int frozen = keep->Frame();
    QTest::qWait(80);
    EXPECT_EQ(keep->Frame(), frozen);
    play.Run("GIFPlay \"Keep\" \"1\"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(play.Var("Log"), "Keep") == 2; }, 2000));
}

// Off its page an animation is let go; showing the page again loads it and
// plays on. A file that is no GIF shows as a still; a GIF cut short plays
// what it has.
TEST(Animators, PagesHideAndStillsAndBrokenFiles) {
    const std::string gif = ColorFrames(0);
    TPlay play(Pages(Obj(19, {"NAME=Loop", "X=10", "Y=10", "FILENAME=a.gif"}) +
                     Obj(19, {"NAME=Cut", "X=40", "Y=10", "FILENAME=cut.gif"}) +
                     Obj(19, {"NAME=Still", "X=70", "Y=10", "FILENAME=still.png"})),
               {{"a.gif", gif},
                {"cut.gif", gif.substr(0, gif.size() - 20)},
                {"still.png", qvtest::PngBytes(QImage(8, 8, QImage::Format_RGB32))}});
    auto* loop = Find<TQuarvelAnimator>(play, "Loop");
    auto* cut = Find<TQuarvelAnimator>(play, "Cut");
    auto* still = Find<TQuarvelAnimator>(play, "Still");
    EXPECT_TRUE(loop->Playing());
    EXPECT_FALSE(still->AnimationLoaded());
    EXPECT_TRUE(still->FileExists());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cut->LoopsPlayed() >= 2; }, 3000));
    EXPECT_TRUE(cut->Playing());

    play.Run("GotoPage \"Two\"");
    EXPECT_FALSE(loop->AnimationLoaded());
    play.Run("HideObject \"Loop\" \"\" \"\""); // hidden off its page: stays let go
    play.Run("GotoPage \"One\"");
    EXPECT_FALSE(loop->AnimationLoaded());
    play.Run("ShowObject \"Loop\" \"\" \"\"");
    EXPECT_TRUE(loop->AnimationLoaded());
    const int from = loop->Frame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop->Frame() != from; }, 2000));
}
