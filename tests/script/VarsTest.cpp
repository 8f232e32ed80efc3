/*
 * Tests TVarStore, the variable store behind scripts, against a fake window host, together with
 * the date helpers and the TVarStringList table. TFakeHost answers page and window questions with
 * fixed values and records every change announcement, shown error and window request, so tests can
 * check side effects as well as stored values. The fixture resets the global FormatSettings before
 * and after each test, because assigning DecimalSymbol changes them for everything that formats
 * numbers afterwards. Reads go through GetVariable or SubstituteVariables, which resolve bracketed
 * references, character codes and system variables alike.
 */
#include "script/Vars.h"
#include "script/DateTime.h"
#include "store/EmbeddedStore.h"
#include "support/FileSizeLimit.h"
#include "support/HandStore.h"
#include "support/TempDir.h"
#include "system/PathMap.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qv;

namespace {

// Records what the store asks of the window and answers like a small one.
class TFakeHost : public IVarHost {
public:
    // Each NotifyVariableChanged call in order, as name and value; the store passes names
    // upper-cased in brackets.
    std::vector<std::pair<std::string, std::string>> Changes;
    std::vector<std::string> Errors;
    // Window requests, written as "move left,top" or "order name", so a single vector keeps their
    // order.
    std::vector<std::string> Calls;
    // WindowLeft reads 10 from this rect, and a move keeps its top of 20.
    TRect Window{10, 20, 800, 600};
    // The order WindowOrder reads; assigning the same value again makes no call.
    std::string Order = "Normal";

    void NotifyVariableChanged(const std::string& name, const std::string& value) override {
        Changes.emplace_back(name, value);
    }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    int PageCount() override { return 5; }
    int CurrentPageIndex() override { return 3; }
    std::string PageTitle() override { return "Third"; }
    TRect WindowRect() override { return Window; }
    void MoveWindow(int left, int top) override {
        Calls.push_back("move " + std::to_string(left) + "," + std::to_string(top));
    }
    std::string WindowOrder() override { return Order; }
    void SetWindowOrder(const std::string& order) override { Calls.push_back("order " + order); }
    // ScreenColors reads this as 2^4 = 16.
    int ScreenBitsPerPixel() override { return 4; }
};

class Vars : public ::testing::Test {
protected:
    TFakeHost Host;
    TVarStore Store{&Host};

    void SetUp() override { FormatSettings() = TFormatSettings{}; }
    void TearDown() override { FormatSettings() = TFormatSettings{}; }
    std::string Get(std::string_view name) { return Store.GetVariable(name); }
    std::string LastError() { return Get("LastError"); }
};

} // namespace

TEST_F(Vars, Substitution) {
    // Names are matched without case, and a leading space is part of a name, so "[ b]" and "[b]"
    // differ.
    for (auto [name, value] : {std::pair{"Price", "9.99"},
                               {"abc", "ABC"},
                               {"z", "3"},
                               {"File3", "third"},
                               {"x0", "zero"},
                               {" b", "spaced"},
                               {"y", "[abc]"}})
        Store.SetVariable(name, value);
    struct TCase {
        const char* Text;
        bool Numeric, NameOnly;
        std::string Want;
    };
    // [#n] inserts the character with code n; an empty or non-numeric code gives a NUL byte, and
    // 300 is held to 255. The expected string gives its length, 7, because it holds NULs. A "]"
    // with no opening bracket ends the output, and an unclosed "[" drops the rest. Inner
    // references resolve first, so with z = 3 "[File[z]]" reads File3, and NameOnly returns that
    // name instead of its value. Numeric mode reads unknown names as 0.
    const TCase cases[] = {
        {"[Unknown]", false, false, ""},
        {"[Unknown]", true, false, "0"},
        {"Total: [#36][Price]", false, false, "Total: $9.99"},
        {"[#]|[#x]|[#300]|[#-4]", false, false, std::string("\0|\0|\xFF|\0", 7)},
        {"[#13][#34][#91]x[#93]", false, false, "\r\"[x]"},
        {"a]b", false, false, "a"},
        {"x[abc", false, false, "x"},
        {"x[a[abc", false, false, "x"},
        {"[]abc]", false, false, "ABC"},
        {"[File[z]]", false, false, "third"},
        {"[File[z]]", false, true, "File3"},
        {"[x[i]]", true, false, "zero"}, // an unknown index reads as 0
        {"[SCORE][score]", true, false, "00"},
        {"[ABC] and [ b] not [b]", false, false, "ABC and spaced not "},
        {"[y]", false, false, "[abc]"}, // values are not substituted again
        {"no references at all", false, false, "no references at all"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Store.SubstituteVariables(c.Text, c.Numeric, c.NameOnly), c.Want);
    }
}

TEST_F(Vars, NormalizeVarName) {
    // The result has one outer pair of brackets, and only missing ones are added; an unbalanced
    // inner "[" is closed, so "a[b" becomes "[a[b]]". Empty input stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},      {"x", "[x]"},      {"x[i]", "[x[i]]"}, {"[x", "[x]"},
        {"x]", "[x]"}, {"[a]]", "[[a]]"}, {"a[b", "[a[b]]"},  {"[x]", "[x]"},
    };
    for (auto [in, want] : cases)
        EXPECT_EQ(TVarStore::NormalizeVarName(in), want) << in;
}

TEST_F(Vars, AssignmentAnnouncesRemovesAndRefuses) {
    // Announcements carry the name upper-cased in brackets. References inside a name resolve
    // first, so "[File[z]]" stores File3.
    Store.SetVariable("Score", "10");
    Store.SetVariable("[sc[#79]re]", "10"); // the same value: nothing to announce
    Store.SetVariable("z", "3");
    Store.SetVariable("[File[z]]", "x");
    EXPECT_EQ(Get("File3"), "x");
    EXPECT_EQ(Get("[SCORE]"), "10");
    // Emptying an untyped variable removes it and still announces the empty value.
    Store.SetVariable("score", "");
    EXPECT_EQ(Store.Globals().Find("Score"), nullptr);
    EXPECT_EQ(Host.Changes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"[SCORE]", "10"}, {"[Z]", "3"}, {"[FILE3]", "x"}, {"[SCORE]", ""}}));

    Host.Changes.clear();
    // PageTitle is answered by the host, so assigning it changes nothing. The refusal goes to
    // LastError, whose change is the only announcement.
    Store.SetVariable("PageTitle", "new");
    EXPECT_EQ(Get("PageTitle"), "Third");
    EXPECT_EQ(LastError(), "Cannot modify value of read-only global variable [PageTitle].");
    EXPECT_EQ(Host.Errors.size(), 1u); // shown at once: errors are on
    ASSERT_EQ(Host.Changes.size(), 1u);
    EXPECT_EQ(Host.Changes[0].first, "[LASTERROR]");

    // SetLastErrorText reaches the host only with ShowErrors on and SuppressErrorDisplay off, and
    // an empty text is not shown.
    Store.ShowErrors = false;
    Store.SetLastErrorText("quiet");
    Store.ShowErrors = true;
    Store.SuppressErrorDisplay = true;
    Store.SetLastErrorText("also quiet");
    Store.SuppressErrorDisplay = false;
    Store.SetLastErrorText("");
    EXPECT_EQ(Host.Errors.size(), 1u);
    EXPECT_EQ(LastError(), "");
}

TEST_F(Vars, TypedVariables) {
    // Type names are trimmed and compared without case, and a defined Integer starts at 0.
    // Globals().ConversionFailed records a rejected assignment.
    ASSERT_TRUE(Store.DefineVariable("n", " integer ", "", false));
    EXPECT_EQ(Get("n"), "0");
    Store.SetVariable("n", "abc");
    EXPECT_EQ(Get("n"), "0");
    EXPECT_EQ(LastError(), "\"abc\" is not a valid integer value.");
    EXPECT_TRUE(Store.Globals().ConversionFailed);
    Store.SetVariable("n", "7");
    EXPECT_EQ(Get("n"), "7");
    Store.SetVariable("n", "");
    EXPECT_EQ(Get("n"), "0"); // a defined variable is never removed
    EXPECT_EQ(Store.GetVariableType("N"), kVarInteger);

    struct TCase {
        const char* Type;
        const char* Format;
        const char* Assigned;
        const char* Stored;
    };
    // Currency keeps two decimals and reads "," as the decimal separator: "1,5" gives 1.50, and
    // "$1,234" gives 1.234 rounded to 1.23. A Decimal takes its places from the format, or two
    // when the format is no number. Boolean stores True or False, and a Date is re-written in its
    // format, reading "-" or "\" as separators.
    const TCase cases[] = {
        {"Currency", "", "1,5", "1.50"},
        {"Currency", "", "$1,234", "1.23"},  // "$" dropped, "," read as the separator
        {"Currency", "", "1.234,5", "0.00"}, // two separators: no number
        {"Decimal", "3", "2.5", "2.500"},
        {"Decimal", "x", "2.5", "2.50"},
        {"Boolean", "", "yes", "True"},
        {"Boolean", "", "UnChecked", "False"},
        {"Date", "dd/mm/yyyy", "25-12-2003", "25/12/2003"},
        {"Date", "yyyy-mm-dd", "2003\\12\\25", "2003-12-25"},
        {"String", "", "as is", "as is"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Assigned);
        // Emptying t and defining it Undefined makes it untyped, so each case defines it afresh
        // instead of converting the previous case's value.
        Store.SetVariable("t", "");
        Store.DefineVariable("t", "Undefined", "", false);
        ASSERT_TRUE(Store.DefineVariable("t", c.Type, c.Format, false));
        Store.SetVariable("t", c.Assigned);
        EXPECT_EQ(Get("t"), c.Stored);
    }

    // Numbers too long for a short buffer are written out all the same.
    Store.DefineVariable("big", "Currency", "", false);
    // "-1" followed by 130 zeros is 132 characters, and ".00" brings it to 135.
    Store.SetVariable("big", "-1" + std::string(130, '0'));
    const std::string big = Get("big");
    EXPECT_EQ(big.size(), 135u);
    EXPECT_EQ(big.substr(0, 18), "-10000000000000000");
    EXPECT_EQ(big.substr(big.size() - 3), ".00");

    Store.DefineVariable("b", "Boolean", "", false);
    Store.SetVariable("b", "True");
    Store.SetVariable("b", "maybe");
    EXPECT_EQ(Get("b"), "True");
    EXPECT_EQ(LastError(), "\"maybe\" is not a valid boolean value.");
}

TEST_F(Vars, DefineVariableRules) {
    // An unknown type, Undefined on a missing name, a built-in global and a definition identical
    // to the current one all return false here.
    EXPECT_FALSE(Store.DefineVariable("v", "Float", "", false));
    EXPECT_EQ(LastError(), "\"Float\" is not a valid variable type.");
    EXPECT_FALSE(Store.DefineVariable("v", "Undefined", "", false)); // creates nothing
    EXPECT_EQ(Store.Globals().Find("v"), nullptr);
    EXPECT_FALSE(Store.DefineVariable("PageTitle", "String", "", false));
    EXPECT_EQ(LastError(), "Cannot change the type of global variable \"[PageTitle]\".");
    Store.SetLastErrorText(""); // removes it, so it counts as new below
    EXPECT_FALSE(Store.DefineVariable("LastError", "String", "", false));

    Store.SetVariable("price", "7");
    // Changing the type converts the current value: "7" becomes the Currency "7.00", and Boolean
    // then rejects "7.00" and falls back to its initial "False".
    ASSERT_TRUE(Store.DefineVariable("price", "Currency", "", false));
    EXPECT_EQ(Get("price"), "7.00");
    EXPECT_FALSE(Store.DefineVariable("price", "currency", "", false)); // nothing differs
    ASSERT_TRUE(Store.DefineVariable("price", "Boolean", "", false));
    EXPECT_EQ(Get("price"), "False"); // "7.00" is no truth word: the initial value

    ASSERT_TRUE(Store.DefineVariable("d", "Date", "dd/mm/yyyy", false));
    Store.SetVariable("d", "31/12/1999");
    // A new Date format re-writes the stored date in that format.
    ASSERT_TRUE(Store.DefineVariable("d", "Date", "yyyy-mm-dd", false));
    EXPECT_EQ(Get("d"), "1999-12-31");

    ASSERT_TRUE(Store.DefineVariable("d", "Undefined", "", false));
    Store.SetVariable("d", "");
    EXPECT_EQ(Store.Globals().Find("d"), nullptr); // untyped again, so emptying removes it
}

// LastError exists once an error happened, and then its type may change
// like any variable's. A value it cannot take leaves it as it was; reporting
// that through LastError itself would never end.
TEST_F(Vars, TypedLastErrorKeepsItsValueOnFailedConversion) {
    // The failed Integer assignment creates LastError with a message. Typing LastError as Boolean
    // then turns that message, which is no truth word, into False.
    ASSERT_TRUE(Store.DefineVariable("n", "Integer", "", false));
    Store.SetVariable("n", "abc");
    ASSERT_TRUE(Store.DefineVariable("LastError", "Boolean", "", false));
    EXPECT_EQ(LastError(), "False");
    Store.Globals().ConversionFailed = false;

    // Converting the new message fails, yet that failure is not reported into LastError again, so
    // it stays False while ConversionFailed is set.
    Store.SetVariable("n", "xyz"); // the message is no truth word
    EXPECT_EQ(LastError(), "False");
    EXPECT_TRUE(Store.Globals().ConversionFailed);
    Store.SetLastErrorText(""); // a typed LastError is never removed
    EXPECT_EQ(LastError(), "False");
    Store.SetLastErrorText("yes");
    EXPECT_EQ(LastError(), "True");
    EXPECT_EQ(Get("n"), "0");
}

TEST_F(Vars, LocalScopes) {
    Store.SetVariable("g", "global");
    // Defining a local returns true even as Undefined, and its record shadows the global of that
    // name; Globals().Find still sees the global value.
    ASSERT_TRUE(Store.DefineVariable("g", "Undefined", "", true)); // a local always has a record
    Store.SetVariable("g", "local");
    EXPECT_EQ(Get("g"), "local");
    EXPECT_EQ(Store.Globals().Find("g")->Value, "global");

    // PushLocalScope hands back the caller's locals and starts an empty scope. PopLocalScope must
    // be given them back; this drops the inner locals and makes the caller's g visible again.
    auto caller = Store.PushLocalScope(); // a subroutine starts without locals
    EXPECT_EQ(Get("g"), "global");
    Store.DefineVariable("inner", "Integer", "", true);
    EXPECT_EQ(Get("inner"), "0");
    Store.PopLocalScope(std::move(caller));
    EXPECT_EQ(Get("inner"), "");
    EXPECT_EQ(Get("g"), "local");
}

TEST_F(Vars, ArrayBounds) {
    // An element is a name made of the prefix followed by an integer, matched without case. file-2
    // counts with index -2, while Filex, File and Other3 do not.
    for (const char* name : {"File1", "File5", "file-2", "Filex", "File", "Other3"})
        Store.SetVariable(name, "v");
    TVarStore::TArrayBounds b = Store.GetArrayBounds("FILE");
    EXPECT_EQ(b.Count, 3);
    EXPECT_EQ(b.Low, -2);
    EXPECT_EQ(b.High, 5);
    EXPECT_EQ(Store.GetArrayBounds("none").Count, 0);
}

TEST_F(Vars, SaveAndLoadVariables) {
    qvtest::TTempDir tmp;
    const std::string file = HostToWindowsPath(tmp / "vars.txt");
    Store.SetVariable("v", "a\r\nb");
    Store.SetVariable("w", "x=y");
    ASSERT_TRUE(Store.SaveVariables(file));
    // Entries are written as name=value with CR LF line ends, and line breaks inside values become
    // [#13][#10]. A value may hold "=", since loading splits at the first one.
    EXPECT_EQ(tmp.Read("vars.txt"), "v=a[#13][#10]b\r\nw=x=y\r\n");

    TVarStore other;
    ASSERT_TRUE(other.LoadVariables(file, nullptr));
    EXPECT_EQ(other.GetVariable("v"), "a\r\nb");
    EXPECT_EQ(other.GetVariable("w"), "x=y");

    // Lines without "=" or with an empty name are skipped, and a bare CR ends a line as LF does.
    // The line for a, which differs from A only in case, does not replace the first value.
    tmp.Write("more.txt", "no equals sign\n=empty name\nA=first\na=second\rB=lf\n");
    ASSERT_TRUE(other.LoadVariables(HostToWindowsPath(tmp / "more.txt"), nullptr));
    EXPECT_EQ(other.GetVariable("a"), "first");
    EXPECT_EQ(other.GetVariable("b"), "lf");

    // A failed load sets LastError, and saving into a folder that does not exist fails too.
    EXPECT_FALSE(other.LoadVariables(HostToWindowsPath(tmp / "missing.txt"), nullptr));
    EXPECT_NE(other.GetVariable("LastError"), "");
    EXPECT_FALSE(other.SaveVariables(HostToWindowsPath(tmp / "no/dir/x.txt")));

    qvtest::THandStore h;
    h.NormalHeader();
    // THandStore builds an embedded store image in memory that holds the file under its Windows
    // path. Given the store, LoadVariables reads that path from it, and success leaves LastError
    // empty.
    h.Record("C:\\Pub\\start.txt", 8, "Level=3\r\n", true);
    TEmbeddedStore store;
    ASSERT_EQ(store.OpenStore(MemorySource(h.Finish()), "p.exe", "", {}), 0);
    ASSERT_TRUE(other.LoadVariables("C:\\Pub\\start.txt", &store));
    EXPECT_EQ(other.GetVariable("Level"), "3");
    EXPECT_EQ(other.GetVariable("LastError"), "");
}

// A write that fails half-way (here a file-size limit standing in for a full
// disk, in a child process) leaves the variables saved before whole.
TEST_F(Vars, AFailedSaveKeepsTheOldFile) {
    qvtest::TTempDir tmp;
    const std::string file = HostToWindowsPath(tmp / "vars.txt");
    Store.SetVariable("v", "old");
    ASSERT_TRUE(Store.SaveVariables(file));
    const std::string before = tmp.Read("vars.txt");

    // The lambda runs in a child process under a 4096-byte file size limit, and its boolean result
    // comes back to the parent. The 10000-byte value cannot fit, so the save must fail and report
    // through LastError, and the parent then checks the file on disk.
    EXPECT_TRUE(qvtest::InChildWithFileSizeLimit(4096, [&] {
        Store.SetVariable("v", std::string(10000, 'n'));
        const bool saved = Store.SaveVariables(file);
        return !saved && !Store.GetVariable("LastError").empty();
    }));
    EXPECT_EQ(tmp.Read("vars.txt"), before);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.Str()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST_F(Vars, ClearVariables) {
    Store.SetVariable("a", "1");
    Store.SetVariable("b", "2");
    Store.SetVariable("c", "3");
    // Names in the list may be separated by "|".
    Store.ClearVariables("a|c");
    EXPECT_EQ(Get("a") + Get("b") + Get("c"), "2");

    Store.DefineVariable("n", "Integer", "", false);
    Store.SetVariable("n", "5");
    Store.DefineVariable("flag", "Boolean", "", false);
    Store.SetVariable("flag", "True");
    Store.SetVariable("d", "4");
    // A blank list clears every variable. Untyped ones are removed and typed ones are assigned
    // empty text, so the Integer becomes 0, while the Boolean rejects the empty text, keeps True
    // and leaves the message in LastError.
    Store.ClearVariables("  ");
    EXPECT_EQ(Get("b"), "");
    EXPECT_EQ(Get("d"), "");
    EXPECT_EQ(Get("n"), "0");
    EXPECT_EQ(Get("flag"), "True"); // empty is no truth word
    EXPECT_EQ(LastError(), "\"\" is not a valid boolean value.");
}

TEST_F(Vars, SystemVariables) {
    Store.Facts().OwnPath = "Z:\\opt\\pub.exe";
    Store.Facts().CommandLine = "a\rb";
    Store.Facts().PubFile = "Z:\\opt\\pub.exe";
    Store.Facts().PubType = 1;
    // Thursday 25 December 2003, 14:05:09.
    const double moment = EncodeDateTime({2003, 12, 25, 14, 5, 9});
    struct TCase {
        const char* Name;
        std::string Want;
    };
    // moment is passed to SubstituteVariables, so time and date variables read a fixed clock. Page
    // values come from the fake host, CommandLine joins OwnPath and the command line with a CR,
    // and PubDir and PubDrive are cut from PubFile.
    const TCase cases[] = {
        {"Time", "2:05:09 PM"},
        {"Time24", "14:05:09"},
        {"Hour", "14"},
        {"Minute", "05"},
        {"Second", "09"},
        {"DateShort", "12/25/2003"},
        {"DateLong", "Thursday, December 25, 2003"},
        {"Month", "December"},
        {"MonthNum", "12"},
        {"Day", "Thursday"},
        {"DayNum", "25"},
        {"Year", "2003"},
        {"PageTitle", "Third"},
        {"PageNumber", "3"},
        {"P", "3"},
        {"PageNumberLeft", "5"},
        {"PageNumberRight", "6"},
        {"PageCount", "5"},
        {"CommandLine", "Z:\\opt\\pub.exe\ra\rb"},
        {"PubDir", "Z:\\opt\\"},
        {"PubDrive", "Z:"},
        {"QVType", "S"},
        {"QVMode", "R"},
        {"QuarvelVersion", "564.0"},
        {"Embedded", "embedded:\\\\\\"},
        {"ScreenColors", "16"},
        {"WindowLeft", "10"},
        {"CDRomDrive", "Error"},
        {"WindowsPlatform", ""},
        {"DecimalSymbol", "."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Store.SubstituteVariables(std::string("[") + c.Name + "]", false, false, moment),
                  c.Want);
    }
    // WindowsDir is read through GetVariable, without a fixed moment.
    EXPECT_EQ(Store.GetVariable("WindowsDir"), "C:\\WINDOWS\\");

    // The offset lowers each page number: 3 becomes 1 and 5 becomes 3, and with offset 6 the
    // right-hand number drops to 0.
    Store.SetVariable("PageNumberOffset", "2");
    EXPECT_EQ(Get("PageNumber"), "1");
    EXPECT_EQ(Get("PageNumberLeft"), "3");
    Store.SetVariable("PageNumberOffset", "6");
    EXPECT_EQ(Get("PageNumberRight"), ""); // 0 or less shows nothing

    // Assigning WindowLeft moves the window and keeps the current top of 20. WindowOrder is
    // trimmed and its case normalized before the host sees it.
    Store.SetVariable("WindowLeft", "300");
    Store.SetVariable("WindowOrder", " ontop ");
    Store.SetVariable("WindowOrder", "Normal"); // unchanged: nothing happens
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"move 300,20", "order OnTop"}));

    // The decimal symbol is a global format setting, so it changes how the Currency value is
    // written; the fixture's TearDown restores it.
    Store.SetVariable("DecimalSymbol", ",");
    EXPECT_EQ(Get("DecimalSymbol"), ",");
    Store.DefineVariable("c", "Currency", "", false);
    Store.SetVariable("c", "2.5");
    EXPECT_EQ(Get("c"), "2,50");

    // A directory that does not exist is refused with a message and sets the CurrentDirFailed
    // flag.
    Store.SetVariable("CurrentDir", "Q:\\nowhere");
    EXPECT_EQ(LastError(), "Path does not exist.");
    EXPECT_TRUE(Store.CurrentDirFailed);
}

TEST(DateTime, NumbersFormatsAndParsing) {
    // Reset here because this plain TEST has no fixture to do it.
    FormatSettings() = TFormatSettings{};
    // Day 0 is 30 December 1899, and the fraction is the time of day: 1 January 1900 at noon is
    // day 2 plus 0.5.
    EXPECT_EQ(EncodeDateTime({1899, 12, 30}), 0);
    EXPECT_EQ(EncodeDateTime({1999, 12, 31}), 36525);
    EXPECT_EQ(EncodeDateTime({1900, 1, 1, 12}), 2.5);
    EXPECT_EQ(FormatDateValue("yyyy-mm-dd", 36525), "1999-12-31");
    EXPECT_EQ(FormatDateValue("Default", 36525), "12/31/1999");
    // Quoted text is copied as it is, nn is the minute, and "am/pm" keeps its lower case. A single
    // m right after h is read as unpadded minutes, so 18:00 shows "6:0 pm".
    EXPECT_EQ(FormatDateValue("ddd d mmm yy \"at\" hh:nn", 36525.75), "Fri 31 Dec 99 at 18:00");
    EXPECT_EQ(FormatDateValue("h:m am/pm", 36525.75), "6:0 pm");

    struct TCase {
        const char* Text;
        const char* Format;
        double Want; // -1: not a date
    };
    // The parts are read in the order the format gives, with "/", "-" or "\" between them but not
    // ".", so "31.12.1999" fails even with a matching format. The day is checked against the
    // month, so 30 February fails while 29 February 2004, a leap year, passes, and a fourth part
    // is refused.
    const TCase cases[] = {
        {"12/31/1999", "m/d/y", 36525},
        {"31.12.1999", "dd.mm.yyyy", -1},
        {"31-12-1999", "dd/mm/yyyy", 36525},
        {"1999\\12\\31", "yyyy/mm/dd", 36525},
        {"12/31/1999", "Default", 36525},
        {"2/30/2004", "m/d/y", -1},
        {"2/29/2004", "m/d/y", EncodeDateTime({2004, 2, 29})},
        {"13/1/2004", "m/d/y", -1},
        {"abc", "m/d/y", -1},
        {"", "m/d/y", -1},
        {"1/2/3/4", "m/d/y", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        double v = -1;
        bool ok = ParseDateText(c.Text, c.Format, v);
        EXPECT_EQ(ok, c.Want >= 0);
        if (ok) {
            EXPECT_EQ(v, c.Want);
        }
    }
    // Two-digit years fall in the current century.
    double v = 0;
    // Only the last two digits and a year of 2000 or later are checked, since the exact century
    // depends on the current date.
    ASSERT_TRUE(ParseDateText("1/2/05", "m/d/y", v));
    EXPECT_EQ(DecodeDateTime(v).Year % 100, 5);
    EXPECT_GE(DecodeDateTime(v).Year, 2000);
}

// Many adds and removes in random order: every name stays findable exactly
// while it exists, whatever the probe runs and deletions did to the table.
TEST(VarStringList, FindsWhatExistsAfterChurn) {
    TVarStringList list;
    std::map<std::string, std::string> reference;
    // The fixed seed makes every run replay the same sequence. Using 700 names, with a removal on
    // one step in three, keeps the table partly full while it goes through many deletions.
    std::mt19937 random(11);
    for (int step = 0; step < 20000; ++step) {
        const std::string name = "v" + std::to_string(random() % 700);
        if (random() % 3 == 0) {
            // Remove is given the lower-cased name, while Find takes any case, which the
            // upper-case probes below check.
            list.Remove(AnsiLowerCase(name));
            reference.erase(name);
        } else if (!list.Find(name)) {
            list.Add(name, std::to_string(step));
            reference[name] = std::to_string(step);
        }
        // Every 1000 steps, and after the last one, the count and every possible name are compared
        // with the reference map.
        if (step % 1000 == 0 || step == 19999) {
            ASSERT_EQ(list.Count(), reference.size());
            for (int n = 0; n < 700; ++n) {
                const std::string probe = "V" + std::to_string(n);
                const auto* e = list.Find(probe);
                auto it = reference.find("v" + std::to_string(n));
                ASSERT_EQ(e != nullptr, it != reference.end()) << probe;
                if (e) {
                    EXPECT_EQ(e->Value, it->second);
                }
            }
        }
    }
}
