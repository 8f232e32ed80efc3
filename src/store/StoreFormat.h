// Layout of the data appended to a runtime: shared by the reader and the writer.
//
//   ... record data ...
//   [213 bytes before the directory block; never read]
//   u32 D                 the directory's size after inflating
//   zlib stream           the directory (header, then records)
//   u32 T                 the directory block starts at T + 213
//
// Integers are little-endian; a string is a u16 byte count and its bytes.
#pragma once

#include <cstdint>

namespace qv {

constexpr int64_t kDirectoryGap = 213;
constexpr int64_t kTrailerSize = 4;

// Record kinds.
enum : uint8_t {
    kKindDefinition = 1,
    kKindData = 2, // any other file the compiler embeds; no special handling
    kKindPicture = 3,
    kKindSound = 4,
    kKindFont = 6,
    kKindTextResource = 8,
    kKindPlugin = 10,
    kKindPluginSupport = 11,
    kKindProgram = 13,
    kKindPluginAlt = 16,
};

// Publication types of the directory header.
enum : uint8_t { kPubNormal = 0, kPubScreenSaver = 1, kPubTray = 2 };

// Bits of "EXTRACTOP=".
enum : int {
    kExtractPubDir = 1,
    kExtractWindowsDir = 2,
    kExtractTempDir = 4,
    kExtractCustomDir = 8,
    kExtractHidden = 64,
    kExtractDeleteAtClose = 128,
};
constexpr int kDefaultExtractOp = 132;

// The name of the definition record.
constexpr const char* kDefinitionName = "RUNTIME.PUB";

// zlib never inflates more than about 1032 bytes from one input byte; a
// size claimed beyond that cannot be true and is refused before allocating.
constexpr int64_t kMaxInflateRatio = 1032;

} // namespace qv
