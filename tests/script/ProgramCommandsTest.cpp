// Run, DOSCommand, ExecuteAddOn, IsAppRunning and CloseApp with real child
// processes (small shell programs in a temporary folder), and the trackers'
// result variables and end actions. No display: the window commands report
// that this display cannot reach other programs' windows.
#include "script/ProgramCommands.h"
#include "script/EvalFixture.h"
#include "support/TempDir.h"
#include "system/ChildProcess.h"
#include "system/PathMap.h"
#include "system/ProcessList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace qv;
using qvtest::TScriptRig;

namespace {

// Watches kept in a table; Dispatch waits for one of them to fire, as the
// window's event loop would.
class TFakeProgramHost : public IProgramHost {
public:
    std::map<int, std::pair<int, std::function<void()>>> Watches;
    int NextId = 1;
    TNoWindowSystem NoWindows{"This display cannot reach the windows of other programs."};
    IWindowSystem* InUse = &NoWindows;
    int ProcessedMs = 0;

    int WatchReadable(int fd, std::function<void()> ready) override {
        Watches[NextId] = {fd, std::move(ready)};
        return NextId++;
    }
    void Unwatch(int id) override { Watches.erase(id); }
    IWindowSystem& Windows() override { return *InUse; }
    void ProcessEventsFor(int ms) override { ProcessedMs += ms; }

    // Fires the watches whose fd is readable within `timeoutMs`; how many fired.
    int Dispatch(int timeoutMs = 5000) {
        std::vector<pollfd> fds;
        std::vector<int> ids;
        for (const auto& [id, watch] : Watches) {
            fds.push_back({watch.first, POLLIN, 0});
            ids.push_back(id);
        }
        if (fds.empty() || ::poll(fds.data(), fds.size(), timeoutMs) <= 0)
            return 0;
        int fired = 0;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            auto it = Watches.find(ids[i]);
            if (it == Watches.end())
                continue;
            auto ready = std::move(it->second.second);
            Watches.erase(it);
            ready();
            ++fired;
        }
        return fired;
    }
};

struct TProgramRig : TScriptRig {
    qvtest::TTempDir Tmp;
    TFakeProgramHost ProgramHost;
    std::shared_ptr<TProgramSession> Session = RegisterProgramCommands(Engine, ProgramHost);

    // A shell program in the temporary folder, by its Windows-style path.
    std::string Program(const std::string& name, const std::string& body) {
        Tmp.Write(name, "#!/bin/sh\n" + body + "\n");
        ::chmod((Tmp / name).c_str(), 0755);
        return HostToWindowsPath(Tmp / name);
    }
    int Line(const std::string& script) { return Run(script); }
};

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// A display that finds programs' main windows but cannot reach their menus.
class TMenulessWindows : public TNoWindowSystem {
public:
    TMenulessWindows() : TNoWindowSystem("menus are out of reach here") {}
    std::string Unsupported() const override { return {}; }
    TWinHandle MainWindowOf(pid_t pid) override { return pid > 0 ? 77 : 0; }
};

bool Zombie(pid_t pid) {
    return ::waitpid(pid, nullptr, WNOHANG) > 0;
}

} // namespace

TEST(ProgramCommands, ResultVariablesFollowTheProgramToItsEnd) {
    TProgramRig rig;
    const std::string gate = rig.Tmp / "go";
    const std::string prog =
        rig.Program("job.sh", "while [ ! -e '" + gate + "' ]; do sleep 0.01; done; exit 7");
    rig.Engine.SetSubroutines(Lines({":Done", "SetVar \"ended\" \"[Job.ExitCode]\"", "Return"}));
    ASSERT_EQ(rig.Line("Run \"" + prog + "\" \"\" \"Normal\" \"Done\" \"Job\""), 0);
    EXPECT_EQ(rig.LastError(), "");
    EXPECT_EQ(rig.Get("Job"), "1");
    EXPECT_EQ(rig.Get("Job.ExitCode"), "");
    EXPECT_EQ(rig.Get("Job.WinHandle"), "0");
    const pid_t pid = std::stoi(rig.Get("Job.ProcessID"));
    EXPECT_GT(pid, 0);
    EXPECT_NE(rig.Get("Job.ProcessHandle"), "");
    ASSERT_EQ(rig.Line("IsAppRunning \"1\" \"byHandle\""), 0);
    ASSERT_EQ(rig.Line("IsAppRunning \"JOB.SH\" \"byName\""), 0);
    EXPECT_EQ(rig.Get("byHandle"), "True");
    EXPECT_EQ(rig.Get("byName"), "True");

    rig.Tmp.Write("go", "");
    ASSERT_EQ(rig.ProgramHost.Dispatch(), 1);
    EXPECT_EQ(rig.Get("Job.ExitCode"), "7");
    EXPECT_EQ(rig.Get("ended"), "7");
    for (const char* gone : {"Job", "Job.WinHandle", "Job.ProcessHandle", "Job.ProcessID"})
        EXPECT_EQ(rig.Get(gone), "") << gone;
    EXPECT_TRUE(rig.Session->Trackers().empty());
    // Reaped, not left a zombie; the handle of an ended program finds nothing.
    EXPECT_FALSE(ProcessAlive(pid));
    ASSERT_EQ(rig.Line("IsAppRunning \"1\" \"byHandle\""), 0);
    EXPECT_EQ(rig.Get("byHandle"), "False");

    // Handle numbers are never given twice.
    ASSERT_EQ(rig.Line("Run \"/bin/true\" \"\" \"\" \"\" \"Q\""), 0);
    EXPECT_EQ(rig.Get("Q"), "2");
    rig.ProgramHost.Dispatch();
}

TEST(ProgramCommands, WaitGivesTheExitCodeAndPassesParameters) {
    TProgramRig rig;
    const std::string out = rig.Tmp / "args.txt";
    const std::string prog =
        rig.Program("args.sh", "for a in \"$@\"; do echo \"[$a]\"; done > '" + out + "'; exit 3");
    ASSERT_EQ(rig.Line("Run \"" + prog + "\" \"one [#34]two words[#34]\" \"Wait\" \"\" \"W\""), 0);
    EXPECT_EQ(rig.LastError(), "");
    EXPECT_EQ(rig.Tmp.Read("args.txt"), "[one]\n[two words]\n");
    EXPECT_EQ(rig.Get("W.ExitCode"), "3");
    EXPECT_EQ(rig.Get("W"), "");
    EXPECT_TRUE(rig.Session->Trackers().empty());

    // ExecuteAddOn waits and puts the publication's name in front.
    rig.Vars.Facts().PubFile = "Z:\\pubs\\My Show.exe";
    ASSERT_EQ(rig.Line("ExecuteAddOn \"" + prog + "\" \"extra\""), 0);
    EXPECT_EQ(rig.Tmp.Read("args.txt"), "['My]\n[Show']\n[extra]\n");
}

TEST(ProgramCommands, FailedStartsSayWhy) {
    TProgramRig rig;
    struct TCase {
        std::string Script;
        std::string Error;
    };
    const std::string missing = HostToWindowsPath(rig.Tmp / "nothing-here");
    const TCase cases[] = {
        {"Run \"" + missing + "\" \"\" \"\"", "The system cannot find the file specified."},
        {"Run \"no-such-program-anywhere\" \"\" \"Wait\"",
         "The system cannot find the file specified."},
        {"Run \"\" \"\" \"\"", "The system cannot find the file specified."},
        {"Run \"" + HostToWindowsPath(rig.Tmp / "setup.exe") + "\" \"\" \"\"", "Wine"},
        {"CloseApp \"no-such-program-anywhere\" \"\"", "Cannot find application."},
        {"CloseApp \"42\" \"\"", "Cannot find application."},
        {"BringAppToFront \"no-such-program-anywhere\"", "Cannot find application."},
        {"RunInRectangle \"Rect\" \"/bin/true\" \"\" \"\" \"\" \"\"", ""},
    };
    rig.Tmp.Write("setup.exe", "MZ");
    const bool wine = !FindInPath("wine").empty();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        if (wine && c.Error == "Wine")
            continue;
        EXPECT_EQ(rig.Line(c.Script), 0);
        EXPECT_NE(rig.LastError().find(c.Error), std::string::npos) << rig.LastError();
    }
    EXPECT_TRUE(rig.Session->Trackers().empty());
}

TEST(ProgramCommands, DosWordsRunInTheShell) {
    TProgramRig rig;
    rig.Tmp.Write("Notes.txt", "hello\n");
    const std::string notes = HostToWindowsPath(rig.Tmp / "Notes.txt");
    const std::string copy = HostToWindowsPath(rig.Tmp / "Copy.txt");
    ASSERT_EQ(rig.Line("DOSCommand \"copy\" \"" + notes + " " + copy + "\" \"Wait\""), 0);
    EXPECT_EQ(rig.LastError(), "");
    EXPECT_EQ(rig.Tmp.Read("Copy.txt"), "hello\n");
    // Output redirection works as it does in the command interpreter.
    ASSERT_EQ(rig.Line("DOSCommand \"TYPE\" \"" + notes + " > " +
                       HostToWindowsPath(rig.Tmp / "Out.txt") + "\" \"Wait\""),
              0);
    EXPECT_EQ(rig.Tmp.Read("Out.txt"), "hello\n");

    const TLaunchPlan plan = PlanLaunch("DIR", "/W C:\\", "", "");
    EXPECT_TRUE(plan.DosWord);
    ASSERT_EQ(plan.Argv.size(), 3u);
    EXPECT_EQ(plan.Argv[0], "/bin/sh");
    EXPECT_EQ(plan.Argv[2].rfind("ls -l '", 0), 0u) << plan.Argv[2];
}

// A file name or parameter reaches the command as text: no shell character
// in it starts another command.
TEST(ProgramCommands, ShellCharactersInDosParametersRunNothing) {
    TProgramRig rig;
    rig.Tmp.Write("x", "x\n");
    struct TCase {
        std::string Word, Parameters;
    };
    // "%P" is the absolute path of a file an attack would create.
    const TCase attacks[] = {
        {"TYPE", "x;touch %P"},  {"TYPE", "x|touch %P"},    {"TYPE", "x&touch %P"},
        {"TYPE", "x&&touch %P"}, {"TYPE", "$(touch %P)"},   {"TYPE", "`touch %P`"},
        {"TYPE", "x>%P"},        {"TYPE", "x>>%P"},         {"DEL", "x;touch %P"},
        {"DIR", "x;touch %P"},   {"COPY", "x %P;echo"},     {"REN", "x%P y|touch %P"},
        {"MD", "%P'x'"},         {"TYPE", "'$(touch %P)'"}, {"TYPE", "x;{touch,%P}"},
    };
    int n = 0;
    for (const TCase& c : attacks) {
        const std::string planted = rig.Tmp / ("planted" + std::to_string(++n));
        std::string parameters = c.Parameters;
        for (size_t at; (at = parameters.find("%P")) != std::string::npos;)
            parameters.replace(at, 2, planted);
        SCOPED_TRACE(c.Word + " " + parameters);
        ASSERT_EQ(rig.Line("DOSCommand \"" + c.Word + "\" \"" + parameters + "\" \"Wait\""), 0);
        EXPECT_FALSE(std::filesystem::exists(planted));
    }
    const std::string planted = rig.Tmp / "planted-by-run";
    ASSERT_EQ(rig.Line("Run \"TYPE\" \"x;touch " + planted + "\" \"Wait\""), 0);
    EXPECT_FALSE(std::filesystem::exists(planted));
    EXPECT_EQ(rig.Tmp.Read("x"), "x\n");
    // A name that starts with "-", or a pattern that may match one, is no option.
    EXPECT_EQ(PlanLaunch("DEL", "-rf *.*", "", "").Argv[2], "rm './-rf' './'*");

    // The same characters in real file names: the command still acts on them.
    for (const std::string name : {"a;b", "a|b", "a&b", "$(b)", "`b`", "a'b", "a>b", "a<b", "$HOME",
                                   "a*b", "a?b", "~b", "a{b,c}", "a!b"}) {
        SCOPED_TRACE(name);
        rig.Tmp.Write(name, "data of " + name);
        ASSERT_EQ(rig.Line("DOSCommand \"COPY\" \"" + HostToWindowsPath(rig.Tmp / name) + " " +
                           HostToWindowsPath(rig.Tmp / "copy.txt") + "\" \"Wait\""),
                  0);
        EXPECT_EQ(rig.Tmp.Read("copy.txt"), "data of " + name);
        ASSERT_EQ(
            rig.Line("DOSCommand \"DEL\" \"" + HostToWindowsPath(rig.Tmp / name) + "\" \"Wait\""),
            0);
        EXPECT_FALSE(std::filesystem::exists(rig.Tmp / name));
    }
}

// DIR, DEL, COPY and TYPE take "*" and "?" as the interpreter does; the
// words that name one file or folder take them as part of the name.
TEST(ProgramCommands, DosWildcardsMatchFilesWhereTheWordTakesThem) {
    TProgramRig rig;
    std::filesystem::create_directory(rig.Tmp / "sub");
    for (const char* name : {"a.log", "b.log", "c.txt", "noext"})
        rig.Tmp.Write(name, name);
    const auto win = [&](const std::string& name) { return HostToWindowsPath(rig.Tmp / name); };
    ASSERT_EQ(rig.Line("DOSCommand \"COPY\" \"" + win("*.log") + " " + win("sub") + "\" \"Wait\""),
              0);
    EXPECT_EQ(rig.Tmp.Read("sub/a.log"), "a.log");
    EXPECT_EQ(rig.Tmp.Read("sub/b.log"), "b.log");
    EXPECT_FALSE(std::filesystem::exists(rig.Tmp / "sub/c.txt"));
    ASSERT_EQ(
        rig.Line("DOSCommand \"TYPE\" \"" + win("?.log") + " > " + win("both") + "\" \"Wait\""), 0);
    EXPECT_EQ(rig.Tmp.Read("both"), "a.logb.log");
    ASSERT_EQ(rig.Line("DOSCommand \"DEL\" \"" + win("*.log") + "\" \"Wait\""), 0);
    EXPECT_FALSE(std::filesystem::exists(rig.Tmp / "a.log"));
    EXPECT_FALSE(std::filesystem::exists(rig.Tmp / "b.log"));
    EXPECT_TRUE(std::filesystem::exists(rig.Tmp / "c.txt"));
    // "*.*" is every file, with an extension or without.
    ASSERT_EQ(rig.Line("DOSCommand \"DEL\" \"" + win("sub\\*.*") + "\" \"Wait\""), 0);
    EXPECT_TRUE(std::filesystem::is_empty(rig.Tmp / "sub"));
    ASSERT_EQ(rig.Line("DOSCommand \"ERASE\" \"" + win("*.*") + "\" \"Wait\""), 0);
    EXPECT_FALSE(std::filesystem::exists(rig.Tmp / "noext"));
    EXPECT_FALSE(std::filesystem::exists(rig.Tmp / "c.txt"));
    // MD makes the folder it names, star and all.
    rig.Tmp.Write("newer", "");
    ASSERT_EQ(rig.Line("DOSCommand \"MD\" \"" + win("new*") + "\" \"Wait\""), 0);
    EXPECT_TRUE(std::filesystem::is_directory(rig.Tmp / "new*"));
}

TEST(ProgramCommands, ProgramTextsBecomeCommandLines) {
    qvtest::TTempDir tmp;
    tmp.Write("Read Me.txt", "x");
    tmp.Write("page.htm", "x");
    tmp.Write("tool", "#!/bin/sh\n");
    ::chmod((tmp / "tool").c_str(), 0755);
    const std::string folder = tmp.Str();
    struct TCase {
        std::string Program, Parameters;
        std::vector<std::string> Argv;
    };
    const TCase cases[] = {
        // Documents, folders and addresses go to the desktop's opener.
        {HostToWindowsPath(tmp / "Read Me.txt"), "", {"xdg-open", tmp / "Read Me.txt"}},
        {"\"" + HostToWindowsPath(tmp / "page.htm") + "\"",
         "",
         {"xdg-open", "file://" + tmp / "page.htm"}},
        {HostToWindowsPath(folder), "", {"xdg-open", folder}},
        {"www.example.com", "", {"xdg-open", "www.example.com"}},
        // A bare name is looked for in the publication's folder first.
        {"tool",
         "a \"b c\" " + HostToWindowsPath(tmp / "page.htm"),
         {tmp / "tool", "a", "b c", tmp / "page.htm"}},
        {"  true  ", "", {FindInPath("true")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Program);
        const TLaunchPlan plan = PlanLaunch(c.Program, c.Parameters, folder, "");
        EXPECT_EQ(plan.Error, 0);
        EXPECT_EQ(plan.Argv, c.Argv);
    }
    EXPECT_EQ(PlanLaunch(HostToWindowsPath(tmp / "missing.txt"), "", folder, "").Error, ENOENT);
}

TEST(ProgramCommands, CloseAppEndsTrackedAndUntrackedPrograms) {
    TProgramRig rig;
    const std::string prog = rig.Program("forever.sh", "exec sleep 1000");
    ASSERT_EQ(rig.Line("Run \"" + prog + "\" \"\" \"\" \"\" \"F\""), 0);
    const pid_t tracked = std::stoi(rig.Get("F.ProcessID"));
    ASSERT_EQ(rig.Line("CloseApp \"F\" \"\""), 0); // not a handle, not a name: nothing
    EXPECT_EQ(rig.LastError(), "Cannot find application.");
    ASSERT_EQ(rig.Line("CloseApp \"[F]\" \"\""), 0);
    EXPECT_EQ(rig.LastError(), "");
    EXPECT_EQ(rig.Get("F"), "");
    EXPECT_EQ(rig.Get("F.ExitCode"), "0");
    EXPECT_TRUE(rig.Session->Trackers().empty());

    // Polite closing needs the main window, which this display cannot find.
    ASSERT_EQ(rig.Line("Run \"" + prog + "\" \"\" \"\" \"\" \"G\""), 0);
    ASSERT_EQ(rig.Line("CloseApp \"forever.sh\" \"RequestClose\""), 0);
    EXPECT_NE(rig.LastError().find("Could not identify application's main window."),
              std::string::npos);
    ASSERT_EQ(rig.Line("CloseApp \"forever.sh\" \"\""), 0);

    // A program started outside the runtime is found and ended by name.
    const std::string outside = rig.Tmp / "outsider";
    std::filesystem::copy_file("/bin/sleep", outside);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(outside.c_str(), "outsider", "1000", nullptr);
        ::_exit(127);
    }
    for (int i = 0; i < 200 && !FindProcessByName("outsider"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(rig.Line("IsAppRunning \"OUTSIDER\" \"r\""), 0);
    EXPECT_EQ(rig.Get("r"), "True");
    ASSERT_EQ(rig.Line("CloseApp \"outsider\" \"\""), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));

    // The killed tracked programs are reaped as they go.
    while (rig.ProgramHost.Dispatch(2000) > 0) {
    }
    EXPECT_EQ(rig.Session->UnwatchedChildren(), 0u);
    EXPECT_FALSE(Zombie(tracked));
}

TEST(ProgramCommands, RunOnceStartsOneCopy) {
    TProgramRig rig;
    const std::string prog = rig.Program("single.sh", "exec sleep 1000");
    ASSERT_EQ(rig.Line("Run \"" + prog + "\" \"\" \"RunOnce\" \"\" \"A\""), 0);
    ASSERT_EQ(rig.Line("Run \"" + prog + "\" \"\" \"RunOnce\" \"\" \"B\""), 0);
    EXPECT_EQ(rig.Session->Trackers().size(), 1u);
    EXPECT_EQ(rig.Get("B"), "");
    ASSERT_EQ(rig.Line("CloseApp \"single.sh\" \"\""), 0);
}

TEST(ProgramCommands, UntrackedProgramsAreReapedAndTrackersCloseSilently) {
    pid_t left = 0;
    {
        TProgramRig rig;
        ASSERT_EQ(rig.Line("Run \"/bin/true\" \"\" \"\""), 0);
        // Watched only so that it is reaped (unless it ended at once).
        EXPECT_LE(rig.Session->UnwatchedChildren(), 1u);
        if (rig.Session->UnwatchedChildren())
            rig.ProgramHost.Dispatch();
        EXPECT_EQ(rig.Session->UnwatchedChildren(), 0u);

        ASSERT_EQ(rig.Line("Run \"/bin/sleep\" \"30\" \"\" \"\" \"S\""), 0);
        left = std::stoi(rig.Get("S.ProcessID"));
        rig.Session.reset();          // the window closes
        EXPECT_EQ(rig.Get("S"), "1"); // silent: no variable changes
    }
    // The program goes on after its tracker closed.
    EXPECT_TRUE(ProcessAlive(left));
    ::kill(left, SIGKILL);
    ::waitpid(left, nullptr, 0);
}

TEST(ProcessList, NamesComeFromTheProgramAndItsCommandLine) {
    const std::vector<TOrvProcessEntry> list = ProcessList();
    const pid_t self = ::getpid();
    auto it = std::find_if(list.begin(), list.end(),
                           [self](const TOrvProcessEntry& e) { return e.Pid == self; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->ExeName, "script_tests");
    EXPECT_TRUE(ProcessNameMatches(*it, "SCRIPT_TESTS"));
    EXPECT_FALSE(ProcessNameMatches(*it, ""));
    EXPECT_FALSE(ProcessNameMatches(*it, "script"));
}

// LastError holds the runtime's own texts word for word; why this display
// could not do what was asked goes to standard error.
TEST(ProgramCommands, WindowFailuresKeepTheirTextsAndExplainOnStandardError) {
    TProgramRig rig;
    const std::string prog = rig.Program("idle.sh", "exec sleep 1000");
    ASSERT_EQ(rig.Line("Run \"" + prog + "\" \"\" \"\" \"\" \"S\""), 0);
    const std::string noWindow = "Could not identify application's main window.";
    const std::pair<const char*, std::string> cases[] = {
        {"BringAppToFront \"idle.sh\"", noWindow},
        {"SetWindowPos \"[S]\" \"1\" \"2\" \"3\" \"4\"", noWindow},
        {"GetWindowPos \"[S]\" \"a\" \"b\" \"c\" \"d\"", noWindow},
        {"DisableApp \"[S]\"", noWindow},
        {"CloseApp \"[S]\" \"RequestClose\"", noWindow},
        {"SendMenuCommand \"[S]\" \"File,Open\"", noWindow},
        {"DropFile \"[S]\" \"C:\\a.txt\"", noWindow},
    };
    for (const auto& [line, text] : cases) {
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(rig.Line(line), 0) << line;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rig.LastError(), text) << line;
        EXPECT_NE(said.find("cannot reach the windows"), std::string::npos) << line << ": " << said;
    }

    // A window found whose menu this display cannot reach.
    TMenulessWindows menuless;
    rig.ProgramHost.InUse = &menuless;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(rig.Line("SendMenuCommand \"[S]\" \"File,Open\""), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.LastError(), "This application does not have a menu.");
    EXPECT_NE(said.find("menus are out of reach here"), std::string::npos) << said;
    rig.ProgramHost.InUse = &rig.ProgramHost.NoWindows;
    ASSERT_EQ(rig.Line("CloseApp \"[S]\" \"\""), 0);
}
