// The time formats of the media control strings: which devices take which
// format, and how positions travel in each. Formats with parts (hours,
// minutes, seconds, frames; tracks) travel packed one part a byte, the
// first part in the lowest byte, and are answered as text with colons
// ("01:02:03:04"), as the command strings of the system the publications
// were made for answer them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class TMciTimeFormat {
    kMilliseconds,
    kBytes,
    kSamples,
    kFrames,
    kHms,
    kMsf,
    kTmsf,
    kSmpte24,
    kSmpte25,
    kSmpte30,
    kSmpte30Drop,
};

// What a device knows to turn its positions into a format: a wave file's
// rates (0 for other devices) and a video's frame rate (0 without video).
struct TMciTimeBase {
    uint32_t SampleRate = 0;
    uint32_t ByteRate = 0;
    uint64_t DataSize = 0;
    double FrameRate = 0;
};

// The format named by the words after "time format" ("smpte 30 drop"),
// lower-case and one space apart; "ms" is milliseconds.
std::optional<TMciTimeFormat> MciTimeFormatFromName(std::string_view words);
// The name "status ... time format" answers.
const char* MciTimeFormatName(TMciTimeFormat format);

// Whether a device of this type ("waveaudio", "sequencer", "cdaudio" …, as
// "capability ... device type" answers) can be set to the format.
bool MciDeviceTakesFormat(std::string_view deviceType, TMciTimeFormat format,
                          const TMciTimeBase& base);

// A position in milliseconds as a value of the format (packed where it has
// parts). `length` true for a length: a disc's length has no track, so
// tracks/minutes/seconds/frames answer it in minutes/seconds/frames.
uint32_t MciTimeFromMs(TMciTimeFormat format, uint64_t ms, const TMciTimeBase& base,
                       bool length = false);
// A value of the format (as written in "from", "to") in milliseconds;
// false when its parts are out of range for the format (seconds past 59,
// a track that the one-track devices here do not have …).
bool MciTimeToMs(TMciTimeFormat format, uint32_t value, const TMciTimeBase& base, uint64_t& ms);
// The answer's text: a decimal number, or the parts with colons.
std::string MciTimeText(TMciTimeFormat format, uint32_t value, bool length = false);

} // namespace qv
