// Running programs from a playing window: /bin/true started and waited for
// 200 times by a script, against a shell loop doing the same (goal: at most
// 1.5 times the shell's time); and the window's own CPU use while it tracks
// 20 running programs (goal: below 1% of a core, that is no polling).
#include "BenchPlay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <csignal>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

using namespace qv;
using qv::bench::TPlayed;

namespace {

constexpr int kStarts = 200;
constexpr int kTracked = 20;

const char* kPublication =
    "TITLE=Programs\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=100\r\nNEWPAGE=One\r\n";

void BM_ScriptStartsAndWaitsForTrue200(benchmark::State& state) {
    TPlayed play(kPublication);
    play.Form->Vars().ShowErrors = false;
    const std::string script = "Loop \"1\" \"" + std::to_string(kStarts) +
                               "\" \"i\"\r\nRun \"/bin/true\" \"\" \"Wait\" \"\" \"T\"\r\nEndLoop";
    for (auto _ : state)
        play.Run(script);
    if (play.Form->Vars().GetVariable("T.ExitCode") != "0")
        state.SkipWithError("the program did not run");
}
BENCHMARK(BM_ScriptStartsAndWaitsForTrue200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reference: the shell starting and waiting for the same program.
void BM_ShellLoopStartsAndWaitsForTrue200(benchmark::State& state) {
    const std::string loop =
        "i=0; while [ $i -lt " + std::to_string(kStarts) + " ]; do /bin/true; i=$((i+1)); done";
    const char* argv[] = {"/bin/sh", "-c", loop.c_str(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            state.SkipWithError("no shell");
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}
BENCHMARK(BM_ShellLoopStartsAndWaitsForTrue200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// One iteration: a second of the window's event loop while 20 tracked
// programs run (and, as the reference, none); the counter is the CPU the
// process used in it, in percent of one core.
void BM_TrackerCpuWith20Programs(benchmark::State& state) {
    TPlayed play(kPublication);
    const int programs = static_cast<int>(state.range(0));
    for (int i = 1; i <= programs; ++i)
        play.Run("Run \"/bin/sleep\" \"600\" \"\" \"\" \"P" + std::to_string(i) + "\"");
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += ProcessCpuSeconds() - before;
        wall += clock.elapsed() / 1000.0;
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    for (int i = 1; i <= programs; ++i)
        play.Run("CloseApp \"[P" + std::to_string(i) + "]\" \"\"");
    QCoreApplication::processEvents();
}
BENCHMARK(BM_TrackerCpuWith20Programs)
    ->Arg(0)
    ->Arg(kTracked)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
