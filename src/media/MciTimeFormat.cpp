/*
 * Converts positions between milliseconds and the MCI time formats. Names map to formats through
 * kFormatNames, and MciDeviceTakesFormat decides by device type which formats may be set.
 * MciTimeFromMs and MciTimeToMs convert in both directions using the rates in TMciTimeBase, and
 * MciTimeText renders a packed value. Formats with parts go through Pack and Part, with the first
 * part in the lowest byte. Frame counts go through Units and UnitsToMs, whose rounding lets a unit
 * converted to milliseconds and back come out as the same unit.
 */
#include "media/MciTimeFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qv {

namespace {

struct TFormatName {
    const char* Name;
    TMciTimeFormat Format;
};

// Searched by name in one direction and by format in the other; for a format, the first matching
// entry gives its name.
constexpr std::array<TFormatName, 11> kFormatNames{{
    {"milliseconds", TMciTimeFormat::kMilliseconds},
    {"bytes", TMciTimeFormat::kBytes},
    {"samples", TMciTimeFormat::kSamples},
    {"frames", TMciTimeFormat::kFrames},
    {"hms", TMciTimeFormat::kHms},
    {"msf", TMciTimeFormat::kMsf},
    {"tmsf", TMciTimeFormat::kTmsf},
    {"smpte 24", TMciTimeFormat::kSmpte24},
    {"smpte 25", TMciTimeFormat::kSmpte25},
    {"smpte 30", TMciTimeFormat::kSmpte30},
    {"smpte 30 drop", TMciTimeFormat::kSmpte30Drop},
}};

// Compact discs count 75 frames a second.
constexpr uint64_t kDiscFrames = 75;
// Drop-frame time code: 30 labels a second, 29.97 real frames; two labels
// are skipped each minute except every tenth one.
constexpr uint64_t kDropFramesPer10Min = 17982;
// 17982 is ten minutes of real frames (18000 labels less 18 dropped), and 1798 is one minute that
// is not a tenth one (1800 labels less 2).
constexpr uint64_t kDropFramesPerMin = 1798;

// Only the first part is clamped, to 255; the others are shifted as given, so callers pass values
// below 256.
uint32_t Pack(uint64_t a, uint64_t b, uint64_t c, uint64_t d = 0) {
    return uint32_t(std::min<uint64_t>(a, 255) | b << 8 | c << 16 | d << 24);
}

uint32_t Part(uint32_t value, int index) {
    return (value >> (8 * index)) & 0xFF;
}

// Whole units of `perSecond` that have passed by `ms`, and back; the way
// back rounds up, so that a frame read back names the same frame.
uint64_t Units(uint64_t ms, double perSecond) {
    // The 1e-9 nudges keep exact products from landing just below a whole number. Example at 75 a
    // second: UnitsToMs(1) is ceil(13.33) = 14 ms, and Units(14) is floor(1.05) = 1, the same
    // frame.
    return uint64_t(std::floor(double(ms) * perSecond / 1000.0 + 1e-9));
}

uint64_t UnitsToMs(uint64_t units, double perSecond) {
    return uint64_t(std::ceil(double(units) * 1000.0 / perSecond - 1e-9));
}

// Bytes and samples of a wave file to the nearest millisecond, as its
// length is counted.
uint64_t NearestMs(uint64_t value, uint32_t perSecond) {
    // Rounds to the nearest millisecond: 88200 bytes at 176400 a second gives 88288200 / 176400 =
    // 500 ms. A rate of 0 returns the value unchanged.
    return perSecond ? (value * 1000 + perSecond / 2) / perSecond : value;
}

// Every format other than 24 and 25 answers 30, drop frame included.
int SmpteRate(TMciTimeFormat format) {
    switch (format) {
    case TMciTimeFormat::kSmpte24:
        return 24;
    case TMciTimeFormat::kSmpte25:
        return 25;
    default:
        return 30;
    }
}

// Hours are not reduced; Pack clamps them at 255. Example at 30 a second: 108000 frames is
// 1:00:00:00.
uint32_t SmpteFromFrames(uint64_t frames, uint64_t rate) {
    return Pack(frames / (3600 * rate), frames / (60 * rate) % 60, frames / rate % 60,
                frames % rate);
}

// The label of real frame `n` in drop-frame time code.
uint32_t DropFrameLabel(uint64_t n) {
    // Adds back the labels skipped before real frame n. Example: n = 1800 gives rest 1800 and
    // (1800 - 2) / 1798 = 1, so n becomes 1802, labelled 00:01:00:02, because labels 00 and 01 of
    // minute one do not exist. A rest below 2 adds nothing for the current minute.
    const uint64_t tens = n / kDropFramesPer10Min;
    const uint64_t rest = n % kDropFramesPer10Min;
    n += 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / kDropFramesPerMin));
    return SmpteFromFrames(n, 30);
}

} // namespace

std::optional<TMciTimeFormat> MciTimeFormatFromName(std::string_view words) {
    // "ms" is accepted only as input; MciTimeFormatName answers "milliseconds".
    if (words == "ms")
        return TMciTimeFormat::kMilliseconds;
    for (const TFormatName& f : kFormatNames)
        if (words == f.Name)
            return f.Format;
    return std::nullopt;
}

const char* MciTimeFormatName(TMciTimeFormat format) {
    for (const TFormatName& f : kFormatNames)
        if (f.Format == format)
            return f.Name;
    return "milliseconds";
}

bool MciDeviceTakesFormat(std::string_view type, TMciTimeFormat format, const TMciTimeBase& base) {
    using F = TMciTimeFormat;
    const bool smpte = format == F::kSmpte24 || format == F::kSmpte25 || format == F::kSmpte30 ||
                       format == F::kSmpte30Drop;
    // Any other type, an empty one included, is treated as a video device.
    if (type == "waveaudio")
        return format == F::kMilliseconds || format == F::kBytes || format == F::kSamples;
    if (type == "sequencer")
        return format == F::kMilliseconds || smpte;
    if (type == "cdaudio")
        return format == F::kMilliseconds || format == F::kMsf || format == F::kTmsf;
    if (type == "videodisc")
        return format == F::kHms || format == F::kFrames;
    if (type == "vcr")
        return format == F::kMilliseconds || format == F::kHms || format == F::kFrames ||
               format == F::kTmsf || smpte;
    // Video devices count frames when the file has pictures to count.
    return format == F::kMilliseconds || (format == F::kFrames && base.FrameRate > 0);
}

uint32_t MciTimeFromMs(TMciTimeFormat format, uint64_t ms, const TMciTimeBase& base, bool length) {
    switch (format) {
    case TMciTimeFormat::kMilliseconds:
        break;
    case TMciTimeFormat::kBytes:
        // ms * ByteRate / 1000 truncates, and the result never passes the data size.
        return uint32_t(std::min<uint64_t>(base.DataSize, ms * base.ByteRate / 1000));
    case TMciTimeFormat::kSamples: {
        // A length rounded up to its millisecond still names no sample past
        // the last one.
        const uint64_t frames =
            base.ByteRate ? base.DataSize * base.SampleRate / base.ByteRate : UINT64_MAX;
        return uint32_t(std::min<uint64_t>(frames, ms * base.SampleRate / 1000));
    }
    case TMciTimeFormat::kFrames:
        // Without a frame rate the answer is 0.
        return base.FrameRate > 0 ? uint32_t(Units(ms, base.FrameRate)) : 0;
    case TMciTimeFormat::kHms: {
        const uint64_t s = ms / 1000;
        // Hours sit in the low byte, clamped at 255 by Pack; milliseconds below a whole second are
        // dropped.
        return Pack(s / 3600, s / 60 % 60, s % 60);
    }
    case TMciTimeFormat::kMsf:
    case TMciTimeFormat::kTmsf: {
        const uint64_t f = Units(ms, kDiscFrames);
        const uint32_t msf = Pack(f / (60 * kDiscFrames), f / kDiscFrames % 60, f % kDiscFrames);
        // The one track holds everything; a length has no track.
        if (format == TMciTimeFormat::kMsf || length)
            return msf;
        // Track 1 goes in the lowest byte, and minutes, seconds and frames each move up one byte.
        return 1 | msf << 8;
    }
    case TMciTimeFormat::kSmpte24:
    case TMciTimeFormat::kSmpte25:
    case TMciTimeFormat::kSmpte30: {
        const uint64_t rate = uint64_t(SmpteRate(format));
        return SmpteFromFrames(Units(ms, double(rate)), rate);
    }
    case TMciTimeFormat::kSmpte30Drop:
        // Real drop-frame time runs at 30000/1001 frames a second; the frame count is then
        // relabelled.
        return DropFrameLabel(Units(ms, 30000.0 / 1001.0));
    }
    // Milliseconds clamp to the largest 32-bit value.
    return uint32_t(std::min<uint64_t>(ms, 0xFFFFFFFFu));
}

bool MciTimeToMs(TMciTimeFormat format, uint32_t value, const TMciTimeBase& base, uint64_t& ms) {
    switch (format) {
    case TMciTimeFormat::kMilliseconds:
        ms = value;
        return true;
    case TMciTimeFormat::kBytes:
        ms = NearestMs(value, base.ByteRate);
        return true;
    case TMciTimeFormat::kSamples:
        ms = NearestMs(value, base.SampleRate);
        return true;
    case TMciTimeFormat::kFrames:
        if (base.FrameRate <= 0)
            return false;
        ms = UnitsToMs(value, base.FrameRate);
        return true;
    case TMciTimeFormat::kHms:
        // The hours byte may be 0 to 255, and the fourth byte must be zero.
        if (Part(value, 1) > 59 || Part(value, 2) > 59 || Part(value, 3) != 0)
            return false;
        ms = (uint64_t(Part(value, 0)) * 3600 + Part(value, 1) * 60 + Part(value, 2)) * 1000;
        return true;
    case TMciTimeFormat::kMsf:
    case TMciTimeFormat::kTmsf: {
        if (format == TMciTimeFormat::kTmsf) {
            if (Part(value, 0) != 1)
                return false; // the devices here hold one track
            // Once the track byte is dropped, the remaining bytes read as minutes, seconds and
            // frames.
            value >>= 8;
        }
        if (Part(value, 1) > 59 || Part(value, 2) >= kDiscFrames || Part(value, 3) != 0)
            return false;
        const uint64_t frames =
            (uint64_t(Part(value, 0)) * 60 + Part(value, 1)) * kDiscFrames + Part(value, 2);
        ms = UnitsToMs(frames, kDiscFrames);
        return true;
    }
    case TMciTimeFormat::kSmpte24:
    case TMciTimeFormat::kSmpte25:
    case TMciTimeFormat::kSmpte30:
    case TMciTimeFormat::kSmpte30Drop: {
        const uint64_t rate = uint64_t(SmpteRate(format));
        const uint64_t h = Part(value, 0), m = Part(value, 1), s = Part(value, 2),
                       f = Part(value, 3);
        // Hours are not range-checked; frames must stay below the rate.
        if (m > 59 || s > 59 || f >= rate)
            return false;
        uint64_t frames = ((h * 60 + m) * 60 + s) * rate + f;
        if (format != TMciTimeFormat::kSmpte30Drop) {
            ms = UnitsToMs(frames, double(rate));
            return true;
        }
        // Labels 0 and 1 do not exist in a minute that is not a tenth one.
        if (s == 0 && f < 2 && m % 10 != 0)
            return false;
        const uint64_t minutes = h * 60 + m;
        // Undoes DropFrameLabel by removing two labels per minute except each tenth one. Example:
        // 00:01:00:02 gives 1802 frames and minutes 1, so 1802 - 2 = 1800.
        frames -= 2 * (minutes - minutes / 10);
        ms = UnitsToMs(frames, 30000.0 / 1001.0);
        return true;
    }
    }
    return false;
}

std::string MciTimeText(TMciTimeFormat format, uint32_t value, bool length) {
    // Example: 1 | 2<<8 | 3<<16 | 4<<24 in an SMPTE format gives "01:02:03:04"; parts above 99
    // print with three digits. A TMSF length has no track byte and prints three parts.
    int parts = 0;
    switch (format) {
    case TMciTimeFormat::kHms:
    case TMciTimeFormat::kMsf:
        parts = 3;
        break;
    case TMciTimeFormat::kTmsf:
        parts = length ? 3 : 4;
        break;
    case TMciTimeFormat::kSmpte24:
    case TMciTimeFormat::kSmpte25:
    case TMciTimeFormat::kSmpte30:
    case TMciTimeFormat::kSmpte30Drop:
        parts = 4;
        break;
    default:
        return std::to_string(value);
    }
    std::string text;
    for (int i = 0; i < parts; ++i) {
        char part[8];
        std::snprintf(part, sizeof part, "%02u", Part(value, i));
        text += (i ? ":" : "") + std::string(part);
    }
    return text;
}

} // namespace qv
