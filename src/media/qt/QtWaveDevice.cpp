/*
 * Plays PCM wave data from memory through a QAudioSink, or silently on a clock when there is no
 * sound output. Open keeps the bytes (shared, or read from the file into Own), parses the header,
 * points Samples at the data and, with an output, builds the sink in the file's format. Play turns
 * its millisecond bounds into frame-aligned byte offsets, resets TPcmFeed over them and starts the
 * sink; without a sink it starts the clock and a pacing timer that reads the feed into nothing.
 * The position comes from the clock times the byte rate, EndTimer ends a play that does not loop,
 * and Halt records in Rest where a play stood.
 */
#include "media/qt/QtWaveDevice.h"

#include "media/MciErrors.h"
#include "system/FileOps.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>

namespace qv {

namespace {

// How often the clock draws samples where there is no sound output.
constexpr int kPaceMs = 10;

// Tag 1 with 8, 16 or 32 bits is integer PCM and tag 3 with 32 bits is float; any other pair, zero
// or more than 8 channels, or a block alignment other than channels times bytes per sample (2
// channels of 16 bits need 4) gives nullopt.
std::optional<QAudioFormat> SampleFormat(const TWavInfo& info) {
    QAudioFormat format;
    if (info.FormatTag == 1 && info.BitsPerSample == 8)
        format.setSampleFormat(QAudioFormat::UInt8);
    else if (info.FormatTag == 1 && info.BitsPerSample == 16)
        format.setSampleFormat(QAudioFormat::Int16);
    else if (info.FormatTag == 1 && info.BitsPerSample == 32)
        format.setSampleFormat(QAudioFormat::Int32);
    else if (info.FormatTag == 3 && info.BitsPerSample == 32)
        format.setSampleFormat(QAudioFormat::Float);
    else
        return std::nullopt;
    if (info.Channels == 0 || info.Channels > 8 ||
        info.BlockAlign != info.Channels * info.BitsPerSample / 8)
        return std::nullopt;
    format.setSampleRate(int(info.SampleRate));
    format.setChannelCount(info.Channels);
    return format;
}

} // namespace

void TPcmFeed::Reset(const char* data, qint64 size, qint64 begin, qint64 end, bool loop) {
    Data = data;
    Size = size;
    Begin = begin;
    End = end;
    // Empty data cannot loop, because readData takes positions modulo Size.
    Loop = loop && size > 0;
    Read = 0;
    // Unbuffered: nothing of an earlier play may wait in a read-ahead.
    if (isOpen())
        close();
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// A loop never runs dry, so it reports a whole buffer. Otherwise it reports what is left before
// End: Begin 100, End 500 and Read 300 give 100.
qint64 TPcmFeed::bytesAvailable() const {
    if (Loop)
        return Size + QIODevice::bytesAvailable();
    return std::max<qint64>(0, End - Begin - Read) + QIODevice::bytesAvailable();
}

// In a loop, the position wraps and one call may span the wrap. With Size 1000, Begin 900 and
// maxSize 300, it copies bytes 900 to 1000 and then bytes 0 to 200. Without a loop it stops at End
// and returns 0 once drained.
qint64 TPcmFeed::readData(char* out, qint64 maxSize) {
    // Reset sets Read back to 0, so this signal fires once for each play.
    if (Read == 0 && maxSize > 0)
        emit firstSamplesRead();
    qint64 done = 0;
    while (done < maxSize) {
        qint64 at = Begin + Read;
        qint64 stop = End;
        if (Loop) {
            at %= Size;
            stop = Size;
        }
        const qint64 n = std::min(maxSize - done, stop - at);
        if (n <= 0)
            break;
        std::copy_n(Data + at, n, out + done);
        done += n;
        Read += n;
    }
    return done;
}

TQtWaveDevice::TQtWaveDevice(TQtMediaBackend& backend) : Backend(backend) {
    Backend.Attach(this);
    // Direct: the clock starts at the read itself, whichever thread reads.
    connect(
        &Feed, &TPcmFeed::firstSamplesRead, this,
        [this] {
            // A play without a sink has already started the clock in Play, so only a sink's first
            // read starts it here.
            if (!Started)
                StartClock();
            emit Backend.firstBufferTaken();
        },
        Qt::DirectConnection);
    Pace.setTimerType(Qt::PreciseTimer);
    Pace.setInterval(kPaceMs);
    connect(&Pace, &QTimer::timeout, this, [this] { PaceTick(); });
    EndTimer.setSingleShot(true);
    EndTimer.setTimerType(Qt::PreciseTimer);
    connect(&EndTimer, &QTimer::timeout, this, [this] { EndDue(); });
}

TQtWaveDevice::~TQtWaveDevice() {
    Backend.Detach(this);
    if (Sink) {
        // Stopped, the sink no longer reads the feed. Deleting it runs the
        // event loop, which must not happen inside the close of a device.
        Sink->disconnect(this);
        Sink->stop();
        Sink.release()->deleteLater();
    }
}

// Only formats SampleFormat knows, in files up to kMemoryLimit, qualify. Without any output, every
// such format plays on the clock; with one, the default output must support it.
bool TQtWaveDevice::Plays(const TWavInfo& info, uint64_t fileSize) {
    const std::optional<QAudioFormat> format = SampleFormat(info);
    if (!format || fileSize > kMemoryLimit)
        return false;
    if (!TQtMediaBackend::HasAudioOutput())
        return true;
    return QMediaDevices::defaultAudioOutput().isFormatSupported(*format);
}

int TQtWaveDevice::Open(const TMediaSource& source) {
    const char* data = nullptr;
    size_t size = 0;
    if (source.Bytes) {
        Held = source.Bytes;
        data = Held->data();
        size = Held->size();
    } else {
        if (ReadWholeFile(source.Path, Own) != 0)
            return kMciFileNotFound;
        data = Own.data();
        size = Own.size();
    }
    if (!ReadWavHeader(std::string_view(data, size), size, Info))
        return kMciInvalidFile;
    const std::optional<QAudioFormat> format = SampleFormat(Info);
    if (!format)
        return kMciInvalidFile;
    // Samples points into Held or Own, so those must live as long as the device. Only a successful
    // open leaves NotReady, which Play checks.
    Samples = data + Info.DataOffset;
    if (TQtMediaBackend::HasAudioOutput()) {
        // Made now, so that a play only has to start it.
        Sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), *format);
        connect(Sink.get(), &QAudioSink::stateChanged, this,
                [this](QAudio::State state) { OutputState(int(state)); });
        ApplyVolume();
    }
    State = TMediaMode::Stopped;
    return 0;
}

// Three ms of 16-bit stereo at 44100 Hz (ByteRate 176400, BlockAlign 4) gives 529 bytes, which is
// rounded down to the frame start at 528. The result never passes DataSize.
qint64 TQtWaveDevice::ByteAt(uint64_t ms) const {
    const uint64_t bytes = std::min<uint64_t>(Info.DataSize, ms * Info.ByteRate / 1000);
    return qint64(bytes - bytes % std::max<uint16_t>(1, Info.BlockAlign));
}

// Before the clock starts, or while not playing, the position is Rest. A loop wraps modulo
// DataSize, and any other play is held at End.
qint64 TQtWaveDevice::PlayedTo() const {
    if (State != TMediaMode::Playing || !Started)
        return Rest;
    const qint64 played = Clock.elapsed() * qint64(Info.ByteRate) / 1000;
    const qint64 at = Begin + played - played % std::max<uint16_t>(1, Info.BlockAlign);
    return Loop ? at % std::max<qint64>(1, qint64(Info.DataSize)) : std::min(at, End);
}

uint64_t TQtWaveDevice::PositionMs() const {
    return Info.MsAt(uint64_t(PlayedTo()));
}

TMediaMode TQtWaveDevice::Mode() const {
    return State;
}

int TQtWaveDevice::Play(uint64_t fromMs, std::optional<uint64_t> toMs) {
    if (State == TMediaMode::NotReady)
        return kMciDeviceNotReady;
    // A halted play records its place in Rest; State is set to Playing below.
    Halt(State == TMediaMode::Playing ? TMediaMode::Stopped : State);
    Begin = ByteAt(fromMs);
    // A loop always runs to the end of the data. If toMs lies before fromMs, End equals Begin, and
    // the play is empty and ends at once.
    End = Loop ? qint64(Info.DataSize) : std::max(Begin, ByteAt(toMs.value_or(LengthMs())));
    Rest = Begin;
    Feed.Reset(Samples, qint64(Info.DataSize), Begin, End, Loop);
    State = TMediaMode::Playing;
    Started = false;
    if (Sink && !Feed.Drained()) {
        // At ByteRate 176400, a 150 ms buffer is 26460 bytes.
        Sink->setBufferSize(qsizetype(Info.ByteRate) * kOutputBufferMs / 1000);
        Sink->start(&Feed);
        if (Sink->error() == QAudio::OpenError || Sink->error() == QAudio::FatalError) {
            State = TMediaMode::Stopped;
            return kMciHardware;
        }
        // A sink started again waits for word that there is data to read.
        emit Feed.readyRead();
        return 0;
    }
    // Without an output (or with nothing to play) the play starts now; an
    // empty one ends at once, after the command.
    StartClock();
    Pace.start();
    return 0;
}

void TQtWaveDevice::StartClock() {
    Started = true;
    Clock.start();
    if (!Loop)
        EndTimer.start(int((End - Begin) * 1000 / std::max<qint64>(1, Info.ByteRate)));
}

void TQtWaveDevice::EndDue() {
    // A timer that fires after a stop or pause is ignored.
    if (State != TMediaMode::Playing)
        return;
    // An output that fell behind still holds samples: it ends when it has
    // taken them all.
    if (Sink && !Feed.Drained()) {
        EndTimer.start(kPaceMs);
        return;
    }
    Reached();
}

void TQtWaveDevice::Halt(TMediaMode mode) {
    if (State == TMediaMode::Playing)
        Rest = PlayedTo();
    // The remainder guard leaves Rest unchanged when BlockAlign is 0.
    Rest -= Rest % std::max<uint16_t>(1, Info.BlockAlign);
    // State changes before the sink stops, so the stateChanged that stop causes finds the play no
    // longer Playing, and OutputState ignores it.
    State = mode;
    Started = false;
    Pace.stop();
    EndTimer.stop();
    if (Sink && Sink->state() != QAudio::StoppedState)
        Sink->stop();
}

void TQtWaveDevice::Reached() {
    Halt(TMediaMode::Stopped);
    // Halt took Rest from the clock; setting it to End afterwards makes the position read exactly
    // the end.
    Rest = End;
    if (Finished)
        Finished(true);
}

void TQtWaveDevice::PaceTick() {
    // Each tick reads what the clock says is due, 4096 bytes at a time. This moves Served and
    // Drained just as a sink would. A loop never drains, so its pacing runs until Halt.
    const qint64 due = Clock.elapsed() * qint64(Info.ByteRate) / 1000;
    char scratch[4096];
    while (Feed.Served() < due && !Feed.Drained()) {
        const qint64 want = std::min<qint64>(sizeof scratch, due - Feed.Served());
        if (Feed.read(scratch, want) <= 0)
            break;
    }
    if (Feed.Drained())
        Pace.stop();
}

void TQtWaveDevice::OutputState(int state) {
    if (State != TMediaMode::Playing)
        return;
    // Only a sink that stops with an error during a play ends it, and it reports failure.
    if (state == QAudio::StoppedState && Sink->error() != QAudio::NoError) {
        Halt(TMediaMode::Stopped);
        if (Finished)
            Finished(false);
    }
}

void TQtWaveDevice::Stop() {
    if (State == TMediaMode::Playing || State == TMediaMode::Paused)
        Halt(TMediaMode::Stopped);
}

void TQtWaveDevice::Pause() {
    if (State == TMediaMode::Playing)
        Halt(TMediaMode::Paused);
}

void TQtWaveDevice::Seek(uint64_t ms) {
    // During a play, a seek has no effect; otherwise it sets where the next Play or position
    // reading starts.
    if (State != TMediaMode::Playing)
        Rest = ByteAt(ms);
}

void TQtWaveDevice::SetMuted(bool muted) {
    Muted = muted;
    ApplyVolume();
}

void TQtWaveDevice::SetVolume(double volume) {
    OwnVolume = volume;
    ApplyVolume();
}

void TQtWaveDevice::ApplyVolume() {
    // Muting gives 0; otherwise it is this device's volume times the back-end's output volume.
    // Without a sink there is nothing to set.
    if (Sink)
        Sink->setVolume(Muted ? 0.0 : OwnVolume * Backend.OutputVolume());
}

} // namespace qv
