/*
 * Chooses a picture's decoder from a file name's extension or from the leading bytes of an
 * embedded picture, and answers kUnknown when nothing matches. The signature tests run in a fixed
 * order and the first match wins. Each test first checks a minimum length, so no read passes the
 * end of the bytes. The icon test walks every directory entry.
 */
#include "imaging/PictureFormat.h"
#include "common/ByteReader.h"
#include "common/TextUtils.h"
#include "common/WinPathNames.h"

#include <cstdint>
#include <string>

namespace qv {

namespace {

// The first `count` bytes read as a C string: they stop at a zero byte.
std::string_view AsText(std::string_view b, size_t count) {
    // Cutting at the first zero byte lets a zero-padded field compare equal to its text, and a
    // buffer shorter than `count` just gives fewer bytes.
    std::string_view head = b.substr(0, count);
    return head.substr(0, head.find('\0'));
}

// An icon directory: reserved 0, type 1, a count, then 16-byte entries whose
// reserved byte is 0, whose data size is not 0 and whose data does not start
// inside the directory read so far.
bool IsIconDirectory(std::string_view b) {
    // More than 22 bytes means the 6-byte header plus at least one 16-byte entry.
    if (b.size() <= 22 || Le16(b, 0) != 0 || Le16(b, 2) != 1)
        return false;
    const uint32_t count = Le16(b, 4);
    if (count == 0)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 6 + size_t{i} * 16;
        if (entry + 16 > b.size())
            return false;
        // In an entry, byte 3 is the reserved byte, bytes 8..11 are the data size and bytes 12..15
        // are the data offset; an offset below entry + 16 would point back into entries already
        // checked.
        if (Byte(b, entry + 3) != 0 || Le32(b, entry + 8) == 0 || Le32(b, entry + 12) < entry + 16)
            return false;
    }
    return true;
}

} // namespace

TPictureFormat FormatByExtension(std::string_view fileName) {
    const std::string ext = ExtractFileExt(fileName);
    struct TExt {
        const char* Text;
        TPictureFormat Format;
    };
    static constexpr TExt kExtensions[] = {
        {".jpg", TPictureFormat::kJpeg}, {".jpeg", TPictureFormat::kJpeg},
        {".jpe", TPictureFormat::kJpeg}, {".pcx", TPictureFormat::kPcx},
        {".png", TPictureFormat::kPng},  {".gif", TPictureFormat::kGif},
        {".tif", TPictureFormat::kTiff}, {".tiff", TPictureFormat::kTiff},
        {".wmf", TPictureFormat::kWmf},  {".emf", TPictureFormat::kWmf},
        {".ico", TPictureFormat::kIcon}, {".bmp", TPictureFormat::kBmp},
    };
    // The extension is compared with its dot and without case, so "PHOTO.JPG" gives kJpeg.
    for (const TExt& e : kExtensions)
        if (SameTextAscii(ext, e.Text))
            return e.Format;
    return TPictureFormat::kUnknown;
}

TPictureFormat FormatBySignature(std::string_view b) {
    const size_t n = b.size();
    if (n >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF")
        return TPictureFormat::kJpeg;
    if (n > 12 && AsText(b, 5) == "JFIF")
        return TPictureFormat::kJpeg;
    if (n > 13 && b.substr(0, 3) == "GIF")
        return TPictureFormat::kGif;
    if (n > 14 && b.substr(0, 2) == "BM")
        return TPictureFormat::kBmp;
    if (n > 12 && AsText(b, 5) == "TIFF")
        return TPictureFormat::kTiff;
    // Only two bytes are checked, so any data that begins with these letters and failed every
    // earlier test goes to TIFF.
    if (n > 8 && (b.substr(0, 2) == "II" || b.substr(0, 2) == "MM"))
        return TPictureFormat::kTiff;
    if (n > 8 && b.substr(0, 4) == "\x89PNG")
        return TPictureFormat::kPng;
    // More than 128 bytes (a PCX header's size) are required, and byte 1 is taken as a version no
    // higher than 5.
    if (n > 128 && Byte(b, 0) == 0x0A && Byte(b, 1) <= 5)
        return TPictureFormat::kPcx;
    if (n > 12 && AsText(b, 5) == "PCX2")
        return TPictureFormat::kPcx;
    if (n > 4 && AsText(b, 4) == "PCX")
        return TPictureFormat::kPcx;
    if (IsIconDirectory(b))
        return TPictureFormat::kIcon;
    // A first record type of 1 together with the fixed value at offset 40 is taken as an enhanced
    // metafile; this test runs before the plain metafile one.
    if (n > 100 && Le32(b, 0) == 1 && Le32(b, 40) == 0x464D4520)
        return TPictureFormat::kEmf;
    if (n > 22 && Le32(b, 0) == 0x9AC6CDD7)
        return TPictureFormat::kWmf;
    return TPictureFormat::kUnknown;
}

} // namespace qv
