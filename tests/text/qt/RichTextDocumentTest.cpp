// Rich text in a QTextDocument: formats per range, links, bookmarks and
// pictures after loading; plain and caret-code files; variable fields; and
// the writer's round trip.
#include "text/qt/RichTextDocument.h"
#include "support/PictureFixtures.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Every fragment with the attributes the reader sets, one line per block.
QString Describe(const QTextDocument& doc) {
    // Builds one line per block: the block's alignment, margins, indent, spacing, line height and
    // type, and tab count. Then, for each fragment, it adds the text with its fonts, size, weight,
    // italic, underline, strike, vertical alignment, colours, link target, anchor names and image
    // size. Two documents that give the same string match in every attribute the reader sets.
    QString out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat b = block.blockFormat();
        out += QStringLiteral("[a%1 l%2 r%3 i%4 t%5 b%6 h%7/%8 tabs%9]")
                   .arg(int(b.alignment() & Qt::AlignHorizontal_Mask))
                   .arg(b.leftMargin())
                   .arg(b.rightMargin())
                   .arg(b.textIndent())
                   .arg(b.topMargin())
                   .arg(b.bottomMargin())
                   .arg(b.lineHeight())
                   .arg(b.lineHeightType())
                   .arg(b.tabPositions().size());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat c = it.fragment().charFormat();
            out +=
                QStringLiteral(
                    "<%1|%2 %3 w%4 i%5 u%6 s%7 v%8 fg%9 bg%10 link=%11 names=%12 img=%13>")
                    .arg(it.fragment().text())
                    .arg(c.fontFamilies().toStringList().join(','))
                    .arg(c.fontPointSize())
                    .arg(c.fontWeight())
                    .arg(c.fontItalic())
                    .arg(c.fontUnderline())
                    .arg(c.fontStrikeOut())
                    .arg(int(c.verticalAlignment()))
                    .arg(c.hasProperty(QTextFormat::ForegroundBrush) ? c.foreground().color().name()
                                                                     : QString())
                    .arg(c.hasProperty(QTextFormat::BackgroundBrush) ? c.background().color().name()
                                                                     : QString())
                    .arg(c.stringProperty(kLinkTargetProperty))
                    .arg(c.anchorNames().join(','))
                    .arg(c.isImageFormat() ? QStringLiteral("%1x%2")
                                                 .arg(c.toImageFormat().width())
                                                 .arg(c.toImageFormat().height())
                                           : QString());
        }
        out += '\n';
    }
    return out;
}

// Turns bytes into lowercase hex, two digits per byte with the high nibble first. For example,
// byte 0x9a gives "9a". Picture data is embedded this way in the RTF under test.
std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Finds the first place the text occurs and returns the character format there.
QTextCharFormat FormatAt(const QTextDocument& doc, const QString& text) {
    const int at = static_cast<int>(doc.toPlainText().indexOf(text));
    EXPECT_GE(at, 0) << text.toStdString();
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    // A cursor's charFormat is the format of the character before its position, so at + 1 gives
    // the format of the text's first character. If the text is missing, at is -1, the EXPECT above
    // records the failure, and the cursor goes to position 0.
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

const char kSample[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
    "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
    "\\pard\\qc\\sb120\\sa60\\fs32 Title\\par"
    "\\pard\\li720\\ri360\\fi-360\\sl-320\\tx1440\\fs20 plain {\\b bold} {\\i\\f1 serif} "
    "{\\cf1 red}{\\highlight2 marked}{\\super 2}{\\strike gone}\\tab "
    "{\\uldb Go}{\\v GotoPage \"Two\"\\par Beep} and "
    "{\\field{\\*\\fldinst HYPERLINK \\\\l \"Chapter2\"}{\\fldrslt jump}}\\par"
    "\\pard\\qj {\\*\\bkmkstart Chapter2}Chapter 2{\\*\\bkmkend Chapter2} caf\\'e9 \\u8364?\\line "
    "x\\par}";

} // namespace

// The link colour passed in the options should show on link text. The blue here differs from every
// colour in the colour table.
TEST(RichTextDocument, LoadsFormatsLinksAndBookmarks) {
    QTextDocument doc;
    TRichTextOptions options;
    options.LinkColor = QColor(0, 0, 255);
    LoadRtf(doc, kSample, options);
    // Twips become pixels at 15 twips per pixel. \sb120 gives 8 pixels, \li720 gives 48, \fi-360
    // gives -24, and \tx1440 gives 96. The negative \sl gives a fixed line height.
    EXPECT_EQ(doc.blockCount(), 3); // the closing \par leaves no empty paragraph
    EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(doc.begin().blockFormat().topMargin(), 8);
    const QTextBlockFormat second = doc.begin().next().blockFormat();
    EXPECT_DOUBLE_EQ(second.leftMargin(), 48);
    EXPECT_DOUBLE_EQ(second.textIndent(), -24);
    EXPECT_EQ(second.lineHeightType(), QTextBlockFormat::FixedHeight);
    ASSERT_EQ(second.tabPositions().size(), 1);
    EXPECT_DOUBLE_EQ(second.tabPositions()[0].position, 96);

    // \fs32 is in half-points, which gives 16 points.
    EXPECT_DOUBLE_EQ(FormatAt(doc, "Title").fontPointSize(), 16);
    EXPECT_EQ(FormatAt(doc, "plain").fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(FormatAt(doc, "bold").fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(doc, "serif").fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_EQ(FormatAt(doc, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(FormatAt(doc, "marked").background().color(), QColor(0, 128, 0));
    EXPECT_EQ(FormatAt(doc, "gone").fontStrikeOut(), true);

    const QTextCharFormat go = FormatAt(doc, "Go");
    EXPECT_EQ(go.stringProperty(kLinkTargetProperty), "GotoPage \"Two\"\r\nBeep");
    EXPECT_TRUE(go.isAnchor());
    EXPECT_EQ(go.foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(FormatAt(doc, "jump").stringProperty(kLinkTargetProperty), ":Chapter2");
    EXPECT_FALSE(FormatAt(doc, " and").hasProperty(kLinkTargetProperty));
    const int go_at = static_cast<int>(doc.toPlainText().indexOf("Go"));
    // LinkTargetAt takes a document position and is expected to find the target inside the link
    // text, and an empty string two positions before it.
    EXPECT_EQ(LinkTargetAt(doc, go_at + 1), "GotoPage \"Two\"\r\nBeep");
    EXPECT_EQ(LinkTargetAt(doc, go_at - 2), "");

    EXPECT_EQ(Bookmarks(doc), QStringList{"Chapter2"});
    // The lowercase name finds "Chapter2", so bookmark lookup ignores letter case. The result is
    // the position where the marked text starts.
    EXPECT_EQ(FindBookmark(doc, "chapter2"), doc.toPlainText().indexOf("Chapter 2"));
    EXPECT_EQ(FindBookmark(doc, "none"), -1);
    // toRawText keeps the separator that \line produced, which toPlainText would not show as such.
    EXPECT_TRUE(doc.toRawText().endsWith(QStringLiteral("caf\u00e9 \u20ac\u2028x")));
}

// Only frames directly under the root frame are searched, so a table nested inside another frame
// would not be listed.
std::vector<QTextTable*> Tables(const QTextDocument& doc) {
    std::vector<QTextTable*> tables;
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables.push_back(table);
    return tables;
}

// The first table's two rows have two and three cells. "b1\par b2" stays inside one cell as two
// paragraphs. Text between \pard and the next \trowd ends the table, so a second table starts.
TEST(RichTextDocument, ReadsTablesRowByRow) {
    QTextDocument doc;
    LoadRtf(doc, "{\\rtf1 before\\par\\trowd\\cellx1000\\cellx2000\\intbl {\\b a}\\cell b1\\par "
                 "b2\\cell\\row"
                 "\\trowd\\intbl c\\cell d\\cell e\\cell\\row\\pard after\\par"
                 "\\trowd\\intbl x\\cell\\row}");
    std::vector<QTextTable*> tables = Tables(doc);
    ASSERT_EQ(tables.size(), 2u);
    QTextTable* first = tables[0];
    ASSERT_EQ(first->rows(), 2);
    ASSERT_EQ(first->columns(), 3); // the longer second row widens it
    // Selects a cell's text from its first to its last cursor position and writes the cell's
    // paragraph breaks as "/", so "b1/b2" stands for two paragraphs.
    auto cellText = [](QTextTable* t, int r, int c) {
        QTextCursor cursor = t->cellAt(r, c).firstCursorPosition();
        cursor.setPosition(t->cellAt(r, c).lastCursorPosition().position(),
                           QTextCursor::KeepAnchor);
        return cursor.selectedText().replace(QChar::ParagraphSeparator, QChar('/'));
    };
    EXPECT_EQ(cellText(first, 0, 0), "a");
    EXPECT_EQ(cellText(first, 0, 1), "b1/b2");
    EXPECT_EQ(cellText(first, 1, 2), "e");
    EXPECT_EQ(FormatAt(doc, "a").fontWeight(), QFont::Bold);
    EXPECT_EQ(cellText(tables[1], 0, 0), "x");
    EXPECT_TRUE(doc.toPlainText().startsWith("before\n"));
    EXPECT_TRUE(doc.toPlainText().contains("after"));
    // The row's \cellx edges give the widths (1000 twips, 66.7 pixels);
    // a column the definition leaves out takes what is left. Borders show
    // only where the row defines them.
    const QList<QTextLength> widths = first->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    EXPECT_EQ(widths[0].type(), QTextLength::FixedLength);
    // The second column runs from edge 1000 to edge 2000, so it is 1000 twips wide, which at 15
    // twips per pixel is about 66.67 pixels.
    EXPECT_NEAR(widths[1].rawValue(), 1000 / 15.0, 0.01);
    EXPECT_EQ(widths[2].type(), QTextLength::VariableLength);
    EXPECT_EQ(first->format().border(), 0);
    QTextDocument framed;
    // A single \clbrdrt\brdrs border in the row definition is enough for the table to get a border
    // of 1.
    LoadRtf(framed, "{\\rtf1\\trowd\\clbrdrt\\brdrs\\cellx500\\intbl y\\cell\\row}");
    ASSERT_EQ(Tables(framed).size(), 1u);
    EXPECT_EQ(Tables(framed)[0]->format().border(), 1);

    // Written and read again: the same tables and text.
    QTextDocument again;
    LoadRtf(again, SaveRtf(doc));
    const std::vector<QTextTable*> read = Tables(again);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->rows(), 2);
    EXPECT_EQ(read[0]->columns(), 3);
    EXPECT_EQ(cellText(read[0], 0, 1), "b1/b2");
    // Comparing the whole Describe output checks that every block and fragment attribute survives
    // a save and reload, including those inside the tables.
    EXPECT_EQ(Describe(again).toStdString(), Describe(doc).toStdString());
}

TEST(RichTextDocument, ShowsPicturesThroughTheDecoders) {
    // The PNG is a 4×3 gradient from the fixtures, so the decoded image's size can be checked
    // exactly.
    const std::string png = fixtures::EncodePng(fixtures::Gradient(4, 3));
    QTextDocument doc;
    LoadRtf(doc, "{\\rtf1 a{\\pict\\pngblip\\picwgoal900\\pichgoal450 " + Hex(png) +
                     "}b{\\pict\\jpegblip ffd8ff}c{\\pict\\dibitmap0 " +
                     Hex(fixtures::PackedDib24(fixtures::Gradient(2, 2))) + "}}");
    std::vector<QTextImageFormat> images;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            images.push_back(it.fragment().charFormat().toImageFormat());
    ASSERT_EQ(images.size(), 3u);
    // The goal size of 900 by 450 twips is divided by 15, giving 60 by 30 pixels. The picture is
    // shown at that size while the decoded image keeps its own 4×3 pixels.
    EXPECT_DOUBLE_EQ(images[0].width(), 60); // the goal size, in pixels
    EXPECT_DOUBLE_EQ(images[0].height(), 30);
    const QImage first =
        doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
    EXPECT_EQ(first.size(), QSize(4, 3));
    // A truncated JPEG shows the placeholder, at its own size.
    const QImage broken =
        doc.resource(QTextDocument::ImageResource, QUrl(images[1].name())).value<QImage>();
    EXPECT_EQ(broken.size(), QSize(21, 22));
    const QImage dib =
        doc.resource(QTextDocument::ImageResource, QUrl(images[2].name())).value<QImage>();
    EXPECT_EQ(dib.size(), QSize(2, 2));
    // Each picture takes up one object replacement character in the plain text, between the
    // letters around it.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\uFFFCb\uFFFCc\uFFFC"));
}

// A device bitmap: rows of bits from the top, word-aligned.
TEST(RichTextDocument, ShowsDeviceBitmaps) {
    // The data has two bytes per row, as \wbmwidthbytes2 says. The first row's byte 0f has bits
    // 00001111, so pixels 0 to 3 are 0 (black) and 4 to 7 are 1 (white). The second row's byte f0
    // reverses that. The second byte of each row only pads the row.
    QTextDocument doc;
    LoadRtf(doc, "{\\rtf1{\\pict\\wbitmap0\\picw8\\pich2\\wbmbitspixel1\\wbmplanes1"
                 "\\wbmwidthbytes2 0f00f000}}");
    QImage image;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            image = doc.resource(QTextDocument::ImageResource,
                                 QUrl(it.fragment().charFormat().toImageFormat().name()))
                        .value<QImage>();
    ASSERT_EQ(image.size(), QSize(8, 2));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(4, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(7, 1), QColor(Qt::black));
}

TEST(RichTextDocument, WritesWhatItReadsBack) {
    QTextDocument doc;
    // kSample is loaded without options, unlike the test above, so only the round trip of what was
    // read is checked here.
    LoadRtf(doc, kSample);
    // A picture and characters beyond Windows-1252 go through as well.
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    doc.addResource(QTextDocument::ImageResource, QUrl("test:pic"), [] {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }());
    const QTextCharFormat last = cursor.charFormat();
    QTextImageFormat image;
    // The image takes the last character's format, so apart from being an image it matches the
    // text around it.
    image.merge(last);
    image.setName("test:pic");
    image.setWidth(30);
    image.setHeight(20);
    cursor.insertImage(image);
    cursor.insertText(QStringLiteral(" \u0416\u4E2D\U0001F600 {\\}"), last);

    const std::string written = SaveRtf(doc);
    QTextDocument again;
    LoadRtf(again, written);
    EXPECT_EQ(Describe(again).toStdString(), Describe(doc).toStdString());
    // Writing what was read back gives the same text again.
    const std::string second = SaveRtf(again);
    QTextDocument third;
    LoadRtf(third, second);
    // Saving the reloaded document must give exactly the same bytes as the save before it. This
    // means writing is stable after one round trip, not just equal to what was read.
    EXPECT_EQ(SaveRtf(third), second);
}

// The expected text shows that content decides the format more than the name does. An ".rtf" name
// holding plain bytes is read as plain text, RTF in a ".doc" is read as RTF, and a byte-order mark
// picks the decoding. The ".TxT" name in mixed case is read as caret code with word wrap.
TEST(RichTextDocument, LoadsPlainAndCaretCodeFiles) {
    struct TCase {
        std::string Bytes;
        const char* Name;
        QString Text;
    } cases[] = {
        {"caf\xE9\r\nline", "a.rtf", QStringLiteral("caf\u00e9\nline")},
        {"caf\xC3\xA9", "a.dat", QStringLiteral("caf\u00e9")},
        {"\xEF\xBB\xBFutf8", "a", QStringLiteral("utf8")},
        {std::string("\xFF\xFEh\0i\0", 6), "a", QStringLiteral("hi")},
        {"{\\rtf1 rich}", "a.doc", QStringLiteral("rich")},
        {"^Bbold^b text\r\nmore", "ARTICLE.TxT", QStringLiteral("bold text more")},
    };
    for (const TCase& c : cases) {
        QTextDocument doc;
        LoadTextFile(doc, c.Bytes, c.Name);
        EXPECT_EQ(doc.toPlainText(), c.Text) << c.Name;
    }
    QTextDocument doc;
    LoadTextFile(doc, "^F14big^f", "x.txt");
    // ^F14 in a caret-code file gives a 14-point font once converted.
    EXPECT_DOUBLE_EQ(FormatAt(doc, "big").fontPointSize(), 14);
    TRichTextOptions cyrillic;
    cyrillic.CodePage = 1251;
    // LoadPlainText with an explicit code page decodes the byte through that code page, not the
    // default one.
    LoadPlainText(doc, "\xC0", cyrillic);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("\u0410"));
}

TEST(RichTextDocument, VariableFieldsShowTheirValues) {
    QTextDocument doc;
    // "[Score]" and "[Max[Level]]" become fields, with their names in upper case. "[open" has no
    // closing bracket and stays plain text.
    LoadRtf(doc, "{\\rtf1 Score: {\\b [Score]} of [Max[Level]] and [open}");
    EXPECT_EQ(MakeVariableFields(doc), 2);
    EXPECT_EQ(VariableFieldNames(doc), (QStringList{"[SCORE]", "[MAX[LEVEL]]"}));
    QString score = "12";
    // The callback gets each field's upper-case name and returns the text to show. Any field other
    // than [SCORE] shows "7".
    auto fill = [&](const QString& name) { return name == "[SCORE]" ? score : QString("7"); };
    FillVariableFields(doc, fill);
    EXPECT_EQ(doc.toPlainText(), "Score: 12 of 7 and [open");
    // The value takes on the format of the field it replaces.
    EXPECT_EQ(FormatAt(doc, "12").fontWeight(), QFont::Bold);
    // Values of another length, then nothing: the fields stay findable.
    score = "12345";
    FillVariableFields(doc, fill);
    EXPECT_EQ(doc.toPlainText(), "Score: 12345 of 7 and [open");
    score = "";
    FillVariableFields(doc, fill);
    score = "3";
    FillVariableFields(doc, fill);
    EXPECT_EQ(doc.toPlainText(), "Score: 3 of 7 and [open");
    EXPECT_EQ(VariableFieldNames(doc), (QStringList{"[SCORE]", "[MAX[LEVEL]]"}));
}

int main(int argc, char** argv) {
    // Qt reads QT_QPA_PLATFORM when the application object is built, so it is set first. The
    // offscreen platform lets the tests load fonts and images without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
