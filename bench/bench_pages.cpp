// The whole runtime process, started as a user starts it and ended by its
// start page once that page has been painted:
// - a publication of 1 page and one of 1,000 gradient pages (goal: the large
//   one costs less than twice the small one in wall time and peak memory);
// - an empty page and a page showing a 4000×3000 JPEG in a 400×300 stretched
//   picture (goal: at most +40 ms wall and +8 MB peak for the picture), and
//   the empty page's CPU time against the smallest Qt Widgets program that
//   opens a 640×480 window and paints once (goal: within 1.1×);
// - 1,000 page changes made by the start page's action, between two gradient
//   pages with enter actions, beside the empty page (the difference, per
//   change, is what a page change costs).
#include "BenchProcess.h"
#include "BenchSupport.h"
#include "Compiler.h"
#include "StoreWriter.h"
#include "support/PictureFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using qv::bench::Median;
using qv::bench::RunProcess;
using qv::bench::TProcessSample;

enum TPublication { kOnePage, kThousandPages, kEmptyPage, kPicturePage, kPageChanges, kQtBaseline };

constexpr int kChanges = 1000;

std::map<int, std::vector<TProcessSample>>& Samples() {
    static std::map<int, std::vector<TProcessSample>> samples;
    return samples;
}

// The runtime under test: the one built with this program, or another named
// by QV_BENCH_RUNTIME (to measure an older build in the same run).
std::string Runtime() {
    const char* other = std::getenv("QV_BENCH_RUNTIME");
    return other && *other ? other : QUARVEL_PATH;
}

std::string Object(int type, const std::vector<std::string>& keys) {
    std::string text = "OBJECTTYPE=" + std::to_string(type) + "\r\n";
    for (const std::string& key : keys)
        text += key + "\r\n";
    return text;
}

// The start page ends the program on its timer's first tick, which comes
// once the page has been shown and painted.
std::string EndAfterPaint() {
    return Object(
        15, {"NAME=End", "X=0", "Y=0", "W=20", "H=20", "INTERVAL=1", "OBJACTION=Exit \"\" \"\""});
}

// The publication, compiled with the runtime under test into a folder of this
// run; each run compiles afresh, so no publication outlives its runtime.
std::string Publication(TPublication which) {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-bench-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    // QV_BENCH_KEEP keeps them, to profile one of them by hand.
    static const struct TCleanUp {
        ~TCleanUp() {
            std::error_code error;
            if (std::getenv("QV_BENCH_KEEP"))
                std::printf("publications kept in %s\n", folder.c_str());
            else
                std::filesystem::remove_all(folder, error);
        }
    } cleanUp;
    const std::string path = (folder / ("publication-" + std::to_string(which))).string();
    if (std::filesystem::exists(path))
        return path;
    std::string text = "TITLE=Bench\r\nSCREENWIDTH=640\r\nSCREENHEIGHT=480\r\n";
    qv::TStoreWriter writer;
    switch (which) {
    case kOnePage:
    case kThousandPages: {
        const int pages = which == kOnePage ? 1 : 1000;
        for (int i = 1; i <= pages; ++i) {
            text += "NEWPAGE=Page" + std::to_string(i) + "\r\nPAGESTYLE=1\r\n";
            text += "PAGEGRADIENT1=" + std::to_string(i * 2654435761u % 0xFFFFFF) + "\r\n";
            text += "PAGEGRADIENTDIR=" + std::to_string(i % 2) + "\r\n";
            if (i == 1)
                text += EndAfterPaint();
        }
        break;
    }
    case kEmptyPage:
        text += "NEWPAGE=Page1\r\n" + EndAfterPaint();
        break;
    case kPicturePage:
        text += "NEWPAGE=Page1\r\n" + EndAfterPaint() +
                Object(4, {"NAME=Photo", "X=100", "Y=80", "W=400", "H=300", "FILENAME=photo.jpg",
                           "PICTSTYLE=1"});
        writer.Add("photo.jpg", 3, qv::fixtures::EncodeJpeg(qv::fixtures::Photo(4000, 3000), 85),
                   qv::TCompression::Auto, 4000, 3000);
        break;
    case kPageChanges: {
        // Each change leaves a page and enters the other with its actions.
        const std::string para = "\xB6";
        const std::string loop = "Loop \"1\" \"" + std::to_string(kChanges / 2) + "\" \"i\"" +
                                 para + "GotoPage \"Page2\"" + para + "GotoPage \"Page1\"" + para +
                                 "EndLoop" + para + "Exit \"\" \"\"";
        // The action that makes the changes belongs to the start page's timer.
        for (int i = 1; i <= 2; ++i) {
            text += "NEWPAGE=Page" + std::to_string(i) +
                    "\r\nPAGESTYLE=1\r\nPAGEGRADIENT1=" + std::to_string(i * 4000) +
                    "\r\nPGENTERACTION=SetVar \"Seen\" \"" + std::to_string(i) + "\"\r\n";
            if (i == 1)
                text += Object(15, {"NAME=Changes", "X=0", "Y=0", "W=20", "H=20", "INTERVAL=1",
                                    "OBJACTION=" + loop});
        }
        break;
    }
    case kQtBaseline:
        return QT_BASELINE_PATH;
    }
    writer.Add("RUNTIME.PUB", 1, text);
    qv::WritePublication(writer, Runtime(), path);
    return path;
}

void BM_Play(benchmark::State& state) {
    const auto which = static_cast<TPublication>(state.range(0));
    const std::string program = Publication(which);
    for (auto _ : state) {
        const TProcessSample sample = RunProcess(program);
        if (!sample.Ok) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(sample.Seconds);
        state.counters["cpu_ms"] = sample.CpuSeconds * 1000;
        state.counters["peak_MB"] = static_cast<double>(sample.PeakKb) / 1024.0;
        Samples()[which].push_back(sample);
    }
}
// The runs of each kind alternate with the others', so that a busy moment of
// the machine falls on all of them alike.
void Register() {
    const char* names[] = {"1 page",       "1,000 pages",  "empty page",
                           "picture page", "page changes", "Qt baseline"};
    for (int round = 0; round < 9; ++round)
        for (int which = kOnePage; which <= kQtBaseline; ++which)
            benchmark::RegisterBenchmark((std::string("BM_Play/") + names[which]).c_str(), BM_Play)
                ->Arg(which)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
}

struct TMedians {
    double Ms = 0, CpuMs = 0, PeakMb = 0;
};

TMedians MediansOf(int which) {
    std::vector<double> seconds, cpu;
    std::vector<long> peaks;
    for (const TProcessSample& s : Samples()[which]) {
        seconds.push_back(s.Seconds);
        cpu.push_back(s.CpuSeconds);
        peaks.push_back(s.PeakKb);
    }
    return {Median(seconds) * 1000, Median(cpu) * 1000, Median(peaks) / 1024};
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* names[] = {"1 page",       "1,000 pages",  "empty page",
                           "picture page", "page changes", "Qt baseline"};
    std::printf("\nmedians        wall (ms)    cpu (ms)   peak (MB)\n");
    for (int which = kOnePage; which <= kQtBaseline; ++which) {
        if (Samples()[which].empty())
            continue;
        const TMedians m = MediansOf(which);
        std::printf("%-13s %10.1f %11.1f %11.1f\n", names[which], m.Ms, m.CpuMs, m.PeakMb);
    }
    if (!Samples()[kOnePage].empty() && !Samples()[kThousandPages].empty()) {
        const TMedians one = MediansOf(kOnePage), many = MediansOf(kThousandPages);
        std::printf("1,000 pages / 1 page: wall %.2f, peak %.2f   (goal: below 2 in both)\n",
                    many.Ms / one.Ms, many.PeakMb / one.PeakMb);
    }
    if (!Samples()[kEmptyPage].empty() && !Samples()[kPicturePage].empty()) {
        const TMedians empty = MediansOf(kEmptyPage), picture = MediansOf(kPicturePage);
        std::printf("picture page - empty page: wall %+.1f ms, peak %+.1f MB   (goal: at most "
                    "+40 ms, +8 MB)\n",
                    picture.Ms - empty.Ms, picture.PeakMb - empty.PeakMb);
    }
    if (!Samples()[kEmptyPage].empty() && !Samples()[kQtBaseline].empty())
        std::printf("empty page / Qt baseline: cpu %.2f×   (goal: at most 1.1×)\n",
                    MediansOf(kEmptyPage).CpuMs / MediansOf(kQtBaseline).CpuMs);
    if (!Samples()[kEmptyPage].empty() && !Samples()[kPageChanges].empty())
        std::printf("page change: wall %.3f ms, cpu %.3f ms each\n",
                    (MediansOf(kPageChanges).Ms - MediansOf(kEmptyPage).Ms) / kChanges,
                    (MediansOf(kPageChanges).CpuMs - MediansOf(kEmptyPage).CpuMs) / kChanges);
    return 0;
}
