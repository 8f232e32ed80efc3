// The media back-end on Qt Multimedia: one QMediaPlayer per device (sound
// through a QAudioOutput, pictures into a QVideoWidget on the page area),
// generated beeps through a QAudioSink, the desktop's sound theme for the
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

class TQtMediaDevice;

class TQtMediaBackend : public QObject, public IMediaBackend {
    Q_OBJECT

public:
    explicit TQtMediaBackend(QObject* parent = nullptr);
    ~TQtMediaBackend() override;

    // Chooses the FFmpeg back-end of Qt Multimedia unless the user chose one:
    // it decodes every format we play without further plug-ins. Qt reads
    // the choice when multimedia is first used; the constructor makes it.
    static void SelectPlaybackEngine();
    // Whether this system has a sound output at all.
    static bool HasAudioOutput();

    std::unique_ptr<IMediaDevice> CreateDevice(const std::string& kind, int& error) override;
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
    // Whether scripts hold user input back now (their suspension): media
    // waits then leave it queued too.
    std::function<bool()> InputSuspended;
    // Called with the bytes of each beep handed to the sound output.
    std::function<void(const std::string&)> BeepStarted;

private:
    friend class TQtMediaDevice;
    void Attach(TQtMediaDevice* device) { Devices.insert(device); }
    void Detach(TQtMediaDevice* device) { Devices.erase(device); }
    void PlayOnce(const std::string& path);

    double Volume = 1;
    std::set<TQtMediaDevice*> Devices;
    std::unique_ptr<TQtMediaDevice> Looping;
    std::set<QObject*> OneShots; // beeps and theme sounds that play and go
};

} // namespace qv

namespace qv {

// What the media commands ask of the main window: its texts, and the page
// area videos are placed on.
class TQtMediaHost : public IMediaHost {
public:
    std::function<std::string(int code)> Language;
    std::function<QWidget*()> VideoArea;

    std::string LanguageText(int code) override {
        return Language ? Language(code) : std::string();
    }
    void* VideoOwner() override { return VideoArea ? VideoArea() : nullptr; }
    TMciRect PageArea() override;
};

} // namespace qv
