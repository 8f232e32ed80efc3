// The expression evaluator against Tcl 8.6 on the same arithmetic, each
// evaluation starting from text, so neither side reuses a compiled form.
//
// Tcl runs once as a child process (tclsh, Debian package "tcl") with a loop
// of kEvaluations evaluations of a freshly built string, timed by its own
// `clock microseconds`; the cost of the loop and of building the string,
// measured the same way without the expr, is subtracted.
#include "script/MathEval.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

using namespace qv;

constexpr const char* kExpression = "((12.5+3)*4-7/2)^2+ROUND(10/3)";
// Tcl writes the power as "**"; its 7/2 and 10/3 divide integers, which
// changes the value (3484.0), not the work.
constexpr const char* kTclExpression = "((12.5+3)*4-7/2)**2+round(10/3)";
constexpr const char* kTclValue = "3484.0";
constexpr int kEvaluations = 1000000;

double EvaluateMany(int count) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        TExpressionResult r = EvaluateExpression(kExpression, -1);
        benchmark::DoNotOptimize(r);
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_EvaluateExpression(benchmark::State& state) {
    if (EvaluateExpression(kExpression, -1).Text != "3425.25") {
        state.SkipWithError("the expression gives a wrong result");
        return;
    }
    // The whole loop is timed: a clock read per evaluation would cost a
    // noticeable part of one.
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TExpressionResult r = EvaluateExpression(kExpression, -1);
        benchmark::DoNotOptimize(r);
    }
    const double spent =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    state.counters["ns_per_eval"] = spent / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EvaluateExpression)->Iterations(kEvaluations);

struct TTclRun {
    bool Ok = false;
    double LoopUs = 0;  // the loop with expr
    double EmptyUs = 0; // the same loop without it
    std::string Value;  // what expr gave, as a check
};

// `append` to an emptied variable copies the shared template into a new
// object each time, so `expr $e` (unbraced) compiles it anew.
TTclRun RunTcl(int count) {
    const std::string script =
        "proc measure {n expression} {\n"
        "    set t0 [clock microseconds]\n"
        "    for {set i 0} {$i < $n} {incr i} {\n"
        "        set e {}\n"
        "        append e $expression\n"
        "        expr $e\n"
        "    }\n"
        "    set t1 [clock microseconds]\n"
        "    for {set i 0} {$i < $n} {incr i} {\n"
        "        set e {}\n"
        "        append e $expression\n"
        "    }\n"
        "    set t2 [clock microseconds]\n"
        "    puts \"[expr {$t1 - $t0}] [expr {$t2 - $t1}] [expr $expression]\"\n"
        "}\n"
        "measure " +
        std::to_string(count) + " {" + kTclExpression + "}\n";
    const std::string command = "tclsh <<'QV_TCL_END'\n" + script + "QV_TCL_END\n";
    TTclRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char value[64] = {};
    run.Ok = std::fscanf(pipe, "%lf %lf %63s", &run.LoopUs, &run.EmptyUs, value) == 3;
    run.Value = value;
    const int status = ::pclose(pipe);
    run.Ok = run.Ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Ours is measured right before Tcl in the same iteration, so both see the
// machine in the same state; the reported time is Tcl's.
void BM_TclExprFreshString(benchmark::State& state) {
    double oursNs = 0, tclNs = 0;
    for (auto _ : state) {
        oursNs = EvaluateMany(kEvaluations) / kEvaluations;
        const TTclRun tcl = RunTcl(kEvaluations);
        if (!tcl.Ok || tcl.Value != kTclValue) {
            state.SkipWithError("tclsh failed (scripts/install-deps installs the package tcl)");
            return;
        }
        tclNs = (tcl.LoopUs - tcl.EmptyUs) * 1e3 / kEvaluations;
        state.SetIterationTime((tcl.LoopUs - tcl.EmptyUs) * 1e-6);
    }
    state.counters["tcl_ns_per_eval"] = tclNs;
    state.counters["ns_per_eval"] = oursNs;
    state.counters["ratio"] = oursNs / tclNs;
}
BENCHMARK(BM_TclExprFreshString)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
