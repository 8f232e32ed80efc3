/*
 * Tests the script syntax layer piece by piece. Text is split into lines, and each line is
 * classified by kind with its command word, block keyword or label. Quoted parameters are split
 * and their count is checked against registered commands, and plain numbers are told apart from
 * expressions. The last test builds a variable store and an in-memory embedded store, which
 * PrepareParameter reads to resolve variables, evaluate numbers and map file names to stored
 * records.
 */
#include "script/ScriptSyntax.h"
#include "script/Vars.h"
#include "store/EmbeddedStore.h"
#include "support/HandStore.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(ScriptSyntax, LinesAndTheirKinds) {
    // CR LF counts as one break and a lone CR or LF as one each, so "\n\n" leaves an empty line:
    // six lines in all.
    EXPECT_EQ(SplitScriptLines("a\r\nb\rc\nd\n\ne"),
              (std::vector<std::string_view>{"a", "b", "c", "d", "", "e"}));

    struct TCase {
        const char* Line;
        TLineKind Kind;
        const char* Word;
        TBlockKeyword Keyword;
    };
    // A keyword counts only when nothing but spaces or quoted text follows it: "EndIf a comment"
    // is a command whose word is the whole line. A command word stops at a space or a quote, and a
    // leading dot makes a comment with or without a space after it.
    const TCase cases[] = {
        {"   \t ", TLineKind::kEmpty, "", kKeywordNone},
        {"GotoNextPage", TLineKind::kCommand, "GotoNextPage", kKeywordNone},
        {"\t  AlertBox \"Title\",\"Text\"", TLineKind::kCommand, "AlertBox", kKeywordNone},
        {"AlertBox\"Title\" \"Text\"", TLineKind::kCommand, "AlertBox", kKeywordNone},
        {"EndIf   ", TLineKind::kKeyword, "EndIf", kKeywordEndIf},
        {"endwhile \"ignored\"", TLineKind::kKeyword, "endwhile", kKeywordEndWhile},
        {"EndIf a comment", TLineKind::kCommand, "EndIf a comment", kKeywordNone},
        {". note \"with quotes\"", TLineKind::kComment, ".", kKeywordNone},
        {".note", TLineKind::kComment, ".note", kKeywordNone},
        {":Start", TLineKind::kLabel, ":Start", kKeywordNone},
        {"DebugOff", TLineKind::kKeyword, "DebugOff", kKeywordDebugOff},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TScriptLine line = ClassifyLine(c.Line);
        EXPECT_EQ(line.Kind, c.Kind);
        EXPECT_EQ(line.Word, c.Word);
        EXPECT_EQ(line.Keyword, c.Keyword);
    }
    // The label keeps its name without the colon.
    EXPECT_EQ(ClassifyLine(":Start").Label, "Start");
}

TEST(ScriptSyntax, ParametersAndTheirCount) {
    std::vector<std::string> p;
    ASSERT_TRUE(SplitParameters("AlertBox \"Title\",\"Text\" trailing", p));
    EXPECT_EQ(p, (std::vector<std::string>{"Title", "Text"}));
    // Two adjacent quotes close one parameter and open the next, which gives x and an empty
    // parameter.
    ASSERT_TRUE(SplitParameters("SetVar \"x\"\"\"", p));
    EXPECT_EQ(p, (std::vector<std::string>{"x", ""}));
    EXPECT_FALSE(SplitParameters("SetVar \"x\" \"a \" b\"", p)); // one quote too many
    std::string eleven = "X";
    for (int i = 0; i < 11; ++i)
        eleven += " \"" + std::to_string(i) + "\"";
    // Eleven quoted parameters followed by an unclosed quote still split, but only ten are kept.
    ASSERT_TRUE(SplitParameters(eleven + " \"open", p)); // after the tenth, nothing counts
    EXPECT_EQ(p.size(), 10u);

    TCommandRegistry registry;
    RegisterBuiltInCommands(registry);
    TCommandRef balloon = registry.FindCommand("balloon");
    ASSERT_TRUE(balloon);
    // Balloon takes one parameter, so five bring the message; CALL accepts four but not none.
    EXPECT_EQ(CheckParameterCount(balloon, 5), "This action requires 1 parameter(s).");
    TCommandRef call = registry.FindCommand("CALL");
    ASSERT_TRUE(call);
    EXPECT_EQ(CheckParameterCount(call, 4), "");
    EXPECT_NE(CheckParameterCount(call, 0), "");
    // Lookup ignores case and finds the same record.
    EXPECT_EQ(registry.FindCommand("strlen").Record, registry.FindCommand("STRLEN").Record);
}

TEST(ScriptSyntax, PlainNumbers) {
    // The comma is passed as the decimal mark, so "7,5" counts, as do ".5" and a number with
    // spaces around it.
    for (const char* yes : {"12", " 3.5 ", "-4", ".5", "7,5"})
        EXPECT_TRUE(IsPlainNumber(yes, ',')) << yes;
    for (const char* no : {"2-1", "3*4", "1e3", "--1", "", "x"})
        EXPECT_FALSE(IsPlainNumber(no, ',')) << no;
}

TEST(ScriptSyntax, PreparingParametersByKind) {
    TVarStore vars;
    vars.SetVariable("n", "4");
    vars.SetVariable("name", "Score");
    vars.SetVariable("PubDirX", "C:\\Pubs\\");
    qvtest::THandStore h;
    h.NormalHeader();
    h.Record("C:\\Authoring\\Sounds\\Ding.wav", 4, "riff");
    h.Record(":Functions", 8, "{f}");
    TEmbeddedStore store;
    ASSERT_EQ(store.OpenStore(MemorySource(h.Finish()), "p.exe", "", {}), 0);

    struct TCase {
        const char* Raw;
        int Kind;
        std::string Want;
        bool Literal;
    };
    // In a Number, an unknown variable reads as 0, division by zero gives "Error", and a plain
    // number keeps its text, spaces included. A leading "!" marks text, mixed and file kinds as
    // literal, but stays in variable and object names. A full data file path is cut to list.txt,
    // while "[PubDirX]list.txt" keeps its folder. File names match stored records without regard
    // to case.
    const TCase cases[] = {
        {"[n]+1", kParamNumber, "5", false},
        {"[unknown]+1", kParamNumber, "1", false}, // empty reads as 0 in a Number
        {"2-1", kParamMixed, "1", false},
        {"!2-1", kParamMixed, "2-1", true},
        {"1/0", kParamNumber, "Error", false},
        {"1+", kParamNumber, "1+", false}, // a syntax error leaves the text
        {"[unknown]", kParamMixed, "", false},
        {" 12 ", kParamNumber, " 12 ", false},
        {"!Hello", kParamText, "Hello", true},
        {"![name]", kParamShownText, "Score", true},
        {"!x", kParamVariable, "!x", false},
        {"[[name]]", kParamVariable, "Score", false}, // resolved to the bare name
        {"!Obj", kParamObjName, "!Obj", false},
        {"C:\\Data\\Lists\\list.txt", kParamDataFile, "list.txt", false},
        {"[PubDirX]list.txt", kParamDataFile, "C:\\Pubs\\list.txt", false},
        {"ding.WAV", kParamFileName, "C:\\Authoring\\Sounds\\Ding.wav", false},
        {"Functions", kParamUnnamedFile, ":Functions", false},
        {"!ding.wav", kParamFileName, "ding.wav", true},
        {"D:\\ding.wav", kParamFileName, "D:\\ding.wav", false},
        {"  [PubDirX]a.wav  ", kParamFileName, "C:\\Pubs\\a.wav", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Raw);
        TPreparedParameter p = PrepareParameter(c.Raw, c.Kind, true, vars, &store, '.');
        EXPECT_EQ(p.Text, c.Want);
        EXPECT_EQ(p.Literal, c.Literal);
    }
    // With the third argument false and no store, the mixed "2-1" stays unevaluated, unlike the
    // third case above.
    EXPECT_EQ(PrepareParameter("2-1", kParamMixed, false, vars, nullptr, '.').Text, "2-1");
}
