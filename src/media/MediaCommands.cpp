/*
 * Wires the script's sound, video, tone, MCI and volume commands to one TMediaSession.
 * RegisterMediaCommands creates the session and installs handlers that capture raw pointers to the
 * session and the host. The element resolver captures the engine by reference, so the returned
 * session, the host and the engine must outlive every handler call. File names go through
 * ResolveMediaFile, which looks on disk, in the publication store and in the store's folders.
 * Volumes are kept per mixer line in the session and sent to the backend as one combined level.
 */
#include "media/MediaCommands.h"

#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "media/MciErrors.h"
#include "media/WavFile.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "script/ValueCommands.h"
#include "script/Vars.h"
#include "system/FileSource.h"
#include "system/PathMap.h"

#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

namespace qv {

namespace {

constexpr int kBeepMs = 150;
constexpr double kBuzzerHz = 100;
constexpr double kHighestTone = 32767;

bool DiskFileExists(const std::string& host) {
    struct stat info {};
    // Only regular files count; an empty path or a directory does not.
    return !host.empty() && ::stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A number parameter as the beep reads it: its absolute value, 0 for text.
double ToneFrequency(const std::string& text) {
    // Example: " -440 " gives 440, "abc" gives 0, and 50000 is capped at 32767.
    const std::string trimmed(Trim(text));
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    if (trimmed.empty() || end == trimmed.c_str() || !std::isfinite(value))
        return 0;
    return std::min(std::fabs(value), kHighestTone);
}

TSystemSound SystemSoundFromName(std::string_view name) {
    if (SameTextLocale(name, "SystemAsterisk"))
        return TSystemSound::Asterisk;
    if (SameTextLocale(name, "SystemExclamation"))
        return TSystemSound::Exclamation;
    if (SameTextLocale(name, "SystemStop"))
        return TSystemSound::Hand;
    if (SameTextLocale(name, "SystemQuestion"))
        return TSystemSound::Question;
    if (SameTextLocale(name, "SystemDefault"))
        return TSystemSound::Default;
    // Any other name, an empty one included, plays the plain beep.
    return TSystemSound::Beep;
}

void PlayCommand(TMediaSession& session, IMediaHost& host, TActionEval& run, bool video) {
    // Sound takes the file in parameter 1 and the options in 2; video puts the rectangle in 1 to
    // 4, the file in 5 and the options in 6.
    const int fileIndex = video ? 5 : 1;
    const std::string name = run.Param(fileIndex);
    TPlayRequest request;
    request.Mode = PlayModeFromOptions(run.Param(fileIndex + 1));
    if (!ResolveMediaFile(run.Engine().Store(), name, run.Literal(fileIndex), request.Source)) {
        // For a file that cannot be found, the last error text is the file name, a bar and the
        // host's message, and nothing is played.
        run.Vars().SetLastErrorText(ExtractFileName(name) + "|" +
                                    host.LanguageText(kMediaTextExtractError));
        return;
    }
    if (video) {
        request.Owner = host.VideoOwner();
        request.PageRect = host.PageArea();
        request.Left = IntParam(run, 1);
        request.Top = IntParam(run, 2);
        request.Width = IntParam(run, 3);
        request.Height = IntParam(run, 4);
    }
    std::string error;
    session.Playing.PlayMediaFile(request, error);
    // Only a non-empty error text replaces the last error.
    if (!error.empty())
        run.Vars().SetLastErrorText(error);
}

} // namespace

TMixerLine MixerLineFromName(std::string_view name) {
    struct TRow {
        const char* Name;
        TMixerLine Line;
    };
    static const TRow kLines[] = {
        {"Wave", TMixerLine::kWave},
        {"Midi", TMixerLine::kMidi},
        {"CD", TMixerLine::kCompactDisc},
        {"Aux", TMixerLine::kCompactDisc},
        {"Auxiliary", TMixerLine::kAuxiliary},
        {"LineIn", TMixerLine::kLineIn},
        {"Microphone", TMixerLine::kMicrophone},
        {"DAT", TMixerLine::kDigital},
    };
    for (const TRow& row : kLines)
        if (SameTextLocale(name, row.Name))
            return row.Line;
    // Any unlisted name, an empty one included, selects the master line.
    return TMixerLine::kMaster;
}

TMediaSession::TMediaSession(IMediaBackend& backend)
    : Backend(backend), Mci(backend), Playing(Mci, backend) {}

TMediaSession::~TMediaSession() = default;

// Only the wave and master volumes are stored; other lines answer -1.
int TMediaSession::Volume(TMixerLine line) const {
    switch (line) {
    case TMixerLine::kWave:
        return WaveVolume;
    case TMixerLine::kMaster:
        return MasterVolume;
    default:
        return -1;
    }
}

void TMediaSession::SetVolume(TMixerLine line, int value) {
    // Values are kept in 0..65535; other lines are ignored and the backend is not touched.
    value &= 0xFFFF;
    if (line == TMixerLine::kWave)
        WaveVolume = value;
    else if (line == TMixerLine::kMaster)
        MasterVolume = value;
    else
        return;
    ApplyVolume();
}

void TMediaSession::ApplyVolume() {
    // The output level is the product of both fractions: both at 32896 give about 0.502 * 0.502 =
    // 0.25.
    Backend.SetOutputVolume(WaveVolume / 65535.0 * (MasterVolume / 65535.0));
}

bool ResolveMediaFile(IFileSource* store, const std::string& name, bool literal,
                      TMediaSource& source) {
    source = TMediaSource{};
    // Name is kept even when nothing is found.
    source.Name = name;
    if (name.empty())
        return false;
    if (literal) {
        // A literal name is tried as a host path first; a non-literal name goes straight to the
        // store.
        const std::string host = MapToHostPath(name);
        if (DiskFileExists(host)) {
            source.Path = host;
            return true;
        }
    }
    if (store && store->FindFile(name)) {
        auto bytes = std::make_shared<std::string>();
        // A failed load ends the search, and the disk is not tried afterwards.
        if (store->LoadEmbeddedToMemory(name, *bytes) != 0)
            return false;
        source.Bytes = std::move(bytes);
        return true;
    }
    // Like any publication file, a sound or video the store lacks is also
    // looked for in the publication's folder and its subfolders.
    std::string host = MapToHostPath(name);
    if (store) {
        const std::string found = store->FindDiskFile(name);
        host = store->HostPath(found.empty() ? name : found);
    }
    if (!DiskFileExists(host))
        return false;
    source.Path = host;
    return true;
}

std::shared_ptr<TMediaSession> RegisterMediaCommands(TActionEngine& engine, IMediaHost& host,
                                                     IMediaBackend& backend) {
    auto session = std::make_shared<TMediaSession>(backend);
    TMediaSession* s = session.get();
    IMediaHost* h = &host;
    // Names in command strings are files on disk or, failing that, in the store.
    s->Mci.ResolveElement = [&engine](const std::string& name) {
        TMediaSource source;
        source.Name = name;
        const std::string path = MapToHostPath(name);
        if (DiskFileExists(path)) {
            source.Path = path;
            return source;
        }
        ResolveMediaFile(engine.Store(), name, false, source);
        return source;
    };
    engine.SetHandler(kCmdPlaySoundFile,
                      [s, h](TActionEval& run) { PlayCommand(*s, *h, run, false); });
    engine.SetHandler(kCmdPlayVideoFile,
                      [s, h](TActionEval& run) { PlayCommand(*s, *h, run, true); });
    engine.SetHandler(kCmdStopMedia, [s](TActionEval& run) { s->Playing.StopMedia(run.Param(1)); });
    engine.SetHandler(kCmdMCICommand, [s](TActionEval& run) {
        // Sent with no window to tell: "notify" brings no notice.
        const TMciReply reply = s->Mci.Send(run.Param(1));
        TVarStore& vars = run.Vars();
        // MCIResult holds the error number (0 on success) and MCIResponse the reply text. The last
        // error text is set on success as well.
        vars.SetVariable("MCIResult", std::to_string(reply.Error));
        vars.SetVariable("MCIResponse", reply.Text);
        vars.SetLastErrorText(MciErrorText(reply.Error));
    });
    engine.SetHandler(kCmdPlayTone, [s](TActionEval& run) {
        s->Backend.PlayWaveBytes(MakeToneWav(ToneFrequency(run.Param(1)), kBeepMs));
    });
    engine.SetHandler(kCmdSoundBuzzer, [s](TActionEval&) {
        s->Backend.PlayWaveBytes(MakeToneWav(kBuzzerHz, kBeepMs));
    });
    engine.SetHandler(kCmdSystemSound, [s](TActionEval& run) {
        s->Backend.PlaySystemSound(SystemSoundFromName(run.Param(1)));
    });
    engine.SetHandler(kCmdGetVolume, [s](TActionEval& run) {
        const int value = s->Volume(MixerLineFromName(run.Param(1)));
        // The stored 0..65535 is reported as 0..255 by dividing by 257; lines without a stored
        // volume report 0.
        StoreResult(run, 2, std::to_string(value < 0 ? 0 : value / 257));
    });
    engine.SetHandler(kCmdSetVolume, [s](TActionEval& run) {
        // Scales 0..255 up by 257, so 255 gives 65535 and 128 gives 32896; the product is masked
        // to 16 bits here and again in SetVolume.
        s->SetVolume(MixerLineFromName(run.Param(1)),
                     int((int64_t(IntParam(run, 2)) * 257) & 0xFFFF));
    });
    return session;
}

} // namespace qv
