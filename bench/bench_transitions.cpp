// The cost of one frame of each page transition at 1920x1080, against a
// plain memcpy of one frame of that size in the same run. Each effect draws
// its middle frame, where most effects mix both pictures.
#include "shell/transitions/TransitionFrames.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QRegion>
#include <cstring>
#include <string>
#include <vector>

using namespace qv;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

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

void BM_Memcpy(benchmark::State& state) {
    const QImage from = Picture(1);
    QImage to(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
        benchmark::DoNotOptimize(to.bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * from.sizeInBytes());
}

void BM_Frame(benchmark::State& state, int effect) {
    const QImage old = Picture(1), fresh = Picture(200);
    const QRegion region(QRect(100, 100, 1500, 800), QRegion::Ellipse);
    const TTransitionFrames frames(effect, old, fresh, QSize(kWidth, kHeight), 1, 5, region, 1);
    const int frame = frames.Count() / 2;
    QImage out;
    frames.Render(frame, out);
    for (auto _ : state) {
        frames.Render(frame, out);
        benchmark::DoNotOptimize(out.bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * out.sizeInBytes());
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("memcpy", BM_Memcpy)->Unit(benchmark::kMicrosecond);
    for (int effect = kEffectDissolve; effect < kEffectCount; ++effect)
        benchmark::RegisterBenchmark(kEffectNames[effect], BM_Frame, effect)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
