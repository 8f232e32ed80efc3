// The metafile header reader and player on the hand-written samples.
#include "imaging/Metafile.h"
#include "support/PictureFixtures.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::fixtures;

namespace {

struct TProbePixel {
    int32_t X, Y;
    uint32_t Color;
};

void ExpectPixels(const TQVBitmap& b, std::initializer_list<TProbePixel> pixels, int scale = 1) {
    for (const TProbePixel& p : pixels)
        EXPECT_EQ(b.Pixel(p.X * scale, p.Y * scale), p.Color) << p.X << "," << p.Y;
}

TEST(Metafile, HeaderGivesTheNaturalSize) {
    for (const std::string& bytes : {SampleWmf(), SampleEmf()}) {
        TMetafile m;
        ASSERT_TRUE(ReadMetafile(bytes, m));
        EXPECT_EQ(m.Width, 100);
        EXPECT_EQ(m.Height, 50);
    }
    TMetafile m;
    TWmfWriter w;
    EXPECT_TRUE(ReadMetafile(w.Build(0, 0, 1440, 720, 1440), m)); // one inch by half an inch
    EXPECT_EQ(m.Width, 96);
    EXPECT_EQ(m.Height, 48);
    EXPECT_FALSE(ReadMetafile(w.Build(0, 0, 0, 10), m)) << "empty frame";
    EXPECT_FALSE(ReadMetafile("not a metafile at all, not at all", m));
}

TEST(Metafile, WmfRecordsDrawAtAnySize) {
    TMetafile m;
    ASSERT_TRUE(ReadMetafile(SampleWmf(), m));
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        TQVBitmap b;
        ASSERT_TRUE(RenderMetafile(m, 100 * scale, 50 * scale, b));
        ExpectPixels(b,
                     {{30, 20, 0xFF0000},
                      {5, 20, 0xFFFFFF},
                      {75, 25, 0x0000FF},
                      {61, 6, 0xFFFFFF},
                      {20, 43, 0x00FF00},
                      {12, 36, 0xFFFFFF},
                      {50, 48, 0x000000},
                      {50, 46, 0xFFFFFF},
                      {1, 1, 0xFF0000},
                      {6, 6, 0xFFFFFF},
                      {6, 1, 0x00FF00}},
                     scale);
    }
}

TEST(Metafile, EmfRecordsDrawAtAnySize) {
    TMetafile m;
    ASSERT_TRUE(ReadMetafile(SampleEmf(), m));
    EXPECT_TRUE(m.Enhanced);
    for (int scale : {1, 3}) {
        SCOPED_TRACE(scale);
        TQVBitmap b;
        ASSERT_TRUE(RenderMetafile(m, 100 * scale, 50 * scale, b));
        ExpectPixels(b,
                     {{30, 20, 0xFF0000},
                      {65, 25, 0x0000FF},
                      {75, 25, 0xFFFFFF},
                      {20, 39, 0x00FF00},
                      {20, 44, 0xFFFFFF},
                      {50, 48, 0x000000},
                      {95, 45, 0xFF00FF},
                      {85, 45, 0xFFFFFF},
                      {1, 1, 0xFF0000},
                      {1, 6, 0x0000FF}},
                     scale);
    }
}

// A quarter of a circle in the box (0,0)-(40,40), counter-clockwise from the
// ray east to the ray north: a pie holds (28,12), a chord only the part past
// the straight line from (40,20) to (20,0), such as (33,7).
TEST(Metafile, PiesAndChords) {
    TWmfWriter pie;
    pie.Record(0x02FA, {5, 0, 0, 0, 0}); // null pen
    pie.Record(0x012D, {0});
    pie.Record(0x02FC, {0, 0xFF, 0, 0}); // red brush
    pie.Record(0x012D, {1});
    pie.Record(0x081A, {0, 20, 20, 40, 40, 40, 0, 0}); // end y, x, start y, x, box
    TEmfWriter chord;
    chord.Record(37, {int32_t(0x80000008)}); // null pen
    chord.Record(39, {1, 0, 0x0000FF, 0});   // red brush
    chord.Record(37, {1});
    chord.Record(46, {0, 0, 40, 40, 40, 20, 20, 0}); // box, start, end
    const struct {
        std::string Bytes;
        uint32_t At2812;
    } cases[] = {{pie.Build(0, 0, 40, 40), 0xFF0000}, {chord.Build(1058, 1058), 0xFFFFFF}};
    for (const auto& c : cases) {
        TMetafile m;
        ASSERT_TRUE(ReadMetafile(c.Bytes, m));
        TQVBitmap b;
        ASSERT_TRUE(RenderMetafile(m, 40, 40, b));
        ExpectPixels(
            b, {{33, 7, 0xFF0000}, {28, 12, c.At2812}, {12, 12, 0xFFFFFF}, {28, 28, 0xFFFFFF}});
    }
}

// Records that lie about their sizes or counts end the play or are skipped;
// they never read past the file.
TEST(Metafile, LyingRecordsAreSafe) {
    const std::string wmf = SampleWmf();
    const std::string emf = SampleEmf();
    for (const std::string& whole : {wmf, emf}) {
        for (size_t cut = 0; cut < whole.size(); cut += 7) {
            TMetafile m;
            if (!ReadMetafile(whole.substr(0, cut), m))
                continue;
            TQVBitmap b;
            EXPECT_TRUE(RenderMetafile(m, 20, 10, b));
        }
    }
    // A polygon claiming 30000 points in a 7-word record.
    TWmfWriter w;
    w.Record(0x0324, {30000, 1, 1, 5, 5});
    TMetafile m;
    ASSERT_TRUE(ReadMetafile(w.Build(0, 0, 10, 10), m));
    TQVBitmap b;
    EXPECT_TRUE(RenderMetafile(m, 10, 10, b));
    EXPECT_EQ(b.Pixel(3, 3), 0xFFFFFFu);
}

} // namespace
