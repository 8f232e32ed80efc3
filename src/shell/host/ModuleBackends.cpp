/*
 * Wraps the media back-end and the script host that live in separately loaded modules, opening
 * each through ModuleEntry the first time it is needed. A failed open is remembered (Failed,
 * Failure), so each module is tried only once. After such a failure media calls report a driver
 * error, do nothing, queue work on the Qt event loop or use a local clock, and script calls return
 * a failure outcome naming the reason.
 */
#include "shell/host/ModuleBackends.h"

#include "media/MciErrors.h"
#include "media/qt/MediaModule.h"
#include "script/qt/ScriptModule.h"
#include "shell/host/Modules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

namespace qv {

TModuleMediaBackend::~TModuleMediaBackend() = default;

IMediaBackend* TModuleMediaBackend::Open() {
    // Opens at most once: after a success the same back-end is returned, and after a failure null
    // is returned without retrying.
    if (Backend || Failed)
        return Backend.get();
    std::string error;
    auto create = reinterpret_cast<TCreateMediaBackend>(ModuleEntry(TModule::Media, error));
    if (!create) {
        // Said once; every media command then fails as on a system without
        // a sound driver.
        Failed = true;
        std::fprintf(stderr, "quarvel: sound and video cannot play: %s\n", error.c_str());
        return nullptr;
    }
    TMediaModuleSettings settings;
    settings.Scripts = &Scripts;
    Backend.reset(create(settings));
    // Applies a volume set while the back-end was still closed; 1 is the starting value, so it is
    // left alone.
    if (Volume != 1)
        Backend->SetOutputVolume(Volume);
    return Backend.get();
}

std::unique_ptr<IMediaDevice> TModuleMediaBackend::CreateDevice(const std::string& kind,
                                                                const TWavInfo* wave, uint64_t size,
                                                                int& error) {
    if (IMediaBackend* backend = Open())
        return backend->CreateDevice(kind, wave, size, error);
    // The same error code a system without a sound driver would give.
    error = kMciCannotLoadDriver;
    return nullptr;
}

bool TModuleMediaBackend::PlayLoopingWave(const TMediaSource& source) {
    IMediaBackend* backend = Open();
    return backend && backend->PlayLoopingWave(source);
}

void TModuleMediaBackend::StopLoopingWave() {
    // Nothing loops before the back-end is open.
    if (Backend)
        Backend->StopLoopingWave();
}

void TModuleMediaBackend::PlayWaveBytes(std::string bytes) {
    if (IMediaBackend* backend = Open())
        backend->PlayWaveBytes(std::move(bytes));
}

void TModuleMediaBackend::PlaySystemSound(TSystemSound sound) {
    if (IMediaBackend* backend = Open())
        backend->PlaySystemSound(sound);
}

void TModuleMediaBackend::SetOutputVolume(double volume) {
    // Kept for the back-end to come: a volume set at start-up must not load it.
    Volume = volume;
    if (Backend)
        Backend->SetOutputVolume(volume);
}

void TModuleMediaBackend::Post(std::function<void()> work) {
    if (IMediaBackend* backend = Open())
        return backend->Post(std::move(work));
    // Without a back-end the work still runs, on a later turn of the application's event loop.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

bool TModuleMediaBackend::WaitUntil(const std::function<bool()>& done, uint64_t timeoutMs) {
    if (IMediaBackend* backend = Open())
        return backend->WaitUntil(done, timeoutMs);
    // With no back-end nothing can be waited on: the condition is tested once, its result returned
    // at once, and timeoutMs is ignored.
    return done();
}

uint64_t TModuleMediaBackend::TickCount() {
    if (IMediaBackend* backend = Open())
        return backend->TickCount();
    // This fallback clock starts the first time this path runs, so ticks count from then, not from
    // program start.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return uint64_t(clock.elapsed());
}

TModuleScriptHost::~TModuleScriptHost() = default;

TScriptOutcome TModuleScriptHost::RunStatements(TActionEval& caller, std::string_view language,
                                                std::string_view statements, int timeoutMs) {
    // Loading is tried only while there is no host and no failure recorded, so a missing module is
    // looked up once.
    if (!Host && Failure.empty()) {
        auto create = reinterpret_cast<TCreateScriptHost>(ModuleEntry(TModule::Script, Failure));
        if (create)
            Host.reset(create());
        else if (Failure.empty())
            Failure = "the script module is missing";
    }
    if (Host)
        return Host->RunStatements(caller, language, statements, timeoutMs);
    TScriptOutcome out;
    out.Kind = TScriptOutcome::Failure;
    // With Failure "the script module is missing", the message is the unsupported-language text
    // followed by " (the script module is missing)".
    out.Message = UnsupportedLanguageText(language) + " (" + Failure + ")";
    return out;
}

} // namespace qv
