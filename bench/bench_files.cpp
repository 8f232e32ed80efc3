// The text-file commands over a 50 MB file, run as scripts through the
// evaluator, against the programs cat and cp doing the same work as
// separate processes.
//
// Whole-file commands: FileRead "ALL" and FileToVar read the file into a
// variable (against cat, its output read through a pipe); FileWrite "ALL"
// writes it from a variable and FileCopy copies it (against cp). The goal
// is at most twice the time of the program.
//
// Line commands: a Loop reads every line with FileRead, writes every line
// with FileWrite by number, and adds every line with FileWrite "APPEND",
// at 25 MB and at 50 MB. Twice the lines should take twice the time: a
// FileRead of line n goes on from line n - 1, and a FileWrite beyond the
// last line appends, so neither passes over the file once per line.
#include "BenchEngine.h"
#include "BenchSupport.h"
#include "script/ActionEval.h"
#include "script/Vars.h"
#include "system/PathMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace qv;
using namespace qv::bench;

constexpr size_t kMegabyte = size_t{1} << 20;

// A folder that stands for the publication's, with the test files in it.
class TBenchFolder {
public:
    TBenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qv-bench-files-XXXXXX").string();
        Host = ::mkdtemp(pattern.data());
        Win = HostToWindowsPath(Host) + "\\";
    }
    ~TBenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Host, ec);
    }
    std::string HostOf(const std::string& name) const { return Host + "/" + name; }

    // Prose lines of about 60 bytes, `size` bytes in all; the line count.
    int64_t MakeText(const std::string& name, size_t size) const {
        TRandom rng(size);
        TWords words(rng);
        std::string text;
        text.reserve(size + 128);
        int64_t lines = 0;
        while (text.size() < size) {
            std::string line;
            while (line.size() < 40 + rng.Below(40))
                line += words.Pick() + ' ';
            text += line + "\r\n";
            ++lines;
        }
        std::ofstream(HostOf(name), std::ios::binary) << text;
        return lines;
    }

    std::string Host;
    std::string Win;
};

TBenchFolder& Folder() {
    static TBenchFolder folder;
    return folder;
}

// The text file of `megabytes` MB, made once; its line count.
int64_t TextFile(int megabytes) {
    static std::vector<int64_t> made(128, 0);
    int64_t& lines = made[static_cast<size_t>(megabytes)];
    if (lines == 0)
        lines = Folder().MakeText("text" + std::to_string(megabytes) + ".txt",
                                  static_cast<size_t>(megabytes) * kMegabyte);
    return lines;
}

std::string TextName(int megabytes) {
    return "text" + std::to_string(megabytes) + ".txt";
}

// The engine with the benchmark's folder as the publication folder.
struct TEngine : qv::bench::TEngine {
    TEngine() { Vars.Facts().PubFile = Folder().Win + "bench.exe"; }
};

// Runs a program; its output lands in `out` when given (through a pipe, so
// the bytes reach this process as a file read into a variable does), else
// in /dev/null. False when it fails.
bool Spawn(std::vector<std::string> args, std::string* out = nullptr) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (out && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        ::close(pipeFds[1]);
        out->clear();
        size_t got = 0;
        for (;;) {
            if (out->size() - got < 65536)
                out->resize(std::max<size_t>(out->size() * 2, 1 << 20));
            const ssize_t n = ::read(pipeFds[0], out->data() + got, out->size() - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        out->resize(got);
        ::close(pipeFds[0]);
    }
    int status = 0;
    return rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void Report(benchmark::State& state, int megabytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * megabytes *
                            static_cast<int64_t>(kMegabyte));
}

// ---------------------------------------------------------------------------
// Whole files.

// cat reading the file into this process's memory through a pipe.
void BM_CatProcess(benchmark::State& state) {
    TextFile(50);
    std::string bytes;
    for (auto _ : state)
        if (!Spawn({"cat", Folder().HostOf(TextName(50))}, &bytes))
            state.SkipWithError("cat failed");
    if (bytes.size() < 50 * kMegabyte)
        state.SkipWithError("cat gave too little");
    Report(state, 50);
}
BENCHMARK(BM_CatProcess)->Unit(benchmark::kMillisecond);

void BM_FileReadAll(benchmark::State& state) {
    TextFile(50);
    TEngine e;
    for (auto _ : state)
        e.Run(R"(FileRead "text50.txt" "ALL" "t")");
    if (e.Vars.GetVariable("t").size() < 50 * kMegabyte)
        state.SkipWithError("the file was not read");
    Report(state, 50);
}
BENCHMARK(BM_FileReadAll)->Unit(benchmark::kMillisecond);

void BM_FileToVar(benchmark::State& state) {
    TextFile(50);
    TEngine e;
    for (auto _ : state)
        e.Run(R"(FileToVar "[PubDir]text50.txt" "t")");
    if (e.Vars.GetVariable("t").size() < 50 * kMegabyte)
        state.SkipWithError("the file was not read");
    Report(state, 50);
}
BENCHMARK(BM_FileToVar)->Unit(benchmark::kMillisecond);

void BM_CpProcess(benchmark::State& state) {
    TextFile(50);
    for (auto _ : state)
        if (!Spawn({"cp", Folder().HostOf(TextName(50)), Folder().HostOf("cp-copy.txt")}))
            state.SkipWithError("cp failed");
    Report(state, 50);
}
BENCHMARK(BM_CpProcess)->Unit(benchmark::kMillisecond);

void BM_FileWriteAll(benchmark::State& state) {
    TextFile(50);
    TEngine e;
    e.Run(R"(FileRead "text50.txt" "ALL" "t")");
    for (auto _ : state)
        e.Run(R"(FileWrite "whole.txt" "ALL" "[t]")");
    if (std::filesystem::file_size(Folder().HostOf("whole.txt")) < 50 * kMegabyte)
        state.SkipWithError("the file was not written");
    Report(state, 50);
}
BENCHMARK(BM_FileWriteAll)->Unit(benchmark::kMillisecond);

void BM_FileCopy(benchmark::State& state) {
    TextFile(50);
    TEngine e;
    for (auto _ : state)
        e.Run(R"(FileCopy "text50.txt" "copy.txt")");
    if (!e.Vars.GetVariable("LastError").empty())
        state.SkipWithError(e.Vars.GetVariable("LastError").c_str());
    Report(state, 50);
}
BENCHMARK(BM_FileCopy)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Line by line, at 25 and 50 MB.

void ReportLines(benchmark::State& state, int megabytes, int64_t lines) {
    Report(state, megabytes);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["ns/line"] =
        benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FileReadLines(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    const int64_t lines = TextFile(megabytes);
    TEngine e;
    const std::string script = "Loop \"1\" \"" + std::to_string(lines) + "\" \"i\"\r\nFileRead \"" +
                               TextName(megabytes) + "\" \"[i]\" \"line\"\r\nEndLoop";
    for (auto _ : state)
        e.Run(script);
    if (e.Vars.GetVariable("line").empty())
        state.SkipWithError("the last line was not read");
    ReportLines(state, megabytes, lines);
}
BENCHMARK(BM_FileReadLines)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reads the text file's lines into the array "src" of the engine's variables.
void LoadSourceLines(TEngine& e, int megabytes) {
    e.Run("FileRead \"" + TextName(megabytes) +
          "\" \"ALL\" \"t\"\r\n"
          "StrParse \"[t]\" \"[#13][#10]\" \"src\" \"n\"");
}

// Writes the lines of the text file by number into a new file.
void BM_FileWriteLines(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    const int64_t lines = TextFile(megabytes);
    TEngine e;
    LoadSourceLines(e, megabytes);
    const std::string script =
        "Loop \"1\" \"" + std::to_string(lines) +
        "\" \"i\"\r\nFileWrite \"lines.txt\" \"[i]\" \"[src[i]]\"\r\nEndLoop";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(Folder().HostOf("lines.txt"));
        state.ResumeTiming();
        e.Run(script);
    }
    if (std::filesystem::file_size(Folder().HostOf("lines.txt")) + 2 <
        std::filesystem::file_size(Folder().HostOf(TextName(megabytes))))
        state.SkipWithError("the lines were not written");
    ReportLines(state, megabytes, lines);
}
BENCHMARK(BM_FileWriteLines)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FileAppendLines(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    const int64_t lines = TextFile(megabytes);
    TEngine e;
    LoadSourceLines(e, megabytes);
    const std::string script = "Loop \"1\" \"" + std::to_string(lines) +
                               "\" \"i\"\r\nFileWrite \"appended.txt\" \"APPEND\" "
                               "\"[src[i]]\"\r\nEndLoop";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(Folder().HostOf("appended.txt"));
        state.ResumeTiming();
        e.Run(script);
    }
    ReportLines(state, megabytes, lines);
}
BENCHMARK(BM_FileAppendLines)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
