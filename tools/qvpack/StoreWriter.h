// Lays out the data that the store reads: record data, the 213 bytes before
// the directory block, the inflated size, the zlib directory and the trailer.
#pragma once

#include "store/EmbeddedStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

enum class TCompression { Auto, Always, Never };

class TStoreWriter {
public:
    explicit TStoreWriter(TStoreHeader header = {}) : Header(std::move(header)) {}

    // Adds a record; with Auto the data is compressed only when that makes
    // it smaller. Width, height and alpha are written for pictures only.
    void Add(std::string name, uint8_t kind, std::string data,
             TCompression compression = TCompression::Auto, int32_t width = 0, int32_t height = 0,
             bool alpha = false);

    // The bytes to append to a file of `prefixSize` bytes (offsets in the
    // directory are absolute). Throws std::length_error when a name or the
    // data does not fit the layout.
    std::string Build(int64_t prefixSize) const;

    struct TEntry {
        LibRec Rec;       // Offset is relative to the first record's data here
        std::string Data; // as stored
    };
    const std::vector<TEntry>& Entries() const { return Records; }

private:
    TStoreHeader Header;
    std::vector<TEntry> Records;
    int64_t DataSize = 0;
};

// zlib-compresses a buffer (one RFC 1950 stream).
std::string ZlibCompress(const std::string& data, int level = 9);

} // namespace qv
