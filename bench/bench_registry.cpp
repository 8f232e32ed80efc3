// The registry as a publication that keeps its settings there uses it:
// 10,000 values written under a few hundred keys and saved once, and
// 10,000 reads served from memory.
//
// Writes10k counts the save too (one file for the whole batch); Reads10k
// reads values that a save put on disk, after the hive was loaded once.
#include "system/Registry.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qv;

constexpr int kValueCount = 10000;
constexpr int kKeyCount = 250;

class TTempFolder {
public:
    TTempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qv-bench-registry-XXXXXX").string();
        Path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string Path;
};

struct TPlace {
    std::string Key;
    std::string Name;
};

std::vector<TPlace> Places() {
    std::vector<TPlace> places;
    for (int i = 0; i < kValueCount; ++i)
        places.push_back({"Software\\Bench\\Group" + std::to_string(i % kKeyCount),
                          "Setting" + std::to_string(i)});
    return places;
}

void Writes10k(benchmark::State& state) {
    const std::vector<TPlace> places = Places();
    TTempFolder folder;
    for (auto _ : state) {
        TRegistry registry(folder.Path);
        for (const TPlace& place : places)
            registry.SetValue(TRegRoot::CurrentUser, place.Key, place.Name, TRegType::Text,
                              "a value of some length " + place.Name);
        if (!registry.Flush())
            state.SkipWithError("the save failed");
    }
    state.counters["s_per_write"] = benchmark::Counter(
        static_cast<double>(kValueCount) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(folder.Path + "/HKEY_CURRENT_USER.reg"));
}

void Reads10k(benchmark::State& state) {
    const std::vector<TPlace> places = Places();
    TTempFolder folder;
    {
        TRegistry writer(folder.Path);
        for (const TPlace& place : places)
            writer.SetValue(TRegRoot::CurrentUser, place.Key, place.Name, TRegType::Number, {}, 42);
    }
    TRegistry registry(folder.Path);
    registry.OpenKey(TRegRoot::CurrentUser, ""); // loads the hive
    size_t found = 0;
    for (auto _ : state) {
        for (const TPlace& place : places)
            found += registry.FindValue(TRegRoot::CurrentUser, place.Key, place.Name) != nullptr;
    }
    if (found != static_cast<size_t>(kValueCount) * state.iterations())
        state.SkipWithError("a value went missing");
    state.counters["s_per_read"] = benchmark::Counter(
        static_cast<double>(kValueCount) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(Writes10k)->Unit(benchmark::kMillisecond);
BENCHMARK(Reads10k)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
