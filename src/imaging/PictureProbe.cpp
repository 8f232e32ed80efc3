/*
 * Reads width, height and an alpha hint from the header fields of PNG, GIF, BMP, JPEG, icon and
 * run-length PCX data, testing for them in that order. Anything else gives an info whose Known is
 * false.
 */
#include "imaging/PictureProbe.h"
#include "common/ByteReader.h"

#include <cstdlib>

namespace qv {

namespace {

// The arguments are 64-bit so the PCX subtraction below cannot wrap before it is narrowed to
// int32.
TPictureInfo Sized(int64_t w, int64_t h, bool alpha = false) {
    TPictureInfo info;
    info.Known = true;
    info.Width = static_cast<int32_t>(w);
    info.Height = static_cast<int32_t>(h);
    info.Alpha = alpha;
    return info;
}

TPictureInfo ProbeJpeg(std::string_view b) {
    size_t i = 2;
    while (i + 9 < b.size()) {
        if (static_cast<uint8_t>(b[i]) != 0xFF) {
            ++i;
            continue;
        }
        uint8_t marker = static_cast<uint8_t>(b[i + 1]);
        // Fill bytes are stepped over, and so are the markers that carry no length field (0x01,
        // restart, start and end of image).
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            i += marker == 0xFF ? 1 : 2;
            continue;
        }
        // These are the start-of-frame markers, leaving out the three codes in that range that are
        // not frames. A frame header holds the height at +5 and the width at +7.
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
            return Sized(Be16(b, i + 7), Be16(b, i + 5));
        // Other segments are skipped by their length, which counts its own two bytes.
        i += 2 + Be16(b, i + 2);
    }
    return {};
}

} // namespace

TPictureInfo ProbePicture(std::string_view b) {
    if (b.size() >= 26 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n") {
        uint8_t colourType = static_cast<uint8_t>(b[25]);
        bool alpha = colourType == 4 || colourType == 6;
        return Sized(Be32(b, 16), Be32(b, 20), alpha);
    }
    if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
        return Sized(Le16(b, 6), Le16(b, 8));
    if (b.size() >= 26 && b.substr(0, 2) == "BM") {
        uint32_t headerSize = Le32(b, 14);
        if (headerSize == 12)
            return Sized(Le16(b, 18), Le16(b, 20));
        auto height = static_cast<int32_t>(Le32(b, 22));
        return Sized(static_cast<int32_t>(Le32(b, 18)), std::llabs(height));
    }
    if (b.size() >= 4 && b.substr(0, 3) == "\xFF\xD8\xFF")
        return ProbeJpeg(b);
    if (b.size() >= 22 && Le16(b, 0) == 0 && Le16(b, 2) == 1 && Le16(b, 4) > 0) {
        uint32_t w = static_cast<uint8_t>(b[6]);
        uint32_t h = static_cast<uint8_t>(b[7]);
        // Only the first directory entry is read. A size byte of 0 stands for 256, and a depth of
        // 32 bits is taken as alpha.
        return Sized(w ? w : 256, h ? h : 256, Le16(b, 12) == 32);
    }
    if (b.size() >= 12 && static_cast<uint8_t>(b[0]) == 0x0A && static_cast<uint8_t>(b[2]) == 1)
        return Sized(int64_t(Le16(b, 8)) - Le16(b, 4) + 1, int64_t(Le16(b, 10)) - Le16(b, 6) + 1);
    return {};
}

} // namespace qv
