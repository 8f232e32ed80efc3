// A media back-end that plays into nothing: its devices keep a position and
// a mode, and a sound ends when the test says so (or when a wait asks for
// it to end). Notices queue up like window messages until Drain().
#pragma once

#include "media/MediaDevice.h"
#include "media/MediaFiles.h"
#include "media/WavFile.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

// Declared ahead because each device holds a reference to its backend. Open and the destructor
// edit the backend's Devices list, so they are defined after the backend class is complete.
class TNullMediaBackend;

// A device with no output. Open reads the head of the source and sets Length; Play only records
// the range. Time moves only when Finish is called by a test or by a backend wait. The device
// stays NotReady until Open succeeds.
class TNullDevice : public qv::IMediaDevice {
public:
    explicit TNullDevice(TNullMediaBackend& owner) : Owner(owner) {}
    ~TNullDevice() override;

    int Open(const qv::TMediaSource& source) override;
    bool HasVideo() const override { return Video; }
    double FrameRate() const override { return Video ? 25 : 0; }
    uint64_t LengthMs() const override { return Length; }
    uint64_t PositionMs() const override { return Position; }
    qv::TMediaMode Mode() const override { return State; }
    int Play(uint64_t fromMs, std::optional<uint64_t> toMs) override {
        Position = fromMs;
        End = toMs.value_or(Length);
        State = qv::TMediaMode::Playing;
        ++Plays;
        return 0;
    }
    // A device that never opened stays NotReady instead of reporting Stopped.
    void Stop() override {
        if (State != qv::TMediaMode::NotReady)
            State = qv::TMediaMode::Stopped;
    }
    void Pause() override { State = qv::TMediaMode::Paused; }
    void Seek(uint64_t ms) override { Position = ms; }
    qv::TMciRect SourceRect() const override {
        return Video ? qv::TMciRect{0, 0, 160, 120} : qv::TMciRect{};
    }
    // Returns 274 on a device without video. Otherwise the placement is kept so VideoRect can
    // report its rectangle.
    int ShowVideo(const qv::TVideoPlacement& placement) override {
        if (!Video)
            return 274;
        Shown = placement;
        return 0;
    }
    void HideVideo() override { Shown.reset(); }
    std::optional<qv::TMciRect> VideoRect() const override {
        return Shown ? std::optional<qv::TMciRect>(Shown->Rect) : std::nullopt;
    }

    // Plays to the end now.
    void Finish(bool ok = true) {
        // End comes from Play: the toMs given, or Length when none was given.
        Position = End;
        State = qv::TMediaMode::Stopped;
        if (Finished)
            Finished(ok);
    }

    TNullMediaBackend& Owner;
    std::string Name;
    bool Video = false;
    uint64_t Length = 0;
    uint64_t Position = 0;
    uint64_t End = 0;
    int Plays = 0;
    qv::TMediaMode State = qv::TMediaMode::NotReady;
    std::optional<qv::TVideoPlacement> Shown;
};

class TNullMediaBackend : public qv::IMediaBackend {
public:
    std::vector<TNullDevice*> Devices; // the open ones
    std::deque<std::function<void()>> Queue;
    std::vector<std::string> Sounds; // what was played without a device
    std::string LoopingWave;
    bool LoopFails = false;
    double Volume = 1;
    uint64_t Tick = 1000;
    bool WaitsFinish = true; // a wait plays the sounds to their end
    bool Synth = false;      // MIDI files open
    int Waits = 0;

    // Sequencer kinds fail with 306 unless Synth is set. Devices for avi, mpg and wmv report
    // video. A new device joins Devices only once its Open succeeds.
    std::unique_ptr<qv::IMediaDevice> CreateDevice(const std::string& kind, const qv::TWavInfo*,
                                                   uint64_t, int& error) override {
        if (!Synth && (kind == "mid" || kind == "rmi" || kind == "sequencer")) {
            error = 306; // no synthesiser
            return nullptr;
        }
        auto device = std::make_unique<TNullDevice>(*this);
        device->Video = kind == "avi" || kind == "mpg" || kind == "wmv";
        return device;
    }
    bool PlayLoopingWave(const qv::TMediaSource& source) override {
        if (LoopFails)
            return false;
        LoopingWave = source.Name;
        return true;
    }
    void StopLoopingWave() override { LoopingWave.clear(); }
    void PlayWaveBytes(std::string bytes) override { Sounds.push_back(std::move(bytes)); }
    void PlaySystemSound(qv::TSystemSound sound) override {
        Sounds.push_back("system " + std::to_string(int(sound)));
    }
    void SetOutputVolume(double volume) override { Volume = volume; }
    void Post(std::function<void()> work) override { Queue.push_back(std::move(work)); }
    // Runs up to 100 rounds. Each round delivers queued notices and tests done; then, if
    // WaitsFinish is set, it finishes every device still playing. The device list is copied first
    // because a Finished handler may close a device, and its destructor would erase it from
    // Devices mid-loop.
    bool WaitUntil(const std::function<bool()>& done, uint64_t) override {
        ++Waits;
        for (int pass = 0; pass < 100; ++pass) {
            Drain();
            if (done())
                return true;
            if (WaitsFinish)
                for (TNullDevice* d : std::vector<TNullDevice*>(Devices))
                    if (d->State == qv::TMediaMode::Playing)
                        d->Finish();
        }
        return done();
    }
    // Starts at 1000 and advances by one per call, so successive reads differ.
    uint64_t TickCount() override { return Tick++; }

    // Delivers what was posted, as the message loop would.
    void Drain() {
        // Repeats until the queue is empty, so notices posted by a running notice are delivered in
        // the same call. Each item is moved out and popped before it runs because it may push onto
        // Queue.
        while (!Queue.empty()) {
            auto work = std::move(Queue.front());
            Queue.pop_front();
            work();
        }
    }
    // Matches the end of each device's source name and returns the first open device that fits, or
    // null.
    TNullDevice* Find(const std::string& nameEnd) {
        for (TNullDevice* d : Devices)
            if (d->Name.size() >= nameEnd.size() &&
                d->Name.compare(d->Name.size() - nameEnd.size(), nameEnd.size(), nameEnd) == 0)
                return d;
        return nullptr;
    }
};

inline TNullDevice::~TNullDevice() {
    std::erase(Owner.Devices, this);
}

// On a read error the device is not registered and stays NotReady. A source whose head does not
// parse as a wave gets a length of 5000 ms.
inline int TNullDevice::Open(const qv::TMediaSource& source) {
    Name = source.Name;
    std::string head;
    uint64_t size = 0;
    if (const int error = qv::ReadMediaHead(source, head, size); error != 0)
        return error;
    qv::TWavInfo info;
    Length = qv::ReadWavHeader(head, size, info) ? info.LengthMs() : 5000;
    State = qv::TMediaMode::Stopped;
    Owner.Devices.push_back(this);
    return 0;
}

// A short PCM wave file: `ms` milliseconds of a tone.
inline std::string WaveFixture(int ms) {
    return qv::MakeToneWav(440, ms, 8000);
}

} // namespace qvtest
