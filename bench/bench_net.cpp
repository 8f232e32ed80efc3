// DownloadFile of a 100 MB file from a local HTTP server (127.0.0.1, a free
// port, the file served from memory), run as a script through the evaluator,
// against `curl -s -o` fetching the same address into a file in the same run.
// Goal: at most 1.1 × curl's time, and memory flat: the body is streamed to
// disk, so the process's peak resident size grows by far less than the file.
//
// Counters: MB/s; for DownloadFile rss_growth_MB, how much this process's
// peak resident size rose over the benchmark (the served file is in memory
// before it starts). curl's own peak is not shown: a spawned child's
// maximum counts the parent's pages it shared before exec.
#include "BenchEngine.h"
#include "net/NetCommands.h"
#include "support/HttpServer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace qv;

constexpr size_t kSize = size_t{100} << 20;

struct TSetup {
    qvtest::THttpServer Server;
    std::string Folder;
    TSetup() {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        std::string body(kSize, '\0');
        for (size_t i = 0; i < kSize; ++i)
            body[i] = qvtest::BigByte(i);
        Server.Put("big.bin", std::move(body));
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qv-bench-net-XXXXXX").string();
        Folder = ::mkdtemp(pattern.data());
    }
    ~TSetup() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    std::string Url() const { return Server.Url("/file/big.bin"); }
};

TSetup& Setup() {
    static TSetup setup;
    return setup;
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Finish(benchmark::State& state, double rssBefore, const std::string& file) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
    state.counters["rss_growth_MB"] = PeakRssMb() - rssBefore;
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) != kSize)
        state.SkipWithError("the downloaded file has the wrong size");
}

void BM_CurlProcess(benchmark::State& state) {
    TSetup& s = Setup();
    const std::string target = s.Folder + "/curl.bin";
    const std::string url = s.Url();
    std::vector<char*> argv = {const_cast<char*>("curl"),      const_cast<char*>("-s"),
                               const_cast<char*>("-o"),        const_cast<char*>(target.c_str()),
                               const_cast<char*>(url.c_str()), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("curl cannot be started");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    Finish(state, 0, target);
    state.counters.erase("rss_growth_MB");
}
BENCHMARK(BM_CurlProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_DownloadFile(benchmark::State& state) {
    TSetup& s = Setup();
    bench::TEngine e;
    INetHost host; // no window: the command waits on the worker itself
    auto session = RegisterNetCommands(e.Engine, host);
    const std::string target = s.Folder + "/ours.bin";
    const std::string script =
        "DownloadFile \"" + s.Url() + "\" \"" + target + "\" \"HideProgress\"";
    const double rss = PeakRssMb();
    for (auto _ : state) {
        e.Run(script);
        if (!e.Vars.GetVariable("LastError").empty()) {
            state.SkipWithError(e.Vars.GetVariable("LastError").c_str());
            return;
        }
    }
    Finish(state, rss, target);
}
BENCHMARK(BM_DownloadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

BENCHMARK_MAIN();
