// The search across pages: matches in captions, texts, entry fields, list
// items and the text files that page actions open, one after another, then
// the not-found box and a fresh start.
#include "common/TextUtils.h"
#include "dialogs/FindForm.h"
#include "objects/text/Articles.h"
#include "objects/text/QuarvelText.h"
#include "support/Play.h"
#include "support/TempDir.h"
#include "system/PathMap.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qv;
using qvtest::Lines;
using qvtest::Obj;
using qvtest::TPlay;

namespace {

// Three pages of searchable objects: page One has a caption "Find apples", a label without a match
// and a hidden object that does contain "apple", page Two has a field and a list, and page Three
// opens a text window on `notes` when it is entered.
std::string Fruit(const std::string& notes) {
    return "TITLE=Fruit\r\nSCREENWIDTH=300\r\nSCREENHEIGHT=200\r\nSHOWERRORS=No\r\n"
           "L_OK=OK\r\nL_FINDTITLE=Find\r\nL_FINDERROR=Search text not found.\r\n"
           "L_FINDPROMPT=Text:\r\nL_FINDFIRST=First\r\nL_FINDNEXT=Next\r\nL_CLOSE=Close\r\n"
           "NEWPAGE=One\r\n" +
           Obj(3, {"NAME=Go", "X=10", "Y=10", "W=100", "H=30", "TEXT=Find apples"}) +
           Obj(8, {"NAME=Label", "X=10", "Y=50", "W=200", "H=20", "TEXT=no fruit here"}) +
           Obj(3, {"NAME=Hidden", "X=10", "Y=80", "W=100", "H=30", "TEXT=apple", "VISIBLE=No"}) +
           "NEWPAGE=Two\r\n" +
           Obj(9, {"NAME=Field", "X=10", "Y=10", "W=200", "H=24", "TEXT=one apple, two APPLES"}) +
           Obj(10, {"NAME=List", "X=10", "Y=50", "W=100", "H=80",
                    "TEXT=" + Lines({"pear", "crab apple", "plum"})}) +
           "NEWPAGE=Three\r\nPGENTERACTION=TextWindow \"Notes\" \"10\" \"10\" \"200\" \"100\" \"" +
           notes + "\" \"\"\r\n";
}

// Each query box is recorded by its text and answered with 1, so a not-found box closes without
// anyone clicking it.
struct TFindPlay : TPlay {
    explicit TFindPlay(const std::string& notes) : TPlay(Fruit(notes)) {
        SetQueryResponder([this](const TQueryRequest& r) {
            Boxes.push_back(r.Text);
            return 1;
        });
    }
    // Dereferences the search's window, so it may only be called after a search has created one.
    TFindForm& Window() { return *Form->Search().Window(); }
    // Reports a match as "file@pos" for a matched file, "name@pos" for an object, or "none".
    std::string Where() {
        TFindForm& w = Window();
        if (!w.MatchedFile().empty())
            return "file@" + std::to_string(w.MatchedPos());
        if (!w.MatchedObject())
            return "none";
        return w.MatchedObject()->Name() + "@" + std::to_string(w.MatchedPos());
    }
    std::vector<std::string> Boxes;
};

} // namespace

TEST(Find, MatchesFollowOneAnotherAcrossThePagesThenStartOver) {
    qvtest::TTempDir dir;
    dir.Write("notes.txt", "Nothing here.\r\nApple crumble, apple pie.");
    TFindPlay play(HostToWindowsPath(dir / "notes.txt"));
    play.Run("FindFirst \"apple\" \"All\"");
    // The hidden object is skipped and the caption match has position -1. "one apple, two APPLES"
    // matches at 4 and 15 regardless of case, and List@1 is the row "crab apple". In "Nothing
    // here.\r\nApple crumble, apple pie." the line break counts as one character: the first Apple
    // is at 13 + 1 = 14, and the next match is 15 characters later, at 29.
    const std::vector<std::pair<std::string, int>> expected = {
        {"Go@-1", 1},  {"Field@4", 2}, {"Field@15", 2},
        {"List@1", 2}, {"file@14", 3}, {"file@29", 3}, // places in the text as shown
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(play.Where(), expected[i].first);
        EXPECT_EQ(play->CurrentPage(), expected[i].second);
        // The selection keeps the field's own case.
        if (expected[i].first == "Field@15") {
            auto* line = play.Window().MatchedObject()->findChild<QLineEdit*>();
            EXPECT_EQ(line->selectedText(), "APPLE");
        }
        if (expected[i].first == "List@1") {
            EXPECT_EQ(play.Window().MatchedObject()->findChild<QListWidget*>()->currentRow(), 1);
        }
        // No box appears while matches remain.
        EXPECT_TRUE(play.Boxes.empty());
        play.Run("FindNext");
    }
    // Past the last match: the box says so, and the next search starts over.
    EXPECT_EQ(play.Boxes, std::vector<std::string>{"Search text not found."});
    // After the not-found box, the search is no longer underway, so FindNext starts over from the
    // first match on page One.
    EXPECT_FALSE(play.Window().SearchUnderway());
    play.Run("FindNext");
    EXPECT_EQ(play.Where(), "Go@-1");
    EXPECT_EQ(play->CurrentPage(), 1);
}

TEST(Find, ScopesAndTheirErrors) {
    TFindPlay play("");
    struct TCase {
        const char* Script;
        const char* Where;
        const char* LastError;
        size_t Boxes;
    } cases[] = {
        {"FindFirst \"apple\" \"Two\"", "Field@4", "", 0},
        {"FindFirst \"fruit\" \"\"", "Label@3", "", 0},    // the page on screen
        {"FindFirst \"pear\" \"Current\"", "none", "", 1}, // page One has none
        {"FindFirst \"plum\" \"One|Nowhere|Two\"", "none", "\"Nowhere\"||This page does not exist.",
         0},
        {"FindFirst \"p*m\" \"two\"", "List@2", "", 0}, // wildcards
        {"FindFirst \"*\" \"All\"", "none", "", 1},     // nothing to look for
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        // Every case starts on page One with LastError and the recorded boxes cleared.
        play->ChangePage(1, false);
        play->Vars().SetVariable("LastError", "");
        play.Boxes.clear();
        play.Run(c.Script);
        EXPECT_EQ(play.Where(), c.Where);
        EXPECT_EQ(play.Var("LastError"), c.LastError);
        EXPECT_EQ(play.Boxes.size(), c.Boxes);
    }
}

TEST(Find, TheFindWindowSearchesWhatIsTyped) {
    TFindPlay play("");
    // FindNext before any search finds no window and does nothing.
    play.Run("FindNext"); // no window yet: nothing happens
    EXPECT_EQ(play->Search().Window(), nullptr);
    play.Run("Find \"All\"");
    TFindForm& window = play.Window();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Find");
    auto* edit = window.findChild<QLineEdit*>("SearchEdit");
    auto* first = window.findChild<QPushButton*>("FindBtn");
    auto* next = window.findChild<QPushButton*>("NextBtn");
    // First stays disabled until text is typed, and Next until a search has run.
    EXPECT_FALSE(first->isEnabled());
    QTest::keyClicks(edit, "crab");
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(play.Where(), "List@1");
    EXPECT_TRUE(next->isEnabled());
    window.findChild<QPushButton*>("CloseBtn")->click();
    EXPECT_FALSE(window.isVisible());
    // Closing keeps the search: Find shows the last text again.
    play.Run("Find \"All\"");
    // Reopening shows the last search text, in upper case.
    EXPECT_EQ(edit->text(), "CRAB");
}

TEST(Find, WildcardsMatchRunsOfAnyCharacters) {
    struct TCase {
        const char* Text;
        const char* Pattern;
        size_t From, Pos, Len;
    } cases[] = {
        {"Apple pie", "PIE", 0, 6, 3},
        {"Apple pie", "a*e", 0, 0, 5},
        {"Apple pie", "a*e", 1, std::string::npos, 0},
        {"Apple pie", "*pie", 0, 6, 3},
        {"Apple pie", "p*i*", 0, 1, 7},
        {"Apple pie", "", 0, std::string::npos, 0},
        {"Apple pie", "**", 0, std::string::npos, 0},
        {"Apple pie", "x*pie", 0, std::string::npos, 0},
        {"Apple pie", "pie", 42, std::string::npos, 0},
    };
    for (const TCase& c : cases) {
        const TTextHit hit = FindWildcard(c.Text, c.Pattern, c.From);
        EXPECT_EQ(hit.Pos, c.Pos) << c.Pattern << " from " << c.From;
        // Len is only checked when a match was found.
        if (hit.Pos != std::string::npos) {
            EXPECT_EQ(hit.Len, c.Len) << c.Pattern;
        }
    }
}

TEST(Find, MatchesInRichTextAreSelectedThere) {
    qvtest::TTempDir dir;
    // The RTF file holds "apple" in bold on page Story; the search moves to page 2 and selects it
    // in the article's own case.
    dir.Write("story.rtf", "{\\rtf1\\ansi Once upon a time \\b an apple\\b0  fell.\\par}");
    TPlay articles("TITLE=A\r\nSCREENWIDTH=300\r\nSCREENHEIGHT=200\r\nSHOWERRORS=No\r\n"
                   "NEWPAGE=First\r\nNEWPAGE=Story\r\n" +
                   Obj(2, {"NAME=Tale", "X=10", "Y=10", "W=250", "H=150",
                           "FILENAME=" + HostToWindowsPath(dir / "story.rtf")}));
    articles.Run("FindFirst \"APPLE\" \"All\"");
    TFindForm& window = *articles->Search().Window();
    ASSERT_NE(window.MatchedObject(), nullptr);
    EXPECT_EQ(window.MatchedObject()->Name(), "Tale");
    EXPECT_EQ(articles->CurrentPage(), 2);
    auto* tale = qobject_cast<TBaseArticle*>(window.MatchedObject());
    ASSERT_NE(tale->Article(), nullptr);
    EXPECT_EQ(tale->Article()->textCursor().selectedText(), "apple");

    // A match in a label's text is also selected in the label's text cursor.
    TFindPlay play("");
    play.Run("FindFirst \"fruit\" \"\"");
    auto* label = qobject_cast<TQuarvelText*>(play.Window().MatchedObject());
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->WPLabel(), nullptr);
    EXPECT_EQ(label->WPLabel()->textCursor().selectedText(), "fruit");
}

TEST(Find, TextFilesNamedBehindLinksAreSearchedToo) {
    qvtest::TTempDir dir;
    dir.Write("hidden.rtf", "{\\rtf1\\ansi A secret recipe.\\par}");
    const std::string file = HostToWindowsPath(dir / "hidden.rtf");
    // Backslashes in RTF text are written doubled.
    std::string escaped;
    for (const char c : file)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    TPlay linked("TITLE=L\r\nSCREENWIDTH=300\r\nSCREENHEIGHT=200\r\nSHOWERRORS=No\r\n"
                 "NEWPAGE=Only\r\n" +
                 Obj(8, {"NAME=Teaser", "X=10", "Y=10", "W=250", "H=60",
                         "TEXT={\\rtf1\\ansi Read {\\uldb more}{\\v TextWindow \"R\" \"0\" \"0\" "
                         "\"100\" \"100\" \"" +
                             escaped + "\" \"\"}.\\par}"}));
    linked.Run("FindFirst \"recipe\" \"\"");
    TFindForm& window = *linked->Search().Window();
    // The file behind the link's hidden command is searched, and the match reports the name
    // upper-cased; "recipe" starts at 9 in "A secret recipe.".
    EXPECT_EQ(window.MatchedFile(), AnsiUpperCase(file));
    EXPECT_EQ(window.MatchedPos(), 9);
}
