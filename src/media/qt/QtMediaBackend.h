// The media back-end on Qt Multimedia: plain wave files, rendered MIDI and
// generated beeps through a QAudioSink fed from memory; everything else on
// one QMediaPlayer per device (sound through a QAudioOutput, pictures into
// a QVideoWidget on the page area); the desktop's sound theme for the
// system sounds. Embedded files play from memory.
#pragma once

#include "media/MediaCommands.h"
#include "media/MediaDevice.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <set>

class QWidget;

namespace qv {

class TActionEngine;

// What the back-end asks of each of its devices beyond playing: to loop
// without end (the looping wave sound) and to follow the output volume.
class IQtSoundDevice : public IMediaDevice {
public:
    virtual void SetInfiniteLoop() = 0;
    virtual void ApplyVolume() = 0;
};

class TQtMediaBackend : public QObject, public IMediaBackend {
    Q_OBJECT

public:
    // `scripts`: whose suspension holds user input back during media
    // waits; null when nothing does.
    explicit TQtMediaBackend(const TActionEngine* scripts = nullptr, QObject* parent = nullptr);
    ~TQtMediaBackend() override;

    // Chooses the FFmpeg back-end of Qt Multimedia unless the user chose one:
    // it decodes every format we play without further plug-ins. Qt reads
    // the choice when multimedia is first used; the constructor makes it.
    static void SelectPlaybackEngine();
    // Whether this system has a sound output at all.
    static bool HasAudioOutput();

    std::unique_ptr<IMediaDevice> CreateDevice(const std::string& kind, const TWavInfo* wave,
                                               uint64_t size, int& error) override;
    bool PlayLoopingWave(const TMediaSource& source) override;
    void StopLoopingWave() override;
    void PlayWaveBytes(std::string bytes) override;
    void PlaySystemSound(TSystemSound sound) override;
    void SetOutputVolume(double volume) override;
    void Post(std::function<void()> work) override;
    bool WaitUntil(const std::function<bool()>& done, uint64_t timeoutMs) override;
    uint64_t TickCount() override;

    double OutputVolume() const { return Volume; }
    // Where the sound theme is looked for (tests point it elsewhere).
    std::string SoundThemeFolder = "/usr/share/sounds/freedesktop/stereo";
    // Devices tell the back-end they live, to follow its volume.
    void Attach(IQtSoundDevice* device) { Devices.insert(device); }
    void Detach(IQtSoundDevice* device) { Devices.erase(device); }

signals:
    // The output took the first samples of a wave file's play.
    void firstBufferTaken();

private:
    // The device a wave file plays on: our own for plain samples, the media
    // player for the rest.
    std::unique_ptr<IQtSoundDevice> WaveDevice(const TWavInfo& wave, uint64_t size);
    void PlayOnce(const std::string& path);

    const TActionEngine* Scripts;
    double Volume = 1;
    std::set<IQtSoundDevice*> Devices;
    std::unique_ptr<IQtSoundDevice> Looping;
    std::set<QObject*> OneShots; // beeps and theme sounds that play and go
};

} // namespace qv
