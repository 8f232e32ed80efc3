// The window's media back-end and JavaScript host, which open their modules
// at first use (see Modules.h): until a publication plays a sound or runs a
// JavaScript function, neither Qt Multimedia nor Qt Qml is loaded.
#pragma once

#include "media/MediaDevice.h"
#include "script/FunctionLoader.h"

#include <functional>
#include <memory>
#include <string>

namespace qv {

class TActionEngine;

class TModuleMediaBackend : public IMediaBackend {
public:
    // `scripts`: whose suspension holds user input back during media waits.
    explicit TModuleMediaBackend(const TActionEngine& scripts) : Scripts(scripts) {}
    ~TModuleMediaBackend() override;

    // The back-end, opened now if it was not; null when it cannot be.
    IMediaBackend* Open();
    bool Opened() const { return Backend != nullptr; }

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

private:
    const TActionEngine& Scripts;
    std::unique_ptr<IMediaBackend> Backend;
    bool Failed = false;
    double Volume = 1;
};

class TModuleScriptHost : public IScriptLanguageHost {
public:
    ~TModuleScriptHost() override;
    TScriptOutcome RunStatements(TActionEval& caller, std::string_view language,
                                 std::string_view statements, int timeoutMs) override;

private:
    std::unique_ptr<IScriptLanguageHost> Host;
    std::string Failure;
};

} // namespace qv
