// Builds the bytes of an appended store by hand, field by field, without the
// store writer, so the reader is checked against the layout itself.
#pragma once

#include <cstdint>
#include <string>
#include <zlib.h>

namespace qvtest {

inline std::string Zlib(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
}

class THandStore {
public:
    // `prefix` stands for the runtime the data is appended to.
    explicit THandStore(std::string prefix = "MZ fake runtime bytes") : File(std::move(prefix)) {}

    std::string File; // prefix and record data so far
    std::string Dir;  // directory so far

    static void U8(std::string& s, uint8_t v) { s += static_cast<char>(v); }
    static void U32(std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            U8(s, static_cast<uint8_t>(v >> (8 * i)));
    }
    static void Str(std::string& s, const std::string& v) {
        U8(s, static_cast<uint8_t>(v.size()));
        U8(s, static_cast<uint8_t>(v.size() >> 8));
        s += v;
    }

    // The header of a plain, normal publication.
    THandStore& NormalHeader() {
        U32(Dir, 0);  // reserved
        U8(Dir, 0);   // not a preview
        U8(Dir, 0);   // type normal
        U8(Dir, 0);   // not single instance
        U8(Dir, 0);   // no resolution change
        Str(Dir, ""); // no splash
        return *this;
    }

    // Appends data and a directory record for it; returns the data's offset.
    uint32_t Record(const std::string& name, uint8_t kind, const std::string& data,
                    bool compress = false) {
        uint32_t offset = static_cast<uint32_t>(File.size());
        std::string stored = compress ? Zlib(data) : data;
        File += stored;
        RawRecord(name, kind, compress ? static_cast<uint32_t>(data.size()) : 0, offset,
                  static_cast<uint32_t>(stored.size()));
        return offset;
    }

    void RawRecord(const std::string& name, uint8_t kind, uint32_t usize, uint32_t offset,
                   uint32_t ssize, uint32_t w = 0, uint32_t h = 0, uint8_t alpha = 0) {
        Str(Dir, name);
        U8(Dir, kind);
        U32(Dir, usize);
        U32(Dir, offset);
        U32(Dir, ssize);
        if (kind == 3) {
            U32(Dir, w);
            U32(Dir, h);
            U8(Dir, alpha);
        }
    }

    // The whole file: data, 213 bytes of anything, D, the zlib directory, T.
    std::string Finish() const { return FinishWith(Zlib(Dir), static_cast<uint32_t>(Dir.size())); }

    std::string FinishWith(const std::string& packedDir, uint32_t dirSize) const {
        std::string out = File;
        uint32_t trailer = static_cast<uint32_t>(out.size());
        for (int i = 0; i < 213; ++i)
            U8(out, static_cast<uint8_t>(i * 7 + 3)); // never read
        U32(out, dirSize);
        out += packedDir;
        U32(out, trailer);
        return out;
    }
};

} // namespace qvtest
