// Reads arbitrary bytes as the head of a wave file. What it accepts must
// describe samples inside the file.
#include "FuzzCheck.h"
#include "media/WavFile.h"

#include <cstdint>
#include <string_view>

using namespace qv;
using qvfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TWavInfo info;
    for (uint64_t fileSize : {uint64_t(size), uint64_t(0), uint64_t(size) / 2}) {
        if (!ReadWavHeader(bytes, fileSize, info))
            continue;
        Check(info.Channels > 0 && info.SampleRate > 0 && info.BlockAlign > 0);
        Check(info.DataOffset >= 20 && info.DataOffset <= size);
        if (fileSize > 0)
            Check(info.DataOffset + info.DataSize <= std::max<uint64_t>(fileSize, info.DataOffset));
        (void)info.LengthMs();
        (void)info.Frames();
    }
    return 0;
}
