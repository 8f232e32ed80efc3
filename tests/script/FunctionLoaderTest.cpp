// User functions: the file header, the parameters of each kind, the
// rewriting of the body, local scope, reuse of the last function, and the
// errors Call reports.
#include "script/FunctionLoader.h"
#include "script/EvalFixture.h"
#include "support/TempDir.h"
#include "system/FileSource.h"
#include "system/PathMap.h"

#include <gtest/gtest.h>
#include <map>

using namespace qv;
using qvtest::TScriptRig;

namespace {

// Embedded files held in memory, counting how often each is read.
class TMapSource : public IFileSource {
public:
    // Keyed with std::less<> so LoadEmbeddedToMemory can look up a string_view without building a
    // std::string; names match exactly, case included.
    std::map<std::string, std::string, std::less<>> Files;
    // Counts successful loads only: a missing name returns 1 before the counter is touched, so the
    // tests can prove that a repeated Call did not read the file again.
    int Loads = 0;

    bool FindFile(std::string_view name, TEmbeddedFileInfo* = nullptr) const override {
        return Files.count(std::string(name)) > 0;
    }
    int LoadEmbeddedToMemory(std::string_view name, std::string& out) override {
        auto it = Files.find(name);
        if (it == Files.end())
            return 1;
        ++Loads;
        out = it->second;
        return 0;
    }
    // Prefers a ":"-prefixed entry when one exists and otherwise returns the name unchanged; "f"
    // becomes ":f" only if ":f" was added, and the tests here add names without the colon.
    std::string ResolveEmbeddedName(std::string_view name) const override {
        const std::string resource = ":" + std::string(name);
        return Files.count(resource) ? resource : std::string(name);
    }
    int64_t EmbeddedFileSize(std::string_view) override { return -1; }
    std::string PreviewFilePath(std::string_view) const override { return {}; }
    std::string HostPath(std::string_view name) const override { return MapToHostPath(name); }
    std::string ExtractToPath(std::string_view, std::string_view) override { return "no"; }
};

// Engine is given the address of Source, a member of the same rig, so the store lives exactly as
// long as the engine that reads from it.
struct TFunctionRig : TScriptRig {
    TMapSource Source;
    TFunctionRig() { Engine.SetStore(&Source); }
    // Replaces any earlier text under the same name.
    void Add(const std::string& name, const std::string& text) { Source.Files[name] = text; }
};

// Three declarations, so every Call of it needs three arguments after the name: the variable that
// receives the result, a Number and a Mixed value; lines end in CRLF as in a stored file.
const std::string kAddFunction = "{Quarvel Function}\r\n"
                                 "Version=1\r\n"
                                 "Param=[Result]|Variable\r\n"
                                 "Param=A|Number\r\n"
                                 "Param=B|Mixed\r\n"
                                 "{End}\r\n"
                                 "SetVar \"[Result]\" \"[A]+[B]\"\r\n";

} // namespace

// The kind codes follow from the cases: Text is 1, Number 3, FileName 5 and Variable 6, and
// Language falls back to "Quarvel". Body lines are rejoined with CRLF, so "a\nb" comes back as
// "a\r\nb".
TEST(UserFunctionHeader, ReadsLanguageParametersAndBody) {
    struct TCase {
        const char* Text;
        const char* Language;
        std::vector<std::pair<std::string, int>> Params;
        const char* Body;
    };
    const TCase cases[] = {
        // No header: the whole file is the body.
        {"SetVar \"x\" \"1\"\nReturn", "Quarvel", {}, "SetVar \"x\" \"1\"\r\nReturn"},
        // Keys and "{End}" in any case, blanks trimmed; unknown kinds are Text.
        {" {quarvel function} \r\n language = JScript \r\nPARAM=x|number\r\nParam=y|Text\r\n"
         "Param=z|Picture\r\n{end}\r\nbody",
         "JScript",
         {{"x", 3}, {"y", 1}, {"z", 1}},
         "body"},
        // A line without "=" counts with the key above it; other keys are ignored.
        {"{Quarvel Function}\nParam=[V]|Variable\n[F]|FileName\nAuthor=me\nData|DataFile\n{End}\n"
         "a\nb",
         "Quarvel",
         {{"[V]", 6}, {"[F]", 5}},
         "a\r\nb"},
        // A header that never ends leaves no body (the last line, without
        // "=", counts as one more declaration).
        {"{Quarvel Function}\nParam=x|Number\nSetVar \"x\" \"1\"",
         "Quarvel",
         {{"x", 3}, {"SetVar \"x\" \"1\"", 1}},
         ""},
        // A declaration without a kind is Text.
        {"{Quarvel Function}\nParam=p\n{End}\nx", "Quarvel", {{"p", 1}}, "x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TUserFunction f = ParseUserFunction(c.Text);
        EXPECT_EQ(f.Language, c.Language);
        EXPECT_EQ(f.Body, c.Body);
        // ASSERT rather than EXPECT, so a short parameter list ends the case before the loop
        // indexes past its end.
        ASSERT_EQ(f.Params.size(), c.Params.size());
        for (size_t i = 0; i < c.Params.size(); ++i) {
            EXPECT_EQ(f.Params[i].Name, c.Params[i].first);
            EXPECT_EQ(f.Params[i].Kind, c.Params[i].second);
        }
    }
}

// Twelve declarations p1 to p12 are written; the first nine are kept in file order, so the last
// one kept is p9 and p10 to p12 are dropped.
TEST(UserFunctionHeader, KeepsAtMostNineParameters) {
    std::string text = "{Quarvel Function}\r\n";
    for (int i = 1; i <= 12; ++i)
        text += "Param=p" + std::to_string(i) + "|Text\r\n";
    text += "{End}\r\nReturn";
    const TUserFunction f = ParseUserFunction(text);
    ASSERT_EQ(f.Params.size(), 9u);
    EXPECT_EQ(f.Params.back().Name, "p9");
}

// Traced: "[Total]" binds [Result] to the caller's Total, "2*3" is a Number and arrives as 6, and
// B is "4"; the body then sets Total to "6+4", which is 10.
TEST(CallCommand, VariableParameterWritesTheCallersVariable) {
    TFunctionRig rig;
    rig.Add("add.qvf", kAddFunction);
    EXPECT_EQ(rig.Run("SetVar \"Total\" \"0\"\nCall \"add.qvf\" \"[Total]\" \"2*3\" \"4\""), 0);
    EXPECT_EQ(rig.Get("Total"), "10");
    // A bare name works as well, and the function's locals are gone after it.
    EXPECT_EQ(rig.Run("Call \"ADD.QVF\" \"Sum\" \"1\" \"1\""), 0);
    EXPECT_EQ(rig.Get("Sum"), "2");
    // A and B existed only as the function's locals and are empty once it returns.
    EXPECT_EQ(rig.Get("A"), "");
    EXPECT_EQ(rig.Get("B"), "");
    // Two calls of the same function read its file once.
    EXPECT_EQ(rig.Source.Loads, 1);
    EXPECT_EQ(rig.Engine.Functions().Reads(), 1);
}

// The body echoes [Who] and the caller's local [Mine], then Return skips its last line. [Mine]
// reads empty inside and "caller" again after, while [Who] is gone after the call.
TEST(CallCommand, ParametersAreLocalsAndCallerLocalsAreHidden) {
    TFunctionRig rig;
    rig.Add("f", "{Quarvel Function}\nParam=[Who]|Text\n{End}\n"
                 "SetVar \"Seen\" \"[Who]/[Mine]\"\nReturn\nSetVar \"After\" \"ran\"");
    const int code = rig.Run("DefineVar \"Mine\" \"String\" \"\" \"Local\" \"caller\"\n"
                             "Call \"f\" \"Ann\"\n"
                             "SetVar \"Back\" \"[Mine]/[Who]\"");
    // LastError is streamed only when the check fails, to show why the run stopped.
    EXPECT_EQ(code, 0) << rig.LastError();
    EXPECT_EQ(rig.Get("Seen"), "Ann/");
    EXPECT_EQ(rig.Get("After"), "");
    EXPECT_EQ(rig.Get("Back"), "caller/");
}

// Too few arguments end the whole run with kErrParamCount, so the caller's next line never sets
// Next; the message parts are separated by a single "\r".
TEST(CallCommand, ReportsMissingFunctionsAndWrongCounts) {
    TFunctionRig rig;
    rig.Add("add.qvf", kAddFunction);
    rig.Add("free", "SetVar \"Free\" \"yes\"");
    // Too few arguments: the declared count is named.
    EXPECT_EQ(rig.Run("Call \"add.qvf\" \"[T]\" \"1\"\nSetVar \"Next\" \"ran\""), kErrParamCount);
    EXPECT_EQ(rig.LastError(), "CALL\r\rThis action requires 3 parameter(s).");
    EXPECT_EQ(rig.Get("Next"), "");
    // An unknown name gives kErrNoSuchFunction, with the name quoted in the message.
    EXPECT_EQ(rig.Run("Call \"nothing.qvf\""), kErrNoSuchFunction);
    EXPECT_EQ(rig.LastError(),
              "CALL\r\r\"nothing.qvf\"\rA function with this name does not exist.");
    // A function without declarations ignores further arguments.
    EXPECT_EQ(rig.Run("Call \"free\" \"x\" \"y\""), 0);
    EXPECT_EQ(rig.Get("Free"), "yes");
}

TEST(CallCommand, ReadsFunctionsFromDiskAndTheFunctionFolder) {
    TFunctionRig rig;
    qvtest::TTempDir dir;
    dir.Write("disk.qvf", "SetVar \"FromDisk\" \"1\"");
    dir.Write("tool/side.qvf", "SetVar \"FromTool\" \"1\"");
    // The trailing backslash lets a file name be appended directly to form a full Windows path.
    const std::string win = HostToWindowsPath(dir.Str()) + "\\";
    EXPECT_EQ(rig.Run("Call \"" + win + "disk.qvf\""), 0);
    EXPECT_EQ(rig.Get("FromDisk"), "1");
    // FunctionFolder is set without a trailing backslash, so the lookup of the bare name
    // "side.qvf" has to add the separator itself.
    rig.Engine.FunctionFolder = win + "tool";
    EXPECT_EQ(rig.Run("Call \"side.qvf\""), 0) << rig.LastError();
    EXPECT_EQ(rig.Get("FromTool"), "1");
}

// Each level adds 1 to Depth and calls itself again. The depth bound ends the chain with
// kNestedTooDeepText in LastError, yet Run still returns 0, and the increment has run
// kMaxNestedRuns - 1 times.
TEST(CallCommand, EndlessRecursionStopsAtTheDepthBound) {
    TFunctionRig rig;
    rig.Add("deep", "SetVar \"Depth\" \"[Depth]+1\"\nCall \"deep\"");
    EXPECT_EQ(rig.Run("SetVar \"Depth\" \"0\"\nCall \"deep\""), 0);
    EXPECT_EQ(rig.LastError(), kNestedTooDeepText);
    EXPECT_EQ(rig.Get("Depth"), std::to_string(TActionEngine::kMaxNestedRuns - 1));
}

namespace {

// Keeps the language, statements and timeout of the most recent run and answers with Answer, whose
// default value is treated as success by these tests.
class TRecordingLanguage : public IScriptLanguageHost {
public:
    std::string Language, Statements;
    // -1 shows that the host was never called.
    int Timeout = -1;
    TScriptOutcome Answer;
    TScriptOutcome RunStatements(TActionEval&, std::string_view language,
                                 std::string_view statements, int timeoutMs) override {
        Language = language;
        Statements = statements;
        Timeout = timeoutMs;
        return Answer;
    }
};

} // namespace

// In the rewritten body the Variable parameter [Out] is replaced by the argument text "[R]", and
// the Number N is replaced by its value: "2+2" gives 4, so "N * 2" becomes "4 * 2".
TEST(CallCommand, OtherLanguagesGetTheRewrittenBody) {
    TFunctionRig rig;
    rig.Add("js", "{Quarvel Function}\nLanguage=JScript\nParam=[Out]|Variable\nParam=N|Number\n"
                  "{End}\nPublication.qvSetVar(\"[Out]\", N * 2);");
    // Without a host the language cannot run: that is no error of the
    // function's own, so the caller reads LastError and goes on.
    EXPECT_EQ(rig.Run("Call \"js\" \"[R]\" \"4\"\nSetVar \"Next\" \"ran\""), 0);
    EXPECT_EQ(rig.LastError(), UnsupportedLanguageText("JScript"));
    EXPECT_EQ(rig.Get("Next"), "ran");
    // Cleared so that the next "ran" can only come from the next run.
    rig.Vars.SetVariable("Next", "");

    TRecordingLanguage host;
    rig.Engine.SetScriptLanguageHost(&host);
    // The timeout passed to the host is read from WSHTimeOut, here 2500 ms.
    rig.Vars.SetVariable("WSHTimeOut", "2500");
    EXPECT_EQ(rig.Run("Call \"js\" \"[R]\" \"2+2\"\nSetVar \"Next\" \"ran\""), 0);
    EXPECT_EQ(host.Language, "JScript");
    EXPECT_EQ(host.Statements, "Publication.qvSetVar(\"[R]\", 4 * 2);");
    EXPECT_EQ(host.Timeout, 2500);
    EXPECT_EQ(rig.Get("Next"), "ran");

    // A script error stops the caller with the description; other failures do not.
    host.Answer = {TScriptOutcome::ScriptError, "Syntax error", 1};
    rig.Vars.SetVariable("WSHTimeOut", "soon");
    rig.Vars.SetVariable("Next", "");
    rig.Run("Call \"js\" \"[R]\" \"1\"\nSetVar \"Next\" \"ran\"");
    EXPECT_EQ(rig.LastError(), "Syntax error");
    EXPECT_EQ(rig.Get("Next"), "");
    // "soon" is not a number, so the timeout passed becomes 0.
    EXPECT_EQ(host.Timeout, 0);
    host.Answer = {TScriptOutcome::Failure, "No engine", 0};
    rig.Run("Call \"js\" \"[R]\" \"1\"\nSetVar \"Next\" \"ran\"");
    EXPECT_EQ(rig.LastError(), "No engine");
    EXPECT_EQ(rig.Get("Next"), "ran");
}

// Each message passed to ErrorReport is recorded, and Answer decides the caller's fate: 0 lets it
// run on, while kStopRun stops it.
TEST(CallCommand, DebuggerLinkDecidesAboutScriptErrors) {
    struct TLink : IDebugLink {
        std::vector<std::string> Reports;
        int Answer = 0;
        int ErrorReport(const TActionEval&, const std::string& message, bool) override {
            Reports.push_back(message);
            return Answer;
        }
    } link;
    TFunctionRig rig;
    TRecordingLanguage host;
    host.Answer = {TScriptOutcome::ScriptError, "Bad token", 3};
    rig.Engine.SetScriptLanguageHost(&host);
    rig.Engine.SetDebugLink(&link);
    rig.Add("js", "{Quarvel Function}\nLanguage=JScript\n{End}\nnonsense(");
    // The link answers "go on": the caller runs its next line.
    rig.Run("Call \"js\"\nSetVar \"Next\" \"ran\"");
    // The script's description reaches the link exactly once per failed call.
    EXPECT_EQ(link.Reports, std::vector<std::string>{"Bad token"});
    EXPECT_EQ(rig.LastError(), "Bad token");
    EXPECT_EQ(rig.Get("Next"), "ran");
    link.Answer = IDebugLink::kStopRun;
    rig.Vars.SetVariable("Next", "");
    rig.Run("Call \"js\"\nSetVar \"Next\" \"ran\"");
    EXPECT_EQ(rig.Get("Next"), "");
}
