// The picture cache: decoded pictures kept by name, most recently used
// first, so a picture shown on many pages is decoded once; and for each, the
// region of its non-transparent pixels per colour and size, which objects,
// cartoons and shaped windows use as a mask.
#pragma once

#include "common/ColorRef.h"
#include "imaging/ImageLib.h"
#include "system/FileSource.h"
#include "system/FileStamp.h"

#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One row's run of pixels that are not of the transparent colour: [Left, Right).
struct TRegionRun {
    int32_t Y = 0;
    int32_t Left = 0;
    int32_t Right = 0;
};

// The runs, row by row from the top. The ui unites them into a QRegion in
// batches (a few thousand rectangles at a time keeps each union small).
struct TPictureRegion {
    std::vector<TRegionRun> Runs;
};

uint32_t DefaultTransparentColor(const TQVBitmap& bitmap);

// The region of the bitmap's pixels that are not of `transparentColor`
// (kDefaultTransparentColor allowed); nothing for an empty bitmap.
std::optional<TPictureRegion> PictureRegion(const TQVBitmap& bitmap, uint32_t transparentColor);

struct TCachedPicture {
    bool Ok = false;
    TPicture* Picture = nullptr;            // owned by the cache
    const TPictureRegion* Region = nullptr; // owned by the cache; none when null
};

// How many times smaller (1, 2, 4 or 8) a picture of `natural` size may be
// decoded when it is only ever drawn at `drawn` size: the most that still
// leaves it at least that large each way.
int PictureReduction(int32_t naturalWidth, int32_t naturalHeight, int32_t drawnWidth,
                     int32_t drawnHeight);

struct TPictureProbe {
    bool Found = false;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Alpha = false;
};

class TPictureCache {
public:
    static constexpr int kDefaultCapacity = 30;

    explicit TPictureCache(IFileSource* source = nullptr) : Source(source) {}
    void SetSource(IFileSource* source) { Source = source; }

    // The picture of that name: from `stream` when given (by signature), else
    // from the embedded store, else from the disk file (by extension; the
    // placeholder when that fails). Width and height -1 mean the natural size.
    // A picture marked in use is never evicted until released. A
    // `reduction` above 1 asks for the copy decoded that many times smaller
    // (see PictureReduction), kept apart from the whole picture.
    TCachedPicture GetCachedPicture(std::string_view name, std::optional<std::string_view> stream,
                                    bool markInUse, int32_t width, int32_t height,
                                    uint32_t transparentColor, int reduction = 1);
    // Starts decoding the picture on a worker thread, so that a later
    // GetCachedPicture finds it ready (or waits for the rest of the work).
    // Nothing happens when it is already held or being decoded.
    void PrefetchPicture(std::string_view name, int reduction = 1);
    void ReleaseCachedPicture(const TPicture* picture);
    // A new capacity (clamped to 1..100) empties the cache; the same one keeps
    // it. Pictures in use stay valid until released, but are no longer found.
    void SetPictureCacheSize(int capacity);
    // Frees every picture, held ones too: their users are gone by then.
    void ClearPictureCache();
    TPictureProbe ProbePicture(std::string_view name);

    int Capacity() const { return Capacity_; }
    size_t Count() const { return Entries.size(); }
    // How many pictures were decoded so far.
    uint64_t Loads() const { return Loads_; }

private:
    struct TEntry {
        std::string Name;
        int Reduction = 1;
        std::unique_ptr<TPicture> Picture;
        // The decode a worker is doing for it; Picture is set once it is taken.
        std::future<std::unique_ptr<TPicture>> Pending;
        int32_t RegionWidth = 0;
        int32_t RegionHeight = 0;
        uint32_t RegionColor = 0;
        std::string HostPath;            // the disk file it came from, if it did
        std::optional<TFileStamp> Stamp; // that file as it was read, if it was
        std::optional<TPictureRegion> Region;
        bool HasAlpha = false;
        bool InUse = false;
    };
    using TEntries = std::list<TEntry>;

    TEntries::iterator Find(std::string_view name, int reduction);
    TEntries::iterator Drop(TEntries::iterator it);
    bool EvictOne();
    TEntries::iterator NewEntry(std::string_view name, int reduction);
    void Load(TEntry& entry, std::optional<std::string_view> stream);
    bool Finish(TEntry& entry);
    const TPictureRegion* Region(TEntry& entry, int32_t width, int32_t height, uint32_t colour);

    IFileSource* Source = nullptr;
    TEntries Entries; // most recently used first
    TEntries Retired; // dropped while in use: kept until released
    int Capacity_ = kDefaultCapacity;
    uint64_t Loads_ = 0;
};

// The cache the ui uses: the one the process's services installed, else a
// process-wide default; emptied when the main window ends.
TPictureCache& PictureCache();
// Makes `cache` the current one (null: the default) and returns the one that
// was current.
TPictureCache* InstallPictureCache(TPictureCache* cache);

} // namespace qv
