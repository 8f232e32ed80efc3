// The sound and video commands: PlaySoundFile, PlayVideoFile, StopMedia,
// MCICommand, PlayTone, SoundBuzzer, SystemSound, GetVolume and SetVolume.
// They play through an IMediaBackend; what only the window knows (its
// texts, where videos go) comes from IMediaHost.
#pragma once

#include "media/MciInterpreter.h"
#include "media/PlayingMedia.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

class TActionEngine;
class IFileSource;

// L_EXTRACTERROR, the text shown when a media file cannot be found.
constexpr int kMediaTextExtractError = 818;

class IMediaHost {
public:
    virtual ~IMediaHost() = default;
    virtual std::string LanguageText(int /*code*/) { return {}; }
    // The back-end's handle of the window videos are placed in, and the
    // page area's rectangle in it.
    virtual void* VideoOwner() { return nullptr; }
    virtual TMciRect PageArea() { return {}; }
};

// The mixer lines GetVolume and SetVolume name, and which of them this
// system has: "Wave" is the loudness of our own sound, the speakers
// (any other name) the loudness of all of it together.
enum class TMixerLine {
    kWave,
    kMidi,
    kCompactDisc,
    kAuxiliary,
    kLineIn,
    kMicrophone,
    kDigital,
    kMaster
};
TMixerLine MixerLineFromName(std::string_view name);

// What the commands share, one per main window.
class TMediaSession {
public:
    explicit TMediaSession(IMediaBackend& backend);
    ~TMediaSession();

    IMediaBackend& Backend;
    TMciInterpreter Mci;
    TPlayingMedia Playing;

    // The volume control of a line, 0 to 65535; -1 for a line this system
    // does not have.
    int Volume(TMixerLine line) const;
    void SetVolume(TMixerLine line, int value);

private:
    void ApplyVolume();
    int WaveVolume = 65535;
    int MasterVolume = 65535;
};

// How a file parameter is found: a literal ("!") name that exists on disk
// is taken as it is; otherwise the store's file (played from memory), else
// the disk file the store finds for it (the publication's folder and its
// subfolders searched too). False when there is neither.
bool ResolveMediaFile(IFileSource* store, const std::string& name, bool literal,
                      TMediaSource& source);

// Registers the nine handlers; the session lives as long as the engine uses them.
std::shared_ptr<TMediaSession> RegisterMediaCommands(TActionEngine& engine, IMediaHost& host,
                                                     IMediaBackend& backend);

} // namespace qv
