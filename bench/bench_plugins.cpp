// A plug-in command called 1,000,000 times in a Loop against the built-in
// command of the same shape (a text in, a variable out: SampleUpper of the
// sample plug-in against StrUpper), and a small user function called
// 100,000 times. Both sides run in the same process run, on this thread's
// CPU clock, taking turns; "ratio" is the plug-in's best time over the
// built-in's best, so that work of other programs on a shared machine
// tilts neither side.
#include "BenchEngine.h"
#include "script/ActionEval.h"
#include "script/FunctionLoader.h"
#include "script/PlugIns.h"
#include "script/Vars.h"
#include "system/PathMap.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace qv;

namespace {

// The benchmarks' engine with the sample plug-in loaded.
struct TEngine : bench::TEngine {
    IPlugInServices Services;
    TPlugInManager PlugIns{Engine, Services};
    TEngine() {
        if (PlugIns.LoadPlugIn(HostToWindowsPath(QV_SAMPLE_PLUGIN)) != kPlugInLoaded)
            throw std::runtime_error("the sample plug-in did not load");
    }
};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double TimeScript(TEngine& e, const std::string& script) {
    const double start = ThreadSeconds();
    e.Engine.RunAction(script, 0, 0, 0, "bench");
    return ThreadSeconds() - start;
}

std::string CallLoop(const std::string& command, int count) {
    return "Loop \"1\" \"" + std::to_string(count) + "\" \"i\"\r\n" + command + "\r\nEndLoop";
}

void BM_PlugInCommandVsBuiltIn(benchmark::State& state) {
    constexpr int kCalls = 1'000'000;
    TEngine e;
    const std::string plugIn = CallLoop("SampleUpper \"abc [i]\" \"Up\"", kCalls);
    const std::string builtIn = CallLoop("StrUpper \"abc [i]\" \"Up\"", kCalls);
    double plugInSeconds = 1e9, builtInSeconds = 1e9;
    for (auto _ : state) {
        plugInSeconds = std::min(plugInSeconds, TimeScript(e, plugIn));
        builtInSeconds = std::min(builtInSeconds, TimeScript(e, builtIn));
    }
    if (e.Vars.GetVariable("Up") != "ABC " + std::to_string(kCalls))
        state.SkipWithError("wrong result");
    state.counters["plugin_ns_per_call"] = plugInSeconds / kCalls * 1e9;
    state.counters["builtin_ns_per_call"] = builtInSeconds / kCalls * 1e9;
    state.counters["ratio"] = plugInSeconds / builtInSeconds;
}
BENCHMARK(BM_PlugInCommandVsBuiltIn)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_UserFunction(benchmark::State& state) {
    constexpr int kCalls = 100'000;
    char folder[] = "/tmp/qvbench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temp folder");
        return;
    }
    const std::string file = std::string(folder) + "/add.qvf";
    std::ofstream(file) << "{Quarvel Function}\r\nParam=[Result]|Variable\r\nParam=N|Number\r\n"
                           "{End}\r\nSetVar \"[Result]\" \"[Result]+[N]\"\r\n";
    TEngine e;
    const std::string script =
        "SetVar \"Sum\" \"0\"\r\n" +
        CallLoop("Call \"" + HostToWindowsPath(file) + "\" \"[Sum]\" \"2\"", kCalls);
    double seconds = 0;
    for (auto _ : state)
        seconds += TimeScript(e, script);
    if (e.Vars.GetVariable("Sum") != std::to_string(2 * kCalls))
        state.SkipWithError("wrong result");
    state.counters["ns_per_call"] =
        seconds / (static_cast<double>(state.iterations()) * kCalls) * 1e9;
    // The file is read, and its body parsed, once for all the calls.
    state.counters["file_reads"] = e.Engine.Functions().Reads();
    state.counters["cached_scripts"] = static_cast<double>(e.Engine.CachedScripts());
    std::remove(file.c_str());
    rmdir(folder);
}
BENCHMARK(BM_UserFunction)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
