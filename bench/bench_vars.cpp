// The variable store as a large publication uses it: 10,000 global variables,
// a 1 KB text with 50 references substituted (most parameters and captions
// pass through this), and single assignments and reads.
//
// Each benchmark reports ns per operation as a counter; the loops time
// themselves so setup outside them is not counted.
#include "BenchSupport.h"
#include "script/DateTime.h"
#include "script/Vars.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace qv;
using namespace qv::bench;

// The fill loop below stops once the store's global count reaches this number, and that count
// already includes File1..File500 and i, which are set before the loop.
constexpr int kVariableCount = 10000;
constexpr int kArraySize = 500; // File1 .. File500, read through [File[i]]
constexpr size_t kTextSize = 1024;
constexpr int kReferences = 50;

// The fixture is shared by every benchmark. Moment is a fixed instant, so a substitution given it
// yields the same text on every run and can be compared against a stored result.
struct TVarsFixture {
    TVarStore Store;
    std::vector<std::string> Names; // the plain variables, in creation order
    std::string Text;
    double Moment = EncodeDateTime({2003, 12, 25, 14, 5, 9});
};

// The first character is assumed to be a lowercase ASCII letter; an empty word would index past
// the end.
std::string Capitalized(std::string word) {
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

// Names the way authors write them: words, words with a number, two words.
std::string MakeName(TWords& words, TRandom& rng) {
    // Rng.Below(3) picks with equal odds: a trailing number 0..99, a second capitalized word, or
    // the single word alone.
    std::string name = Capitalized(words.Pick());
    switch (rng.Below(3)) {
    case 0:
        name += std::to_string(rng.Below(100));
        break;
    case 1:
        name += Capitalized(words.Pick());
        break;
    default:
        break;
    }
    return name;
}

std::string MakeValue(TWords& words, TRandom& rng) {
    // Two of the four cases give prose of one to four words, so text values outnumber numbers and
    // booleans.
    switch (rng.Below(4)) {
    case 0:
        return std::to_string(rng.Below(100000));
    case 1:
        return rng.Below(2) ? "True" : "False";
    default: {
        std::string v = words.Pick();
        for (uint32_t n = rng.Below(4); n > 0; --n)
            v += ' ' + words.Pick();
        return v;
    }
    }
}

TVarsFixture& Fixture() {
    // The fixture is built once, on first use, and lives for the whole process. State left by one
    // benchmark, such as values rewritten by BM_SetVariableExisting, is seen by the next.
    static TVarsFixture* f = [] {
        auto* fx = new TVarsFixture;
        // A fixed seed makes the names, the values and the text the same on every run.
        TRandom rng(10000);
        TWords words(rng);
        // Names are recorded upper-cased so that two names differing only in case count as one.
        std::unordered_set<std::string> taken;
        for (int i = 1; i <= kArraySize; ++i) {
            fx->Store.SetVariable("File" + std::to_string(i), "file" + std::to_string(i) + ".txt");
            taken.insert("FILE" + std::to_string(i));
        }
        fx->Store.SetVariable("i", "17");
        taken.insert("I");
        while (static_cast<int>(fx->Store.Globals().Count()) < kVariableCount) {
            std::string name = MakeName(words, rng);
            std::string key = name;
            for (char& c : key)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            // A name is skipped if SystemIndex recognises it or if its upper-cased key is already
            // taken, so every name in Names is a distinct plain variable.
            if (SystemIndex(name) >= 0 || !taken.insert(key).second)
                continue;
            fx->Store.SetVariable(name, MakeValue(words, rng));
            fx->Names.push_back(std::move(name));
        }

        // 40 plain references (a few of them unknown), 5 array reads and 5
        // line breaks, spread through prose.
        std::vector<std::string> refs;
        for (int r = 0; r < kReferences; ++r) {
            // Of r = 0..49, r % 10 == 3 gives 3, 13, 23, 33, 43 (5 array reads) and r % 10 == 7
            // gives 5 line breaks. r % 13 == 5 then adds 5, 18, 31, 44 as 4 unknowns, which leaves
            // 36 known names.
            if (r % 10 == 3)
                refs.push_back("[File[i]]");
            else if (r % 10 == 7)
                refs.push_back("[#13]");
            else if (r % 13 == 5)
                refs.push_back("[Unknown" + std::to_string(r) + "]");
            else
                refs.push_back("[" + fx->Names[rng.Below(static_cast<uint32_t>(fx->Names.size()))] +
                               "]");
        }
        size_t refBytes = 0;
        for (const std::string& r : refs)
            refBytes += r.size();
        // The prose is split into refs.size() + 1 equal gaps. For example, 500 reference bytes
        // give (1024 - 500) / 51 = 10 bytes per gap.
        const size_t gap = (kTextSize - refBytes) / (refs.size() + 1);
        std::string& text = fx->Text;
        for (const std::string& r : refs) {
            // Words are appended past the target and then cut back, so each reference starts
            // exactly one gap after the previous one, even if a word is split.
            const size_t until = text.size() + gap;
            while (text.size() < until)
                text += words.Pick() + ' ';
            text.resize(until);
            text += r;
        }
        // The tail is padded and then truncated, so the text is exactly kTextSize bytes.
        while (text.size() < kTextSize)
            text += words.Pick() + ' ';
        text.resize(kTextSize);
        return fx;
    }();
    return *f;
}

using TClock = std::chrono::steady_clock;

double NsPer(TClock::duration spent, double operations) {
    return std::chrono::duration<double, std::nano>(spent).count() / operations;
}

void BM_Substitute1KB(benchmark::State& state) {
    TVarsFixture& f = Fixture();
    // The expected output is computed outside the timing, and every timed result is checked
    // against it, which stops the run if substitution stops being repeatable.
    const std::string expected = f.Store.SubstituteVariables(f.Text, false, false, f.Moment);
    TClock::duration spent{};
    for (auto _ : state) {
        auto t0 = TClock::now();
        std::string out = f.Store.SubstituteVariables(f.Text, false, false, f.Moment);
        benchmark::DoNotOptimize(out.data());
        // Only the call itself is timed; the string comparison after it is not.
        spent += TClock::now() - t0;
        if (out != expected) {
            state.SkipWithError("the substitution changed");
            break;
        }
    }
    state.counters["ns_per_substitution"] = NsPer(spent, static_cast<double>(state.iterations()));
    state.counters["variables"] = static_cast<double>(f.Store.Globals().Count());
    state.counters["text_bytes"] = static_cast<double>(f.Text.size());
    state.counters["references"] = kReferences;
}
BENCHMARK(BM_Substitute1KB)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The "now" that substitution reads when no moment is given is part of every
// GetVariable and SetVariable; this shows its share.
void BM_Substitute1KBCurrentTime(benchmark::State& state) {
    TVarsFixture& f = Fixture();
    TClock::duration spent{};
    for (auto _ : state) {
        auto t0 = TClock::now();
        // With no moment passed in, each call reads the current time itself. Comparing against
        // BM_Substitute1KB shows what that read costs.
        std::string out = f.Store.SubstituteVariables(f.Text);
        benchmark::DoNotOptimize(out.data());
        spent += TClock::now() - t0;
    }
    state.counters["ns_per_substitution"] = NsPer(spent, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Substitute1KBCurrentTime)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

constexpr int kBatch = 1000;

// kBatch different names from all over the list.
std::vector<std::string> Spread(const std::vector<std::string>& all, size_t offset) {
    std::vector<std::string> out;
    for (size_t i = 0; i < kBatch; ++i)
        out.push_back(all[(i * (all.size() / kBatch) + offset) % all.size()]);
    return out;
}

// Every assignment changes the value (an equal value returns early).
void BM_SetVariableExisting(benchmark::State& state) {
    TVarsFixture& f = Fixture();
    const std::vector<std::string> names = Spread(f.Names, 0);
    const std::string values[2] = {"first value", "second value"};
    const size_t before = f.Store.Globals().Count();
    TClock::duration spent{};
    int64_t round = 0;
    for (auto _ : state) {
        // Even rounds assign the first value and odd rounds the second, so each batch differs from
        // the value the last batch left.
        const std::string& value = values[round++ & 1];
        auto t0 = TClock::now();
        for (const std::string& name : names)
            f.Store.SetVariable(name, value);
        spent += TClock::now() - t0;
    }
    // Assigning to existing names must leave the global count unchanged.
    if (f.Store.Globals().Count() != before || f.Store.GetVariable(names[0]).empty())
        state.SkipWithError("assignments created or removed variables");
    // Each iteration makes kBatch assignments, so the total time is divided by iterations ×
    // kBatch.
    state.counters["ns_per_set"] = NsPer(spent, static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_SetVariableExisting)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_GetVariable(benchmark::State& state) {
    TVarsFixture& f = Fixture();
    const std::vector<std::string> names = Spread(f.Names, 1);
    TClock::duration spent{};
    size_t found = 0;
    for (auto _ : state) {
        auto t0 = TClock::now();
        for (const std::string& name : names) {
            std::string v = f.Store.GetVariable(name);
            // Every name in the batch was created with a non-empty value, so found must equal
            // iterations × kBatch, as checked below.
            found += !v.empty();
            benchmark::DoNotOptimize(v.data());
        }
        spent += TClock::now() - t0;
    }
    if (found != static_cast<size_t>(state.iterations()) * kBatch)
        state.SkipWithError("a variable read empty");
    state.counters["ns_per_get"] = NsPer(spent, static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_GetVariable)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
