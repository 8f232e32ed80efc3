// Animated GIFs frame by frame: composing by the disposal rules, delays,
// loops, and files that break off or are no GIF.
#include "imaging/GifAnimation.h"
#include "support/PictureFixtures.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::fixtures;

namespace {

constexpr uint32_t kClear = 0, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

TGifFrame Frame(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t index, int delay = 0,
                int disposal = 0, int transparent = -1) {
    TGifFrame f{x, y, w, h, std::vector<uint8_t>(size_t(w) * size_t(h), index)};
    f.Delay = delay;
    f.Disposal = disposal;
    f.Transparent = transparent;
    return f;
}

std::vector<uint32_t> Canvas(const TGifAnimation& gif) {
    return {gif.Pixels(), gif.Pixels() + size_t(gif.Width()) * size_t(gif.Height())};
}

// A 4 x 2 screen: red everywhere, then a green 2 x 1 patch that is cleared
// after it shows, then a blue pixel that is put back to what lay below.
std::string ThreeFrames(int loops = -1) {
    return EncodeAnimatedGif(4, 2, kPalette,
                             {Frame(0, 0, 4, 2, 1, 5), Frame(1, 0, 2, 1, 2, 0, 2),
                              Frame(0, 1, 1, 1, 3, 2, 3), Frame(3, 1, 1, 1, 0, 1, 0, 0)},
                             loops);
}

} // namespace

TEST(GifAnimation, FramesComposeByTheirDisposal) {
    TGifAnimation gif;
    ASSERT_TRUE(gif.Open(ThreeFrames(2)));
    EXPECT_EQ(gif.Width(), 4);
    EXPECT_EQ(gif.FileLoops(), 2);
    EXPECT_EQ(gif.Frame(), 0);
    EXPECT_EQ(gif.DelayMs(), 50);
    EXPECT_EQ(Canvas(gif), std::vector<uint32_t>(8, kRed));

    ASSERT_TRUE(gif.Advance());
    EXPECT_EQ(gif.DelayMs(), 100); // no delay given: played as 100 ms
    EXPECT_EQ(Canvas(gif),
              (std::vector<uint32_t>{kRed, kGreen, kGreen, kRed, kRed, kRed, kRed, kRed}));
    EXPECT_EQ(gif.Changed().X, 1);
    EXPECT_EQ(gif.Changed().Width, 2);

    // The green patch is cleared (disposal 2) before the blue pixel draws.
    ASSERT_TRUE(gif.Advance());
    EXPECT_EQ(gif.DelayMs(), 20);
    EXPECT_EQ(Canvas(gif),
              (std::vector<uint32_t>{kRed, kClear, kClear, kRed, kBlue, kRed, kRed, kRed}));
    const TGifArea both = gif.Changed();
    EXPECT_EQ(both.X, 0);
    EXPECT_EQ(both.Width, 3);
    EXPECT_EQ(both.Height, 2);

    // The blue pixel goes back to red (disposal 3); the last frame's only
    // pixel is its transparent index, so nothing else changes.
    ASSERT_TRUE(gif.Advance());
    EXPECT_EQ(gif.DelayMs(), 100); // 10 ms is too fast: 100 ms
    EXPECT_EQ(Canvas(gif),
              (std::vector<uint32_t>{kRed, kClear, kClear, kRed, kRed, kRed, kRed, kRed}));

    EXPECT_FALSE(gif.Advance());
    EXPECT_EQ(gif.FrameCount(), 4);
    EXPECT_EQ(gif.Frame(), 3); // the last frame stays
    gif.Rewind();
    EXPECT_EQ(gif.Frame(), 0);
    EXPECT_EQ(Canvas(gif), std::vector<uint32_t>(8, kRed));
    ASSERT_TRUE(gif.Advance());
    EXPECT_EQ(gif.Frame(), 1);
}

TEST(GifAnimation, LoopBlockAndStills) {
    TGifAnimation gif;
    ASSERT_TRUE(gif.Open(ThreeFrames(0)));
    EXPECT_EQ(gif.FileLoops(), 0);
    ASSERT_TRUE(gif.Open(ThreeFrames()));
    EXPECT_EQ(gif.FileLoops(), -1);
    // A still: one frame, over at once.
    ASSERT_TRUE(gif.Open(EncodeGif(2, 2, {1, 2, 3, 0}, kPalette, 0)));
    EXPECT_EQ(Canvas(gif), (std::vector<uint32_t>{kRed, kGreen, kBlue, kClear}));
    EXPECT_FALSE(gif.Advance());
    EXPECT_EQ(gif.FrameCount(), 1);
}

// Bad files: nothing opens that has no first frame; a file cut short plays
// the frames before the cut and then ends its loop; frames outside the
// screen are clipped away.
TEST(GifAnimation, BrokenFilesPlaySafely) {
    const std::string good = ThreeFrames();
    TGifAnimation gif;
    for (const std::string& bad :
         {std::string(), std::string("GIF89a"), std::string("not a gif"), good.substr(0, 30)})
        EXPECT_FALSE(gif.Open(bad)) << bad.size();
    EXPECT_FALSE(gif.IsOpen());

    // Cut inside the last frame's data: three frames play.
    ASSERT_TRUE(gif.Open(good.substr(0, good.size() - 12)));
    int played = 1;
    while (gif.Advance())
        ++played;
    EXPECT_EQ(played, 3);
    EXPECT_EQ(gif.FrameCount(), 3);
    EXPECT_FALSE(gif.Advance());
    gif.Rewind();
    EXPECT_EQ(gif.Frame(), 0);

    const std::string outside = EncodeAnimatedGif(
        4, 2, kPalette, {Frame(0, 0, 4, 2, 1), Frame(3, 1, 5, 5, 2), Frame(60, 60, 2, 2, 3)});
    ASSERT_TRUE(gif.Open(outside));
    ASSERT_TRUE(gif.Advance());
    EXPECT_EQ(Canvas(gif).back(), kGreen);
    ASSERT_TRUE(gif.Advance());
    EXPECT_TRUE(gif.Changed().Empty() || gif.Changed().X < 4);
    EXPECT_FALSE(gif.Advance());
}
