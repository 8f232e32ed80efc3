// The media commands' costs, measured against the goals they are held to:
// - 1,000 "status ... position" command strings through the interpreter
//   (goal: below 10 µs each), beside the bare reading of the same string
//   as the reference in the same run;
// - starting an embedded 10 s wave file (from memory, as PlaySoundFile
//   plays a file of the store): from the command until the sound output
//   takes its first buffer, the first read of the samples the output pulls
//   from (goal: below 50 ms). The reference in the same run is the media
//   player the file played on before, timed until its position first
//   moves (its first samples handed on). Where there is no output
//   (sound_output=0) the samples are drawn by the device's own clock, and
//   the media player is timed until it plays;
// - the process's CPU share while that sound plays for 2 s, on our path
//   and on the media player (reported).
// The Qt back-end runs with the FFmpeg engine. Which output the figures
// came from is printed as "output".
#include "media/MciInterpreter.h"
#include "media/MciParser.h"
#include "media/PlayingMedia.h"
#include "media/WavFile.h"
#include "media/qt/QtMediaBackend.h"
#include "media/qt/QtMediaDevice.h"
#include "media/qt/QtWaveDevice.h"
#include "support/NullMediaBackend.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <chrono>
#include <sys/resource.h>

namespace {

using namespace qv;

// A 10 s stereo 16-bit wave at 44.1 kHz, built from a generated tone.
std::shared_ptr<const std::string> TenSecondWave() {
    static const auto wave = [] {
        const std::string mono = MakeToneWav(440, 10000, 88200);
        TWavInfo info;
        ReadWavHeader(mono, mono.size(), info);
        // Read the 88.2 kHz mono samples as 44.1 kHz stereo: same bytes, same length.
        std::string stereo = mono;
        stereo[22] = 2;
        const uint32_t rate = 44100;
        for (int i = 0; i < 4; ++i)
            stereo[24 + i] = char((rate >> (8 * i)) & 0xFF);
        stereo[32] = 4;
        return std::make_shared<const std::string>(stereo);
    }();
    return wave;
}

void BM_MciStatusQueries(benchmark::State& state) {
    qvtest::TNullMediaBackend backend;
    TMciInterpreter mci(backend);
    mci.ResolveElement = [](const std::string& name) {
        TMediaSource source;
        source.Name = name;
        source.Bytes = TenSecondWave();
        return source;
    };
    mci.Send("open tune.wav alias tune");
    mci.Send("play tune from 1000");
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(mci.Send("status tune position"));
    state.counters["us_per_query"] = benchmark::Counter(
        double(state.iterations()) * 1000,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_MciStatusQueries)->Unit(benchmark::kMicrosecond);

// The reference: reading the same string into a request, without carrying it out.
void BM_MciParseOnly(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) {
            TMciRequest request;
            benchmark::DoNotOptimize(ParseMciCommand("status tune position", request));
        }
}
BENCHMARK(BM_MciParseOnly)->Unit(benchmark::kMicrosecond);

// The Qt back-end with the list of playing media, and the embedded wave.
struct TPlayRig {
    TQtMediaBackend backend;
    TMciInterpreter mci{backend};
    TPlayingMedia playing{mci, backend};
    TPlayRequest request;
    TPlayRig() {
        request.Source.Name = "EMBEDDED\\TEN.WAV";
        request.Source.Bytes = TenSecondWave();
    }
};

// From the play command to the sound output's first read of the samples.
void BM_StartEmbeddedWave(benchmark::State& state) {
    TPlayRig rig;
    auto& [backend, mci, playing, request] = rig;
    QElapsedTimer clock;
    qint64 firstNs = -1;
    QObject::connect(&backend, &TQtMediaBackend::firstBufferTaken, [&] {
        if (firstNs < 0)
            firstNs = clock.nsecsElapsed();
    });
    int started = 0;
    int ourDevice = 0;
    for (auto _ : state) {
        firstNs = -1;
        clock.start();
        std::string error;
        const int id = playing.PlayMediaFile(request, error);
        backend.WaitUntil([&] { return firstNs >= 0; }, 2000);
        state.SetIterationTime(double(firstNs >= 0 ? firstNs : clock.nsecsElapsed()) / 1e9);
        if (firstNs >= 0)
            ++started;
        if (dynamic_cast<TQtWaveDevice*>(mci.Device(uint16_t(id))))
            ++ourDevice;
        playing.StopAllMedia();
    }
    state.counters["started"] = started;
    state.counters["wave_device"] = ourDevice;
    state.counters["sound_output"] = TQtMediaBackend::HasAudioOutput() ? 1 : 0;
}
BENCHMARK(BM_StartEmbeddedWave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The reference: the same file on the media player, opened and started by
// the command, until its position first moves (without an output: until it
// plays on its clock).
void BM_StartEmbeddedWaveMediaPlayer(benchmark::State& state) {
    TQtMediaBackend backend;
    TMediaSource source;
    source.Name = "EMBEDDED\\TEN.WAV";
    source.Bytes = TenSecondWave();
    int started = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TQtMediaDevice device(backend);
        if (device.Open(source) == 0 && device.Play(0, std::nullopt) == 0) {
            QMediaPlayer& player = device.Player();
            if (TQtMediaBackend::HasAudioOutput())
                backend.WaitUntil(
                    [&] {
                        return player.playbackState() == QMediaPlayer::PlayingState &&
                               player.position() > 0;
                    },
                    2000);
            if (device.Mode() == TMediaMode::Playing)
                ++started;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["started"] = started;
}
BENCHMARK(BM_StartEmbeddedWaveMediaPlayer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Arg 0: our wave device; 1: the media player, for reference.
void BM_CpuWhilePlaying(benchmark::State& state) {
    TPlayRig rig;
    auto& [backend, mci, playing, request] = rig;
    double share = 0;
    for (auto _ : state) {
        std::unique_ptr<TQtMediaDevice> player;
        if (state.range(0) == 1) {
            player = std::make_unique<TQtMediaDevice>(backend);
            player->Open(request.Source);
            player->Play(0, std::nullopt);
        } else {
            std::string error;
            playing.PlayMediaFile(request, error);
        }
        const double cpu = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        backend.WaitUntil([] { return false; }, 2000);
        share = (CpuSeconds() - cpu) / (double(clock.nsecsElapsed()) / 1e9);
        playing.StopAllMedia();
    }
    state.counters["cpu_share_percent"] = share * 100;
}
BENCHMARK(BM_CpuWhilePlaying)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TQtMediaBackend::SelectPlaybackEngine();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    benchmark::AddCustomContext("output", output.isNull() ? "none (no sound output)"
                                                          : output.description().toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
