// RIFF wave files: reading the header that decides whether a file can be
// played and how long it lasts, and writing the short PCM sounds the beep
// commands generate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct TWavInfo {
    uint16_t FormatTag = 0; // 1 PCM, 3 IEEE float, others compressed
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint32_t ByteRate = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint64_t DataOffset = 0; // where the samples start in the file
    uint64_t DataSize = 0;   // clipped to what the file holds when that is known

    // Sample frames and the length in milliseconds.
    uint64_t Frames() const { return BlockAlign ? DataSize / BlockAlign : 0; }
    uint64_t LengthMs() const { return MsAt(DataSize); }
    // The time `bytes` of samples take, to the nearest millisecond: a sound
    // one frame short of a whole millisecond still lasts that millisecond.
    uint64_t MsAt(uint64_t bytes) const {
        return ByteRate ? (bytes * 1000 + ByteRate / 2) / ByteRate : 0;
    }
};

// How many leading bytes ReadWavHeader needs at most: chunks before the
// samples beyond this are not looked for.
constexpr size_t kWavHeaderLimit = 64 * 1024;

// Reads the header from the first bytes of a file (`fileSize` the whole
// file's size, or 0 when unknown). False when the bytes are not a wave file
// whose samples can be played: no RIFF/WAVE signature, no "fmt " chunk
// before the "data" chunk, or a format that makes no sense (no channels, no
// rate, a block size that does not fit the sample size).
bool ReadWavHeader(std::string_view head, uint64_t fileSize, TWavInfo& info);

// The 44-byte header of a 16-bit PCM wave file with `channels` channels at
// `sampleRate`, followed by `dataSize` bytes of samples.
std::string PcmWavHeader(uint16_t channels, uint32_t sampleRate, uint32_t dataSize);

// A complete 16-bit mono PCM wave file holding a sine of `hertz` for
// `milliseconds`, faded in and out over a few milliseconds so that it does
// not click. Frequencies at or above half the rate give silence.
std::string MakeToneWav(double hertz, int milliseconds, uint32_t sampleRate = 22050);

} // namespace qv
