// The text commands over texts of megabytes, run as scripts through the
// evaluator (so parameter preparation and the stores into variables count):
// StrReplace over 1 MB of prose with 10,000 matches, the same against a
// pattern that drives a naive search quadratic, and StrParse of 1 MB into
// 100,000 elements. Each runs at 1 MB and at 2 MB (twice the matches and
// elements): doubling the input should at most double the time.
//
// Most of StrParse's time goes to creating the variables, and the cost of one
// variable rises with their number while the variable index outgrows the
// caches (StrParse at 4 MB shows the trend). StrParse into 1,000 elements of
// 1 KB and then 2 KB takes that out and times the split itself.
#include "BenchEngine.h"
#include "BenchSupport.h"
#include "script/ActionEval.h"
#include "script/Vars.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using namespace qv;
using namespace qv::bench;

constexpr size_t kMegabyte = size_t{1} << 20;

// Prose of `size` bytes with `marks` copies of `mark` spread evenly, in
// mixed case so that the search must ignore case.
std::string Prose(size_t size, int marks, const std::string& mark) {
    TRandom rng(size);
    TWords words(rng);
    const size_t gap = size / static_cast<size_t>(marks);
    std::string text;
    text.reserve(size + mark.size());
    for (int i = 0; i < marks; ++i) {
        const size_t end = text.size() + gap - mark.size();
        while (text.size() < end)
            text += words.Pick() + ' ';
        text.resize(end);
        text += i % 2 ? mark : AnsiUpperCase(mark);
    }
    return text;
}

void Report(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["MB"] = static_cast<double>(bytes) / kMegabyte;
}

void BM_StrReplace(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) * kMegabyte;
    const int matches = 10000 * static_cast<int>(state.range(0));
    const std::string text = Prose(size, matches, "needle");
    TEngine e;
    e.Vars.SetVariable("t", text);
    for (auto _ : state)
        e.Run(R"(StrReplace "[t]" "needle" "pin" "r")");
    if (e.Vars.GetVariable("r").size() != text.size() - static_cast<size_t>(matches) * 3)
        state.SkipWithError("wrong number of replacements");
    state.counters["matches"] = matches;
    Report(state, text.size());
}
BENCHMARK(BM_StrReplace)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A text of "a" and a pattern of 1,000 "a" and one "b": a search that starts
// again after every partial match compares about a billion bytes per MB.
void BM_StrReplaceNearMisses(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) * kMegabyte;
    TEngine e;
    e.Vars.SetVariable("t", std::string(size, 'a'));
    e.Vars.SetVariable("pattern", std::string(1000, 'a') + "b");
    for (auto _ : state)
        e.Run(R"(StrReplace "[t]" "[pattern]" "x" "r" "CaseSensitive")");
    if (e.Vars.GetVariable("pattern").size() != 1001 || e.Vars.GetVariable("r").size() != size)
        state.SkipWithError("replaced what is not there");
    Report(state, size);
}
BENCHMARK(BM_StrReplaceNearMisses)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Elements of about 10 bytes: 100,000 per MB. The array is removed between
// iterations (untimed), so every run creates its variables.
void BM_StrParse(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) * kMegabyte;
    const int elements = 100000 * static_cast<int>(state.range(0));
    const std::string text = Prose(size, elements, ",");
    TEngine e;
    for (auto _ : state) {
        state.PauseTiming();
        e.Vars.Globals().Clear();
        e.Vars.SetVariable("t", text);
        state.ResumeTiming();
        e.Run(R"(StrParse "[t]" "," "e" "n")");
    }
    if (e.Vars.GetVariable("n") != std::to_string(elements))
        state.SkipWithError("wrong number of elements");
    state.counters["elements"] = elements;
    Report(state, text.size());
}
BENCHMARK(BM_StrParse)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The same split into 1,000 elements at every size.
void BM_StrParseLongElements(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) * kMegabyte;
    const std::string text = Prose(size, 1000, ",");
    TEngine e;
    e.Vars.SetVariable("t", text);
    for (auto _ : state)
        e.Run(R"(StrParse "[t]" "," "e" "n")");
    if (e.Vars.GetVariable("n") != "1000")
        state.SkipWithError("wrong number of elements");
    Report(state, text.size());
}
BENCHMARK(BM_StrParseLongElements)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
