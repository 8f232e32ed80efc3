/*
 * A device that plays one source on a QMediaPlayer, from a file or from bytes in memory. Open
 * waits until the status handlers set Loaded or Failed. Playback ends through Ended, which is
 * called for end of media, errors, the end of a requested range, or the silent timer. Ended marks
 * the device stopped, pauses the player and calls Finished. When there is no sound output and no
 * video, a silent clock made of an elapsed timer and a single-shot timer stands in for position
 * and end. Video goes into a QVideoWidget created on first ShowVideo.
 */
#include "media/qt/QtMediaDevice.h"

#include "media/MciErrors.h"
#include "media/qt/QtMediaBackend.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>
#include <QWidget>

namespace qv {

TQtMediaDevice::TQtMediaDevice(TQtMediaBackend& backend)
    : Backend(backend), MediaPlayer(std::make_unique<QMediaPlayer>()),
      Output(std::make_unique<QAudioOutput>()) {
    // Qt 6.4's FFmpeg engine writes into a sink that never opened when the
    // system has no sound output, and crashes: without one, the sound goes
    // nowhere and the player keeps time by its own clock.
    if (TQtMediaBackend::HasAudioOutput())
        MediaPlayer->setAudioOutput(Output.get());
    // Registers with the back-end so that later volume changes reach this device, then applies the
    // current volume.
    Backend.Attach(this);
    ApplyVolume();
    connect(MediaPlayer.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
                    Loaded = true;
                if (status == QMediaPlayer::InvalidMedia)
                    Failed = true;
                // An end of media is ignored after Stop, and under infinite looping, so a looping
                // sound never reports that it ended.
                if (status == QMediaPlayer::EndOfMedia && !Stopped &&
                    MediaPlayer->loops() != QMediaPlayer::Infinite)
                    Ended(true);
            });
    connect(MediaPlayer.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString&) {
                if (error == QMediaPlayer::NoError)
                    return;
                Failed = true;
                // Errors always mark the device failed, but Finished is called only while it is
                // still playing.
                if (!Stopped)
                    Ended(false);
            });
    SilentTimer.setSingleShot(true);
    SilentTimer.setTimerType(Qt::PreciseTimer);
    // On timeout the silent position is pinned to the range end before the device reports that it
    // ended.
    connect(&SilentTimer, &QTimer::timeout, this, [this] {
        SilentFrom = SilentEnd;
        SilentPlaying = false;
        Ended(true);
    });
    connect(MediaPlayer.get(), &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        // Enforces the end of a play range: with toMs 3000, a reported position of 3010 ends play.
        if (EndMs && !Stopped && uint64_t(position) >= *EndMs)
            Ended(true);
    });
}

TQtMediaDevice::~TQtMediaDevice() {
    Backend.Detach(this);
    // Disconnecting first keeps the stop below from calling Ended and Finished during destruction.
    MediaPlayer->disconnect(this);
    MediaPlayer->stop();
    MediaPlayer->setVideoOutput(nullptr);
    delete Video.data();
    // The player goes before the bytes and the buffer it reads from.
    MediaPlayer.reset();
}

bool TQtMediaDevice::Silent() const {
    // With video the player still advances its own position, so only sound without an output uses
    // the silent clock.
    return !TQtMediaBackend::HasAudioOutput() && !MediaPlayer->hasVideo();
}

uint64_t TQtMediaDevice::SilentPosition() const {
    if (!SilentPlaying)
        return SilentFrom;
    // While running: start plus elapsed time, capped at the end. Starting at 1000 with end 4000,
    // 5000 ms elapsed gives 4000.
    return std::min(SilentEnd, SilentFrom + uint64_t(SilentClock.elapsed()));
}

void TQtMediaDevice::HoldSilentClock() {
    // The position is read before SilentPlaying is cleared, because SilentPosition depends on that
    // flag.
    SilentFrom = SilentPosition();
    SilentPlaying = false;
    SilentTimer.stop();
}

void TQtMediaDevice::Ended(bool ok) {
    Stopped = true;
    EndMs.reset();
    // Pausing rather than stopping keeps the position where play ended.
    if (MediaPlayer->playbackState() == QMediaPlayer::PlayingState)
        MediaPlayer->pause();
    if (Finished)
        Finished(ok);
}

int TQtMediaDevice::Open(const TMediaSource& source) {
    const QUrl name = QUrl::fromLocalFile(QString::fromStdString(source.Name));
    if (source.Bytes) {
        // The player reads the store's copy itself; the device keeps it alive.
        Held = source.Bytes;
        // Wraps the held bytes without copying; Held keeps the memory alive as long as the buffer
        // reads from it.
        Bytes = QByteArray::fromRawData(Held->data(), qsizetype(Held->size()));
        Buffer.setBuffer(&Bytes);
        Buffer.open(QIODevice::ReadOnly);
        MediaPlayer->setSourceDevice(&Buffer, name);
    } else {
        MediaPlayer->setSource(QUrl::fromLocalFile(QString::fromStdString(source.Path)));
    }
    Backend.WaitUntil([this] { return Loaded || Failed; }, kOpenTimeoutMs);
    // A failure gives "invalid file"; neither flag set within kOpenTimeoutMs gives "not ready".
    if (Failed)
        return kMciInvalidFile;
    if (!Loaded)
        return kMciDeviceNotReady;
    return 0;
}

bool TQtMediaDevice::HasVideo() const {
    return MediaPlayer->hasVideo();
}

uint64_t TQtMediaDevice::LengthMs() const {
    // An unknown or negative duration is reported as 0.
    return uint64_t(std::max<qint64>(0, MediaPlayer->duration()));
}

uint64_t TQtMediaDevice::PositionMs() const {
    if (Silent())
        return SilentPosition();
    return uint64_t(std::max<qint64>(0, MediaPlayer->position()));
}

TMediaMode TQtMediaDevice::Mode() const {
    // Checked in order: not loaded, stopped, silent clock, then the player. Any player state other
    // than paused counts as playing.
    if (!Loaded)
        return TMediaMode::NotReady;
    if (Stopped)
        return TMediaMode::Stopped;
    if (Silent())
        return SilentPlaying ? TMediaMode::Playing : TMediaMode::Paused;
    return MediaPlayer->playbackState() == QMediaPlayer::PausedState ? TMediaMode::Paused
                                                                     : TMediaMode::Playing;
}

int TQtMediaDevice::Play(uint64_t fromMs, std::optional<uint64_t> toMs) {
    if (!Loaded)
        return kMciDeviceNotReady;
    Stopped = false;
    if (Silent()) {
        // Both ends are clamped to the length, and the end never falls before the start. With
        // length 5000 and from 6000, both become 5000 and the timer fires at once; from 3000 to
        // 2000 gives end 3000.
        SilentFrom = std::min(fromMs, LengthMs());
        SilentEnd = std::max(SilentFrom, std::min(toMs.value_or(LengthMs()), LengthMs()));
        SilentPlaying = true;
        SilentClock.start();
        SilentTimer.start(int(std::min<uint64_t>(SilentEnd - SilentFrom, 0x7FFFFFFF)));
        return 0;
    }
    EndMs = toMs;
    // Seeks only when the position differs.
    if (uint64_t(MediaPlayer->position()) != fromMs)
        MediaPlayer->setPosition(qint64(fromMs));
    MediaPlayer->play();
    return 0;
}

void TQtMediaDevice::Stop() {
    if (Silent())
        HoldSilentClock();
    // Stopped makes later end-of-media and error signals stay quiet, and pausing keeps the
    // position.
    Stopped = true;
    EndMs.reset();
    if (MediaPlayer->playbackState() == QMediaPlayer::PlayingState)
        MediaPlayer->pause();
}

void TQtMediaDevice::Pause() {
    if (Silent()) {
        HoldSilentClock();
        return;
    }
    // A stopped player is left as it is.
    if (!Stopped)
        MediaPlayer->pause();
}

void TQtMediaDevice::Seek(uint64_t ms) {
    // Moves both the silent start, clamped to the length, and the player's position.
    SilentFrom = std::min(ms, LengthMs());
    MediaPlayer->setPosition(qint64(ms));
}

void TQtMediaDevice::SetMuted(bool muted) {
    Output->setMuted(muted);
}

void TQtMediaDevice::SetVolume(double volume) {
    OwnVolume = volume;
    ApplyVolume();
}

void TQtMediaDevice::ApplyVolume() {
    // The device's own volume times the output volume: 0.5 × 0.8 gives 0.4.
    Output->setVolume(float(OwnVolume * Backend.OutputVolume()));
}

void TQtMediaDevice::SetInfiniteLoop() {
    MediaPlayer->setLoops(QMediaPlayer::Infinite);
}

double TQtMediaDevice::FrameRate() const {
    if (!MediaPlayer->hasVideo())
        return 0;
    return MediaPlayer->metaData().value(QMediaMetaData::VideoFrameRate).toReal();
}

TMciRect TQtMediaDevice::SourceRect() const {
    const QSize size = MediaPlayer->metaData().value(QMediaMetaData::Resolution).toSize();
    // An empty rectangle when there is no video or the resolution is unknown.
    if (!MediaPlayer->hasVideo() || !size.isValid())
        return {};
    return {0, 0, size.width(), size.height()};
}

int TQtMediaDevice::ShowVideo(const TVideoPlacement& placement) {
    if (!MediaPlayer->hasVideo())
        return kMciUnsupportedFunction;
    auto* owner = static_cast<QWidget*>(placement.Owner);
    // A new widget is made when none exists or the owner changed; the old one is deleted first.
    // Ignoring the aspect ratio makes the picture fill the rectangle, and raise puts it above its
    // siblings.
    if (!Video || Video->parentWidget() != owner) {
        delete Video.data();
        Video = new QVideoWidget(owner);
        Video->setAspectRatioMode(Qt::IgnoreAspectRatio);
        MediaPlayer->setVideoOutput(Video.data());
    }
    const TMciRect& r = placement.Rect;
    Video->setGeometry(r.Left, r.Top, r.Width, r.Height);
    Video->show();
    Video->raise();
    return 0;
}

void TQtMediaDevice::HideVideo() {
    if (Video)
        Video->hide();
}

std::optional<TMciRect> TQtMediaDevice::VideoRect() const {
    // No rectangle while there is no widget or it is hidden.
    if (!Video || Video->isHidden())
        return std::nullopt;
    const QRect g = Video->geometry();
    return TMciRect{g.x(), g.y(), g.width(), g.height()};
}

} // namespace qv
