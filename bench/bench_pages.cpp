// The whole runtime process playing a publication of 1 page and one of 1,000
// pages, each page with a gradient, whose start-up action ends it at once:
// wall time and peak resident memory of the process. The goal is that the
// large publication costs less than twice the small one in both.
#include "Compiler.h"
#include "StoreWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct TSample {
    double Seconds = 0;
    long PeakKb = 0;
};

std::map<int, std::vector<TSample>>& Samples() {
    static std::map<int, std::vector<TSample>> samples;
    return samples;
}

// The runtime under test: the one built with this program, or another named
// by QV_BENCH_RUNTIME (to measure an older build in the same run).
std::string Runtime() {
    const char* other = std::getenv("QV_BENCH_RUNTIME");
    return other && *other ? other : QUARVEL_PATH;
}

// The publication, compiled with the runtime under test into a folder of this
// run; each run compiles afresh, so no publication outlives its runtime.
std::string Publication(int pages) {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-bench-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    static const struct TCleanUp {
        ~TCleanUp() {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
    } cleanUp;
    const std::string path = (folder / ("pages-" + std::to_string(pages))).string();
    if (std::filesystem::exists(path))
        return path;
    std::string text = "TITLE=Bench\r\nSCREENWIDTH=640\r\nSCREENHEIGHT=480\r\n"
                       "STARTUPACTION=Exit \"\" \"\"\r\n";
    for (int i = 1; i <= pages; ++i) {
        text += "NEWPAGE=Page" + std::to_string(i) + "\r\nPAGESTYLE=1\r\n";
        text += "PAGEGRADIENT1=" + std::to_string(i * 2654435761u % 0xFFFFFF) + "\r\n";
        text += "PAGEGRADIENTDIR=" + std::to_string(i % 2) + "\r\n";
    }
    qv::TStoreWriter writer;
    writer.Add("RUNTIME.PUB", 1, text);
    qv::WritePublication(writer, Runtime(), path);
    return path;
}

// The peak resident set of a stopped process, from /proc; 0 when unknown.
long PeakOf(pid_t pid) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return 0;
    long kb = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

// Runs the program to its end; its wall time and peak resident set. The peak
// is read at the moment the program exits (it is traced for that one event):
// the rusage of a child also counts the memory of the process that started
// it, which here is this benchmark with its copy of the publication.
TSample Play(const std::string& program) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            std::string(*e).rfind("QV_SNAPSHOT_DIR=", 0) != 0)
            env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // The first stop comes with the exec; from then on only the exit stops it.
    // Where tracing is not allowed the program just runs, and its rusage
    // (an upper bound) has to do.
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    if (WIFEXITED(status)) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (WEXITSTATUS(status) != 0)
            return {};
        return {seconds, usage.ru_maxrss};
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    long peakKb = 0;
    while (waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (!WIFSTOPPED(status))
            continue;
        int signal = WSTOPSIG(status);
        if (signal == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
            peakKb = PeakOf(pid);
            signal = 0;
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {seconds, peakKb};
}

void BM_PlayPublication(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string program = Publication(pages);
    for (auto _ : state) {
        const TSample sample = Play(program);
        if (sample.PeakKb == 0) {
            state.SkipWithError("the runtime failed");
            return;
        }
        state.SetIterationTime(sample.Seconds);
        state.counters["peak_MB"] = static_cast<double>(sample.PeakKb) / 1024.0;
        Samples()[pages].push_back(sample);
    }
}
BENCHMARK(BM_PlayPublication)
    ->Arg(1)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->Unit(benchmark::kMillisecond);

template <class T> double Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& samples = Samples();
    if (!samples.count(1) || !samples.count(1000))
        return 0;
    auto medians = [&](int pages) {
        std::vector<double> seconds;
        std::vector<long> peaks;
        for (const TSample& s : samples[pages]) {
            seconds.push_back(s.Seconds);
            peaks.push_back(s.PeakKb);
        }
        return std::pair{Median(seconds) * 1000, Median(peaks) / 1024};
    };
    const auto [oneMs, oneMb] = medians(1);
    const auto [manyMs, manyMb] = medians(1000);
    std::printf("\nmedians       time (ms)   peak (MB)\n");
    std::printf("1 page      %11.1f %11.1f\n", oneMs, oneMb);
    std::printf("1,000 pages %11.1f %11.1f\n", manyMs, manyMb);
    std::printf("ratio       %11.2f %11.2f   (goal: below 2 in both)\n", manyMs / oneMs,
                manyMb / oneMb);
    return 0;
}
