/*
 * Turns cursor, animated-cursor and icon bytes into one picture with a hot spot. ReadCursorFile
 * sends RIFF data to the animated walk and anything else to ReadDirectory. The walk hands its
 * first icon frame to ReadDirectory. ReadDirectory picks the largest entry whose data lies inside
 * the bytes and rewraps it as a one-entry icon file.
 */
#include "platform/CursorFile.h"

#include "common/ByteReader.h"
#include "imaging/IconDirectory.h"

namespace qv {

namespace {

// An icon or cursor directory: the largest picture, as a one-entry icon.
std::optional<TCursorFile> ReadDirectory(std::string_view b) {
    const std::optional<TIconDirectory> dir = ReadIconDirectory(b);
    if (!dir)
        return std::nullopt;
    const TIconEntry* best = nullptr;
    for (const TIconEntry& entry : dir->Entries)
        if (entry.DataWithin(b.size()) && (!best || entry.Area() > best->Area()))
            best = &entry;
    if (!best)
        return std::nullopt;
    TCursorFile cursor;
    // Only a cursor directory has a hot spot, kept in the planes and bit-count fields; an icon
    // keeps 0,0.
    if (dir->Type == kIconDirectoryCursor) {
        cursor.HotspotX = static_cast<int32_t>(best->Planes);
        cursor.HotspotY = static_cast<int32_t>(best->BitCount);
    }
    std::string& out = cursor.IconBytes;
    PutLe16(out, 0);
    PutLe16(out, kIconDirectoryIcon);
    PutLe16(out, 1);
    out.append(b.substr(best->At, 4)); // width, height, colours, reserved
    PutLe16(out, 1);                   // planes
    PutLe16(out, 0);                   // bit count: taken from the picture
    PutLe32(out, best->Size);
    // The picture's offset is just past the new header and its single entry, where its bytes are
    // appended next.
    PutLe32(out, kIconDirectorySize + kIconEntrySize);
    out.append(b.substr(best->Offset, best->Size));
    return cursor;
}

// The first "icon" chunk of the "fram" list of a RIFF "ACON" file.
std::optional<TCursorFile> ReadAnimated(std::string_view b) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "ACON")
        return std::nullopt;
    std::string_view chunks = b.substr(12);
    while (chunks.size() >= 8) {
        const std::string_view id = chunks.substr(0, 4);
        const uint32_t size = Le32(chunks, 4);
        // A chunk size larger than what remains fails the whole read rather than being clipped.
        if (size > chunks.size() - 8)
            return std::nullopt;
        const std::string_view body = chunks.substr(8, size);
        if (id == "LIST" && body.size() >= 4 && body.substr(0, 4) == "fram") {
            std::string_view frames = body.substr(4);
            while (frames.size() >= 8) {
                const uint32_t frameSize = Le32(frames, 4);
                if (frameSize > frames.size() - 8)
                    return std::nullopt;
                // Only the first icon frame is read; a bad first frame is not replaced by a later
                // one.
                if (frames.substr(0, 4) == "icon")
                    return ReadDirectory(frames.substr(8, frameSize));
                // Chunks are padded to an even length, so a 5-byte body takes 8 + 5 + 1 = 14
                // bytes.
                const size_t step = 8 + size_t{frameSize} + (frameSize & 1);
                if (step > frames.size())
                    break;
                frames.remove_prefix(step);
            }
            return std::nullopt;
        }
        const size_t step = 8 + size_t{size} + (size & 1);
        if (step > chunks.size())
            break;
        chunks.remove_prefix(step);
    }
    return std::nullopt;
}

} // namespace

std::optional<TCursorFile> ReadCursorFile(std::string_view bytes) {
    if (bytes.substr(0, 4) == "RIFF")
        return ReadAnimated(bytes);
    return ReadDirectory(bytes);
}

} // namespace qv
