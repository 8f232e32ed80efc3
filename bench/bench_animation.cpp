// Animated GIFs and timers on a played page.
// - A 640 x 480 GIF of 100 frames: the CPU per frame shown (decoded,
//   composed and repainted by the animator) against decoding the same
//   frames with giflib alone; the memory the animation holds.
// - 200 timers of 10 ms on one page: the share of one core they take, with
//   an empty action and with a one-line action, against 200 bare QTimers of
//   10 ms in the same process.
#include "BenchPlay.h"
#include "imaging/GifAnimation.h"
#include "imaging/GifFile.h"
#include "objects/pictures/QuarvelAnimator.h"
#include "support/PictureFixtures.h"

#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <list>

using namespace qv;

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 100;

// Full frames of a moving pattern, as screen captures and cartoons are.
const std::string& Animation() {
    static const std::string bytes = [] {
        std::vector<uint32_t> palette;
        for (uint32_t i = 0; i < 256; ++i)
            palette.push_back((i * 0x010307u) & 0xFFFFFF);
        std::vector<fixtures::TGifFrame> frames;
        for (int f = 0; f < kFrames; ++f) {
            fixtures::TGifFrame frame{0, 0, kWidth, kHeight,
                                      std::vector<uint8_t>(size_t(kWidth) * kHeight)};
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    frame.Indices[size_t(y) * kWidth + x] =
                        uint8_t(((x + f * 4) / 16 + (y / 16)) * 7 + ((x ^ y) & 3));
            frame.Delay = 4;
            frames.push_back(std::move(frame));
        }
        return fixtures::EncodeAnimatedGif(kWidth, kHeight, palette, frames, 0);
    }();
    return bytes;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The reference: every frame's pixels out of giflib, nothing else.
void BM_GifFramesGiflibAlone(benchmark::State& state) {
    const std::string& bytes = Animation();
    std::vector<GifPixelType> line(kWidth);
    int64_t frames = 0;
    for (auto _ : state) {
        TGifFile file(bytes);
        GifFileType* gif = file.Gif;
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        while (DGifGetRecordType(gif, &type) != GIF_ERROR && type != TERMINATE_RECORD_TYPE) {
            if (type == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                DGifGetExtension(gif, &code, &block);
                while (block)
                    DGifGetExtensionNext(gif, &block);
                continue;
            }
            DGifGetImageDesc(gif);
            for (int y = 0; y < gif->Image.Height; ++y)
                DGifGetLine(gif, line.data(), gif->Image.Width);
            benchmark::DoNotOptimize(line.data());
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_GifFramesGiflibAlone)->Unit(benchmark::kMillisecond);

// The share of the animator's cost that is decoding and composing.
void BM_GifFramesComposed(benchmark::State& state) {
    TGifAnimation gif;
    int64_t frames = 0;
    for (auto _ : state) {
        gif.Open(Animation());
        ++frames;
        while (gif.Advance())
            ++frames;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_GifFramesComposed)->Unit(benchmark::kMillisecond);

std::string AnimatorPage() {
    return "TITLE=Bench\r\nSCREENWIDTH=700\r\nSCREENHEIGHT=520\r\nNEWPAGE=One\r\n"
           "OBJECTTYPE=19\r\nNAME=Anim\r\nX=10\r\nY=10\r\nFILENAME=a.gif\r\nAUTOSTART=No\r\n"
           "LINEWIDTH=0\r\n";
}

// Each frame as the animator shows it: decoded, composed, and its area
// repainted by the window (on the platform QT_QPA_PLATFORM names).
void BM_GifFramesShown(benchmark::State& state) {
    bench::TPlayed played(AnimatorPage(), {{"a.gif", Animation()}});
    auto* anim = qobject_cast<TQuarvelAnimator*>(played.Form->FindObject("Anim"));
    if (!anim || !anim->AnimationLoaded()) {
        state.SkipWithError("the animation did not load");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            anim->StepFrame();
            QCoreApplication::processEvents();
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
    state.counters["held_MB"] = double(anim->MemoryHeld()) / (1 << 20);
    state.counters["all_frames_MB"] = double(kWidth) * kHeight * 4 * kFrames / (1 << 20);
}
BENCHMARK(BM_GifFramesShown)->Unit(benchmark::kMillisecond);

std::string TimerPage(const std::string& action) {
    std::string text = "TITLE=Bench\r\nSCREENWIDTH=400\r\nSCREENHEIGHT=300\r\nNEWPAGE=One\r\n";
    for (int i = 0; i < 200; ++i)
        text += "OBJECTTYPE=15\r\nNAME=T" + std::to_string(i) +
                "\r\nINTERVAL=10\r\nOBJACTION=" + action + "\r\n";
    return text;
}

// Runs the event loop for a second of wall time; the share of one core used.
void MeasureShare(benchmark::State& state) {
    double share = 0;
    for (auto _ : state) {
        const double cpu = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        share = (CpuSeconds() - cpu) / (double(wall.nsecsElapsed()) * 1e-9);
    }
    state.counters["core_share_pct"] = share * 100;
}

void BM_TwoHundredTimers(benchmark::State& state) {
    bench::TPlayed played(TimerPage(state.range(0) ? "SetVar \"Ticks\" \"1\"" : ""));
    MeasureShare(state);
}
BENCHMARK(BM_TwoHundredTimers)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TwoHundredBareQTimers(benchmark::State& state) {
    bench::App();
    std::list<QTimer> timers(200);
    int64_t ticks = 0;
    for (QTimer& timer : timers) {
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
    }
    MeasureShare(state);
    state.counters["ticks"] = double(ticks);
}
BENCHMARK(BM_TwoHundredBareQTimers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
