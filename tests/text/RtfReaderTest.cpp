// The RTF reader on small inputs: the text it hands on, formats per range,
// links, bookmarks and pictures, and damaged files that must still read.
#include "text/RtfReader.h"
#include "common/CodePage.h"
#include "support/RtfRecorder.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::TRtfRecorder;

namespace {

// One text case: the RTF input and the text the recorder is expected to show.
struct TTextCase {
    const char* Name;
    std::string Rtf;
    std::string Text; // paragraphs joined by "\n", hidden text left out
};

// Concatenates n copies of s. It returns an empty string when n is zero or negative.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

TEST(RtfReader, ReadsTheTextOfEachCase) {
    const TTextCase cases[] = {
        {"plain", "{\\rtf1 Hello}", "Hello"},
        {"tables and info are no text",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
         "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}\\f0 Body}",
         "Body"},
        {"unknown destination is skipped", "{\\rtf1 A{\\*\\unknown junk {nested} more}B}", "AB"},
        {"unknown word is ignored, its text shown", "{\\rtf1 A\\foo12 B{\\bar C}}", "ABC"},
        {"8-bit escape in 1252", "{\\rtf1\\ansi caf\\'e9 \\'80}", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"font character set picks the code page",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial;}}\\f1\\'c0\\f0\\'c0}",
         "\xD0\x90\xC3\x80"},
        {"double-byte code page", "{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0\\'82\\'a0}",
         "\xE3\x81\x82"},
        {"unicode with one fallback", "{\\rtf1 a\\u8364?b}",
         "a\xE2\x82\xAC"
         "b"},
        {"unicode with two fallbacks", "{\\rtf1\\uc2 a\\u8364\\'80?b}",
         "a\xE2\x82\xAC"
         "b"},
        {"unicode without fallback", "{\\rtf1\\uc0 a\\u8364 b}",
         "a\xE2\x82\xAC"
         "b"},
        {"negative unicode and surrogates", "{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
        {"a lone surrogate", "{\\rtf1 \\u-10179?x}", "\xEF\xBF\xBDx"},
        {"fallback ends at a group", "{\\rtf1\\uc3 \\u8364{x}}",
         "\xE2\x82\xAC"
         "x"},
        {"escaped symbols", "{\\rtf1 \\{a\\}\\\\b\\~c}",
         "{a}\\b\xC2\xA0"
         "c"},
        {"paragraphs, lines and tabs", "{\\rtf1 a\\par b\\line c\\tab d}",
         "a\nb\xE2\x80\xA8"
         "c\td"},
        {"line ends in the file are no text", "{\\rtf1 a\r\nb\n}", "ab"},
        {"hidden text is marked, not shown", "{\\rtf1 a{\\v secret}b}", "ab"},
        {"text outside the document", "junk{\\rtf1 a}more", "a"},
        {"unclosed document", "{\\rtf1 abc", "abc"},
        {"closed too often", "{\\rtf1 a}}}b", "a"},
        {"bullet text is shown, numbering rules are not",
         "{\\rtf1{\\*\\pn\\pnlvlblt{\\pntxtb X}}{\\pntext\\'b7\\tab}item}", "\xC2\xB7\titem"},
        {"huge parameters", "{\\rtf1\\fs99999999999999999999 a\\u999999999999?b}",
         "a\xEF\xBF\xBF"
         "b"},
        {"deep nesting", "{\\rtf1 " + Repeat("{", 100000) + "x" + Repeat("}", 100000) + "}", "x"},
        {"broken hex escape", "{\\rtf1 a\\'zb}", "azb"},
        {"binary data skipped", "{\\rtf1 a\\bin3 xyzb}", "ab"},
        {"binary length beyond the end", "{\\rtf1 a\\bin99999999 xyz", "a"},
        {"field shows its result", "{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}", "7"},
        {"header and footer are not body text",
         "{\\rtf1 {\\header H}{\\footer F}{\\footnote N}body}", "body"},
    };
    // A fresh recorder for each case keeps one case's output out of the next.
    for (const TTextCase& c : cases) {
        TRtfRecorder r;
        ReadRtf(c.Rtf, r);
        EXPECT_EQ(r.Shown(), c.Text) << c.Name;
    }
}

// The font table's \fN numbers and the colour table's positions become the Font and Color indexes
// in each run. \deff1 makes font 1 the default.
TEST(RtfReader, KeepsCharacterFormatsPerRange) {
    TRtfRecorder r;
    const TRtfDocInfo info = ReadRtf(
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "plain {\\b bold {\\i both}} \\ul under\\ulnone  {\\uldb dbl}{\\strike gone} "
        "{\\f0\\fs40 big}{\\cf1 red}{\\highlight2 marked}{\\super up}{\\sub dn}{\\plain reset}}",
        r);
    ASSERT_EQ(info.Fonts.size(), 2u);
    EXPECT_EQ(info.Fonts[1].Name, "Arial");
    EXPECT_EQ(info.Fonts[0].Family, 1);
    ASSERT_EQ(info.Colors.size(), 3u);
    EXPECT_TRUE(info.Colors[0].Auto);
    EXPECT_EQ(info.Colors[1], (TRtfColor{false, 255, 0, 0}));

    // The default font counts as an index, not a font number.
    EXPECT_EQ(r.FormatOf("plain").Font, 1); // \deff1 as an index
    EXPECT_FALSE(r.FormatOf("plain").Bold);
    EXPECT_TRUE(r.FormatOf("bold").Bold);
    EXPECT_TRUE(r.FormatOf("both").Bold && r.FormatOf("both").Italic);
    EXPECT_EQ(r.FormatOf("under").Underline, TRtfUnderline::Single);
    // Double underline without a hidden target is just an underline.
    EXPECT_EQ(r.FormatOf("dbl").Underline, TRtfUnderline::Double);
    // Double underline with no hidden group after it must not create a link.
    EXPECT_EQ(r.FormatOf("dbl").Link, -1);
    EXPECT_TRUE(r.FormatOf("gone").Strike);
    EXPECT_EQ(r.FormatOf("big").Font, 0);
    EXPECT_EQ(r.FormatOf("big").HalfPoints, 40);
    EXPECT_EQ(r.FormatOf("red").Color, 1);
    EXPECT_EQ(r.FormatOf("marked").Background, 2);
    EXPECT_EQ(r.FormatOf("up").Script, 1);
    EXPECT_EQ(r.FormatOf("dn").Script, -1);
    // \plain resets to the default font and the default size of 24 half-points.
    EXPECT_EQ(r.FormatOf("reset").Font, 1);
    EXPECT_EQ(r.FormatOf("reset").HalfPoints, 24);
}

// \pard resets paragraph formatting, so each paragraph keeps only the words after its own \pard.
TEST(RtfReader, KeepsParagraphFormats) {
    TRtfRecorder r;
    const TRtfDocInfo info = ReadRtf(
        "{\\rtf1\\deftab360 \\qc centre\\par\\pard\\qr\\li720\\ri360\\fi-180\\sb120\\sa240 right"
        "\\par\\pard\\sl-300 exact\\par\\pard\\tx1000\\tqr\\tx2000\\sl360\\slmult1 tabs}",
        r);
    EXPECT_EQ(info.DefaultTabTwips, 360);
    ASSERT_EQ(r.Paragraphs.size(), 4u);
    EXPECT_EQ(r.Paragraphs[0].Align, TRtfAlign::Centre);
    const TRtfParaFormat& p = r.Paragraphs[1];
    EXPECT_EQ(p.Align, TRtfAlign::Right);
    EXPECT_EQ(p.LeftTwips, 720);
    EXPECT_EQ(p.RightTwips, 360);
    EXPECT_EQ(p.FirstTwips, -180);
    EXPECT_EQ(p.BeforeTwips, 120);
    EXPECT_EQ(p.AfterTwips, 240);
    // A negative \sl is kept as given. The value -300 marks exact line spacing.
    EXPECT_EQ(r.Paragraphs[2].LineTwips, -300);
    // The last paragraph, closed by the end of the document.
    const TRtfParaFormat& last = r.Paragraphs[3];
    EXPECT_TRUE(last.LineMultiple);
    ASSERT_EQ(last.Tabs.size(), 2u);
    // A tab-kind word applies only to the \tx that follows it. The first stop keeps kind 0, and
    // the stop at 2000 takes the \tqr kind.
    EXPECT_EQ(last.Tabs[0], (TRtfTab{1000, 0}));
    EXPECT_EQ(last.Tabs[1], (TRtfTab{2000, 2}));
}

TEST(RtfReader, ReadsLinksInBothEncodings) {
    TRtfRecorder r;
    const TRtfDocInfo info = ReadRtf(
        "{\\rtf1 {\\field{\\*\\fldinst {HYPERLINK \"http://example.org/\"}}{\\fldrslt {\\ul web}}}"
        " {\\field{\\*\\fldinst HYPERLINK \\\\l \"Chapter2\"}{\\fldrslt jump}}"
        " {\\uldb Click}{\\v GotoPage \"Two\"\\par Beep}after"
        " {\\uldb plain}\\par next}",
        r);
    ASSERT_EQ(info.Links.size(), 3u);
    EXPECT_EQ(info.Links[0], "http://example.org/");
    EXPECT_EQ(info.Links[1], ":Chapter2");
    // A paragraph mark in the target separates the action's lines.
    EXPECT_EQ(info.Links[2], "GotoPage \"Two\"\r\nBeep");
    EXPECT_EQ(r.FormatOf("web").Link, 0);
    EXPECT_EQ(r.FormatOf("jump").Link, 1);
    EXPECT_EQ(r.FormatOf("Click").Link, 2);
    EXPECT_EQ(r.FormatOf("after").Link, -1);
    EXPECT_EQ(r.FormatOf("plain").Link, -1);
    // Hidden target text and field instructions must not appear among the shown characters.
    EXPECT_EQ(r.Shown(), "web jump Clickafter plain\nnext");
}

// Picture data can be hex digits with spaces between them. A \nonshppict group is skipped, so its
// picture is not reported, and the \shppict picture is taken. \bin4 takes four raw bytes,
// including a "}" and a "\" that would otherwise close the group or start a control.
TEST(RtfReader, ReadsBookmarksAndPictures) {
    TRtfRecorder r;
    ReadRtf("{\\rtf1 a{\\*\\bkmkstart Chapter2}b{\\*\\bkmkend Chapter2}"
            "{\\pict\\pngblip\\picw2\\pich3\\picwgoal300\\pichgoal450 89504E47 0d0a}"
            "{\\*\\shppict{\\pict\\jpegblip ffd8}}{\\nonshppict{\\pict\\wmetafile8 0100}}"
            "{\\pict\\bin4 \x01\x02}\\}x}",
            r);
    EXPECT_EQ(r.Shown(), "ab[pict][pict][pict]x");
    EXPECT_EQ(r.Events, "text bookmark+Chapter2 text bookmark-Chapter2 pict pict pict text");
    ASSERT_EQ(r.Pictures.size(), 3u);
    EXPECT_EQ(r.Pictures[0].Kind, TRtfPictKind::Png);
    EXPECT_EQ(r.Pictures[0].Data, "\x89PNG\r\n");
    EXPECT_EQ(r.Pictures[0].GoalWidth, 300);
    EXPECT_EQ(r.Pictures[1].Kind, TRtfPictKind::Jpeg);
    // \bin takes its bytes raw, braces included.
    EXPECT_EQ(r.Pictures[2].Data, "\x01\x02}\\");
}

// Each input either stops with groups still open or closes more than it opens.
TEST(RtfReader, ReportsUnbalancedGroups) {
    for (const char* rtf : {"{\\rtf1 a", "{\\rtf1 a}}", "{\\rtf1 {{{a}"}) {
        TRtfRecorder r;
        EXPECT_FALSE(ReadRtf(rtf, r).Balanced) << rtf;
    }
    TRtfRecorder r;
    EXPECT_TRUE(ReadRtf("{\\rtf1 {a}{\\*\\x {b}}}", r).Balanced);
    // LooksLikeRtf is expected to skip leading whitespace and to need the whole "{\rtf" opening.
    EXPECT_TRUE(LooksLikeRtf("\r\n {\\rtf1"));
    EXPECT_FALSE(LooksLikeRtf("{\\rt"));
}

// Inputs the fuzz target found, each with the invariant it broke.
TEST(RtfReader, FuzzFindings) {
    // A byte beyond ASCII in a field instruction reached the link table
    // unconverted, so the target was not UTF-8.
    const std::string inputs[] = {
        "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http:/\x8d/x/\"}{\\fldrslt link}}}",
        // A backslash before a character beyond ASCII in a field instruction
        // was taken for a switch, cutting that character in two.
        "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\\\\xa3x}{\\fldrslt l}}}",
        // Control characters by escape reached the text as line ends.
        "{\\rtf1 a\\'0d\\'0a\\u10 b\\'09c}",
    };
    // Two invariants are checked for every input: every link and every run must be valid UTF-8,
    // and no run may contain CR or LF.
    for (const std::string& rtf : inputs) {
        TRtfRecorder r;
        const TRtfDocInfo info = ReadRtf(rtf, r);
        for (const std::string& link : info.Links)
            EXPECT_TRUE(IsValidUtf8(link)) << rtf;
        for (const auto& run : r.Runs) {
            EXPECT_TRUE(IsValidUtf8(run.Text)) << rtf;
            EXPECT_EQ(run.Text.find_first_of("\r\n"), std::string::npos) << rtf;
        }
    }
}
