// The entry of the sound and video module. The runtime carries the module
// inside its executable and opens it at the first sound or video, so that a
// publication without media never loads Qt Multimedia and what it brings
// (PulseAudio, FFmpeg, codecs); the tests link it instead.
#pragma once

#include "media/MediaDevice.h"

namespace qv {

class TActionEngine;

struct TMediaModuleSettings {
    // The engine whose scripts may hold user input back: media waits then
    // leave it queued too. Null: nothing holds it.
    const TActionEngine* Scripts = nullptr;
};

using TCreateMediaBackend = IMediaBackend* (*)(const TMediaModuleSettings&);

} // namespace qv

// The back-end on Qt Multimedia, owned by the caller.
extern "C" qv::IMediaBackend* QvCreateMediaBackend(const qv::TMediaModuleSettings& settings);
