// One media device on a QMediaPlayer. MCI's stop keeps the position, so
// stopping pauses the player and remembers that it stopped. On a system
// without a sound output, a sound keeps time by a clock of its own and
// ends when its length has passed, as it would where it can be heard.
#pragma once

#include "media/qt/QtMediaBackend.h"

#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;

namespace qv {

class TQtMediaDevice : public QObject, public IQtSoundDevice {
    Q_OBJECT

public:
    explicit TQtMediaDevice(TQtMediaBackend& backend);
    ~TQtMediaDevice() override;

    // How long opening may take before the file counts as unplayable.
    static constexpr uint64_t kOpenTimeoutMs = 10000;

    int Open(const TMediaSource& source) override;
    bool HasVideo() const override;
    uint64_t LengthMs() const override;
    uint64_t PositionMs() const override;
    TMediaMode Mode() const override;
    int Play(uint64_t fromMs, std::optional<uint64_t> toMs) override;
    void Stop() override;
    void Pause() override;
    void Seek(uint64_t ms) override;
    void SetMuted(bool muted) override;
    void SetVolume(double volume) override;
    TMciRect SourceRect() const override;
    int ShowVideo(const TVideoPlacement& placement) override;
    void HideVideo() override;
    std::optional<TMciRect> VideoRect() const override;
    double FrameRate() const override;

    // Plays without end until the device goes (the looping wave sound).
    void SetInfiniteLoop() override;
    void ApplyVolume() override;
    QMediaPlayer& Player() { return *MediaPlayer; }

protected:
    TQtMediaBackend& Backend;

private:
    void Ended(bool ok);
    // A sound without a sound output: it plays silently on a clock.
    bool Silent() const;
    uint64_t SilentPosition() const;
    void HoldSilentClock();

    std::unique_ptr<QMediaPlayer> MediaPlayer;
    std::unique_ptr<QAudioOutput> Output;
    std::shared_ptr<const std::string> Held;
    QByteArray Bytes;
    QBuffer Buffer;
    QPointer<QVideoWidget> Video;
    std::optional<uint64_t> EndMs;
    bool Loaded = false;
    bool Failed = false;
    bool Stopped = true;
    double OwnVolume = 1;
    // The silent clock: where it started, since when, where it ends.
    QElapsedTimer SilentClock;
    uint64_t SilentFrom = 0;
    uint64_t SilentEnd = 0;
    bool SilentPlaying = false;
    QTimer SilentTimer;
};

} // namespace qv
