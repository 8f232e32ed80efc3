// Cursor files made by the tests: a ".cur" holding one picture with its hot
// spot, and an ".ani" holding such cursors as its frames.
#pragma once

#include "common/ByteReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

using qv::PutLe16;
using qv::PutLe32;

// `picture` is what an icon entry holds: PNG bytes or a headerless BMP.
inline std::string CurBytes(const std::string& picture, int width, int height, int hotX, int hotY) {
    std::string out;
    PutLe16(out, 0);
    PutLe16(out, 2);
    PutLe16(out, 1);
    out += char(width & 0xFF);
    out += char(height & 0xFF);
    out += '\0';
    out += '\0';
    PutLe16(out, uint32_t(hotX));
    PutLe16(out, uint32_t(hotY));
    PutLe32(out, uint32_t(picture.size()));
    PutLe32(out, 22);
    return out + picture;
}

inline std::string Chunk(const std::string& id, const std::string& body) {
    std::string out = id;
    PutLe32(out, uint32_t(body.size()));
    out += body;
    if (body.size() & 1)
        out += '\0';
    return out;
}

inline std::string AniBytes(const std::vector<std::string>& frames) {
    std::string header(36, '\0'); // the "anih" record; its values do not matter here
    std::string list = "fram";
    for (const std::string& frame : frames)
        list += Chunk("icon", frame);
    const std::string body = "ACON" + Chunk("anih", header) + Chunk("LIST", list);
    return Chunk("RIFF", body);
}

} // namespace qvtest
