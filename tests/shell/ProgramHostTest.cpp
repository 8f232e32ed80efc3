// The program commands in a playing window on the offscreen platform: ends
// of programs arrive through the window's own event loop, "Wait" keeps the
// window alive, and the window commands say that this display cannot reach
// other programs' windows.
#include "support/Play.h"
#include "system/PathMap.h"

#include <QTimer>
#include <sys/stat.h>

using namespace qv;
using qvtest::Obj;
using qvtest::TPlay;

namespace {

// One page holding the rectangle "Rect", 100 x 80 with line width 2, which RunInRectangle targets
// below.
std::string Publication(const std::string& header = {}) {
    return "TITLE=Programs\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=150\r\n" + header +
           "NEWPAGE=One\r\n" +
           Obj(5, {"NAME=Rect", "X=10", "Y=10", "W=100", "H=80", "FILLCOLOR=255", "LINEWIDTH=2"});
}

// Writes a shell script into the temporary folder, makes it executable with mode 0755, and returns
// its path in Windows form, which is the form the script commands take file names in.
std::string Program(TPlay& play, const std::string& name, const std::string& body) {
    play.Tmp.Write(name, "#!/bin/sh\n" + body + "\n");
    ::chmod((play.Tmp / name).c_str(), 0755);
    return HostToWindowsPath(play.Tmp / name);
}

} // namespace

TEST(ProgramHost, EndActionRunsWhenTheProgramEnds) {
    // The subroutine Ended logs the exit code from Job.ExitCode. Run names it as the end action
    // and Job as the result variable.
    TPlay play(Publication(
        "SUBROUTINEACTION=:Ended\xB6SetVar \"Log\" \"ended [Job.ExitCode]\"\xB6Return\r\n"));
    ASSERT_EQ(play.Created, 0);
    const std::string prog = Program(play, "job.sh", "sleep 0.1; exit 5");
    play.Run("Run \"" + prog + "\" \"\" \"\" \"Ended\" \"Job\"");
    // Job holds 1 while the program runs; its end clears Job and drops its tracker.
    EXPECT_EQ(play.Var("Job"), "1");
    EXPECT_EQ(play.Var("LastError"), "");
    // qWaitFor spins the event loop, and the program's end is delivered through that loop, so the
    // end action runs only while it spins.
    EXPECT_TRUE(QTest::qWaitFor([&] { return play.Var("Log") == "ended 5"; }, 5000))
        << play.Var("Log");
    EXPECT_EQ(play.Var("Job"), "");
    EXPECT_TRUE(play->ProgramTrackers().Trackers().empty());
}

TEST(ProgramHost, WaitKeepsTheWindowAliveWithThePagesDisabled) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    const std::string prog = Program(play, "slow.sh", "sleep 0.3; exit 2");
    bool pagesDisabledMeanwhile = false;
    int ticks = 0;
    // The timer ticks every 20 ms while Run waits. More than 3 ticks during the program's 0.3 s
    // shows events were processed meanwhile, and each tick records whether the pages were
    // disabled.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        pagesDisabledMeanwhile = pagesDisabledMeanwhile || !play->PageList().isEnabled();
    });
    timer.start(20);
    // In "Wait" mode Run returns only after the program ends, with its exit code already in
    // W.ExitCode.
    play.Run("Run \"" + prog + "\" \"\" \"Wait\" \"\" \"W\"");
    EXPECT_EQ(play.Var("W.ExitCode"), "2");
    EXPECT_GT(ticks, 3);
    EXPECT_TRUE(pagesDisabledMeanwhile);
    EXPECT_TRUE(play->PageList().isEnabled());
}

TEST(ProgramHost, WindowCommandsSayThisDisplayCannot) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    // A 30 s sleep keeps a program running while each command below looks for its window.
    play.Run("Run \"/bin/sleep\" \"30\" \"\" \"\" \"S\"");
    ASSERT_EQ(play.Var("S"), "1");
    const char* lines[] = {
        "BringAppToFront \"sleep\"",
        "SetWindowPos \"1\" \"1\" \"2\" \"3\" \"4\"",
        "GetWindowPos \"1\" \"a\" \"b\" \"c\" \"d\"",
        "DisableApp \"[S]\"",
        "CloseApp \"1\" \"RequestClose\"",
        "SendMenuCommand \"[S]\" \"File,Open\"",
        "DropFile \"[S]\" \"C:\\a.txt|C:\\b.txt\"",
    };
    for (const char* line : lines) {
        ::testing::internal::CaptureStderr();
        play.Run(line);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(play.Var("LastError"), "Could not identify application's main window.") << line;
        EXPECT_NE(said.find("offscreen"), std::string::npos) << line << ": " << said;
    }
    play.Run("SendKeys \"\" \"abc\"");
    EXPECT_NE(play.Var("LastError").find("Keys cannot be sent"), std::string::npos);
    for (const char* line : {"GetMousePos \"x\" \"y\"", "SetMousePos \"1\" \"2\"", "ClickMouse"}) {
        play.Run(line);
        EXPECT_NE(play.Var("LastError").find("offscreen"), std::string::npos) << line;
    }
    // An empty file list is no drop at all.
    play.Run("DropFile \"[S]\" \"\"");
    EXPECT_EQ(play.Var("LastError"), "");

    // RunInRectangle: an object that does not exist, then one that does
    // but whose program's window this display cannot find.
    play.Run("RunInRectangle \"Nothing\" \"/bin/sleep\" \"1\" \"\" \"\" \"R\"");
    EXPECT_NE(play.Var("LastError").find("This object does not exist."), std::string::npos);
    play.Run("RunInRectangle \"Rect\" \"/bin/sleep\" \"1\" \"\" \"\" \"R\"");
    EXPECT_NE(play.Var("LastError").find("Could not identify application's main window."),
              std::string::npos);
    // The failed embed leaves R empty.
    EXPECT_EQ(play.Var("R"), "");

    // A key text with a brace never closed stops the script.
    play.Run("SetVar \"after\" \"no\"\r\nSendKeys \"\" \"{TAB\"\r\nSetVar \"after\" \"yes\"");
    EXPECT_EQ(play.Var("after"), "no");
    // Closing the sleep program removes its tracker.
    play.Run("CloseApp \"[S]\" \"\"");
    EXPECT_TRUE(play->ProgramTrackers().Trackers().empty());
}
