// Where printed pictures land and how the size parameters and the header
// codes read.
#include "system/PrintLayout.h"

#include <gtest/gtest.h>

using namespace qv;

// Each case lists the picture, the page and the expected size. For 2x5 on 100x101, scaling by 20
// gives 40x100, while 21 would give 105, past the page height. A zero side in the picture or the
// page gives 0x0.
TEST(PrintLayout, FitToPageKeepsTheProportionsAndStaysOnThePaper) {
    struct TCase {
        TPrintSize Picture, Page, Expected;
    } cases[] = {
        {{100, 50}, {1000, 1000}, {1000, 500}}, // grows to the width
        {{50, 100}, {1000, 1000}, {500, 1000}}, // grows to the height
        {{4000, 3000}, {800, 800}, {800, 600}}, // shrinks to the width
        {{3000, 4000}, {800, 800}, {600, 800}}, // shrinks to the height
        {{800, 800}, {800, 800}, {800, 800}},   // already fits exactly
        {{2, 5}, {100, 101}, {40, 100}},        // the next step would cross the edge
        {{5000, 1}, {10, 10}, {10, 0}},         // never narrower than the page allows
        {{0, 10}, {100, 100}, {0, 0}},          // nothing to print
        {{10, 10}, {0, 100}, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Picture.Width << "x" << c.Picture.Height << " on "
                                          << c.Page.Width << "x" << c.Page.Height);
        const TPrintSize fitted = FitToPage(c.Picture, c.Page);
        EXPECT_EQ(fitted, c.Expected) << fitted.Width << "x" << fitted.Height;
    }
}

// A comma works as the decimal point and a trailing unit is ignored. Negative, non-numeric and
// empty text all read as 0.
TEST(PrintLayout, SizeParametersReadAsThePictureCommandsRead) {
    EXPECT_DOUBLE_EQ(ReadInches("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(ReadInches("2,5"), 2.5);
    EXPECT_DOUBLE_EQ(ReadInches(" 3 in"), 3.0);
    EXPECT_DOUBLE_EQ(ReadInches("-2"), 0.0);
    EXPECT_DOUBLE_EQ(ReadInches("wide"), 0.0);
    EXPECT_DOUBLE_EQ(ReadInches(""), 0.0);

    // Spaces anywhere are dropped, so " 7 5 " reads as 75. A leading minus is kept. Words, a minus
    // inside the number, or a value too large all read as 0.
    EXPECT_EQ(ReadScalePercent("150%"), 150);
    EXPECT_EQ(ReadScalePercent(" 7 5 "), 75);
    EXPECT_EQ(ReadScalePercent("-50"), -50);
    EXPECT_EQ(ReadScalePercent("half"), 0);
    EXPECT_EQ(ReadScalePercent("1-2"), 0);
    EXPECT_EQ(ReadScalePercent("99999999999"), 0);
}

// At 300 dots per inch, 2 inches across gives 600 and keeps the proportions for 300 down. Both
// sides given override the percent. 50% alone halves 400x200. No size, or a negative percent, fits
// the width at 2400x1200.
TEST(PrintLayout, PrintedSizeTakesInchesThenPercentThenFits) {
    const TPrintSize picture{400, 200}, page{2400, 3000};
    EXPECT_EQ(PrintedPictureSize(picture, page, 2, 0, 0, 300), (TPrintSize{600, 300}));
    EXPECT_EQ(PrintedPictureSize(picture, page, 0, 2, 0, 300), (TPrintSize{1200, 600}));
    EXPECT_EQ(PrintedPictureSize(picture, page, 1, 3, 50, 300), (TPrintSize{300, 900}));
    EXPECT_EQ(PrintedPictureSize(picture, page, 0, 0, 50, 300), (TPrintSize{200, 100}));
    EXPECT_EQ(PrintedPictureSize(picture, page, 0, 0, 0, 300), (TPrintSize{2400, 1200}));
    EXPECT_EQ(PrintedPictureSize(picture, page, 0, 0, -50, 300), (TPrintSize{2400, 1200}));
}

// &p, &n, &f, &d and &t take the fields, and any other & sequence, a doubled && or a final & stays
// as written.
TEST(PrintLayout, HeaderCodesAreReplaced) {
    TPageFields f{2, 7, "10:15", "13.12.2026", "notes.txt"};
    EXPECT_EQ(ExpandPageCodes("Page &p of &n", f), "Page 2 of 7");
    EXPECT_EQ(ExpandPageCodes("&f, &d &t", f), "notes.txt, 13.12.2026 10:15");
    EXPECT_EQ(ExpandPageCodes("R&D && co &", f), "R&D && co &");
}
