// Caret-code article files: each code as the RTF reader sees the converted
// text, paragraphs with and without word wrap, links and bookmarks.
#include "text/CaretCode.h"
#include "support/RtfRecorder.h"
#include "text/RtfReader.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::TRtfRecorder;

namespace {

// Holds what one read produces: the recorder that collected the text, formats and events, and the
// document info that ReadRtf returned.
struct TRead {
    TRtfRecorder Sink;
    TRtfDocInfo Info;
};

// Converts caret code to RTF with the given word-wrap setting and reads that RTF straight back, so
// each test checks caret code only through what the RTF reader makes of it.
TRead Read(std::string_view caret, bool wordWrap = true) {
    TRead r;
    r.Info = ReadRtf(CaretCodeToRtf(caret, wordWrap), r.Sink);
    return r;
}

} // namespace

// Each row gives caret text, the word-wrap setting and the text the recorder is expected to show,
// with paragraphs joined by "\n".
TEST(CaretCode, ParagraphsFollowTheWordWrapSetting) {
    struct TCase {
        const char* Text;
        bool Wrap;
        const char* Shown;
    } cases[] = {
        {"one\r\ntwo\r\n\r\nthree", true, "one two\nthree"},
        {"one\r\ntwo\r\n\r\nthree", false, "one\ntwo\n\nthree\n"},
        {"a\r\n\r\n\r\nb\r\n", true, "a\n\nb"},
        {"unix\nlines", true, "unix lines"},
        {"caret ^^ and {braces} \\ back", true, "caret ^ and {braces} \\ back"},
        {"caf\xE9 \x80", true, "caf\xC3\xA9 \xE2\x82\xAC"},
        {"tab^Sa^T12b^sc^td", true, "tab\ta\tb\tc\td"},
        {"unknown ^Q code and a lone caret^", true, "unknown  code and a lone caret"},
    };
    // With wrap on, a single line break becomes a space and a blank line ends the paragraph. With
    // wrap off, each line is its own paragraph. Caret code gives no special meaning to braces and
    // backslashes, and "^^" gives one caret. ^S, ^T, ^s and ^t each give a tab, and ^T also takes
    // the digits after it ("12"). An unknown code and a trailing caret are dropped. Every case
    // must still convert to balanced RTF.
    for (const TCase& c : cases) {
        TRead r = Read(c.Text, c.Wrap);
        EXPECT_EQ(r.Sink.Shown(), c.Shown) << c.Text;
        EXPECT_TRUE(r.Info.Balanced) << c.Text;
    }
}

// ^F sets a size in points, which RTF holds in half-points. ^F14 is therefore 28, and ^f returns
// to the default 20.
TEST(CaretCode, SwitchesCharacterFormats) {
    TRead r = Read("^Bbold^b ^Iit^i ^Uul^u ^Xst^x ^F14big^f small ^P9red^p dflt ^F-3x^P99y");
    EXPECT_TRUE(r.Sink.FormatOf("bold").Bold);
    EXPECT_FALSE(r.Sink.FormatOf(" ").Bold);
    EXPECT_TRUE(r.Sink.FormatOf("it").Italic);
    EXPECT_EQ(r.Sink.FormatOf("ul").Underline, TRtfUnderline::Single);
    EXPECT_TRUE(r.Sink.FormatOf("st").Strike);
    EXPECT_EQ(r.Sink.FormatOf("big").HalfPoints, 28);
    EXPECT_EQ(r.Sink.FormatOf("small").HalfPoints, 20);
    // ^P9 is expected to add an entry to the colour table past the automatic entry 0, and that
    // entry is pure red.
    const int red = r.Sink.FormatOf("red").Color;
    ASSERT_GT(red, 0);
    EXPECT_EQ(r.Info.Colors[static_cast<size_t>(red)], (TRtfColor{false, 255, 0, 0}));
    EXPECT_EQ(r.Sink.FormatOf("dflt").Color, 0);
    EXPECT_TRUE(r.Info.Colors[0].Auto);
    // Sizes and colours out of range change nothing.
    EXPECT_EQ(r.Sink.FormatOf("x").HalfPoints, 20);
    EXPECT_EQ(r.Sink.FormatOf("y").Color, 0);
    // Caret-code documents are expected to get a default tab stop of 1440 twips.
    EXPECT_EQ(r.Info.DefaultTabTwips, 1440);
}

// The text holds four paragraphs. ^C opens the first one centred. ^G appears inside the second and
// only takes effect in the third. ^c in the third puts the fourth back to left.
TEST(CaretCode, AlignmentAppliesFromTheParagraphItStarts) {
    TRead r = Read("^Ctitle\r\n\r\nbody ^Gmid\r\n\r\nright^c\r\n\r\nleft");
    ASSERT_EQ(r.Sink.Paragraphs.size(), 4u);
    EXPECT_EQ(r.Sink.Paragraphs[0].Align, TRtfAlign::Centre);
    EXPECT_EQ(r.Sink.Paragraphs[1].Align, TRtfAlign::Centre); // set mid-paragraph
    EXPECT_EQ(r.Sink.Paragraphs[2].Align, TRtfAlign::Right);
    EXPECT_EQ(r.Sink.Paragraphs[3].Align, TRtfAlign::Left);
}

// ^L opens a link whose text runs to "=" and whose target runs to ^l. A target starting with ":"
// names a bookmark, which ^M ... ^m then places.
TEST(CaretCode, LinksAndBookmarks) {
    TRead r = Read("See ^LChapter 2=:Chapter2^l or ^Lrun=SetVar \"A\" \"x|y\"|Beep^l.\r\n"
                   "^MChapter2^m starts here");
    ASSERT_EQ(r.Info.Links.size(), 2u);
    EXPECT_EQ(r.Info.Links[0], ":Chapter2");
    // "|" outside quotes separates the action's lines.
    EXPECT_EQ(r.Info.Links[1], "SetVar \"A\" \"x|y\"\r\nBeep");
    // Links are numbered in the order they appear, from 0, and their text gets a double underline.
    EXPECT_EQ(r.Sink.FormatOf("Chapter 2").Link, 0);
    EXPECT_EQ(r.Sink.FormatOf("Chapter 2").Underline, TRtfUnderline::Double);
    EXPECT_EQ(r.Sink.FormatOf("run").Link, 1);
    EXPECT_EQ(r.Sink.Shown(), "See Chapter 2 or run. Chapter2 starts here");
    // The bookmark's start and end events are expected around the text they mark.
    EXPECT_NE(r.Sink.Events.find("bookmark+Chapter2 text bookmark-Chapter2"), std::string::npos);
}
