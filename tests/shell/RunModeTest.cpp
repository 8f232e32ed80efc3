/*
 * Checks how PlanEntry turns an executable path, the name it was started under, its parameters and
 * a flag for appended data into a TEntryPlan. It also checks how FindSwitch reads single-letter
 * switches and how CommandLineText joins parameters into one text. The cases pin the screen-saver
 * modes, player mode and which file counts as the publication.
 */
#include "shell/app/RunMode.h"

#include <gtest/gtest.h>

using namespace qv;

// Each case passes the same path as both the path and the start name, and says appended data is
// present, so only the extension and the parameters vary. The extension matches in any case
// ("Saver.SCR"), and "/s" on a ".exe" stays a normal run. A preview or password plan is expected
// only when a number follows the switch ("/P 1234", "/a 77"). Otherwise ParentWindow stays 0 and
// the action falls back to kGuiRun, as with "/p abc" or "/a" alone.
TEST(RunMode, FromExtensionAndFirstParameter) {
    struct TCase {
        const char* Exe;
        std::vector<std::string> Params;
        TRunMode Mode;
        uint64_t Parent;
        TEntryPlan::TAction Action;
    };
    const TCase cases[] = {
        {"/opt/pub.exe", {"/s"}, kRunNormal, 0, TEntryPlan::kGuiRun},
        {"/opt/Saver.SCR", {}, kRunSaverNoArgument, 0, TEntryPlan::kGuiRun},
        {"/opt/saver.scr", {"x"}, kRunSaverNoArgument, 0, TEntryPlan::kGuiRun},
        {"/opt/saver.scr", {"/S"}, kRunSaverShow, 0, TEntryPlan::kGuiRun},
        {"/opt/saver.scr", {"-z"}, kRunSaverShow, 0, TEntryPlan::kGuiRun},
        {"/opt/saver.scr", {"/c:4567"}, kRunSaverConfigure, 0, TEntryPlan::kGuiRun},
        {"/opt/saver.scr", {"-C"}, kRunSaverConfigure, 0, TEntryPlan::kGuiRun},
        {"/opt/saver.scr", {"/p"}, kRunSaverPreview, 0, TEntryPlan::kGuiRun},
        {"/opt/saver.scr", {"/p", "abc"}, kRunSaverPreview, 0, TEntryPlan::kGuiRun},
        {"/opt/saver.scr", {"/P", "1234"}, kRunSaverPreview, 1234, TEntryPlan::kPreview},
        {"/opt/saver.scr", {"/a", "77"}, kRunSaverPassword, 77, TEntryPlan::kChangePassword},
        {"/opt/saver.scr", {"/a"}, kRunSaverPassword, 0, TEntryPlan::kGuiRun},
    };
    for (const TCase& c : cases) {
        // Only the first parameter goes into the trace, which is enough to tell the cases apart.
        SCOPED_TRACE(std::string(c.Exe) + " " + (c.Params.empty() ? "" : c.Params[0]));
        TEntryPlan plan = PlanEntry(c.Exe, c.Exe, c.Params, true);
        EXPECT_EQ(plan.RunMode.Mode, c.Mode);
        EXPECT_EQ(plan.RunMode.ParentWindow, c.Parent);
        EXPECT_EQ(plan.Action, c.Action);
        // SaveForeground is expected only for the configure and show modes, never for preview,
        // password or no-argument runs.
        EXPECT_EQ(plan.RunMode.SaveForeground,
                  c.Mode == kRunSaverConfigure || c.Mode == kRunSaverShow);
        EXPECT_FALSE(plan.PlayerMode);
        // Outside player mode the publication file is always the executable itself.
        EXPECT_EQ(plan.PublicationFile, c.Exe);
    }
}

// The switch letter matches in any case, after either "/" or "-". Its value is the rest of the
// parameter in upper case, so "/kIntro" gives "INTRO".
TEST(RunMode, Switches) {
    std::string value = "unchanged";
    EXPECT_TRUE(FindSwitch({"/kIntro"}, 'K', &value));
    EXPECT_EQ(value, "INTRO");
    value = "unchanged";
    // A bare "/k" leaves the value of the earlier "-Ka" alone, and "x" is not taken as its value.
    EXPECT_TRUE(FindSwitch({"-Ka", "/k", "x"}, 'k', &value));
    EXPECT_EQ(value, "A"); // the last switch that has a value counts
    EXPECT_TRUE(FindSwitch({"-Ka", "/kB"}, 'K', &value));
    EXPECT_EQ(value, "B");
    // Without an output string only presence is tested: "-b" is found for 'B'.
    EXPECT_TRUE(FindSwitch({"x", "-b"}, 'B'));
    // A parameter without a prefix, a lone "/" or a letter not directly after the prefix never
    // counts.
    EXPECT_FALSE(FindSwitch({"b", "/", "kb"}, 'B'));
}

TEST(RunMode, CommandLineTextAndPlayerMode) {
    // Parameters are joined with a carriage return and nothing is added at either end. A space
    // inside a parameter is kept as it is.
    EXPECT_EQ(CommandLineText({}), "");
    EXPECT_EQ(CommandLineText({"a", "b c"}), "a\rb c");

    // "pub" is not a player name, so every parameter goes into the command line.
    TEntryPlan own = PlanEntry("/opt/pub", "pub", {"a", "b"}, true);
    EXPECT_FALSE(own.PlayerMode);
    EXPECT_EQ(own.CommandLine, "a\rb");

    // Player names match in any case, with or without ".exe" and with any directory. "QVPlay5.bak"
    // at the end does not match. In player mode the parameter after "/r" names the publication.
    for (const char* name : {"/opt/QVPlay5", "qvplay5.EXE", "/x/QVPLAY5.exe"}) {
        SCOPED_TRACE(name);
        TEntryPlan plan =
            PlanEntry("/opt/quarvel", name, {"/r", "/pubs/demo.exe", "one", "two"}, true);
        EXPECT_TRUE(plan.PlayerMode);
        EXPECT_EQ(plan.PublicationFile, "/pubs/demo.exe");
        EXPECT_EQ(plan.CommandLine, "one\rtwo"); // starts at the third parameter
    }
    // With no appended data (last argument false) the runtime is the player whatever its name.
    TEntryPlan bare = PlanEntry("/opt/quarvel", "quarvel", {"/R", "demo.qvp"}, false);
    EXPECT_TRUE(bare.PlayerMode); // a runtime without appended data is the player
    EXPECT_EQ(bare.PublicationFile, "demo.qvp");
    // The publication comes only from "/R" followed by a file: "/R" alone, or a file without "/R",
    // leaves it empty.
    EXPECT_EQ(PlanEntry("/opt/quarvel", "quarvel", {"/R"}, false).PublicationFile, "");
    EXPECT_EQ(PlanEntry("/opt/quarvel", "quarvel", {"demo.qvp"}, false).PublicationFile, "");
    EXPECT_EQ(PlanEntry("/opt/x", "QVPlay5.bak", {}, true).PlayerMode, false);
}
