// The media commands in a real main window: a publication's embedded wave
// plays from memory, waits hold the script until it has played, and the
// window's close stops whatever still plays.
#include "media/WavFile.h"
#include "support/Play.h"

#include <QElapsedTimer>

using namespace qv;
using qvtest::TPlay;

namespace {

std::string Publication() {
    return "TITLE=Media\r\nSCREENWIDTH=120\r\nSCREENHEIGHT=90\r\nL_EXTRACTERROR=Cannot "
           "extract.\r\nNEWPAGE=One\r\n";
}

TEST(MediaWindow, EmbeddedSoundsPlayWaitAndStop) {
    TPlay play(Publication(), {{"chime.wav", MakeToneWav(660, 300, 8000)}});
    ASSERT_EQ(play.Created, 0);
    QElapsedTimer clock;
    clock.start();
    play.Run("PlaySoundFile \"chime.wav\" \"Wait\"\nSetVar \"Done\" \"yes\"");
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(play.Var("Done"), "yes");
    EXPECT_EQ(play.Var("LastError"), "");
    EXPECT_EQ(play->PlayingMedia().Count(), 0u);

    play.Run("PlaySoundFile \"chime.wav\" \"Loop\"");
    ASSERT_EQ(play->PlayingMedia().Count(), 1u);
    EXPECT_EQ(play->PlayingMedia().Items().front().File, "CHIME.WAV");
    play.Run("StopMedia \"\"");
    EXPECT_EQ(play->PlayingMedia().Count(), 0u);

    play.Run("PlaySoundFile \"missing.wav\" \"\"");
    EXPECT_EQ(play.Var("LastError"), "missing.wav|Cannot extract.");

    play.Run("PlaySoundFile \"chime.wav\" \"Normal\"");
    EXPECT_EQ(play->PlayingMedia().Count(), 1u);
    play->close();
    EXPECT_EQ(play->PlayingMedia().Count(), 0u);
}

} // namespace
