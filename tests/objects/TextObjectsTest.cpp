// Text objects, articles and linked articles played by the main window on the
// offscreen platform: rich text with fields, links clicked with the mouse,
// bookmarks, the remembered scroll position, and the flow through a chain.
#include "objects/text/Articles.h"
#include "objects/text/QuarvelText.h"
#include "objects/text/SpecialWPRichText.h"
#include "support/Play.h"
#include "text/qt/RichTextDocument.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace qv;
using qvtest::Find;
using qvtest::Obj;
using qvtest::TPlay;

namespace {

std::string Pages(const std::string& one, const std::string& two = {}) {
    return "TITLE=Texts\r\nSCREENWIDTH=300\r\nSCREENHEIGHT=200\r\nLINKCOLOR=16711680\r\n"
           "NEWPAGE=One\r\nPAGECOLOR=16777215\r\n" +
           one + "NEWPAGE=Two\r\nPAGECOLOR=16777215\r\n" + two;
}

// Clicks the middle of the first character of `text` in a view.
void ClickText(TSpecialWPRichText* view, const QString& text) {
    const int at = static_cast<int>(view->document()->toPlainText().indexOf(text));
    ASSERT_GE(at, 0) << text.toStdString();
    QTextCursor cursor(view->document());
    cursor.setPosition(at);
    const QRect before = view->cursorRect(cursor);
    cursor.setPosition(at + 1);
    const QRect after = view->cursorRect(cursor);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint((before.left() + after.left()) / 2, before.center().y()));
}

std::string Paragraphs(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "Paragraph " + std::to_string(i) + " has a few words in it.\r\n\r\n";
    return text;
}

} // namespace

TEST(TextObjects, ShowRichTextWithFieldsThatFollowTheirVariables) {
    TPlay play(Pages(Obj(8, {"NAME=Label", "X=0", "Y=0", "W=300", "H=40",
                             "TEXT={\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Score: {\\b [Score]} of "
                             "[Max]\\par}"})));
    auto* label = Find<TQuarvelText>(play, "Label");
    ASSERT_TRUE(label && label->WPLabel());
    play.Run("SetVar \"Score\" \"42\"");
    play.Run("SetVar \"Max\" \"100\"");
    EXPECT_EQ(label->ShownText(), "Score: 42 of 100");
    play.Run("SetVar \"Score\" \"7\"");
    EXPECT_EQ(label->ShownText(), "Score: 7 of 100");
    // The field keeps the format of the reference.
    const QTextDocument* doc = label->WPLabel()->document();
    QTextCursor cursor(const_cast<QTextDocument*>(doc));
    cursor.setPosition(static_cast<int>(doc->toPlainText().indexOf("7")) + 1);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    // The label exists only while its page is shown.
    play.Run("GotoPage \"Two\"");
    play.Settle();
    EXPECT_FALSE(label->WPLabel());
    EXPECT_EQ(label->ShownText(), "Score: 7 of 100");
}

TEST(TextObjects, ALinkRunsItsActionAndNamesItsText) {
    TPlay play(Pages(Obj(8, {"NAME=Label", "X=0", "Y=0", "W=300", "H=40",
                             "TEXT={\\rtf1 Press {\\uldb here}{\\v SetVar \"Log\" \"one\"\\par "
                             "SetVar \"Log2\" \"two\"} or {\\uldb there}{\\v :Chapter2}.}"})));
    auto* label = Find<TQuarvelText>(play, "Label");
    ASSERT_TRUE(label && label->WPLabel());
    // The link colour of the publication.
    QTextCursor cursor(label->WPLabel()->document());
    cursor.setPosition(8);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0, 0, 255));

    ClickText(label->WPLabel(), "here");
    play.Settle();
    EXPECT_EQ(play.Var("HyperlinkClickedText"), "here");
    EXPECT_EQ(play.Var("Log"), "one");
    EXPECT_EQ(play.Var("Log2"), "two");
    // Text that is no link does nothing.
    ClickText(label->WPLabel(), "Press");
    play.Settle();
    EXPECT_EQ(play.Var("HyperlinkClickedText"), "here");
}

TEST(TextObjects, ArticlesShowCaretCodeFilesAndJumpToBookmarks) {
    const std::string article = "^CTitle^c\r\n\r\n^Bbold^b and ^F14big^f, a caret ^^.\r\n\r\n"
                                "See ^Lchapter two=:Chapter2^l.\r\n\r\n" +
                                Paragraphs(30) + "^MChapter2^m is here.\r\n\r\n" + Paragraphs(10);
    TPlay play(Pages(Obj(2, {"NAME=Art", "X=0", "Y=0", "W=300", "H=120", "FILENAME=story.txt",
                             "ALLOWCOPY=Yes"})),
               {{"story.txt", article}});
    auto* art = Find<TQuarvelArticle>(play, "Art");
    ASSERT_TRUE(art && art->Article());
    QTextDocument* doc = art->Article()->document();
    EXPECT_TRUE(doc->toPlainText().startsWith("Title\nbold and big, a caret ^."));
    EXPECT_EQ(doc->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextCursor cursor(doc);
    cursor.setPosition(static_cast<int>(doc->toPlainText().indexOf("big")) + 1);
    EXPECT_DOUBLE_EQ(cursor.charFormat().fontPointSize(), 14);

    QScrollBar* bar = art->Article()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    ClickText(art->Article(), "chapter two");
    play.Settle();
    EXPECT_EQ(play.Var("HyperlinkClickedText"), "chapter two");
    EXPECT_GT(bar->value(), 0);
    // The bookmark is at the top of the view.
    const int mark = FindBookmark(*doc, "Chapter2");
    cursor.setPosition(mark);
    EXPECT_LT(std::abs(art->Article()->cursorRect(cursor).top()), 20);

    // Leaving and entering the page keeps the place; a refresh starts at the top.
    const int kept = bar->value();
    play.Run("GotoPage \"Two\"");
    play.Settle();
    EXPECT_FALSE(art->Article());
    play.Run("GotoPage \"One\"");
    play.Settle();
    ASSERT_TRUE(art->Article());
    EXPECT_EQ(art->Article()->verticalScrollBar()->value(), kept);
    TObjMessageEvent refresh(kOmRefresh);
    QCoreApplication::sendEvent(art, &refresh);
    EXPECT_EQ(art->Article()->verticalScrollBar()->value(), 0);

    // Copying leaves the link target out.
    art->Article()->selectAll();
    EXPECT_NE(art->SelectedText().find("See chapter two."), std::string::npos);
    EXPECT_EQ(art->SelectedText().find(":Chapter2"), std::string::npos);
}

TEST(TextObjects, LinkedArticlesFlowOneTextThroughTheirBoxes) {
    const std::string shortText = "Only a line.";
    const std::string longText = Paragraphs(4) + "^MTarget^m here.\r\n\r\n" + Paragraphs(36);
    auto boxes = [](const std::string& file, const std::string& prefix, bool secondOnPageTwo) {
        std::string one, two;
        for (int i = 1; i <= 3; ++i) {
            const std::string o =
                Obj(24, {"NAME=" + prefix + std::to_string(i), "X=" + std::to_string((i - 1) * 100),
                         "Y=0", "W=95", "H=90", "FILENAME=" + file});
            (secondOnPageTwo && i == 2 ? two : one) += o;
        }
        return std::make_pair(one, two);
    };
    const auto a = boxes("short.txt", "S", false);
    const auto b = boxes("Long.TXT", "L", true);
    TPlay play(Pages(a.first + b.first, a.second + b.second),
               {{"short.txt", shortText}, {"long.txt", longText}});
    auto* s1 = Find<TQuarvelLinkedArticle>(play, "S1");
    auto* s2 = Find<TQuarvelLinkedArticle>(play, "S2");
    auto* s3 = Find<TQuarvelLinkedArticle>(play, "S3");
    ASSERT_TRUE(s1 && s2 && s3);
    EXPECT_EQ(s1->LinkNext, s2);
    EXPECT_EQ(s3->LinkPrev, s2);
    EXPECT_EQ(s1->Piece().toPlainText(), "Only a line.");
    EXPECT_TRUE(s2->Piece().isEmpty());
    EXPECT_TRUE(s3->Piece().isEmpty());

    // A long text fills each box and goes on in the next, across pages. The
    // chain runs in page order: L1 and L3 on the first page, then L2.
    auto* l1 = Find<TQuarvelLinkedArticle>(play, "L1");
    auto* l2 = Find<TQuarvelLinkedArticle>(play, "L2");
    auto* l3 = Find<TQuarvelLinkedArticle>(play, "L3");
    ASSERT_TRUE(l1 && l2 && l3);
    EXPECT_EQ(l1->LinkNext, l3); // chained by file name, without case
    EXPECT_EQ(l3->LinkNext, l2);
    const QString p1 = l1->Piece().toPlainText(), p2 = l3->Piece().toPlainText(),
                  p3 = l2->Piece().toPlainText();
    EXPECT_FALSE(p1.isEmpty());
    EXPECT_FALSE(p2.isEmpty());
    EXPECT_FALSE(p3.isEmpty());
    // Nothing lost or shown twice: the boxes hold the start of the text in order.
    QTextDocument whole;
    LoadTextFile(whole, longText, "long.txt");
    const QString all = whole.toPlainText();
    EXPECT_TRUE(all.startsWith(p1));
    EXPECT_TRUE(all.mid(p1.size()).startsWith(p2));
    EXPECT_TRUE(all.mid(p1.size() + p2.size()).startsWith(p3));
    EXPECT_LT(p1.size() + p2.size() + p3.size(), all.size()); // the rest is not shown
    // What a shown box holds fits it.
    ASSERT_TRUE(l1->Article());
    EXPECT_LE(l1->Article()->document()->size().height(), l1->height());
    EXPECT_FALSE(l2->Article()); // its page is not shown
    // A bookmark in a box on another page shows that page.
    ASSERT_TRUE(p3.contains("Target")) << p1.size() << " " << p2.size();
    EXPECT_TRUE(l1->JumpTo("Target"));
    play.Settle();
    ASSERT_TRUE(l2->Article());
    EXPECT_EQ(l2->Article()->document()->toPlainText().trimmed().toStdString(),
              p3.trimmed().toStdString());
    play.Run("GotoPage \"One\"");
    play.Settle();

    // A wider first box takes more text; the requests are coalesced.
    const QString before = p1;
    l1->resize(200, 90);
    l1->resize(290, 90);
    play.Settle();
    EXPECT_GT(l1->Piece().toPlainText().size(), before.size());
    EXPECT_TRUE(all.mid(l1->Piece().toPlainText().size()).startsWith(l3->Piece().toPlainText()));
}

// A chain flows again when a field's value changes length (one of the same
// length is filled in place), and takes a new file or font as one whole,
// whichever box a script names.
TEST(TextObjects, LinkedChainsFollowFieldFileAndFontChanges) {
    std::string boxes;
    for (int i = 1; i <= 2; ++i)
        boxes += Obj(24, {"NAME=B" + std::to_string(i), "X=" + std::to_string((i - 1) * 100), "Y=0",
                          "W=95", "H=90", "FILENAME=a.txt"});
    TPlay play(Pages(boxes), {{"a.txt", "Start [Word] " + Paragraphs(12)},
                              {"b.txt", "Other text. " + Paragraphs(12)}});
    play.Run("SetVar \"Word\" \"x\"");
    auto* b1 = qvtest::Find<TQuarvelLinkedArticle>(play, "B1");
    auto* b2 = qvtest::Find<TQuarvelLinkedArticle>(play, "B2");
    ASSERT_TRUE(b1 && b2);
    auto pieces = [&] {
        return std::make_pair(b1->Piece().toPlainText(), b2->Piece().toPlainText());
    };
    const auto first = pieces();
    ASSERT_TRUE(first.first.startsWith("Start x ")) << first.first.left(40).toStdString();

    play.Run("SetVar \"Word\" \"y\""); // same length: in place
    EXPECT_EQ(b1->Article()->document()->toPlainText().left(8), "Start y ");
    EXPECT_EQ(pieces().first.size(), first.first.size());

    play.Run("SetVar \"Word\" \"one two three four five six seven\"");
    play.Settle();
    const auto longer = pieces();
    EXPECT_TRUE(longer.first.startsWith("Start one two three")) << longer.first.toStdString();
    EXPECT_NE(longer.second, first.second); // the rest moved on to the next box

    play.Run("SetObjectFileName \"B2\" \"b.txt\"");
    play.Settle();
    EXPECT_EQ(b1->TextFile, "b.txt");
    EXPECT_TRUE(pieces().first.startsWith("Other text."));
    EXPECT_FALSE(pieces().second.isEmpty());
    EXPECT_EQ(b2->Article()->document()->toPlainText().trimmed(), pieces().second.trimmed());

    const int before = pieces().first.size();
    play.Run("SetObjectFont \"B2\" \"\" \"\" \"24\" \"\"");
    play.Settle();
    EXPECT_EQ(b1->font(), b2->font());
    EXPECT_TRUE(b1->OverrideFont);
    EXPECT_LT(pieces().first.size(), before); // bigger letters, less in a box
}

// The object below the label gets the presses its text has no use for, so a
// draggable text can be dragged by its text; links keep theirs.
TEST(TextObjects, PressesOutsideLinksReachTheObject) {
    TPlay play(
        Pages(Obj(8, {"NAME=Label", "X=0", "Y=0", "W=300", "H=40", "DRAGMODE=1",
                      "TEXT={\\rtf1 Drag me or {\\uldb there}{\\v SetVar \"Log\" \"x\"}}"})));
    auto* label = Find<TQuarvelText>(play, "Label");
    ASSERT_TRUE(label && label->WPLabel());
    struct TCounter : QObject {
        int Presses = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            Presses += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter;
    label->installEventFilter(&counter);
    ClickText(label->WPLabel(), "Drag");
    EXPECT_EQ(counter.Presses, 1);
    ClickText(label->WPLabel(), "there");
    play.Settle();
    EXPECT_EQ(counter.Presses, 1);
    EXPECT_EQ(play.Var("Log"), "x");
}

// With the font override every character takes the object's font name and
// size and gains its style; without it the file's own fonts stay.
TEST(TextObjects, ArticlesOverrideTheFontsOfTheirFile) {
    const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs40 {\\b bold} "
                            "{\\i italic}\\par [Name]}";
    TPlay play(Pages(Obj(2, {"NAME=Over", "X=0", "Y=0", "W=300", "H=90", "FILENAME=a.rtf",
                             "OVERRIDEFONT=Yes", "FONT=Arial", "FONTSIZE=9", "FONTSTYLE=2"}) +
                     Obj(2, {"NAME=Own", "X=0", "Y=100", "W=300", "H=90", "FILENAME=a.rtf"})),
               {{"a.rtf", rtf}});
    play.Run("SetVar \"Name\" \"Ann\"");
    auto formatAt = [](TBaseArticle* article, const QString& text) {
        QTextDocument* doc = article->Article()->document();
        QTextCursor cursor(doc);
        cursor.setPosition(static_cast<int>(doc->toPlainText().indexOf(text)) + 1);
        return cursor.charFormat();
    };
    auto* over = Find<TQuarvelArticle>(play, "Over");
    auto* own = Find<TQuarvelArticle>(play, "Own");
    ASSERT_TRUE(over && over->Article() && own && own->Article());
    const QTextCharFormat bold = formatAt(over, "bold");
    EXPECT_EQ(bold.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_DOUBLE_EQ(bold.fontPointSize(), 9);
    EXPECT_EQ(bold.fontWeight(), QFont::Bold); // its own style stays
    EXPECT_TRUE(bold.fontItalic());            // and gains the object's
    EXPECT_EQ(formatAt(own, "bold").fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_DOUBLE_EQ(formatAt(own, "bold").fontPointSize(), 20);
    // Fields in a file follow their variables too.
    EXPECT_TRUE(own->Article()->document()->toPlainText().endsWith("Ann"));
    play.Run("SetVar \"Name\" \"Bob\"");
    EXPECT_TRUE(own->Article()->document()->toPlainText().endsWith("Bob"));
}
