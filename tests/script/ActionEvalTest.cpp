/*
 * Tests the script engine by running scripts through TRig. TRig adds a plug-in command group whose
 * commands leave a trace, set variables, steer menus, change pages and post actions. Each test
 * runs its scripts through the rig's engine, then checks the trace, the variables, the returned
 * error code and the text of the last error. The tests cover error texts, If/Else and IfEx blocks,
 * Loop and While with their exits, labels and GotoLine, subroutines, posted and nested runs,
 * suspension, abort and reset, deferred page changes and the debugger hooks. They also cover the
 * script cache, and check block matching and math against reference computations on random input.
 */
#include "EvalFixture.h"
#include "script/MathEval.h"
#include "script/ParsedScript.h"

#include <gtest/gtest.h>
#include <random>

using namespace qv;

namespace {

// A plug-in group whose commands let a script leave a trace and set
// variables without depending on the value commands:
//   Mark "text"            appends text to the trace
//   Set "name" "value"     value is prepared as Mixed (evaluated)
//   Pick "n" "k"           steers the next n lines like Menu choosing k
//   Go "page"              a page change that may be deferred
//   Post "script"          posts an action to the main window
class TRig : public qvtest::TScriptRig {
public:
    // Mark texts, and "page"+n for each Go the engine did not defer, appended in the order they
    // ran.
    std::string Trace;
    std::vector<std::string> Changes;

    // The ids 1 to 5 given to RegisterCommand are the ones the runner's switch dispatches on. Each
    // command is registered with equal minimum and maximum parameter counts and the kinds of its
    // parameters.
    TRig() {
        TCommandGroup& g = Registry.CreateGroup("Probe", "probe.so", nullptr, kGroupPlugIn);
        const uint8_t text[] = {kParamText};
        const uint8_t set[] = {kParamVariable, kParamMixed};
        const uint8_t numbers[] = {kParamNumber, kParamNumber};
        Registry.RegisterCommand(g, 1, "Mark", 1, 1, text);
        Registry.RegisterCommand(g, 2, "Set", 2, 2, set);
        Registry.RegisterCommand(g, 3, "Pick", 2, 2, numbers);
        Registry.RegisterCommand(g, 4, "Go", 1, 1, numbers);
        Registry.RegisterCommand(g, 5, "Post", 1, 1, text);
        // A single runner serves the whole group. It selects the command by CommandId and reads
        // parameters starting at index 1.
        Engine.SetPlugInRunner([this](TActionEval& run) {
            switch (run.CommandId()) {
            case 1:
                Trace += run.Param(1);
                break;
            case 2:
                Vars.SetVariable(run.Param(1), run.Param(2));
                break;
            case 3:
                run.SteerMenu(std::stoi(run.Param(1)), std::stoi(run.Param(2)));
                break;
            case 4:
                // DeferPageChange returns false when the change is not deferred. The trace then
                // records it, which the page-change test uses to see which Go ran at once.
                if (!run.DeferPageChange(std::stoi(run.Param(1))))
                    Trace += "page" + run.Param(1);
                break;
            case 5:
                // The posted action runs nested inside the current run when the engine next
                // yields, as the posted-actions test shows.
                run.Engine().PostAction({}, {run.Param(1), 0, 0});
                break;
            }
        });
    }
};

// Ends every line with CRLF, the last one included, so scripts look like the text of a
// publication.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

struct TTraceCase {
    const char* Name;
    std::string Script;
    const char* Trace;
};

// Each case gets a fresh rig with x set to "ABC", must finish with code 0, and must leave exactly
// the expected trace.
void ExpectTraces(std::initializer_list<TTraceCase> cases) {
    for (const TTraceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRig rig;
        rig.Vars.SetVariable("x", "ABC");
        EXPECT_EQ(rig.Run(c.Script), 0) << rig.LastError();
        EXPECT_EQ(rig.Trace, c.Trace);
    }
}

} // namespace

// Codes -6, -11 and -12 put the text in quotes ahead of the message, separated by \r (two for the
// file case). Code -2 puts the number into the message and -7 the command name. Both -20 and 0
// give "Syntax Error!".
TEST(ActionEval, ErrorMessages) {
    struct TCase {
        int Code;
        const char* Text;
        long long Number;
        const char* Message;
    };
    const TCase cases[] = {
        {-1, "", 0, "This expression is missing a quotation mark."},
        {-2, "", 3, "This action requires 3 parameter(s)."},
        {-3, "", 0, "Loop action requires a variable."},
        {-4, "", 0, "I don't understand this command!"},
        {-5, "", 0, "Page change actions are not allowed here."},
        {-6, "Intro", 0, "\"Intro\"\rThis page does not exist."},
        {-7, "FileWrite", 0, "The FileWrite action cannot originate from a Web Browser link."},
        {-8, "", 0, "Action references a label that does not exist."},
        {-9, "", 0, "Action references a subroutine that does not exist."},
        {-10, "", 0, "This mathematical equation contains a syntax error."},
        {-11, "a.txt", 0, "\"a.txt\"\r\rThis file does not exist!"},
        {-12, "F", 0, "\"F\"\rA function with this name does not exist."},
        {-13, "", 0, "Invalid key"},
        {-14, "", 0, "Missing \"}\""},
        {-15, " = ", 0, " =  is not a valid operator."},
        {-16, "", 0, "Expression is missing an operator."},
        {-17, "", 0, "Invalid expression."},
        {-18, "", 0, "Page navigation is not allowed in single page test mode."},
        {-19, "", 0, "Exit action is not valid outside of loop."},
        {-20, "", 0, "Syntax Error!"},
        {0, "", 0, "Syntax Error!"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ActionErrorMessage(c.Code, c.Text, c.Number), c.Message) << c.Code;
}

// A skipped block counts nested If and IfEx so that an inner Else or EndIf does not end it. Texts
// compare in upper case unless the operand starts with "!".
TEST(ActionEval, IfElseBlocks) {
    ExpectTraces({
        {"true then-part",
         Lines({"If \"1\" \"=\" \"1\"", "Mark \"a\"", "Else", "Mark \"b\"", "EndIf", "Mark \"c\""}),
         "ac"},
        {"false else-part",
         Lines({"If \"1\" \"=\" \"2\"", "Mark \"a\"", "Else", "Mark \"b\"", "EndIf", "Mark \"c\""}),
         "bc"},
        {"nested ifs skipped with their own else",
         Lines({"If \"1\" \"=\" \"2\"", "  If \"1\" \"=\" \"1\"", "  Mark \"a\"", "  Else",
                "  Mark \"b\"", "  EndIf", "Mark \"c\"", "Else", "Mark \"d\"", "EndIf"}),
         "d"},
        {"nested inside the else-part",
         Lines({"If \"a\" \"<>\" \"A\"", "Mark \"a\"", "Else", "If \"2\" \">=\" \"10\"",
                "Mark \"b\"", "Else", "Mark \"c\"", "EndIf", "EndIf"}),
         "c"},
        {"IfEx counts as an If while skipping",
         Lines({"If \"1\" \"=\" \"2\"", "IfEx \"1 = 1\"", "Mark \"a\"", "EndIf", "Mark \"b\"",
                "EndIf", "Mark \"c\""}),
         "c"},
        {"stray Else skips to the next EndIf, stray EndIf is ignored",
         Lines({"EndIf", "Else", "Mark \"a\"", "EndIf", "Mark \"b\""}), "b"},
        {"variables are compared in upper case",
         Lines({"If \"[x]\" \"=\" \"abc\"", "Mark \"y\"", "EndIf", "If \"[x]\" \"=\" \"!abc\"",
                "Mark \"n\"", "EndIf"}),
         "y"},
        {"numbers compare as numbers unless marked",
         Lines({"If \"10\" \"<\" \"9\"", "Mark \"a\"", "EndIf", "If \"!10\" \"<\" \"9\"",
                "Mark \"b\"", "EndIf", "If \"2.50\" \"=\" \"2.5\"", "Mark \"c\"", "EndIf",
                "If \"1+1\" \"=\" \"2\"", "Mark \"d\"", "EndIf"}),
         "bcd"},
        {"empty operands compare as text",
         Lines({"If \"\" \"<\" \"0\"", "Mark \"a\"", "EndIf", "If \"[nothing]\" \"=\" \"\"",
                "Mark \"b\"", "EndIf"}),
         "ab"},
    });
}

// Every case runs with a=1, b=2, c=3 and s="x y". AND and OR have no precedence and are applied
// from left to right; only parentheses group.
TEST(ActionEval, IfExExpressions) {
    struct TCase {
        const char* Expression;
        bool Expected;
    };
    const TCase cases[] = {
        {"[a] = 1 AND [b] = 2", true},
        {"[a] = 1 AND [b] = 3", false},
        // Strictly left to right: (a = 1 AND b = 9) OR c = 3.
        {"[a] = 1 AND [b] = 9 OR [c] = 3", true},
        // Left to right again: (a = 2 OR b = 2) AND c = 4.
        {"[a] = 2 OR [b] = 2 AND [c] = 4", false},
        {"[a] = 2 OR ([b] = 2 AND [c] = 3)", true},
        {"([a]=1)and([b]<>1)", true},
        {"[s] = [#34]x y[#34]", true},
        {"[s] = [#34]!x y[#34]", false}, // the marked side keeps its case
        {"[s] = \"\"", false},
        {"[a]+1 >= 2", true},
        {"10 > 9", true},
        {"!10 > 9", true}, // the mark only stops upper-casing
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expression);
        TRig rig;
        rig.Vars.SetVariable("a", "1");
        rig.Vars.SetVariable("b", "2");
        rig.Vars.SetVariable("c", "3");
        rig.Vars.SetVariable("s", "x y");
        std::string expr = c.Expression;
        // A literal quote would end the quoted IfEx parameter early, so each one is written as
        // [#34].
        expr = ReplaceAll(expr, "\"", "[#34]");
        EXPECT_EQ(rig.Run(Lines({("IfEx \"" + expr + "\"").c_str(), "Mark \"t\"", "Else",
                                 "Mark \"f\"", "EndIf"})),
                  0)
            << rig.LastError();
        EXPECT_EQ(rig.Trace, c.Expected ? "t" : "f");
    }
}

// Loop bounds are inclusive and may run downwards. The body's own assignment to the loop variable
// counts: setting i to 3 after the first pass ends the loop with trace "1".
TEST(ActionEval, LoopsCountBothWaysAndEndEarly) {
    ExpectTraces({
        {"up", Lines({"Loop \"1\" \"3\" \"i\"", "Mark \"[i]\"", "EndLoop", "Mark \".\""}), "123."},
        {"down", Lines({"Loop \"3\" \"1\" \"i\"", "Mark \"[i]\"", "EndLoop"}), "321"},
        {"once", Lines({"Loop \"5\" \"5\" \"i\"", "Mark \"[i]\"", "EndLoop"}), "5"},
        {"body ends it",
         Lines({"Loop \"1\" \"3\" \"i\"", "Mark \"[i]\"", "Set \"i\" \"3\"", "EndLoop"}), "1"},
        {"nested",
         Lines({"Loop \"1\" \"2\" \"i\"", "Loop \"1\" \"2\" \"j\"", "Mark \"[i][j] \"", "EndLoop",
                "EndLoop"}),
         "11 12 21 22 "},
        {"ExitLoop leaves the inner loop only",
         Lines({"Loop \"1\" \"2\" \"i\"", "Loop \"1\" \"9\" \"j\"", "If \"[j]\" \"=\" \"2\"",
                "ExitLoop", "EndIf", "Mark \"[i][j] \"", "EndLoop", "EndLoop", "Mark \"end\""}),
         "11 21 end"},
        {"while with a counter",
         Lines({"Set \"n\" \"0\"", "While \"[n]\" \"<\" \"3\"", "Set \"n\" \"[n]+1\"",
                "Mark \"[n]\"", "EndWhile", "Mark \"end\""}),
         "123end"},
        {"false while skips nested whiles",
         Lines({"While \"1\" \"=\" \"2\"", "While \"1\" \"=\" \"1\"", "Mark \"a\"", "EndWhile",
                "Mark \"b\"", "EndWhile", "Mark \"c\""}),
         "c"},
        {"ExitWhile from inside an If",
         Lines({"Set \"n\" \"0\"", "WhileEx \"1 = 1\"", "Set \"n\" \"[n]+1\"",
                "If \"[n]\" \"=\" \"4\"", "ExitWhile", "EndIf", "Mark \"[n]\"", "EndWhile",
                "Mark \"x\""}),
         "123x"},
        {"stray EndWhile and EndLoop are ignored", Lines({"EndWhile", "EndLoop", "Mark \"a\""}),
         "a"},
    });
}

// Labels match regardless of case and trailing blanks, and the GotoLine target may carry the
// colon. Numeric targets are line numbers: 0 acts as 1, and a number past the end ends the run
// quietly. Pick "3" "2" runs only the second of the next three lines.
TEST(ActionEval, JumpsAndLabels) {
    ExpectTraces({
        {"label in any case", Lines({"GotoLine \"Done\"", "Mark \"a\"", ":DONE", "Mark \"b\""}),
         "b"},
        {"label with colon", Lines({"GotoLine \":done\"", "Mark \"a\"", ":Done   ", "Mark \"b\""}),
         "b"},
        {"line 0 is line 1",
         Lines({"Set \"n\" \"[n]+1\"", "If \"[n]\" \"<\" \"3\"", "GotoLine \"0\"", "EndIf",
                "Mark \"[n]\""}),
         "3"},
        {"a number past the end ends the run", Lines({"GotoLine \"99\"", "Mark \"a\""}), ""},
        {"a number jumps", Lines({"GotoLine \"3\"", "Mark \"a\"", "Mark \"b\""}), "b"},
        {"Menu-like steering runs the chosen line",
         Lines({"Pick \"3\" \"2\"", "Mark \"1\"", "Mark \"2\"", "Mark \"3\"", "Mark \"after\""}),
         "2after"},
        {"no choice skips all items",
         Lines({"Pick \"3\" \"0\"", "Mark \"1\"", "Mark \"2\"", "Mark \"3\"", "Mark \"after\""}),
         "after"},
        {"Return ends the top-level action", Lines({"Mark \"a\"", "Return", "Mark \"b\""}), "a"},
    });

    // A label line carrying a ". a comment" tail does not match "Done". The last error is the
    // upper-cased command, then \r\r, then the message.
    TRig rig;
    EXPECT_EQ(rig.Run(Lines({"GotoLine \"Done\"", ":Done . a comment"})), kErrNoSuchLabel);
    EXPECT_EQ(rig.LastError(), "GOTOLINE\r\rAction references a label that does not exist.");
}

// Subroutines are sections of one text, each started by a label, and GoSub finds them regardless
// of case.
TEST(ActionEval, Subroutines) {
    TRig rig;
    rig.Engine.SetSubroutines(Lines({":First", "Mark \"f\"", "Return", ":Second", "Mark \"s\"",
                                     ":Third", "Mark \"t\"", "Bad command", "Mark \"never\""}));
    EXPECT_EQ(rig.Run(Lines({"Mark \"1\"", "GoSub \"First\"", "Mark \"2\""})), 0);
    EXPECT_EQ(rig.Trace, "1f2");

    // Without Return a subroutine runs on into the next ones; its error stops
    // it but not the caller.
    rig.Trace.clear();
    // Second has no Return, so it runs on into Third ("st"). Third's unknown command ends the
    // subroutine, but the caller goes on to "back" and still returns 0.
    EXPECT_EQ(rig.Run(Lines({"GoSub \"second\"", "Mark \"back\""})), 0);
    EXPECT_EQ(rig.Trace, "stback");
    EXPECT_EQ(rig.LastError(), "BAD COMMAND\r\rI don't understand this command!");

    rig.Trace.clear();
    // A missing subroutine ends the calling run with kErrNoSuchSubroutine before "Mark x".
    // RunSubroutine reports the same by returning false, and no run stays alive afterwards.
    EXPECT_EQ(rig.Run(Lines({"GoSub \"Missing\"", "Mark \"x\""})), kErrNoSuchSubroutine);
    EXPECT_EQ(rig.Trace, "");
    EXPECT_FALSE(rig.Engine.RunSubroutine("Missing", 0));
    EXPECT_TRUE(rig.Engine.SubroutineExists("SECOND"));
    EXPECT_FALSE(rig.Engine.SubroutineExists("Missing"));
    EXPECT_EQ(rig.Engine.LiveRuns(), 0);
}

// A line "Mark after" follows each case's script. The error must stop the run before that line,
// and with ShowErrors on the host must show the message exactly once.
TEST(ActionEval, ScriptErrorsStopTheRun) {
    struct TCase {
        std::string Script;
        uint8_t Flags;
        int Code;
        const char* LastError;
    };
    const TCase cases[] = {
        {"Mark \"a\r\nMark \"b\"", 0, kErrMissingQuote,
         "MARK\r\rThis expression is missing a quotation mark."},
        {"Set \"a\"\r\nMark \"b\"", 0, kErrParamCount,
         "SET\r\rThis action requires 2 parameter(s)."},
        {"Loop \"1\" \"2\" \"\"\r\nEndLoop", 0, kErrLoopVariable,
         "LOOP\r\rLoop action requires a variable."},
        {"Frobnicate \"a\"", 0, kErrUnknownCommand,
         "FROBNICATE\r\rI don't understand this command!"},
        // An unknown word is reported even in a skipped block.
        {"If \"1\" \"=\" \"2\"\r\nFrobnicate\r\nEndIf", 0, kErrUnknownCommand,
         "FROBNICATE\r\rI don't understand this command!"},
        {"GotoNextPage", kRunNoPageChange, kErrPageChangeRefused,
         "GOTONEXTPAGE\r\rPage change actions are not allowed here."},
        {"FileWrite \"a.txt\" \"1\" \"x\"", kRunFromWebLink, kErrWebLinkRefused,
         "FILEWRITE\r\rThe FileWrite action cannot originate from a Web Browser link."},
        {"Mark \"a\"", kRunFromWebLink, kErrWebLinkRefused,
         "MARK\r\rThe Mark action cannot originate from a Web Browser link."},
        {"If \"1\" \" = \" \"1\"", 0, kErrBadOperator, "IF\r\r =  is not a valid operator."},
        {"IfEx \"1 = 1 XOR 2 = 2\"", 0, kErrBadOperator, "IFEX\r\rXOR is not a valid operator."},
        {"IfEx \"1 => 1\"", 0, kErrBadOperator, "IFEX\r\r=> is not a valid operator."},
        {"IfEx \"1 1\"", 0, kErrMissingOperator, "IFEX\r\rExpression is missing an operator."},
        {"IfEx \"1 =\"", 0, kErrInvalidExpression, "IFEX\r\rInvalid expression."},
        {"ExitWhile", 0, kErrExitOutsideLoop,
         "EXITWHILE\r\rExit action is not valid outside of loop."},
        {"Loop \"1\" \"2\" \"i\"\r\nEndLoop\r\nExitLoop", 0, kErrExitOutsideLoop,
         "EXITLOOP\r\rExit action is not valid outside of loop."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        TRig rig;
        rig.Vars.ShowErrors = true;
        EXPECT_EQ(rig.Run(c.Script + "\r\nMark \"after\"", c.Flags), c.Code);
        EXPECT_EQ(rig.LastError(), c.LastError);
        EXPECT_EQ(rig.Trace.find("after"), std::string::npos);
        ASSERT_EQ(rig.Host.Errors.size(), 1u);
        EXPECT_EQ(rig.Host.Errors[0], c.LastError);
    }

    // A host in single-page mode refuses GotoPage with its own code.
    TRig rig;
    rig.Host.SinglePage = true;
    EXPECT_EQ(rig.Run("GotoPage \"Intro\""), kErrSinglePageNavigation);
}

// A registered command with no implementation only sets the last error to UnbuiltCommandText for
// its id, which names the command in quotes. The run goes on and returns 0.
TEST(ActionEval, UnbuiltCommandsSayWhatIsMissingAndGoOn) {
    TRig rig;
    EXPECT_EQ(rig.Run(Lines({"StopMovingObject \"Ball\"", "Mark \"on\""})), 0);
    EXPECT_EQ(rig.Trace, "on");
    EXPECT_EQ(rig.LastError(),
              UnbuiltCommandText(rig.Registry.FindCommand("StopMovingObject").Record->Id));
    EXPECT_NE(rig.LastError().find("\"StopMovingObject\""), std::string::npos);
}

TEST(ActionEval, PostedActionsRunNestedAtTheNextYield) {
    TRig rig;
    // A click arrives while the first action is between its first two lines.
    rig.Host.OnYield = [&](int yields) {
        if (yields == 1)
            rig.Engine.PostAction({}, {"Mark \"<click>\"", 5, 0});
    };
    EXPECT_EQ(rig.Run(Lines({"Mark \"1\"", "Mark \"2\"", "Mark \"3\""})), 0);
    EXPECT_EQ(rig.Trace, "1<click>23");

    // A posted subroutine, and an action that posts its own follow-up.
    rig.Trace.clear();
    rig.Host.OnYield = nullptr;
    rig.Engine.SetSubroutines(Lines({":Sub", "Mark \"s\""}));
    rig.Host.Posted.push_back({"Sub", kEventSubroutine, 0});
    EXPECT_EQ(rig.Run(Lines({"Post \"Mark [#34]^p^[#34]\"", "Mark \"a\"", "Mark \"b\""})), 0);
    EXPECT_EQ(rig.Trace, "s^p^ab");
}

// The inner run at the second yield uses its own loop variable k, but variables are shared: shared
// ends as 2, the outer i loop still gives 1 2 3, and at most two runs are live at once.
TEST(ActionEval, NestedRunsShareVariablesAndKeepTheirOwnState) {
    TRig rig;
    std::vector<int> depths;
    rig.Host.OnYield = [&](int yields) {
        depths.push_back(rig.Engine.LiveRuns());
        if (yields == 2) // the inner run's own lines must not disturb the outer loop
            rig.Engine.RunAction(
                Lines({"Loop \"1\" \"2\" \"k\"", "Set \"shared\" \"[k]\"", "EndLoop"}), 0, 1, 2,
                "Button1");
    };
    EXPECT_EQ(
        rig.Run(Lines({"Loop \"1\" \"3\" \"i\"", "Mark \"[i]\"", "EndLoop", "Mark \"[shared]\""})),
        0);
    EXPECT_EQ(rig.Trace, "1232");
    EXPECT_EQ(*std::max_element(depths.begin(), depths.end()), 2);
    EXPECT_EQ(rig.Engine.LiveRuns(), 0);
}

// Self holds the object name only while an object event's action runs; it is not kept as a
// variable afterwards, and a page-enter action sees it empty.
TEST(ActionEval, SelfIsTheObjectOfAnObjectEvent) {
    TRig rig;
    rig.Engine.RunAction("Mark \"[Self]\"", 0, 3, 2, "Button1");
    EXPECT_EQ(rig.Trace, "Button1");
    EXPECT_EQ(rig.Get("Self"), "");
    rig.Engine.RunAction("Mark \"-[Self]\"", 0, kEventPageEnter, 0, "Page1");
    EXPECT_EQ(rig.Trace, "Button1-");
}

// A suspended run still yields to the host but leaves the posted action waiting. The next ordinary
// run handles it at its first yield, between "c" and "d".
TEST(ActionEval, SuspendedRunsDoNotProcessEvents) {
    TRig rig;
    rig.Host.Posted.push_back({"Mark \"posted\"", 0, 0});
    EXPECT_EQ(rig.Run(Lines({"Mark \"a\"", "Mark \"b\""}), kRunSuspended), 0);
    EXPECT_EQ(rig.Trace, "ab");
    EXPECT_GT(rig.Host.SuspendedYields, 0);
    EXPECT_EQ(rig.Engine.SuspensionCount(), 0); // given back at the end
    rig.Run("Mark \"c\"\r\nMark \"d\"");
    EXPECT_EQ(rig.Trace, "abcpostedd");
}

// The third yield comes after EndWhile. Abort and Reset alike stop the endless While before its
// next pass, so "x" appears once and no run is left alive.
TEST(ActionEval, AbortAndResetEndRunsAtTheirNextLine) {
    for (bool reset : {false, true}) {
        TRig rig;
        rig.Host.OnYield = [&](int yields) {
            if (yields == 3)
                reset ? rig.Engine.Reset() : rig.Engine.Abort();
        };
        rig.Run("While \"1\" \"=\" \"1\"\r\nMark \"x\"\r\nEndWhile");
        EXPECT_EQ(rig.Trace, "x");
        EXPECT_EQ(rig.Engine.LiveRuns(), 0);
    }
}

// Only comment, blank and label lines follow Go "2", so it is the action's last step and the host
// receives the change as deferred. A Go followed by a Mark, or one in a run that is not a
// page-enter action, runs at once ("page3", "page4").
TEST(ActionEval, PageChangeAtTheEndOfAnEnterActionIsDeferred) {
    TRig rig;
    rig.Engine.RunAction(Lines({"Go \"2\"", ". the end", "", ":label"}), 0, kEventPageEnter, 0,
                         "Page1");
    EXPECT_EQ(rig.Host.PageChanges, std::vector<int>{2});
    EXPECT_EQ(rig.Trace, "");
    EXPECT_EQ(rig.Engine.SuspensionCount(), 0);

    rig.Engine.RunAction(Lines({"Go \"3\"", "Mark \"more\""}), 0, kEventPageEnter, 0, "Page1");
    rig.Run("Go \"4\"");
    EXPECT_EQ(rig.Trace, "page3morepage4");
    EXPECT_EQ(rig.Host.PageChanges.size(), 1u);
}

namespace {

// Writes each debugger hook to Log. ErrorReport answers with Answer, which decides whether the run
// goes on.
class TRecordingLink : public IDebugLink {
public:
    int Answer = kStopRun;
    std::vector<std::string> Log;
    void RunStarted(const TActionEval& run, int sourceType) override {
        Log.push_back("start " + run.RunName() + " " + std::to_string(sourceType));
    }
    void LineReached(const TActionEval& run, TLineCode code) override {
        Log.push_back(std::to_string(run.CurrentLine()) + ":" + std::to_string(code));
    }
    int ErrorReport(const TActionEval& run, const std::string& message, bool) override {
        Log.push_back("error " + std::to_string(run.CurrentLine()) + " " + message);
        return Answer;
    }
    void RunComplete(const TActionEval& run) override { Log.push_back("end " + run.RunName()); }
};

} // namespace

// With Answer 0 the run continues past the unknown command. The debugger shows the error in place
// of the host, and the last error lacks the command prefix. The log shows each line's code: 3 for
// the comment, 1 for lines run, 0 for the skipped If body. The host's timers are off while the run
// is debugged.
TEST(ActionEval, DebuggerLinkHooksAndAnswers) {
    TRig rig;
    TRecordingLink link;
    rig.Engine.SetDebugLink(&link);
    rig.Vars.ShowErrors = true;
    link.Answer = 0; // go on
    EXPECT_EQ(rig.Engine.RunAction(Lines({". note", "If \"1\" \"=\" \"2\"", "Mark \"a\"", "EndIf",
                                          "Oops", "Mark \"b\""}),
                                   0, 0, 7, "Act"),
              0);
    EXPECT_EQ(rig.Trace, "b");
    EXPECT_TRUE(rig.Host.Errors.empty()); // the debugger showed it
    EXPECT_EQ(rig.LastError(), "I don't understand this command!");
    const std::vector<std::string> expected = {"start Act 7",
                                               "1:3",
                                               "2:1",
                                               "3:0",
                                               "4:0",
                                               "5:1",
                                               "error 5 I don't understand this command!",
                                               "6:1",
                                               "end Act"};
    EXPECT_EQ(link.Log, expected);
    EXPECT_EQ(rig.Host.Events, (std::vector<std::string>{"timers off", "timers on"}));

    // kStopAll during a shutdown action only sets the aborted state, because the host is already
    // closing. After Reset, the same answer in an ordinary run closes the host, and "Mark c" never
    // runs.
    link.Answer = IDebugLink::kStopAll;
    EXPECT_EQ(rig.Engine.RunAction("Oops\r\nMark \"c\"", 0, kEventShutdown, 0, "Bye"), 0);
    EXPECT_TRUE(rig.Engine.Aborted());
    EXPECT_FALSE(rig.Host.Closed); // the shutdown action is already closing
    rig.Engine.Reset();
    rig.Run("Oops");
    EXPECT_TRUE(rig.Host.Closed);
    EXPECT_EQ(rig.Trace, "b");

    link.Log.clear();
    rig.Engine.RunAction("DebugOff\r\nMark \"d\"", 0, 0, 0, "Quiet");
    EXPECT_EQ(link.Log.front(), "1:1"); // no start for a run that turns debugging off
}

// Running the same text twice parses it once: one cache entry.
TEST(ActionEval, CacheReadsEachTextOnceAndFollowsTheRegistry) {
    TRig rig;
    const std::string script = "Later \"x\"";
    EXPECT_EQ(rig.Run(script), kErrUnknownCommand);
    EXPECT_EQ(rig.Run(script), kErrUnknownCommand);
    EXPECT_EQ(rig.Engine.CachedScripts(), 1u);

    // Registering Later after the cache holds its text makes the next run find it. It has id 1, so
    // the probe runs it as Mark.
    TCommandGroup& g = rig.Registry.CreateGroup("More", "more.so", nullptr, kGroupPlugIn);
    const uint8_t kinds[] = {kParamText};
    rig.Registry.RegisterCommand(g, 1, "Later", 1, 1, kinds); // runs as Mark in the probe
    EXPECT_EQ(rig.Run(script), 0);
    EXPECT_EQ(rig.Trace, "x");

    // A plug-in registered while a run is going is found at its next line.
    rig.Host.OnYield = [&](int) {
        if (!rig.Registry.FindCommand("Sooner"))
            rig.Registry.RegisterCommand(g, 1, "Sooner", 1, 1, kinds);
    };
    EXPECT_EQ(rig.Run("Mark \"a\"\r\nSooner \"b\""), 0);
    EXPECT_EQ(rig.Trace, "xab");

    // 3000 distinct texts, told apart by their comment tails, must not grow the cache past its
    // fixed size.
    for (int i = 0; i < 3000; ++i)
        rig.Run("Mark \"\" . " + std::to_string(i));
    EXPECT_LE(rig.Engine.CachedScripts(), TActionEngine::kScriptCacheEntries);
}

// The openers found for every line equal a literal upward search.
TEST(ActionEval, BlockOpenersMatchTheUpwardSearch) {
    const char* words[] = {"While", "WhileEx", "EndWhile", "EndWhileEx", "Loop", "EndLoop", "Mark"};
    std::mt19937 random(7);
    TCommandRegistry registry;
    RegisterBuiltInCommands(registry);
    TVarStore vars;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> lines(1 + random() % 40);
        std::string text;
        for (std::string& l : lines) {
            l = words[random() % std::size(words)];
            text += l + "\n";
        }
        auto parsed = ParseScript(text, registry, vars, '.');
        for (size_t n = 0; n < lines.size(); ++n) {
            for (bool loop : {false, true}) {
                int counter = 0, match = 0;
                // Starts at the line just above n, so a line never finds itself.
                for (size_t k = n; k-- > 0;) {
                    const std::string w = AnsiUpperCase(lines[k]);
                    const bool closer =
                        loop ? w == "ENDLOOP" : (w == "ENDWHILE" || w == "ENDWHILEEX");
                    const bool opener = loop ? w == "LOOP" : (w == "WHILE" || w == "WHILEEX");
                    if (closer) {
                        ++counter;
                    } else if (opener) {
                        if (counter == 0) {
                            match = static_cast<int>(k) + 1;
                            break;
                        }
                        --counter;
                    }
                }
                const TParsedLine& line = parsed->Lines[n];
                ASSERT_EQ(loop ? line.LoopAbove : line.WhileAbove, match)
                    << text << " line " << n + 1;
            }
        }
    }
}

// Math, If, While and Loop read whole numbers straight from the variables
// when they can; whatever they meet, the result is the one the prepared
// texts give. Math is checked against the text evaluator on random
// expressions over values of every shape, each run twice so that the
// second run reads through the remembered lookups.
TEST(ActionEval, MathOnVariablesAgreesWithTheTextEvaluator) {
    // Values cover empty, leading zeros, signs, blanks, decimals, formulas, plain text, exponents,
    // more digits than a 64-bit integer holds, and an unbalanced parenthesis.
    const char* values[] = {"",
                            "0",
                            "7",
                            "42",
                            "007",
                            "-3",
                            " 5",
                            "5 ",
                            "12.5",
                            "3*4",
                            "abc",
                            "1E3",
                            "999999999999999999",
                            "123456789012",
                            "(2"};
    const char* names[] = {"a", "b", "c"};
    const char* operators[] = {"+", "-", "*", "+", "-", "*", "/", "^"};
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        qvtest::TScriptRig rig;
        std::string assigned[3];
        for (int v = 0; v < 3; ++v) {
            assigned[v] = values[random() % std::size(values)];
            rig.Vars.SetVariable(names[v], assigned[v]);
        }
        std::string formula, substituted;
        const int operands = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < operands; ++k) {
            if (k > 0) {
                const std::string op = operators[random() % std::size(operators)];
                const std::string blank = random() % 3 == 0 ? " " : "";
                formula += blank + op + blank;
                substituted += blank + op + blank;
            }
            if (random() % 3 == 0) {
                const std::string literal =
                    random() % 8 == 0 ? "987654321987654321" : std::to_string(random() % 1000);
                formula += literal;
                substituted += literal;
            } else {
                const int v = static_cast<int>(random() % 3);
                formula += std::string("[") + names[v] + "]";
                // The reference text reads an empty variable as "0".
                substituted += assigned[v].empty() ? "0" : assigned[v];
            }
        }
        // One round in three asks for two decimals, the others for none.
        const char* decimals = random() % 3 == 0 ? "2" : "0";
        const std::string expected = EvaluateExpression(substituted, std::atoi(decimals)).Text;
        const std::string script = "Loop \"1\" \"2\" \"k\"\r\nMath \"" + formula + "\" \"" +
                                   decimals + "\" \"r\"\r\nEndLoop\r\n";
        SCOPED_TRACE(formula + " as " + substituted);
        rig.Run(script);
        // The Loop makes Math run twice, and the final r must still equal the text evaluator's
        // result.
        EXPECT_EQ(rig.Get("r"), expected);
    }
}

// Each condition runs as If and as While. The While body sets "yes" and leaves at once, so r is
// "yes" exactly when the first test holds.
TEST(ActionEval, ConditionsCompareNumbersOrTextsWhateverTheVariablesHold) {
    struct TCase {
        const char* Value; // of v; empty leaves it unset
        const char* Op;
        const char* Right;
        bool Holds;
    };
    const TCase cases[] = {
        {"10", ">", "9", true}, // numbers, not texts
        {"-5", "<", "3", true},
        {"007", "=", "7", true},
        {" 5", "=", "5", true},
        {"5.0", "=", "5", true},
        {"1e2", "=", "100", true},
        {"10", "<", "9", false},
        {"99999999999999999999", ">", "1", true},
        {"abc", "=", "ABC", true}, // texts ignore case
        {"x", "<>", "!X", false},
        {"x", "=", "!x", false},
        {"", "<", "0", true}, // an empty operand compares as text
        {"7", ">=", "[w]", true},
        {"6", ">=", "[w]", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Value) + " " + c.Op + " " + c.Right);
        for (const char* command : {"If", "While"}) {
            qvtest::TScriptRig rig;
            rig.Vars.SetVariable("v", c.Value);
            rig.Vars.SetVariable("w", "7");
            const std::string condition =
                std::string(command) + " \"[v]\" \"" + c.Op + "\" \"" + c.Right + "\"\r\n";
            // If sets r in both branches. While sets "no" first, so a false condition leaves it.
            const std::string script =
                std::string(command) == "If"
                    ? condition + "SetVar \"r\" \"yes\"\r\nElse\r\nSetVar \"r\" \"no\"\r\nEndIf\r\n"
                    : "SetVar \"r\" \"no\"\r\n" + condition +
                          "SetVar \"r\" \"yes\"\r\nExitWhile\r\nEndWhile\r\n";
            EXPECT_EQ(rig.Run(script), 0) << rig.LastError();
            EXPECT_EQ(rig.Get("r"), c.Holds ? "yes" : "no") << command;
        }
    }
}

// The remembered lookups follow variables that go, come back, or are hidden
// by a local of the same name in the middle of a loop.
TEST(ActionEval, LoopsFollowVariablesThatComeAndGo) {
    // Every case shares one rig, so later cases see what earlier ones left.
    struct TCase {
        const char* Name;
        std::string Script;
        const char* Variable;
        const char* Expected;
    };
    // In "hidden by a local", n is 101 after the first pass. The local made at i=2 takes the next
    // two increments, giving r=2 while the global n stays 101; the empty third case reads that. In
    // "typed target", d goes 1 to 2 to 4 and shows two decimals.
    const TCase cases[] = {
        {"removed and made again",
         Lines({"SetVar \"x\" \"0\"", "Loop \"1\" \"5\" \"i\"", "Math \"[x]+1\" \"0\" \"x\"",
                "SetVar \"x\" \"\"", "SetVar \"x\" \"[i]\"", "EndLoop", "SetVar \"r\" \"[x]\""}),
         "r", "5"},
        {"hidden by a local",
         Lines({"SetVar \"n\" \"100\"", "Loop \"1\" \"3\" \"i\"", "If \"[i]\" \"=\" \"2\"",
                "DefineVar \"n\" \"Integer\" \"\" \"Local\" \"0\"", "EndIf",
                "Math \"[n]+1\" \"0\" \"n\"", "EndLoop", "SetVar \"r\" \"[n]\""}),
         "r", "2"},
        {"the global stays as the local left it", std::string(), "n", "101"},
        {"loop variable set to text",
         Lines({"Loop \"4\" \"1\" \"i\"", "SetVar \"seen\" \"[seen][i]\"", "If \"[i]\" \"=\" \"3\"",
                "SetVar \"i\" \"x\"", "EndIf", "EndLoop"}),
         "seen", "43"},
        {"texts rebuilt in a loop hand their buffers round",
         Lines({"Loop \"1\" \"3\" \"i\"", "SetVar \"s\" \"[s]a[i]\"", "SetVar \"t\" \"<[s]>\"",
                "EndLoop", "SetVar \"r\" \"[s]|[t]\""}),
         "r", "a1a2a3|<a1a2a3>"},
        {"typed target",
         Lines({"DefineVar \"d\" \"Decimal\" \"2\" \"\" \"1\"", "Loop \"1\" \"2\" \"i\"",
                "Math \"[d]+[i]\" \"0\" \"d\"", "EndLoop"}),
         "d", "4.00"},
    };
    // One rig for every case, so the third case needs no script of its own.
    qvtest::TScriptRig rig;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(rig.Run(c.Script), 0) << rig.LastError();
        EXPECT_EQ(rig.Get(c.Variable), c.Expected);
    }
}

// Inputs the fuzzer found, kept as they were.
TEST(ActionEval, FuzzFoundScriptsRunCleanly) {
    const std::string scripts[] = {
        // A literal too long for a 64-bit integer in a Math expression.
        "SetVar \"x\" \"0\"" + std::string(41, '\xff') +
            "\r\nLoop \"3\" \"5\" \"i\"\r\nMath \"[x]+" + std::string(119, '4') +
            "\xc5[i]\" \"2\" \"x\x88\x13\"\nEndLoop\r\n",
    };
    // The return code is not checked; the run only has to end with no run left alive.
    for (const std::string& script : scripts) {
        qvtest::TScriptRig rig;
        rig.Run(script);
        EXPECT_EQ(rig.Engine.LiveRuns(), 0);
    }
}
