// The cost of one frame of each page transition at 1920x1080, against a
// plain memcpy of one frame of that size. Every iteration times one memcpy
// and then one frame of the effect, so the reference shares the machine's
// state of the moment with what it is compared to; each effect cycles
// through all its frames, as a real run draws them. Times are the thread's
// CPU time, so that a busy shared machine taking the processor away does
// not count; the table at the end compares medians.
#include "shell/transitions/TransitionFrames.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QRegion>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace qv;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kWarmUps = 3;

QImage Picture(int seed) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | uint32_t((x * 7 + seed) & 255) << 16 |
                     uint32_t((y * 3 + seed) & 255) << 8 | uint32_t(seed & 255);
    }
    return image;
}

int64_t ThreadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Every pair of times taken, by effect, over all repetitions.
struct TSamples {
    std::vector<int64_t> Memcpy, Frame;
};
std::map<int, TSamples>& Samples() {
    static std::map<int, TSamples> samples;
    return samples;
}

int64_t Median(std::vector<int64_t> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

bool SlideOrWipe(int effect) {
    return (effect >= kEffectSlideLeft && effect <= kEffectSlideDown) ||
           (effect >= kEffectWipeLeft && effect <= kEffectWipeDown);
}

void BM_Frame(benchmark::State& state, int effect) {
    const QImage old = Picture(1), fresh = Picture(200);
    const QRegion region(QRect(100, 100, 1500, 800), QRegion::Ellipse);
    const TTransitionFrames frames(effect, old, fresh, QSize(kWidth, kHeight), 1, 5, region, 1);
    const QImage from = Picture(3);
    QImage to(kWidth, kHeight, QImage::Format_RGB32);
    QImage out;
    frames.Render(0, out);
    TSamples& samples = Samples()[effect];
    int frame = 0;
    const auto copy = [&] {
        std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
        benchmark::DoNotOptimize(to.bits());
        benchmark::ClobberMemory();
    };
    const auto draw = [&] {
        frames.Render(frame, out);
        benchmark::DoNotOptimize(out.bits());
        benchmark::ClobberMemory();
    };
    for (auto _ : state) {
        // Each is timed the last of several times in a row, with what it
        // touches as warm as it gets: the best case for the reference as
        // much as for the effect.
        for (int i = 1; i < kWarmUps; ++i)
            copy();
        const int64_t start = ThreadNanoseconds();
        copy();
        const int64_t copied = ThreadNanoseconds();
        for (int i = 1; i < kWarmUps; ++i)
            draw();
        const int64_t warmed = ThreadNanoseconds();
        draw();
        const int64_t drawn = ThreadNanoseconds();
        samples.Memcpy.push_back(copied - start);
        samples.Frame.push_back(drawn - warmed);
        state.SetIterationTime(double(drawn - warmed) * 1e-9);
        frame = (frame + 1) % frames.Count();
    }
    state.counters["memcpy_us"] =
        benchmark::Counter(double(Median(samples.Memcpy)) * 1e-3, benchmark::Counter::kDefaults);
}

void PrintTable() {
    std::printf("\n%-18s %12s %12s %7s %5s %4s\n", "effect", "ns/frame", "memcpy ns", "ratio",
                "goal", "met");
    bool all = true;
    for (const auto& [effect, samples] : Samples()) {
        const int64_t frame = Median(samples.Frame), copy = Median(samples.Memcpy);
        const double ratio = copy > 0 ? double(frame) / double(copy) : 0;
        const double goal = SlideOrWipe(effect) ? 1.5 : 3.0;
        all = all && ratio <= goal;
        std::printf("%-18s %12lld %12lld %7.2f %5.1f %4s\n", kEffectNames[effect],
                    static_cast<long long>(frame), static_cast<long long>(copy), ratio, goal,
                    ratio <= goal ? "yes" : "NO");
    }
    std::printf("%s\n", all ? "every effect meets its goal" : "some effects miss their goal");
}

} // namespace

int main(int argc, char** argv) {
    for (int effect = kEffectDissolve; effect < kEffectCount; ++effect)
        benchmark::RegisterBenchmark(kEffectNames[effect], BM_Frame, effect)
            ->UseManualTime()
            ->MinTime(0.2)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
