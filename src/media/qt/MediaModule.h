// The entry of the sound and video module. The runtime carries the module
// inside its executable and opens it at the first sound or video, so that a
// publication without media never loads Qt Multimedia and what it brings
// (PulseAudio, FFmpeg, codecs); the tests link it instead.
#pragma once

#include "media/MediaDevice.h"

#include <functional>

namespace qv {

struct TMediaModuleSettings {
    // Whether scripts hold user input back now: media waits leave it queued too.
    std::function<bool()> InputSuspended;
};

using TCreateMediaBackend = IMediaBackend* (*)(const TMediaModuleSettings&);

} // namespace qv

// The back-end on Qt Multimedia, owned by the caller.
extern "C" qv::IMediaBackend* QvCreateMediaBackend(const qv::TMediaModuleSettings& settings);
