// The text, variable, number, date and evaluator commands, run as scripts.
#include "script/EvalFixture.h"
#include "support/TempDir.h"
#include "system/PathMap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>

using namespace qv;
using qvtest::TScriptRig;

namespace {

// Appends a CR LF after every line, the last one included, so Lines({"a", "b"}) gives
// "a\r\nb\r\n". Tests use it to hand a multi-line script to a single Run call.
std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines)
        text.append(line).append("\r\n");
    return text;
}

struct TCase {
    const char* Script;
    const char* Expected; // the value of r afterwards
};

void ExpectVars(TScriptRig& rig,
                std::initializer_list<std::pair<const char*, const char*>> expected) {
    for (const auto& [name, value] : expected)
        EXPECT_EQ(rig.Get(name), value) << name;
}

// Each case gets a fresh TScriptRig, so no variable or LastError from an earlier case can leak
// into the next, and the trace names the failing script. Run is expected to return 0 even for
// cases whose result is empty or "Error".
void ExpectResults(std::initializer_list<TCase> cases) {
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        TScriptRig rig;
        EXPECT_EQ(rig.Run(c.Script), 0);
        EXPECT_EQ(rig.Get("r"), c.Expected);
    }
}

TEST(TextCommands, LengthsAndCuts) {
    // SubStr and StrDel count from 1. SubStr treats a start of 0 or below as 1, so "0" "2" gives
    // "He" and the extreme pair gives the whole word, while StrDel at 0 deletes nothing. A count
    // of 0, a negative count, a start past the end, or a count that is no 32-bit integer ("1.5",
    // "9999999999") cuts nothing. Arguments are evaluated first, so "1+1" is 2. StrIns puts its
    // text before the given position, held to the range from the front to just past the end.
    ExpectResults({
        {R"(StrLen "Hello" "r")", "5"},
        {R"(StrLen "" "r")", "0"},
        {R"(SubStr "Hello" "0" "2" "r")", "He"},
        {R"(SubStr "Hello" "4" "10" "r")", "lo"},
        {R"(SubStr "Hello" "6" "1" "r")", ""},
        {R"(SubStr "Hello" "2" "-1" "r")", ""},
        {R"(SubStr "Hello" "2" "0" "r")", ""},
        {R"(SubStr "Hello" "-2147483648" "2147483647" "r")", "Hello"},
        {R"(SubStr "Hello" "2" "2147483647" "r")", "ello"},
        {R"(SubStr "Hello" "1+1" "1.5" "r")", ""}, // 1.5 is no integer: count 0
        {R"(SubStr "Hello" "1+1" "9999999999" "r")", ""},
        {R"(StrDel "Hello" "2" "2" "r")", "Hlo"},
        {R"(StrDel "Hello" "0" "2" "r")", "Hello"},
        {R"(StrDel "Hello" "5" "9" "r")", "Hell"},
        {R"(StrDel "Hello" "6" "1" "r")", "Hello"},
        {R"(StrDel "Hello" "1" "-3" "r")", "Hello"},
        {R"(StrDel "Hello" "1" "2147483647" "r")", ""},
        {R"(StrIns "X" "abc" "0" "r")", "Xabc"},
        {R"(StrIns "X" "abc" "2" "r")", "aXbc"},
        {R"(StrIns "X" "abc" "4" "r")", "abcX"},
        {R"(StrIns "X" "abc" "2147483647" "r")", "abcX"},
        {R"(StrIns "X" "abc" "-2147483648" "r")", "Xabc"},
        {R"(StrIns "X" "" "1" "r")", "X"},
    });
}

// The 8-bit letters map as Windows-1252 does, whatever the C locale says.
TEST(TextCommands, CaseMappingIsWindows1252) {
    // The scripts are ordinary string literals rather than raw ones, so each \x escape becomes a
    // single byte in the script. The plain a and z letters at both ends check that ASCII still
    // maps alongside the 8-bit bytes.
    ExpectResults({
        {"StrUpper \"a\xe9\xfe\x9a\x9c\xff\xdf\xb5z\" \"r\"", "A\xc9\xde\x8a\x8c\x9f\xdf\xb5Z"},
        {"StrLower \"A\xc9\xde\x8a\x8c\x9f\xd7Z\" \"r\"", "a\xe9\xfe\x9a\x9c\xff\xd7z"},
    });
}

TEST(TextCommands, SearchStr) {
    // SearchStr gives the 1-based position of the first match, or 0 when there is none, the
    // pattern is empty or the pattern is longer than the text. Matching ignores case unless the
    // option text contains CaseSensitive in any case, or the pattern starts with "!". A leading
    // "!" on the text is only dropped, so "lo" is found at 4 in "!HELLO" rather than at 5. In
    // "aaab" the try at 1 fails on its third letter, and the match must still be found at 2.
    ExpectResults({
        {R"(SearchStr "LO" "Hello" "r")", "4"},
        {R"(SearchStr "LO" "Hello" "r" "CaseSensitive")", "0"},
        {R"(SearchStr "lo" "Hello" "r" "opts: casesensitive")", "4"},
        {R"(SearchStr "!lo" "HELLO" "r")", "0"},
        {R"(SearchStr "lo" "!HELLO" "r")", "4"},
        {R"(SearchStr "" "Hello" "r")", "0"},
        {R"(SearchStr "Hello!" "Hello" "r")", "0"},
        {R"(SearchStr "l" "Hello" "r")", "3"},
        // Patterns that send a naive matcher back: partial matches overlap.
        {R"(SearchStr "aab" "aaab" "r")", "2"},
        {R"(SearchStr "abab" "abaabab" "r")", "4"},
        {R"(SearchStr "abcabd" "abcabcabd" "r")", "4"},
        {R"(SearchStr "aaaa" "aaabaaaba" "r")", "0"},
    });
}

TEST(TextCommands, StrReplace) {
    // Every occurrence is replaced left to right without overlap, so "aa" in "aaa" takes the first
    // two letters and leaves "xa". Case is ignored unless CaseSensitive is given or the pattern
    // starts with "!". An empty pattern, or one longer than the text, leaves the text as it was,
    // and an empty replacement deletes. In the last case the one-byte pattern matches both 8-bit
    // bytes of the text, so case folding holds beyond ASCII.
    ExpectResults({
        {R"(StrReplace "Aaa" "a" "b" "r")", "bbb"},
        {R"(StrReplace "Aaa" "a" "b" "r" "CaseSensitive")", "Abb"},
        {R"(StrReplace "Aaa" "!a" "b" "r")", "Abb"},
        {R"(StrReplace "aaa" "aa" "x" "r")", "xa"},
        {R"(StrReplace "abc" "b" "bb" "r")", "abbc"}, // the replacement is not searched again
        {R"(StrReplace "abc" "B" "" "r")", "ac"},
        {R"(StrReplace "abc" "" "x" "r")", "abc"},
        {R"(StrReplace "abc" "abcd" "x" "r")", "abc"},
        {"StrReplace \"\xe9t\xe9\" \"\xc9\" \"e\" \"r\"", "ete"},
    });
}

// A result no 32-bit program could hold fails instead of eating the memory.
TEST(TextCommands, StrReplaceRefusesAGiganticResult) {
    TScriptRig rig;
    rig.Vars.SetVariable("t", std::string(1024, 'a'));
    // 2 << 20 is 2,097,152, so replacing each of the 1024 letters would give 1024 × 2,097,152 =
    // 2,147,483,648 bytes, one more than the largest 32-bit signed value.
    rig.Vars.SetVariable("big", std::string(2 << 20, 'x'));
    // r is set beforehand so the test can see that the refused command leaves its result variable
    // untouched.
    rig.Vars.SetVariable("r", "before");
    // The failure is reported through LastError only; the run itself still returns 0.
    EXPECT_EQ(rig.Run(R"(StrReplace "[t]" "a" "[big]" "r")"), 0);
    EXPECT_EQ(rig.Get("r"), "before");
    EXPECT_EQ(rig.LastError(), "Not enough memory!");
}

TEST(TextCommands, StrParse) {
    TScriptRig rig;
    rig.Vars.SetVariable("x5", "older");
    // "a,b,,c," gives four fields. The empty third one counts toward n but creates no x3, and the
    // trailing delimiter adds no field. StrParse writes only x1 to xn, so x5 from before survives.
    EXPECT_EQ(rig.Run(R"(StrParse "a,b,,c," "," "x" "n")"), 0);
    ExpectVars(rig, {{"n", "4"}, {"x1", "a"}, {"x2", "b"}, {"x4", "c"}, {"x5", "older"}});
    EXPECT_EQ(rig.Vars.Globals().Find("x3"), nullptr);

    struct TSplit {
        const char* Script;
        std::vector<std::string> Elements;
    };
    // With empty text there are no elements. An empty delimiter, or one that is not found, gives
    // the whole text as one element, and a lone delimiter gives one empty element. After a match
    // the search resumes past it, so "a:::b" split on "::" leaves ":b". The delimiter is compared
    // with case.
    for (const TSplit& c : std::initializer_list<TSplit>{
             {R"(StrParse "" "," "y" "n")", {}},
             {R"(StrParse "abc" "" "y" "n")", {"abc"}},
             {R"(StrParse "abc" ";" "y" "n")", {"abc"}},
             {R"(StrParse "," "," "y" "n")", {""}},
             {R"(StrParse ",a" "," "y" "n")", {"", "a"}},
             {R"(StrParse "a:::b" "::" "y" "n")", {"a", ":b"}},
             {R"(StrParse "aXbxc" "x" "y" "n")", {"aXb", "c"}}, // exact comparison
         }) {
        SCOPED_TRACE(c.Script);
        TScriptRig r;
        EXPECT_EQ(r.Run(c.Script), 0);
        EXPECT_EQ(r.Get("n"), std::to_string(c.Elements.size()));
        for (size_t i = 0; i < c.Elements.size(); ++i)
            EXPECT_EQ(r.Get("y" + std::to_string(i + 1)), c.Elements[i]);
        // The element just past n must read empty, so each case also shows that nothing extra was
        // written.
        EXPECT_EQ(r.Get("y" + std::to_string(c.Elements.size() + 1)), "");
    }
}

// SetVar evaluates its value as an expression for an untyped or Integer variable and keeps text
// for String and Date, so "1/2/2003" is not divided. A leading "!" keeps the rest literally, and
// text that does not evaluate, such as "Hello World", is stored as it is. The name is substituted
// too: with k = 3, "[a[k]]" names a3, and "[k]*2" becomes 3*2 = 6.
TEST(VariableCommands, SetVarEvaluatesUnlessTheTypeKeepsText) {
    TScriptRig rig;
    rig.Vars.DefineVariable("s", "String", "", false);
    rig.Vars.DefineVariable("i", "Integer", "", false);
    rig.Vars.DefineVariable("d", "Date", "m/d/yyyy", false);
    rig.Vars.SetVariable("k", "3");
    EXPECT_EQ(rig.Run(Lines({
                  R"(SetVar "u" "2*3")",
                  R"(SetVar "s" "1+1")",
                  R"(SetVar "i" "1+1")",
                  R"(SetVar "d" "1/2/2003")",
                  R"(SetVar "lit" "!2*3")",
                  R"(SetVar "words" "Hello World")",
                  R"(SetVar "[a[k]]" "[k]*2")",
              })),
              0);
    ExpectVars(rig, {{"u", "6"},
                     {"s", "1+1"},
                     {"i", "2"},
                     {"d", "1/2/2003"},
                     {"lit", "2*3"},
                     {"words", "Hello World"},
                     {"a3", "6"}});

    // A failed conversion keeps the value and says why.
    EXPECT_EQ(rig.Run(R"(SetVar "i" "abc")"), 0);
    // A failed conversion still lets the run return 0; only the kept value and LastError show that
    // it failed.
    EXPECT_EQ(rig.Get("i"), "2");
    EXPECT_EQ(rig.LastError(), "\"abc\" is not a valid integer value.");
}

TEST(VariableCommands, DefineVar) {
    TScriptRig rig;
    // The subroutine text is registered apart from the run script. GoSub "sub" jumps to the ":sub"
    // label and Return comes back, dropping the locals defined there, so "after" reads n as empty.
    rig.Engine.SetSubroutines(Lines({
        ":sub",
        R"(DefineVar "n" "Integer" "" " local " "5")",
        R"(SetVar "inside" "[n]")",
        "Return",
    }));
    // The arguments are name, type, format, scope and initial value, and type and scope are
    // trimmed and compared without case. The initial value is evaluated for an Integer ("2+3"
    // gives 5) but kept as text for a String. A Decimal with format " 3 " and an empty initial
    // value shows three places.
    EXPECT_EQ(rig.Run(Lines({
                  R"(GoSub "sub")",
                  R"(SetVar "after" "[n]")",
                  R"(DefineVar "g" " integer " "" "Global" "2+3")",
                  R"(DefineVar "t" "String" "" "" "2+3")",
                  R"(DefineVar "dec" "Decimal" " 3 " "" "")",
              })),
              0);
    ExpectVars(rig, {{"inside", "5"}, {"after", ""}, {"g", "5"}, {"t", "2+3"}, {"dec", "0.000"}});

    // Defining again with the same type changes nothing, initial value included.
    rig.Vars.SetVariable("g", "9");
    EXPECT_EQ(rig.Run(R"(DefineVar "g" "Integer" "" "" "1")"), 0);
    EXPECT_EQ(rig.Get("g"), "9");

    // A refused definition assigns nothing and keeps its own message.
    EXPECT_EQ(rig.Run(R"(DefineVar "v" "Number" "" "" "1")"), 0);
    EXPECT_EQ(rig.Get("v"), "");
    EXPECT_EQ(rig.LastError(), "\"Number\" is not a valid variable type.");
    // PageTitle is a built-in global whose type cannot be changed, and the message quotes the name
    // in its bracketed form.
    EXPECT_EQ(rig.Run(R"(DefineVar "PageTitle" "String" "" "" "x")"), 0);
    EXPECT_EQ(rig.LastError(), "Cannot change the type of global variable \"[PageTitle]\".");
}

TEST(VariableCommands, SaveLoadAndClear) {
    qvtest::TTempDir tmp;
    // HostToWindowsPath turns the temporary host path into the Windows-style path that the script
    // commands take.
    const std::string file = HostToWindowsPath(tmp / "vars.txt");
    TScriptRig rig;
    rig.Vars.SetVariable("v", "a\r\nb");
    rig.Vars.SetVariable("w", "2");
    rig.Vars.SetVariable("keep", "k");
    rig.Vars.SetVariable("f", file);
    // Line breaks inside a value are written as [#13][#10] codes, so each variable fills one line
    // of the file; only the first 15 characters, the entry for v, are compared. ClearVariables
    // here takes a comma-separated list.
    EXPECT_EQ(rig.Run(Lines({R"(SaveVariables "[f]")", R"(ClearVariables "v,w")"})), 0);
    EXPECT_EQ(tmp.Read("vars.txt").substr(0, 15), "v=a[#13][#10]b\r");
    EXPECT_EQ(rig.Get("v"), "");
    EXPECT_EQ(rig.Get("keep"), "k");

    // ClearVariables with no argument clears everything, f included, which is why the path is
    // spliced into the script text instead of written as "[f]".
    EXPECT_EQ(rig.Run(Lines({R"(ClearVariables)", R"(LoadVariables ")" + file + "\""})), 0);
    EXPECT_EQ(rig.Get("v"), "a\r\nb");
    EXPECT_EQ(rig.Get("w"), "2");
    EXPECT_EQ(rig.LastError(), "");

    // A path that cannot be opened sets LastError but does not stop the run.
    EXPECT_EQ(rig.Run(R"(LoadVariables "Z:\no\such\folder\x.txt")"), 0);
    EXPECT_NE(rig.LastError(), "");
}

TEST(VariableCommands, ArraysAfterStrParse) {
    TScriptRig rig;
    // x3 was never created, so the bounds come from the names that exist: lowest 1, highest 4 and
    // count 3, whatever n says.
    EXPECT_EQ(rig.Run(Lines({
                  R"(StrParse "a,b,,c," "," "x" "n")",
                  R"(GetArrayInfo "x" "lo" "hi" "count")",
              })),
              0);
    ExpectVars(rig, {{"lo", "1"}, {"hi", "4"}, {"count", "3"}});

    // DeleteArray's second argument is the last index to delete, so "2" removes x1 and x2 and the
    // lowest becomes 4.
    EXPECT_EQ(rig.Run(Lines({R"(DeleteArray "x" "2")", R"(GetArrayInfo "x" "lo" "hi" "count")"})),
              0);
    ExpectVars(rig, {{"x4", "c"}, {"lo", "4"}, {"count", "1"}});

    // Nothing left: lowest and highest keep what they held.
    EXPECT_EQ(rig.Run(Lines({R"(DeleteArray "x" "all")", R"(GetArrayInfo "x" "lo" "hi" "count")"})),
              0);
    EXPECT_EQ(rig.Get("count"), "0");
    EXPECT_EQ(rig.Get("lo"), "4");

    // A typed element is reset, not removed; a last index below the lowest
    // deletes nothing; a last index that is no integer means the highest.
    rig.Vars.DefineVariable("y1", "Integer", "", false);
    rig.Vars.SetVariable("y1", "7");
    rig.Vars.SetVariable("y3", "z");
    // y's lowest index is 1, so "0" lies below it and y3 survives.
    EXPECT_EQ(rig.Run(R"(DeleteArray "y" "0")"), 0);
    EXPECT_EQ(rig.Get("y3"), "z");
    // "last" is no integer, so it reaches y3. y1 is Integer-typed and so goes back to 0 instead of
    // vanishing.
    EXPECT_EQ(rig.Run(R"(DeleteArray "y" "last")"), 0);
    EXPECT_EQ(rig.Get("y1"), "0");
    EXPECT_EQ(rig.Get("y3"), "");
}

// Indexes far apart cost their count, not the distance between them.
TEST(VariableCommands, DeleteArrayOfASparseArray) {
    // Walking every index from -2147483648 to 2147483647 would take over four billion steps; the
    // delete has to go through only the three names that exist.
    TScriptRig rig;
    rig.Vars.SetVariable("s-2147483648", "a");
    rig.Vars.SetVariable("s0", "b");
    rig.Vars.SetVariable("s2147483647", "c");
    EXPECT_EQ(rig.Run(R"(DeleteArray "s" "All")"), 0);
    EXPECT_EQ(rig.Vars.GetArrayBounds("s").Count, 0);
}

TEST(NumberCommands, Math) {
    // The second argument is the number of decimals and is evaluated first ("1+1" is 2). Empty
    // means none, -1 prints full precision (17 digits here), and a huge count is capped, at 18
    // digits here. An unknown reference reads as 0, so "[a]+1" is 1. Division by zero stores
    // "Error" without stopping the run.
    ExpectResults({
        {R"(Math "10/3" "2" "r")", "3.33"},
        {R"(Math "10/3" "" "r")", "3"},
        {R"(Math "10/3" "-1" "r")", "3.33333333333333333"},
        {R"(Math "1/3" "2147483647" "r")", "0.333333333333333333"},
        {R"(Math "1/0" "2" "r")", "Error"},
        {R"(Math "[a]/0" "2" "r")", "Error"},
        {R"(Math "[a]+" "2" "r")", "Error"}, // with a reference, silent
        {R"(Math "[a]+1" "1+1" "r")", "1.00"},
    });

    TScriptRig rig;
    rig.Vars.SetVariable("LastError", "old");
    // Without any reference, a syntax error stores "Error", stops the run with kErrMathSyntax
    // before the next line, and puts its message into LastError. LastError is set to "old" first
    // so the test can see it replaced.
    EXPECT_EQ(rig.Run(Lines({R"(Math "2+" "0" "r")", R"(SetVar "after" "1")"})), kErrMathSyntax);
    EXPECT_EQ(rig.Get("r"), "Error");
    EXPECT_EQ(rig.Get("after"), "");
    EXPECT_NE(rig.LastError().find("This mathematical equation contains a syntax error."),
              std::string::npos);

    rig.Vars.SetVariable("LastError", "old");
    // A Math command that succeeds clears the LastError left by earlier commands.
    EXPECT_EQ(rig.Run(R"(Math "1+1" "0" "r")"), 0);
    EXPECT_EQ(rig.LastError(), "");
}

TEST(NumberCommands, Random) {
    TScriptRig rig;
    std::set<std::string> seen;
    // Random n gives an integer from 0 to n inclusive, so "1" must produce both 0 and 1; over 200
    // runs the chance of missing one is 2 × 2^-200. Limits of 0 or below give 0, and the widest
    // limit stays within 0..2147483647.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(rig.Run(Lines({R"(Random "1" "r")", R"(Random "0" "zero")",
                                 R"(Random "-5" "negative")", R"(Random "2147483647" "wide")"})),
                  0);
        seen.insert(rig.Get("r"));
        EXPECT_EQ(rig.Get("zero"), "0");
        EXPECT_EQ(rig.Get("negative"), "0");
        const long long wide = std::stoll(rig.Get("wide"));
        EXPECT_TRUE(wide >= 0 && wide <= 2147483647LL);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"0", "1"}));
}

TEST(NumberCommands, Dates) {
    // Day numbers count 30 December 1899 as day 0, so 31 December 1999 is 36525 and earlier dates
    // are negative. The format "dd/mm/yyyy" also reads "-" as a separator. An invalid or empty
    // date gives "Error", and NumToDate reads text that is no number as day 0.
    ExpectResults({
        {R"(DateToNum "12/31/1999" "m/d/y" "r")", "36525"},
        {R"(DateToNum "31-12-1999" "dd/mm/yyyy" "r")", "36525"},
        {R"(DateToNum "1/1/1800" "m/d/y" "r")", "-36522"},
        {R"(DateToNum "13/45/1999" "m/d/y" "r")", "Error"},
        {R"(DateToNum "" "m/d/y" "r")", "Error"},
        {R"(NumToDate "36525" "yyyy-mm-dd" "r")", "1999-12-31"},
        {R"(NumToDate "abc" "yyyy-mm-dd" "r")", "1899-12-30"},
    });
    // Extreme day numbers still give a text.
    for (const char* n : {"2147483647", "-2147483648"}) {
        TScriptRig rig;
        // "dddd" adds a weekday name, so the command must compute a weekday even for day numbers
        // at the ends of the 32-bit range.
        EXPECT_EQ(rig.Run(std::string("NumToDate \"") + n + "\" \"yyyy-mm-dd dddd\" \"r\""), 0);
        EXPECT_NE(rig.Get("r"), "");
    }
}

TEST(EvaluatorCommands, DelayLetsPostedActionsRunAndWaits) {
    TScriptRig rig;
    // The posted entry is an action queued at the host. Delay must let the host process events
    // while it waits, which runs the action and reports that the engine is not suspended.
    rig.Host.Posted.push_back({R"(SetVar "clicked" "yes")", 0, 0});
    bool wasSuspended = true;
    rig.Host.OnProcessEvents = [&](int, bool suspended) { wasSuspended = suspended; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.Run(R"(Delay "30")"), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(rig.Get("clicked"), "yes");
    EXPECT_FALSE(wasSuspended);
}

TEST(EvaluatorCommands, DelayEndsWhenTheRunMustStop) {
    struct TStop {
        const char* Name;
        std::function<void(TScriptRig&)> Act;
    };
    for (const TStop& stop : std::initializer_list<TStop>{
             {"abort", [](TScriptRig& r) { r.Engine.Abort(); }},
             {"new generation", [](TScriptRig& r) { r.Engine.Reset(); }},
             {"terminating", [](TScriptRig& r) { r.Host.Terminate = true; }},
         }) {
        SCOPED_TRACE(stop.Name);
        TScriptRig rig;
        // Each stop is made from inside the first event pump. If Delay kept waiting, it would pump
        // again for about five seconds, so ProcessCalls of exactly 1 shows the stop was checked
        // right after the pump.
        rig.Host.OnProcessEvents = [&](int, bool) { stop.Act(rig); };
        rig.Run(R"(Delay "5000")");
        EXPECT_EQ(rig.Host.ProcessCalls, 1);
    }
}

TEST(EvaluatorCommands, NegativeDelayFreezes) {
    TScriptRig rig;
    const auto start = std::chrono::steady_clock::now();
    // A negative delay waits its absolute value in milliseconds without pumping events, so
    // ProcessCalls stays 0.
    EXPECT_EQ(rig.Run(R"(Delay "-20")"), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(rig.Host.ProcessCalls, 0);
}

TEST(EvaluatorCommands, DelayWhileSuspendedHoldsInputBack) {
    TScriptRig rig;
    rig.Host.Posted.push_back({R"(SetVar "clicked" "yes")", 0, 0});
    bool wasSuspended = false;
    rig.Host.OnProcessEvents = [&](int, bool suspended) { wasSuspended = suspended; };
    // Suspend "True" raises the suspension, so the Delay pumps with suspended set and the posted
    // action is held; "during" therefore reads it empty. "False+NoBuffer" resumes without
    // discarding the held input.
    EXPECT_EQ(rig.Run(Lines({R"(Suspend "True")", R"(Delay "5")", R"(SetVar "during" "[clicked]")",
                             R"(Suspend "False+NoBuffer")", R"(SetVar "x" "1")"})),
              0);
    EXPECT_TRUE(wasSuspended);
    EXPECT_EQ(rig.Get("during"), "");
    EXPECT_EQ(rig.Get("clicked"), "yes"); // kept, and run once the suspension ended
}

TEST(EvaluatorCommands, SuspendCountsAndDiscardsOnTheLastResume) {
    struct TSuspendCase {
        std::vector<std::string_view> Script;
        bool Discarded;
        int CountAfter; // inside the run, after its last line
    };
    // A truth word before any "+" suspends and anything else resumes, so "checked" suspends and
    // "anything" resumes. Input is discarded only when the count drops to 0 without "nobuffer", so
    // two suspends and one resume leave the count at 1 and discard nothing.
    for (const TSuspendCase& c : std::initializer_list<TSuspendCase>{
             {{R"(Suspend "True")", R"(Suspend "False")"}, true, 0},
             {{R"(Suspend "Yes+x")", R"(Suspend "Yes")", R"(Suspend "No")"}, false, 1},
             {{R"(Suspend "True")", R"(Suspend "False+nobuffer")"}, false, 0},
             {{R"(Suspend "checked")", R"(Suspend "anything")"}, true, 0},
         }) {
        TScriptRig rig;
        std::string script;
        for (std::string_view line : c.Script)
            script.append(line).append("\r\n");
        SCOPED_TRACE(script);
        int count = -1;
        // The Random command's handler is replaced by one that reads the suspension count. This
        // samples the count after the Suspend lines but before the run ends and gives the count
        // back.
        rig.Engine.SetHandler(rig.Registry.FindCommand("Random").Record->Id,
                              [&](TActionEval& run) { count = run.Engine().SuspensionCount(); });
        EXPECT_EQ(rig.Run(script + "Random \"1\" \"r\""), 0);
        EXPECT_EQ(rig.Host.InputDiscarded, c.Discarded);
        EXPECT_EQ(count, c.CountAfter);
        EXPECT_EQ(rig.Engine.SuspensionCount(), 0); // given back when the run ends
    }
}

TEST(EvaluatorCommands, ShowErrors) {
    TScriptRig rig;
    // "Yes" before the "+" turns error display on, so the refused PageTitle assignment reaches the
    // host as one shown error. "maybe" is no truth word and turns it off.
    EXPECT_EQ(rig.Run(Lines({R"(ShowErrors "Yes+whatever")", R"(SetVar "PageTitle" "x")"})), 0);
    EXPECT_TRUE(rig.Vars.ShowErrors);
    EXPECT_EQ(rig.Host.Errors.size(), 1u);
    EXPECT_EQ(rig.Run(R"(ShowErrors "maybe")"), 0);
    EXPECT_FALSE(rig.Vars.ShowErrors);
}

TEST(EvaluatorCommands, DebugBreakPointHandsOverInPreviewOnly) {
    struct TLink : IDebugLink {
        std::vector<std::string> Reports;
        int Answer = kStopRun;
        int ErrorReport(const TActionEval&, const std::string& message, bool breakpoint) override {
            Reports.push_back((breakpoint ? "break " : "error ") + message);
            return Answer;
        }
    };
    const std::string script = Lines({R"(DebugBreakPoint "here [x]")", R"(SetVar "after" "1")"});
    TScriptRig rig;
    TLink link;
    rig.Engine.SetDebugLink(&link);
    rig.Vars.SetVariable("x", "1");
    // The breakpoint text is substituted, so "here [x]" reports "here 1". Outside preview the
    // command does nothing and the link is never asked.
    EXPECT_EQ(rig.Run(script), 0);
    EXPECT_TRUE(link.Reports.empty());
    EXPECT_EQ(rig.Get("after"), "1");

    rig.Vars.Facts().Preview = true;
    rig.Vars.SetVariable("after", "");
    // In preview the link gets the report with breakpoint set. Its kStopRun answer ends the run
    // before SetVar, so "after" stays empty.
    rig.Run(script);
    EXPECT_EQ(link.Reports, std::vector<std::string>{"break here 1"});
    EXPECT_EQ(rig.Get("after"), "");

    link.Answer = 0; // go on
    rig.Run(script);
    EXPECT_EQ(rig.Get("after"), "1");

    // Preview without a link: an alert box shows the text and the run goes on.
    rig.Engine.SetDebugLink(nullptr);
    rig.Vars.SetVariable("after", "");
    EXPECT_EQ(rig.Run(script), 0);
    EXPECT_EQ(rig.Get("after"), "1");
    EXPECT_EQ(rig.Host.Alerts, std::vector<std::string>{"BreakPoint: here 1"});
}

TEST(EvaluatorCommands, SystemInfo) {
    ::setenv("QV_VALUE_TEST", "caf\xc3\xa9 au lait", 1);
    ::unsetenv("QV_VALUE_MISSING");
    // The value is set in UTF-8 and comes back as single-byte text. Percent signs are dropped
    // wherever they stand, so "QV_%VALUE_%TEST" finds the same variable. An unset variable
    // overwrites "old" with empty text, and "[#37]" yields empty text. A name with no percent sign
    // returns the system variable of that name.
    TScriptRig rig;
    rig.Vars.SetVariable("r3", "old");
    EXPECT_EQ(rig.Run(Lines({R"(SystemInfo "%QV_VALUE_TEST%" "r1")",
                             R"(SystemInfo "QV_%VALUE_%TEST" "r2")",
                             R"(SystemInfo "%QV_VALUE_MISSING%" "r3")",
                             R"(SystemInfo "QuarvelVersion" "r4")", R"(SystemInfo "[#37]" "r5")"})),
              0);
    ExpectVars(rig, {{"r1", "caf\xe9 au lait"},
                     {"r2", "caf\xe9 au lait"},
                     {"r3", ""},
                     {"r4", "564.0"},
                     {"r5", ""}});
}

} // namespace
