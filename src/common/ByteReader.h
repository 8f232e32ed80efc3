// Little-endian (and, for the formats that need it, big-endian) reads from
// a file held in memory, and the writes that build such files.
// The caller checks the bounds first, with Has().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline uint8_t Byte(std::string_view b, size_t i) {
    return static_cast<uint8_t>(b[i]);
}
inline uint32_t Le16(std::string_view b, size_t i) {
    return Byte(b, i) | uint32_t{Byte(b, i + 1)} << 8;
}
inline uint32_t Le32(std::string_view b, size_t i) {
    return Le16(b, i) | Le16(b, i + 2) << 16;
}
inline uint32_t Be16(std::string_view b, size_t i) {
    return uint32_t{Byte(b, i)} << 8 | Byte(b, i + 1);
}
inline uint32_t Be32(std::string_view b, size_t i) {
    return Be16(b, i) << 16 | Be16(b, i + 2);
}

// Appends the low 16 or all 32 bits of `v`, lowest byte first.
inline void PutLe16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutLe32(std::string& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// Appends all 32 bits of `v`, highest byte first.
inline void PutBe32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

struct TByteReader {
    std::string_view B;

    bool Has(uint64_t pos, uint64_t count) const {
        return pos <= B.size() && count <= B.size() - pos;
    }
    uint8_t U8(size_t i) const { return Byte(B, i); }
    uint32_t U16(size_t i) const { return Le16(B, i); }
    uint32_t U32(size_t i) const { return Le32(B, i); }
    int32_t S16(size_t i) const { return static_cast<int16_t>(U16(i)); }
    int32_t S32(size_t i) const { return static_cast<int32_t>(U32(i)); }
};

} // namespace qv
