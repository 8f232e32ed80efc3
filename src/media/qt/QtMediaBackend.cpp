/*
 * A back-end that picks a device per media kind and times waits. A wave whose header was read gets
 * the in-memory wave device or a QMediaPlayer device. MIDI is rendered to a wave on a worker
 * thread when a sound font exists, and other kinds use the player. The back-end keeps at most one
 * looping wave sound, plus a set of one-shot beeps and theme sounds that delete themselves when
 * they end. Live devices register through Attach so volume changes reach them. Waits run the event
 * pump until a condition holds or a timer expires.
 */
#include "media/qt/QtMediaBackend.h"

#include "media/MciErrors.h"
#include "media/MediaFiles.h"
#include "media/MidiSynth.h"
#include "media/WavFile.h"
#include "media/qt/QtMediaDevice.h"
#include "media/qt/QtWaveDevice.h"
#include "script/ActionEval.h"
#include "script/qt/PlainEventPump.h"
#include "system/FileOps.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <thread>

namespace qv {

namespace {

// The sound theme's file for each system sound, and the tone that stands in
// for it where the theme is missing.
struct TThemeSound {
    TSystemSound Sound;
    const char* File;
    double Hertz;
};

// Rows are searched in order and the first match wins; Question shares Asterisk's file but has its
// own tone.
constexpr TThemeSound kThemeSounds[] = {
    {TSystemSound::Asterisk, "dialog-information.oga", 880},
    {TSystemSound::Exclamation, "dialog-warning.oga", 660},
    {TSystemSound::Hand, "dialog-error.oga", 330},
    {TSystemSound::Question, "dialog-information.oga", 990},
    {TSystemSound::Default, "message.oga", 750},
    {TSystemSound::Beep, "bell.oga", 750},
};

// A MIDI file: rendered to a wave in memory on a worker thread while the
// window stays alive, then played as that wave.
class TQtMidiDevice : public TQtWaveDevice {
public:
    using TQtWaveDevice::TQtWaveDevice;

    // Rendering is much faster than playing; a minute covers long songs.
    static constexpr uint64_t kRenderTimeoutMs = 60000;

    // Rendering runs on a worker while WaitUntil keeps the event loop turning. The worker uses
    // these locals by reference, and the join below keeps them alive until it has finished. The
    // wave is shared so that the rendered source can take it without a copy.
    int Open(const TMediaSource& source) override {
        std::string midi;
        if (source.Bytes)
            midi = *source.Bytes;
        else if (ReadWholeFile(source.Path, midi) != 0)
            return kMciFileNotFound;
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        auto wave = std::make_shared<std::string>();
        int error = 0;
        std::thread worker([&] {
            error = RenderMidiToWave(midi, *wave, cancel);
            done = true;
            // Wakes the waiting loop, which otherwise sleeps until its deadline.
            QMetaObject::invokeMethod(
                &Backend, [] {}, Qt::QueuedConnection);
        });
        Backend.WaitUntil([&] { return done.load(); }, kRenderTimeoutMs);
        // Set whether or not rendering finished: after a timeout it asks the renderer to stop;
        // otherwise it has no effect. error is read only after the join.
        cancel = true;
        worker.join();
        if (error != 0)
            return error;
        TMediaSource rendered;
        // The rendered sound is named after the MIDI source with ".wav" appended, for example
        // "song.mid.wav".
        rendered.Name = source.Name + ".wav";
        rendered.Bytes = std::move(wave);
        return TQtWaveDevice::Open(rendered);
    }
};

// Started on the first call, so TickCount counts milliseconds from the clock's first use.
QElapsedTimer& Clock() {
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock;
}

} // namespace

TQtMediaBackend::TQtMediaBackend(const TActionEngine* scripts, QObject* parent)
    : QObject(parent), Scripts(scripts) {
    // Done here, before any player exists, because Qt reads the choice when multimedia is first
    // used.
    SelectPlaybackEngine();
}

TQtMediaBackend::~TQtMediaBackend() {
    Looping.reset();
    // Iterates over a copy, so that anything changing OneShots while a sound is deleted does not
    // disturb the loop.
    for (QObject* sound : std::set<QObject*>(OneShots))
        delete sound;
}

void TQtMediaBackend::SelectPlaybackEngine() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

bool TQtMediaBackend::HasAudioOutput() {
    return !QMediaDevices::audioOutputs().isEmpty();
}

std::unique_ptr<IQtSoundDevice> TQtMediaBackend::WaveDevice(const TWavInfo& wave, uint64_t size) {
    if (TQtWaveDevice::Plays(wave, size))
        return std::make_unique<TQtWaveDevice>(*this);
    return std::make_unique<TQtMediaDevice>(*this);
}

std::unique_ptr<IMediaDevice> TQtMediaBackend::CreateDevice(const std::string& kind,
                                                            const TWavInfo* wave, uint64_t size,
                                                            int& error) {
    // A parsed wave header decides the device whatever the kind says.
    if (wave)
        return WaveDevice(*wave, size);
    // MIDI needs a synthesiser and a sound font; discs a drive, never offered here.
    const bool midi = kind == "mid" || kind == "midi" || kind == "rmi" || kind == "sequencer";
    if (midi && !MidiSoundFont().empty())
        return std::make_unique<TQtMidiDevice>(*this);
    // MIDI without a sound font, CD and disc kinds report "device not installed" and return null;
    // every other kind goes to the media player.
    if (midi || kind == "cdaudio" || kind == "cda" || kind == "videodisc" || kind == "vcr") {
        error = kMciDeviceNotInstalled;
        return nullptr;
    }
    return std::make_unique<TQtMediaDevice>(*this);
}

bool TQtMediaBackend::PlayLoopingWave(const TMediaSource& source) {
    // The old loop stops even when the new one then fails. Failure at any step returns false and
    // discards the device; only a device that started playing is kept.
    StopLoopingWave();
    std::string head;
    uint64_t size = 0;
    TWavInfo info;
    if (ReadMediaHead(source, head, size) != 0 || !ReadWavHeader(head, size, info))
        return false;
    std::unique_ptr<IQtSoundDevice> device = WaveDevice(info, size);
    if (device->Open(source) != 0)
        return false;
    device->SetInfiniteLoop();
    if (device->Play(0, std::nullopt) != 0)
        return false;
    Looping = std::move(device);
    return true;
}

void TQtMediaBackend::StopLoopingWave() {
    Looping.reset();
}

void TQtMediaBackend::PlayWaveBytes(std::string bytes) {
    TWavInfo info;
    // Without a sound output, or with bytes this device cannot play, the beep is dropped.
    if (!HasAudioOutput() || !ReadWavHeader(bytes, bytes.size(), info) ||
        !TQtWaveDevice::Plays(info, bytes.size()))
        return; // no sound output: a beep is nothing to wait for
    auto* device = new TQtWaveDevice(*this);
    TMediaSource source;
    source.Name = "BEEP.WAV";
    source.Bytes = std::make_shared<const std::string>(std::move(bytes));
    if (device->Open(source) != 0 || device->Play(0, std::nullopt) != 0) {
        delete device;
        return;
    }
    OneShots.insert(device);
    // The erase test means only one of this callback and the destructor disposes of the device.
    // deleteLater is used because Finished is called from the device's own code.
    device->Finished = [this, device](bool) {
        if (OneShots.erase(device))
            device->deleteLater();
    };
}

void TQtMediaBackend::PlayOnce(const std::string& path) {
    // Bypasses Open and its wait, so the caller returns at once.
    auto* device = new TQtMediaDevice(*this);
    TMediaSource source;
    source.Name = source.Path = path;
    // Theme sounds are short; playing them must not hold the script up.
    device->Player().setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    device->Player().play();
    OneShots.insert(device);
    // done may run twice, once for a status change and once for an error; the second erase finds
    // nothing, so deleteLater runs once. Both connections use device as context, so they end when
    // the device is deleted.
    auto done = [this, device] {
        if (OneShots.erase(device))
            device->deleteLater();
    };
    connect(&device->Player(), &QMediaPlayer::mediaStatusChanged, device,
            [done](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                    done();
            });
    connect(&device->Player(), &QMediaPlayer::errorOccurred, device, done);
}

void TQtMediaBackend::PlaySystemSound(TSystemSound sound) {
    for (const TThemeSound& row : kThemeSounds) {
        if (row.Sound != sound)
            continue;
        const std::string path = SoundThemeFolder + "/" + row.File;
        // The theme file is used only with an audio output and an existing file; otherwise a 150
        // ms tone goes to PlayWaveBytes. A sound with no row plays nothing.
        if (HasAudioOutput() && QFileInfo(QString::fromStdString(path)).isFile())
            PlayOnce(path);
        else
            PlayWaveBytes(MakeToneWav(row.Hertz, 150));
        return;
    }
}

void TQtMediaBackend::SetOutputVolume(double volume) {
    // For example, 1.5 becomes 1. Each live device then multiplies its own volume by this value.
    Volume = std::clamp(volume, 0.0, 1.0);
    for (IQtSoundDevice* device : Devices)
        device->ApplyVolume();
}

void TQtMediaBackend::Post(std::function<void()> work) {
    // Queued, so the work runs later from the event loop and never inside Post.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// Returns at once when done already holds. The timeout is capped at the largest positive int that
// QTimer takes.
bool TQtMediaBackend::WaitUntil(const std::function<bool()>& done, uint64_t timeoutMs) {
    if (done())
        return true;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(int(std::min<uint64_t>(timeoutMs, 0x7FFFFFFF)));
    CurrentPump().WaitUntil([&] { return done() || !deadline.isActive(); },
                            Scripts && Scripts->SuspensionCount() > 0);
    // done is tested again, so completion that coincides with the deadline still counts as
    // success.
    return done();
}

uint64_t TQtMediaBackend::TickCount() {
    return uint64_t(Clock().elapsed());
}

} // namespace qv
