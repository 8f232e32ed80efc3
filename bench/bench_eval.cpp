// The evaluator on loops: a counting loop with Math and If (as Loop and as
// While) and a loop that builds a string, each beside the same program in
// tclsh (Tcl 8.6) and lua5.4, run in the same process run. Reported per
// iteration of the loop; "ratio_tcl" and "ratio_lua" are ours over theirs.
//
// All three are measured in CPU time, so other work on the machine does not
// tilt the comparison: ours on this thread's clock, the interpreters as the
// CPU time of their process less that of the same interpreter running the
// program with a loop of one iteration (start-up and compilation).
#include "script/ActionEval.h"
#include "script/Vars.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace qv;

namespace {

constexpr int kCountIterations = 1'000'000;
constexpr int kStringIterations = 50'000;

// The window's part: a yield that finds nothing to do.
class TQuietHost : public IActionHost, public IVarHost {};

struct TEngine {
    TQuietHost Host;
    TVarStore Vars{&Host};
    TCommandRegistry Registry;
    TActionEngine Engine{Vars, Registry};
    TEngine() {
        RegisterBuiltInCommands(Registry);
        RegisterBuiltInHandlers(Engine);
        Engine.SetHost(&Host);
    }
};

struct TProgram {
    const char* Name;
    int Iterations;
    std::string Ours;
    const char* Variable; // checked after our run
    std::string Expected;
    std::string Tcl;
    std::string Lua;
};

std::string N(int n) {
    return std::to_string(n);
}

const TProgram kPrograms[] = {
    {"loop_math_if", kCountIterations,
     "SetVar \"x\" \"0\"\r\n"
     "Loop \"1\" \"" +
         N(kCountIterations) +
         "\" \"i\"\r\n"
         "Math \"[x]+2\" \"0\" \"x\"\r\n"
         "If \"[i]\" \"=\" \"500000\"\r\n"
         "SetVar \"h\" \"1\"\r\n"
         "EndIf\r\n"
         "EndLoop\r\n",
     "x", N(2 * kCountIterations),
     "set x 0\n"
     "for {set i 1} {$i <= " +
         N(kCountIterations) +
         "} {incr i} {\n"
         "    set x [expr {$x + 2}]\n"
         "    if {$i == 500000} { set h 1 }\n"
         "}\n"
         "puts $x\n",
     "x = 0\n"
     "for i = 1, " +
         N(kCountIterations) +
         " do\n"
         "  x = x + 2\n"
         "  if i == 500000 then h = 1 end\n"
         "end\n"
         "print(x)\n"},
    {"while_math_if", kCountIterations,
     "SetVar \"i\" \"0\"\r\n"
     "While \"[i]\" \"<\" \"" +
         N(kCountIterations) +
         "\"\r\n"
         "Math \"[i]+1\" \"0\" \"i\"\r\n"
         "If \"[i]\" \"=\" \"500000\"\r\n"
         "SetVar \"h\" \"1\"\r\n"
         "EndIf\r\n"
         "EndWhile\r\n",
     "i", N(kCountIterations),
     "set i 0\n"
     "while {$i < " +
         N(kCountIterations) +
         "} {\n"
         "    set i [expr {$i + 1}]\n"
         "    if {$i == 500000} { set h 1 }\n"
         "}\n"
         "puts $i\n",
     "i = 0\n"
     "while i < " +
         N(kCountIterations) +
         " do\n"
         "  i = i + 1\n"
         "  if i == 500000 then h = 1 end\n"
         "end\n"
         "print(i)\n"},
    {"build_string", kStringIterations,
     "SetVar \"s\" \"\"\r\n"
     "Loop \"1\" \"" +
         N(kStringIterations) +
         "\" \"i\"\r\n"
         "SetVar \"s\" \"[s]ab\"\r\n"
         "EndLoop\r\n"
         "StrLen \"[s]\" \"n\"\r\n",
     "n", N(2 * kStringIterations),
     "set s {}\n"
     "for {set i 1} {$i <= " +
         N(kStringIterations) +
         "} {incr i} {\n"
         "    set s \"${s}ab\"\n"
         "}\n"
         "puts [string length $s]\n",
     "s = ''\n"
     "for i = 1, " +
         N(kStringIterations) +
         " do\n"
         "  s = s .. 'ab'\n"
         "end\n"
         "print(#s)\n"},
};

double ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double ChildrenCpuNs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto ns = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_usec) * 1e3;
    };
    return ns(u.ru_utime) + ns(u.ru_stime);
}

// The CPU time `interpreter` spends on `program`; false when it fails.
bool RunExternal(const std::string& interpreter, const std::string& program, double& cpuNs) {
    const std::string command = interpreter + " <<'QV_END' >/dev/null\n" + program + "QV_END\n";
    const double before = ChildrenCpuNs();
    const int status = std::system(command.c_str());
    cpuNs = ChildrenCpuNs() - before;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program's loop bound written as "1" instead of the full count.
std::string OneIteration(std::string program, int iterations) {
    const std::string count = std::to_string(iterations);
    for (size_t at = program.find(count); at != std::string::npos; at = program.find(count, at))
        program.replace(at, count.size(), "1");
    return program;
}

// Per iteration of `program` in `interpreter`, start-up taken off.
bool MeasureExternal(const std::string& interpreter, const std::string& program, int iterations,
                     double& nsPerIteration) {
    double full = 0, empty = 0;
    if (!RunExternal(interpreter, program, full) ||
        !RunExternal(interpreter, OneIteration(program, iterations), empty))
        return false;
    nsPerIteration = (full - empty) / iterations;
    return true;
}

void BM_Eval(benchmark::State& state, const TProgram* program) {
    double oursNs = 0, tclNs = 0, luaNs = 0;
    for (auto _ : state) {
        TEngine e;
        const double start = ThreadCpuNs();
        const int error = e.Engine.RunAction(program->Ours, 0, 0, 0, "Bench");
        const double stop = ThreadCpuNs();
        if (error != 0 || e.Vars.GetVariable(program->Variable) != program->Expected) {
            state.SkipWithError(("our script failed: " + e.Vars.GetVariable("LastError")).c_str());
            return;
        }
        oursNs = (stop - start) / program->Iterations;
        if (!MeasureExternal("tclsh", program->Tcl, program->Iterations, tclNs) ||
            !MeasureExternal("lua5.4", program->Lua, program->Iterations, luaNs)) {
            state.SkipWithError("tclsh or lua5.4 failed (scripts/install-deps installs them)");
            return;
        }
        state.SetIterationTime((stop - start) * 1e-9);
    }
    state.counters["ns_per_iteration"] = oursNs;
    state.counters["tcl_ns"] = tclNs;
    state.counters["lua_ns"] = luaNs;
    state.counters["ratio_tcl"] = oursNs / tclNs;
    state.counters["ratio_lua"] = oursNs / luaNs;
}

// Running the same short action many times: the cost of starting a run.
void BM_StartRun(benchmark::State& state) {
    TEngine e;
    const std::string script = "If \"[a]\" \"=\" \"1\"\r\nEndIf\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(e.Engine.RunAction(script, 0, 3, 2, "Button1"));
}
BENCHMARK(BM_StartRun);

} // namespace

int main(int argc, char** argv) {
    for (const TProgram& p : kPrograms)
        benchmark::RegisterBenchmark(p.Name, BM_Eval, &p)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
