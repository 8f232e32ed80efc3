// The evaluator on loops: a counting loop with Math and If (as Loop and as
// While) and a loop that builds a string, each beside the same program in
// tclsh (Tcl 8.6) and lua5.4, run in the same process run. Reported per
// iteration of the loop; "ratio_tcl" and "ratio_lua" are ours over theirs.
#include "script/ActionEval.h"
#include "script/Vars.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>

using namespace qv;

namespace {

constexpr int kCountIterations = 1'000'000;
constexpr int kStringIterations = 20'000;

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
    std::string Tcl; // prints the microseconds the loop took
    std::string Lua; // prints the seconds the loop took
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
     "set t [clock microseconds]\n"
     "set x 0\n"
     "for {set i 1} {$i <= " +
         N(kCountIterations) +
         "} {incr i} {\n"
         "    set x [expr {$x + 2}]\n"
         "    if {$i == 500000} { set h 1 }\n"
         "}\n"
         "puts [expr {[clock microseconds] - $t}]\n",
     "local t = os.clock()\n"
     "x = 0\n"
     "for i = 1, " +
         N(kCountIterations) +
         " do\n"
         "  x = x + 2\n"
         "  if i == 500000 then h = 1 end\n"
         "end\n"
         "print(os.clock() - t)\n"},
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
     "set t [clock microseconds]\n"
     "set i 0\n"
     "while {$i < " +
         N(kCountIterations) +
         "} {\n"
         "    set i [expr {$i + 1}]\n"
         "    if {$i == 500000} { set h 1 }\n"
         "}\n"
         "puts [expr {[clock microseconds] - $t}]\n",
     "local t = os.clock()\n"
     "i = 0\n"
     "while i < " +
         N(kCountIterations) +
         " do\n"
         "  i = i + 1\n"
         "  if i == 500000 then h = 1 end\n"
         "end\n"
         "print(os.clock() - t)\n"},
    {"build_string", kStringIterations,
     "SetVar \"s\" \"\"\r\n"
     "Loop \"1\" \"" +
         N(kStringIterations) +
         "\" \"i\"\r\n"
         "SetVar \"s\" \"[s]ab\"\r\n"
         "EndLoop\r\n"
         "StrLen \"[s]\" \"n\"\r\n",
     "n", N(2 * kStringIterations),
     "set t [clock microseconds]\n"
     "set s {}\n"
     "for {set i 1} {$i <= " +
         N(kStringIterations) +
         "} {incr i} {\n"
         "    set s \"${s}ab\"\n"
         "}\n"
         "puts [expr {[clock microseconds] - $t}]\n",
     "local t = os.clock()\n"
     "s = ''\n"
     "for i = 1, " +
         N(kStringIterations) +
         " do\n"
         "  s = s .. 'ab'\n"
         "end\n"
         "print(os.clock() - t)\n"},
};

// Runs `program` through `interpreter` and reads the one number it prints.
bool RunExternal(const std::string& interpreter, const std::string& program, double& value) {
    const std::string command = interpreter + " <<'QV_END'\n" + program + "QV_END\n";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    const bool read = std::fscanf(pipe, "%lf", &value) == 1;
    const int status = ::pclose(pipe);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Eval(benchmark::State& state, const TProgram* program) {
    double oursNs = 0, tclNs = 0, luaNs = 0;
    for (auto _ : state) {
        TEngine e;
        const auto start = std::chrono::steady_clock::now();
        const int error = e.Engine.RunAction(program->Ours, 0, 0, 0, "Bench");
        const auto stop = std::chrono::steady_clock::now();
        if (error != 0 || e.Vars.GetVariable(program->Variable) != program->Expected) {
            state.SkipWithError(("our script failed: " + e.Vars.GetVariable("LastError")).c_str());
            return;
        }
        oursNs =
            std::chrono::duration<double, std::nano>(stop - start).count() / program->Iterations;
        double tclUs = 0, luaS = 0;
        if (!RunExternal("tclsh", program->Tcl, tclUs) ||
            !RunExternal("lua5.4", program->Lua, luaS)) {
            state.SkipWithError("tclsh or lua5.4 failed (scripts/install-deps installs them)");
            return;
        }
        tclNs = tclUs * 1e3 / program->Iterations;
        luaNs = luaS * 1e9 / program->Iterations;
        state.SetIterationTime(oursNs * program->Iterations * 1e-9);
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
