// Plug-ins loaded into an engine without a window: the sample plug-in's
// commands and callbacks, messages, the two naming forms, and the libraries
// that are refused.
#include "script/PlugIns.h"
#include "script/EvalFixture.h"
#include "support/TempDir.h"
#include "system/PathMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace qv;
using qvtest::TScriptRig;

namespace {

// Records alerts and system messages and answers queries with fixed data: two page titles, and
// window 4242 for "Button1" but 0 for any other name.
class TRecordingServices : public IPlugInServices {
public:
    std::vector<std::string> Alerts, SystemMessages;
    void Alert(std::string_view text) override { Alerts.emplace_back(text); }
    void ShowSystemMessage(std::string_view text) override { SystemMessages.emplace_back(text); }
    std::vector<std::string> PageTitles() override { return {"Intro", "Second page"}; }
    uint64_t ObjectWindow(std::string_view name) override { return name == "Button1" ? 4242 : 0; }
};

// LoadPlugIn is given Windows-style paths throughout, so host paths are converted first.
std::string WinPath(const std::string& host) {
    return HostToWindowsPath(host);
}

// Declared after Services, so member order builds Services, and Engine in the base, before the
// manager that is given both.
struct TPlugInRig : TScriptRig {
    TRecordingServices Services;
    TPlugInManager PlugIns{Engine, Services};
};

} // namespace

TEST(PlugIns, SampleCommandsUseTheCallbacks) {
    TPlugInRig rig;
    ASSERT_EQ(rig.PlugIns.LoadPlugIn(WinPath(QV_SAMPLE_PLUGIN)), kPlugInLoaded);
    // The labels come back sorted without regard to case: Zeta, alpha and Mid are returned as
    // alpha, Mid, Zeta.
    rig.Engine.SetSubroutines(":Zeta\r\nReturn\r\n:alpha\r\nReturn\r\n:Mid");
    // "3*4" is evaluated before the plug-in sees it, giving 2+12=14; "sampleupper" shows that
    // command names match without regard to case, and [#34] supplies the quotes of the nested
    // SetVar.
    const int code = rig.Run("SetVar \"Name\" \"Ann\"\n"
                             "SampleAdd \"2\" \"3*4\" \"[Out]\"\n" // registered as "Sample Add"
                             "sampleupper \"[Name] smith\" \"Upper\"\n"
                             "SampleGetVar \"Name\" \"Read\"\n"
                             "SampleRun \"SetVar [#34]Nested[#34] [#34]ran[#34]\"\n"
                             "SampleQuery \"6\" \"\" \"Version\"\n"
                             "SampleQuery \"3\" \"\" \"Titles\"\n"
                             "SampleQuery \"5\" \"\" \"Subs\"\n"
                             "SampleQuery \"7\" \"Button1\" \"Handle\"\n"
                             "SampleQuery \"7\" \"Nobody\" \"NoHandle\"\n"
                             "SampleQuery \"1\" \"\" \"Unknown\"\n"
                             "SampleQuery \"9\" \"Hello\" \"Alert\"");
    EXPECT_EQ(code, 0) << rig.LastError();
    EXPECT_EQ(rig.Get("Out"), "14");
    EXPECT_EQ(rig.Get("Upper"), "ANN SMITH");
    EXPECT_EQ(rig.Get("Read"), "Ann");
    EXPECT_EQ(rig.Get("Nested"), "ran");
    EXPECT_EQ(rig.Get("Version"), "564.0");
    EXPECT_EQ(rig.Get("Titles"), "Intro\r\nSecond page\r\n");
    EXPECT_EQ(rig.Get("Subs"), "alpha\r\nMid\r\nZeta\r\n");
    EXPECT_EQ(rig.Get("Handle"), "4242");
    EXPECT_EQ(rig.Get("NoHandle"), "0");
    EXPECT_EQ(rig.Get("Unknown"), "(none)");
    EXPECT_EQ(rig.Get("Alert"), "(none)");
    EXPECT_EQ(rig.Services.Alerts, std::vector<std::string>{"Hello"});

    // Identifier 0 registered nothing; a web link may run no plug-in command.
    EXPECT_EQ(rig.Run("SampleNothing \"x\""), kErrUnknownCommand);
    // With kRunFromWebLink, even a registered plug-in command is refused with kErrWebLinkRefused.
    EXPECT_EQ(rig.Run("SampleUpper \"x\" \"Y\"", kRunFromWebLink), kErrWebLinkRefused);

    // Unloaded, its commands are unknown again.
    rig.PlugIns.UnloadAll();
    EXPECT_EQ(rig.Run("SampleUpper \"x\" \"Y\""), kErrUnknownCommand);
}

TEST(PlugIns, MessagesReachEveryPlugInInOrder) {
    TPlugInRig rig;
    ASSERT_EQ(rig.PlugIns.LoadPlugIn(WinPath(QV_SAMPLE_PLUGIN)), kPlugInLoaded);
    // The plug-in logs each message as "id:value," in the order sent, giving the Log checked
    // below.
    rig.PlugIns.SendMessage(9, 0);
    rig.PlugIns.SendMessage(6, 3);
    rig.PlugIns.SendMessage(2, 0);
    rig.Run("SampleMessages \"Log\"");
    EXPECT_EQ(rig.Get("Log"), "9:0,6:3,2:0,");
}

TEST(PlugIns, UnderscoreFormGetsTheArrayAlone) {
    TPlugInRig rig;
    ASSERT_EQ(rig.PlugIns.LoadPlugIn(WinPath(QV_UNDERSCORE_PLUGIN)), kPlugInLoaded);
    EXPECT_EQ(rig.Run("TagIt \"a\" \"Result\""), 0) << rig.LastError();
    EXPECT_EQ(rig.Get("Result"), "tagged");
}

// Order matters: the sample must already be loaded for the copy to meet a name conflict. None of
// the first results posts a system message, while the text file, the Windows library and the
// crashing Init post one each, three in all.
TEST(PlugIns, RefusedLibrariesGiveTheirResults) {
    TPlugInRig rig;
    qvtest::TTempDir dir;
    dir.Write("notes.so", "just some text");
    dir.Write("windows.dll", std::string("MZ\x90\0\3\0\0\0", 8) + "This program cannot be run");
    std::filesystem::copy_file(QV_SAMPLE_PLUGIN, dir / "copy.so");

    EXPECT_EQ(rig.PlugIns.LoadPlugIn(WinPath(dir / "missing.so")), kPlugInNoFile);
    EXPECT_EQ(rig.PlugIns.LoadPlugIn(WinPath(QV_NOINIT_PLUGIN)), kPlugInNotAPlugIn);
    ASSERT_EQ(rig.PlugIns.LoadPlugIn(WinPath(QV_SAMPLE_PLUGIN)), kPlugInLoaded);
    EXPECT_EQ(rig.PlugIns.LoadPlugIn(WinPath(QV_SAMPLE_PLUGIN)), kPlugInAlreadyLoaded);
    // Another file reporting the same name.
    EXPECT_EQ(rig.PlugIns.LoadPlugIn(WinPath(dir / "copy.so")), kPlugInNameConflict);
    EXPECT_TRUE(rig.Services.SystemMessages.empty());
    EXPECT_EQ(rig.PlugIns.LoadPlugIn(WinPath(dir / "notes.so")), kPlugInLoadFailed);
    EXPECT_EQ(rig.PlugIns.LoadPlugIn(WinPath(dir / "windows.dll")), kPlugInLoadFailed);
    // Init crashes in the child that tries it first: refused, and we live on.
    EXPECT_EQ(rig.PlugIns.LoadPlugIn(WinPath(QV_CRASHINIT_PLUGIN)), kPlugInLoadFailed);
    ASSERT_EQ(rig.Services.SystemMessages.size(), 3u);
    EXPECT_NE(rig.Services.SystemMessages[1].find("Windows library"), std::string::npos);
    EXPECT_NE(rig.Services.SystemMessages[2].find("signal 11"), std::string::npos);
    // Only the first one registered commands.
    EXPECT_EQ(rig.Engine.Registry().Groups().size(), 2u);

    // The alert names the file and the reason.
    EXPECT_EQ(rig.PlugIns.LoadAndReport(WinPath(QV_NOINIT_PLUGIN)), kPlugInNotAPlugIn);
    EXPECT_EQ(rig.Services.Alerts.back(),
              WinPath(QV_NOINIT_PLUGIN) + "\rThis is not a Quarvel Plug-In!");
}
