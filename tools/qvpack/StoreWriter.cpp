/*
 * Produces the byte layout the embedded store reads. Add compresses each record and queues it with
 * an offset counted from the start of record data. Build then emits all record data, a fixed gap,
 * the directory's inflated size, the zlib-compressed directory and a trailing 32-bit offset.
 * Integers are little-endian and names carry a 16-bit length prefix. Build only reads state, so it
 * can be called again with a different prefix size.
 */
#include "StoreWriter.h"

#include <limits>
#include <stdexcept>
#include <zlib.h>

namespace qv {

// compressBound gives the worst-case output size; compress2 overwrites size with the real length,
// and out is then shrunk to it.
std::string ZlibCompress(const std::string& data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  level) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(size);
    return out;
}

namespace {

class TBytes {
public:
    std::string Out;
    void U8(uint8_t v) { Out += static_cast<char>(v); }
    // Little-endian: 0x1234 is written as 0x34 then 0x12; U32 likewise writes its low half first.
    void U16(uint16_t v) {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // A 16-bit length followed by the raw bytes, with no terminator.
    void Str(const std::string& s) {
        if (s.size() > 0xFFFF)
            throw std::length_error("name longer than 65535 bytes: " + s.substr(0, 60));
        U16(static_cast<uint16_t>(s.size()));
        Out += s;
    }
};

} // namespace

// Sizes are stored as int32, so data over INT32_MAX is rejected. Always keeps the compressed form
// even when it is larger; Auto keeps it only when strictly smaller; Never and empty data store the
// bytes raw. For example, 100 bytes that pack to 40 are stored as 40 with UncompressedSize 100.
// Raw records leave UncompressedSize at LibRec's default.
void TStoreWriter::Add(std::string name, uint8_t kind, std::string data, TCompression compression,
                       int32_t width, int32_t height, bool alpha) {
    TEntry e;
    e.Rec.Name = std::move(name);
    e.Rec.Kind = kind;
    e.Rec.Width = width;
    e.Rec.Height = height;
    e.Rec.Alpha = alpha;
    if (data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("file larger than 2 GB: " + e.Rec.Name);
    bool compress = compression == TCompression::Always;
    std::string packed;
    if (compression != TCompression::Never && !data.empty()) {
        packed = ZlibCompress(data);
        compress = compress || packed.size() < data.size();
    }
    if (compress) {
        e.Rec.UncompressedSize = static_cast<int32_t>(data.size());
        e.Data = std::move(packed);
    } else {
        e.Data = std::move(data);
    }
    e.Rec.StoredSize = static_cast<int32_t>(e.Data.size());
    e.Rec.Offset = static_cast<int32_t>(DataSize);
    DataSize += static_cast<int64_t>(e.Data.size());
    Records.push_back(std::move(e));
}

// A start page is written as marker 3 followed by the page; otherwise the preview byte goes in its
// place. The four folder strings follow only in those two cases, and packages skip the
// publication-type block entirely.
std::string TStoreWriter::Build(int64_t prefixSize) const {
    TBytes dir;
    dir.U32(Header.Reserved);
    if (Header.HasStartPage) {
        dir.U8(3);
        dir.U32(Header.StartPage);
    } else {
        dir.U8(Header.PreviewByte);
    }
    if (Header.HasStartPage || Header.PreviewByte != 0) {
        dir.Str(Header.DebuggerFolder);
        dir.Str(Header.FunctionFolder);
        dir.Str(Header.ResourceFolder);
        dir.Str(Header.IconFile);
    }
    if (!Header.IsPackage) {
        dir.U8(Header.PubType);
        dir.U8(Header.SingleInstance ? 1 : 0);
        if (Header.PubType == kPubNormal) {
            dir.U8(Header.ChangeResolution ? 1 : 0);
            if (Header.ChangeResolution) {
                dir.U32(Header.ScreenWidth);
                dir.U32(Header.ScreenHeight);
                dir.U8(Header.ColorDepth);
            }
        }
        dir.Str(Header.SplashPicture);
        if (Header.PubType == kPubScreenSaver)
            dir.Str(Header.SaverPreviewPicture);
    }
    // end is the absolute offset where the gap starts. The check covers the gap too, since that
    // offset is written as a 32-bit trailer.
    const int64_t end = prefixSize + DataSize;
    if (end + kDirectoryGap > std::numeric_limits<int32_t>::max())
        throw std::length_error("publication larger than 2 GB");
    for (const TEntry& e : Records) {
        dir.Str(e.Rec.Name);
        dir.U8(e.Rec.Kind);
        dir.U32(static_cast<uint32_t>(e.Rec.UncompressedSize));
        // Absolute offset: the prefix size plus the record's offset within the record data.
        dir.U32(static_cast<uint32_t>(prefixSize + e.Rec.Offset));
        dir.U32(static_cast<uint32_t>(e.Rec.StoredSize));
        if (e.Rec.Kind == kKindPicture) {
            dir.U32(static_cast<uint32_t>(e.Rec.Width));
            dir.U32(static_cast<uint32_t>(e.Rec.Height));
            dir.U8(e.Rec.Alpha ? 1 : 0);
        }
    }

    TBytes out;
    out.Out.reserve(static_cast<size_t>(DataSize) + dir.Out.size() + 512);
    for (const TEntry& e : Records)
        out.Out += e.Data;
    // The gap before the directory block is never read; it names the format.
    std::string gap = "Quarvel publication data";
    // The gap is padded with zeros to kDirectoryGap bytes. With a 1000-byte prefix and 500 bytes
    // of records, T is 1500 and the gap runs from 1500 to 1712.
    gap.resize(kDirectoryGap, '\0');
    out.Out += gap;
    // The directory's size before compression, which the reader needs in order to inflate it.
    out.U32(static_cast<uint32_t>(dir.Out.size()));
    out.Out += ZlibCompress(dir.Out);
    out.U32(static_cast<uint32_t>(end)); // T: the directory block is at T + 213
    return out.Out;
}

} // namespace qv
