// Plain PCM wave files (the common case) play through a QAudioSink that
// pulls the samples straight from memory: the sink takes its first buffer
// as soon as it starts, where the media player would first open, probe and
// decode the file. Compressed formats and videos keep the media player.
// A play keeps time by a clock started when the output takes its first
// samples; the output reads ahead by its buffer, so its reading tells
// neither the place nor the end. Without a sound output the clock starts
// with the play and draws the samples at their pace into nothing, so a
// sound lasts as long as where it is heard.
#pragma once

#include "media/WavFile.h"
#include "media/qt/QtMediaBackend.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class QAudioSink;

namespace qv {

// The samples of one play, as the sound output reads them: from a start to
// an end, or round and round for a loop.
class TPcmFeed : public QIODevice {
    Q_OBJECT

public:
    void Reset(const char* data, qint64 size, qint64 begin, qint64 end, bool loop);
    // Bytes read since the play started (beyond the end for a loop).
    qint64 Served() const { return Read; }
    bool Drained() const { return !Loop && Begin + Read >= End; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

signals:
    // The output took the first samples of a play.
    void firstSamplesRead();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const char* Data = nullptr;
    qint64 Size = 0, Begin = 0, End = 0, Read = 0;
    bool Loop = false;
};

class TQtWaveDevice : public QObject, public IQtSoundDevice {
    Q_OBJECT

public:
    explicit TQtWaveDevice(TQtMediaBackend& backend);
    ~TQtWaveDevice() override;

    // Larger files stream through the media player instead of memory.
    static constexpr uint64_t kMemoryLimit = 64u << 20;
    // How far the sound output may read ahead: what stopping and volume
    // changes may lag by.
    static constexpr int kOutputBufferMs = 150;
    // Whether a wave file with this header plays here.
    static bool Plays(const TWavInfo& info, uint64_t fileSize);

    int Open(const TMediaSource& source) override;
    bool HasVideo() const override { return false; }
    uint64_t LengthMs() const override { return Info.LengthMs(); }
    uint64_t PositionMs() const override;
    TMediaMode Mode() const override;
    int Play(uint64_t fromMs, std::optional<uint64_t> toMs) override;
    void Stop() override;
    void Pause() override;
    void Seek(uint64_t ms) override;
    void SetMuted(bool muted) override;
    void SetVolume(double volume) override;
    void SetInfiniteLoop() override { Loop = true; }
    void ApplyVolume() override;

protected:
    TQtMediaBackend& Backend;

private:
    qint64 ByteAt(uint64_t ms) const;
    // The byte the play has reached, on a frame's start.
    qint64 PlayedTo() const;
    void StartClock();
    void Halt(TMediaMode mode);
    void EndDue();
    void Reached();
    void PaceTick();
    void OutputState(int state);

    TWavInfo Info;
    std::shared_ptr<const std::string> Held;
    std::string Own;
    const char* Samples = nullptr;
    TPcmFeed Feed;
    std::unique_ptr<QAudioSink> Sink;
    // The play's clock, and its end.
    QElapsedTimer Clock;
    bool Started = false;
    QTimer EndTimer;
    // Draws the samples where there is no sound output.
    QTimer Pace;
    TMediaMode State = TMediaMode::NotReady;
    // The current play's bounds, and where a halted play stands (bytes).
    qint64 Begin = 0, End = 0, Rest = 0;
    bool Loop = false;
    bool Muted = false;
    double OwnVolume = 1;
};

} // namespace qv
