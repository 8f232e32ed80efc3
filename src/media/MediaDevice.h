// What the media commands need from a playback engine: devices that open
// one file each and play it, and the few sounds that need no device. The
// Qt Multimedia back-end implements it in media/qt/; tests use a null
// back-end that plays nothing and lets them decide when a sound ends.
#pragma once

#include "media/MciParser.h"
#include "media/WavFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {

enum class TMediaMode { NotReady, Stopped, Playing, Paused };

// A file to play: a host path, or the bytes of an embedded file (read from
// the store, never written to disk). `Name` is the Windows-style name the
// script gave; its extension chooses the device.
struct TMediaSource {
    std::string Name;
    std::string Path;
    std::shared_ptr<const std::string> Bytes;
};

// Where a video shows: `Owner` is the back-end's own handle of the window
// that holds it (null: a window of its own), the rectangle in that
// window's coordinates.
struct TVideoPlacement {
    void* Owner = nullptr;
    TMciRect Rect;
};

class IMediaDevice {
public:
    virtual ~IMediaDevice() = default;

    // Opens the source and waits until the device knows its length; 0 or
    // an MCI error number.
    virtual int Open(const TMediaSource& source) = 0;
    virtual bool HasVideo() const = 0;
    virtual uint64_t LengthMs() const = 0;
    virtual uint64_t PositionMs() const = 0;
    virtual TMediaMode Mode() const = 0;
    // Plays from `fromMs` to `toMs` (the end when empty); 0 or an error.
    // Reaching that point calls Finished(true); a playback failure calls
    // Finished(false). Neither is called for Stop, Pause or a new Play.
    virtual int Play(uint64_t fromMs, std::optional<uint64_t> toMs) = 0;
    // Stop keeps the position (MCI's stop); Seek moves it while stopped.
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Seek(uint64_t ms) = 0;
    virtual void SetMuted(bool /*muted*/) {}
    // Loudness 0 to 1 of this device's output.
    virtual void SetVolume(double /*volume*/) {}
    // Pictures a second (0 without video, or when the file does not say).
    virtual double FrameRate() const { return 0; }
    // The picture's own size (0 x 0 without video).
    virtual TMciRect SourceRect() const { return {}; }
    // Shows the picture at a place, hides it again; 0 or an error.
    virtual int ShowVideo(const TVideoPlacement& /*placement*/) { return 274; }
    virtual void HideVideo() {}
    virtual std::optional<TMciRect> VideoRect() const { return std::nullopt; }

    std::function<void(bool ok)> Finished;
};

// The sounds of the beep commands.
enum class TSystemSound { Asterisk, Exclamation, Hand, Question, Default, Beep };

class IMediaBackend {
public:
    virtual ~IMediaBackend() = default;

    // A device for a file of this extension ("wav", "mp3" … lower case,
    // no dot) or a device type word ("waveaudio", "sequencer", "mpegvideo");
    // null with the MCI error when this system has none (MIDI without a
    // synthesiser). `wave` is the header of a wave file and its whole
    // size, null for other files.
    virtual std::unique_ptr<IMediaDevice>
    CreateDevice(const std::string& kind, const TWavInfo* wave, uint64_t size, int& error) = 0;
    // Loops a wave file until stopped or replaced (one at a time).
    virtual bool PlayLoopingWave(const TMediaSource& source) = 0;
    virtual void StopLoopingWave() = 0;
    // Plays a complete wave file held in memory and forgets it.
    virtual void PlayWaveBytes(std::string bytes) = 0;
    virtual void PlaySystemSound(TSystemSound sound) = 0;
    // The loudness all our sound goes out with, 0 to 1.
    virtual void SetOutputVolume(double volume) = 0;
    // Runs `work` later on this thread, after the command that asked.
    virtual void Post(std::function<void()> work) = 0;
    // Keeps the program alive until `done` answers true or `timeoutMs`
    // passes; false when the wait was cut short.
    virtual bool WaitUntil(const std::function<bool()>& done, uint64_t timeoutMs) = 0;
    // Milliseconds since some start, for unique aliases.
    virtual uint64_t TickCount() = 0;
};

} // namespace qv
