#include "platform/CursorFile.h"

namespace qv {

namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;

uint32_t Le16(std::string_view b, size_t at) {
    return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}

uint32_t Le32(std::string_view b, size_t at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

void Put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// An icon or cursor directory: the largest picture, as a one-entry icon.
std::optional<TCursorFile> ReadDirectory(std::string_view b) {
    if (b.size() < kDirectorySize || Le16(b, 0) != 0)
        return std::nullopt;
    const uint32_t type = Le16(b, 2);
    if (type != 1 && type != 2)
        return std::nullopt;
    const uint32_t count = Le16(b, 4);
    size_t best = 0;
    uint64_t bestArea = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = kDirectorySize + size_t{i} * kEntrySize;
        if (e + kEntrySize > b.size())
            break;
        const uint64_t w = uint8_t(b[e]) ? uint8_t(b[e]) : 256;
        const uint64_t h = uint8_t(b[e + 1]) ? uint8_t(b[e + 1]) : 256;
        const uint32_t size = Le32(b, e + 8);
        const uint32_t offset = Le32(b, e + 12);
        if (offset > b.size() || size > b.size() - offset || size == 0)
            continue;
        if (best == 0 || w * h > bestArea) {
            best = e;
            bestArea = w * h;
        }
    }
    if (best == 0)
        return std::nullopt;
    TCursorFile cursor;
    if (type == 2) {
        cursor.HotspotX = static_cast<int32_t>(Le16(b, best + 4));
        cursor.HotspotY = static_cast<int32_t>(Le16(b, best + 6));
    }
    const uint32_t size = Le32(b, best + 8);
    const uint32_t offset = Le32(b, best + 12);
    std::string& out = cursor.IconBytes;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    out.append(b.substr(best, 4)); // width, height, colours, reserved
    Put16(out, 1);                 // planes
    Put16(out, 0);                 // bit count: taken from the picture
    Put32(out, size);
    Put32(out, kDirectorySize + kEntrySize);
    out.append(b.substr(offset, size));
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
        if (size > chunks.size() - 8)
            return std::nullopt;
        const std::string_view body = chunks.substr(8, size);
        if (id == "LIST" && body.size() >= 4 && body.substr(0, 4) == "fram") {
            std::string_view frames = body.substr(4);
            while (frames.size() >= 8) {
                const uint32_t frameSize = Le32(frames, 4);
                if (frameSize > frames.size() - 8)
                    return std::nullopt;
                if (frames.substr(0, 4) == "icon")
                    return ReadDirectory(frames.substr(8, frameSize));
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
