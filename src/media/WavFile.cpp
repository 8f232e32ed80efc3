/*
 * Reads the format and data position of a RIFF WAVE header, and writes 16-bit PCM headers and
 * short sine tones. ReadWavHeader walks the chunks of the given head bytes until it reaches the
 * data chunk, which must come after a sensible fmt chunk. PcmWavHeader builds the fixed 44-byte
 * header that MakeToneWav and the MIDI renderer put in front of their samples.
 */
#include "media/WavFile.h"

#include "common/ByteReader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

// For PCM (1) and float (3), the block size must equal channels times whole bytes per sample: 2
// channels of 24 bits give 2 * 3 = 6.
bool FormatMakesSense(const TWavInfo& info) {
    if (info.Channels == 0 || info.SampleRate == 0 || info.BlockAlign == 0)
        return false;
    if (info.FormatTag == 1 || info.FormatTag == 3) {
        if (info.BitsPerSample == 0 || info.BitsPerSample > 64)
            return false;
        const uint32_t frame = uint32_t(info.Channels) * ((info.BitsPerSample + 7u) / 8u);
        return frame == info.BlockAlign;
    }
    // Compressed formats are left to the decoder; they still need a byte rate.
    return info.ByteRate != 0;
}

} // namespace

bool ReadWavHeader(std::string_view head, uint64_t fileSize, TWavInfo& info) {
    info = TWavInfo{};
    if (head.size() < 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    size_t at = 12;
    // Chunks are word aligned; each header is an id and a 32-bit size.
    while (at <= head.size() && head.size() - at >= 8) {
        const std::string_view id = head.substr(at, 4);
        const uint64_t size = Le32(head, at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || head.size() - body < 16)
                return false;
            info.FormatTag = Le16(head, body);
            info.Channels = Le16(head, body + 2);
            info.SampleRate = Le32(head, body + 4);
            info.ByteRate = Le32(head, body + 8);
            info.BlockAlign = Le16(head, body + 12);
            info.BitsPerSample = Le16(head, body + 14);
            // The extensible format takes the tag from the start of its sub-format GUID, at offset
            // 24, when the chunk is long enough.
            if (info.FormatTag == 0xFFFE && size >= 40 && head.size() - body >= 40)
                info.FormatTag = Le16(head, body + 24); // the sub-format's tag
            if (!FormatMakesSense(info))
                return false;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return false;
            info.DataOffset = body;
            info.DataSize = size;
            // The declared data size is trimmed to what the file really holds after the chunk
            // header: size 10000, body 44 and a file of 5044 give 5000. A file size of 0 keeps the
            // declared size.
            if (fileSize > 0)
                info.DataSize = std::min<uint64_t>(size, fileSize > body ? fileSize - body : 0);
            // For PCM and float the byte rate is recomputed from rate and block size, so the
            // header's own value is ignored.
            if (info.FormatTag == 1 || info.FormatTag == 3)
                info.ByteRate = info.SampleRate * uint32_t(info.BlockAlign);
            return true;
        }
        // An odd chunk size is followed by one pad byte, so a 7-byte chunk at 12 moves the walk to
        // 12 + 8 + 7 + 1 = 28.
        const uint64_t next = uint64_t(body) + size + (size & 1);
        if (next > head.size())
            return false;
        at = size_t(next);
    }
    return false;
}

std::string PcmWavHeader(uint16_t channels, uint32_t sampleRate, uint32_t dataSize) {
    const uint32_t frameBytes = uint32_t{channels} * 2;
    std::string out = "RIFF";
    // The RIFF size counts everything after its own field: the 36 header bytes that follow plus
    // the samples.
    PutLe32(out, 36 + dataSize);
    out += "WAVEfmt ";
    PutLe32(out, 16);
    PutLe16(out, 1); // PCM
    PutLe16(out, channels);
    PutLe32(out, sampleRate);
    PutLe32(out, sampleRate * frameBytes);
    PutLe16(out, frameBytes);
    PutLe16(out, 16);
    out += "data";
    PutLe32(out, dataSize);
    return out;
}

std::string MakeToneWav(double hertz, int milliseconds, uint32_t sampleRate) {
    // Rounded up, so the sound lasts at least as long as asked.
    const uint32_t frames =
        uint32_t((uint64_t(std::max(0, milliseconds)) * sampleRate + 999) / 1000);
    std::string out = PcmWavHeader(1, sampleRate, frames * 2);
    out.reserve(out.size() + size_t(frames) * 2);
    // A frequency that is not positive, or at least half the sample rate, writes silence of the
    // same length.
    const bool audible = hertz > 0 && hertz < sampleRate / 2.0;
    // The sine plays at half scale and ramps linearly up and down over up to 5 ms at each end. A
    // tone shorter than 10 ms fades over half its length.
    const uint32_t fade = std::min<uint32_t>(frames / 2, sampleRate / 200); // 5 ms
    for (uint32_t i = 0; i < frames; ++i) {
        double v = 0;
        if (audible) {
            v = std::sin(2 * std::numbers::pi * hertz * i / sampleRate) * 0.5;
            const uint32_t edge = std::min(i, frames - 1 - i);
            if (edge < fade)
                v *= double(edge) / fade;
        }
        PutLe16(out, uint16_t(int16_t(std::lround(v * 32767))));
    }
    return out;
}

} // namespace qv
