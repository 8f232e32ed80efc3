/*
 * Keeps decoded pictures in a most-recently-used list keyed by name (compared with SameTextLocale)
 * and reduction factor. GetCachedPicture finds or loads an entry, moves it to the front and builds
 * a cached region of non-transparent pixels. PrefetchPicture starts a decode on a worker whose
 * result waits in Pending until Finish takes it. EvictOne removes from the back, skipping InUse
 * entries; dropped in-use entries move to Retired and stay alive until ReleaseCachedPicture.
 */
#include "imaging/PictureCache.h"

#include "common/ServiceSlot.h"

#include "common/TextUtils.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace qv {

// Mono and empty bitmaps use white; otherwise the bottom-left pixel decides the transparent
// colour.
uint32_t DefaultTransparentColor(const TQVBitmap& bitmap) {
    if (bitmap.Empty() || bitmap.Format() == TQVBitmap::TFormat::kMono)
        return 0xFFFFFF;
    return bitmap.Pixel(0, bitmap.Height() - 1);
}

// Collects per row half-open runs [start, x) of pixels differing from colour; x goes one past the
// width so a run touching the right edge is closed. A row transparent, solid, solid, transparent,
// solid gives runs 1..3 and 4..5.
std::optional<TPictureRegion> PictureRegion(const TQVBitmap& bitmap, uint32_t colour) {
    if (bitmap.Empty())
        return std::nullopt;
    if (colour == kDefaultTransparentColor)
        colour = DefaultTransparentColor(bitmap);
    colour &= 0xFFFFFF;
    const bool rgb = bitmap.Format() == TQVBitmap::TFormat::kRgb888;
    const uint8_t r = static_cast<uint8_t>(colour >> 16);
    const uint8_t g = static_cast<uint8_t>(colour >> 8);
    const uint8_t b = static_cast<uint8_t>(colour);
    TPictureRegion region;
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        int32_t start = -1;
        for (int32_t x = 0; x <= bitmap.Width(); ++x) {
            bool solid = false;
            if (x < bitmap.Width()) {
                if (rgb) {
                    const uint8_t* p = row + size_t(x) * 3;
                    solid = p[0] != r || p[1] != g || p[2] != b;
                } else {
                    solid = bitmap.Pixel(x, y) != colour;
                }
            }
            if (solid && start < 0)
                start = x;
            if (!solid && start >= 0) {
                region.Runs.push_back({y, start, x});
                start = -1;
            }
        }
    }
    return region;
}

// Picks the largest of 8, 4 or 2 whose rounded-up reduced size still covers the drawn size, else
// 1: 1000x800 drawn at 200x150 fails at 8 (125 < 200) and takes 4 (250, 200).
int PictureReduction(int32_t naturalWidth, int32_t naturalHeight, int32_t drawnWidth,
                     int32_t drawnHeight) {
    if (drawnWidth <= 0 || drawnHeight <= 0)
        return 1;
    for (int k = 8; k > 1; k /= 2)
        if ((naturalWidth + k - 1) / k >= drawnWidth && (naturalHeight + k - 1) / k >= drawnHeight)
            return k;
    return 1;
}

TPictureCache::TEntries::iterator TPictureCache::Find(std::string_view name, int reduction) {
    for (auto it = Entries.begin(); it != Entries.end();) {
        if (it->Reduction != reduction || !SameTextLocale(it->Name, name)) {
            ++it;
            continue;
        }
        // A disk file changed (or gone) since it was read is read again.
        if (it->Stamp && TFileStamp::OfPath(it->HostPath) != it->Stamp) {
            // Drop returns the next entry, so the search goes on past the dropped one.
            it = Drop(it);
            continue;
        }
        return it;
    }
    return Entries.end();
}

// A picture its user still holds outlives its entry until it is released.
TPictureCache::TEntries::iterator TPictureCache::Drop(TEntries::iterator it) {
    // next is taken first because splice moves it into Retired; the spliced element keeps its
    // address for whoever holds its picture.
    const auto next = std::next(it);
    if (it->InUse)
        Retired.splice(Retired.end(), Entries, it);
    else
        Entries.erase(it);
    return next;
}

void TPictureCache::ClearPictureCache() {
    Entries.clear();
    Retired.clear();
}

// Removes the idle entry nearest the back, the least recently used; std::next(it).base() turns the
// reverse iterator into a forward one for that same element. False when every entry is in use.
bool TPictureCache::EvictOne() {
    for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
        if (!it->InUse) {
            Entries.erase(std::next(it).base());
            return true;
        }
    return false;
}

TPictureCache::TEntries::iterator TPictureCache::NewEntry(std::string_view name, int reduction) {
    Entries.push_front({});
    auto it = Entries.begin();
    it->Name = name;
    it->Reduction = reduction;
    return it;
}

// Sources are tried in order: the given stream, the embedded copy Source loads (return 0), then
// the host file, whose stamp lets Find notice later changes.
void TPictureCache::Load(TEntry& entry, std::optional<std::string_view> stream) {
    ++Loads_;
    entry.Picture = std::make_unique<TPicture>();
    TPicture& picture = *entry.Picture;
    std::string bytes;
    if (stream) {
        picture.LoadPictureStream(*stream, entry.Reduction);
    } else if (Source && Source->LoadEmbeddedToMemory(entry.Name, bytes) == 0) {
        picture.LoadPictureStream(bytes, entry.Reduction);
    } else {
        entry.HostPath = Source ? Source->HostPath(entry.Name) : entry.Name;
        picture.LoadPictureFile(entry.HostPath, entry.Reduction);
        entry.Stamp = TFileStamp::OfPath(entry.HostPath);
    }
    Finish(entry);
}

// Takes the picture a worker decoded, waiting for it when it is not done
// yet; false when the worker left it to the caller.
bool TPictureCache::Finish(TEntry& entry) {
    // get waits for the worker and leaves Pending invalid, so a second Finish skips straight to
    // the check.
    if (entry.Pending.valid())
        entry.Picture = entry.Pending.get();
    if (!entry.Picture)
        return false;
    entry.HasAlpha = entry.Picture->Alpha().has_value();
    return true;
}

void TPictureCache::PrefetchPicture(std::string_view name, int reduction) {
    if (name.empty() || Find(name, reduction) != Entries.end())
        return;
    // Only finding the file happens here; reading, unpacking and decoding,
    // which touch nothing shared, run on the worker.
    TEmbeddedLoader loader = Source ? Source->EmbeddedLoader(name) : TEmbeddedLoader{};
    std::string hostPath;
    if (!loader) {
        hostPath = Source ? Source->HostPath(name) : std::string(name);
        std::error_code error;
        if (!std::filesystem::is_regular_file(hostPath, error))
            return;
    }
    // Metafiles are never prefetched; GetCachedPicture loads them itself.
    if (IsMetafileFormat(FormatByExtension(hostPath.empty() ? name : hostPath)))
        return;
    // When full, one idle entry is evicted; if all are in use nothing is prefetched.
    if (Entries.size() >= static_cast<size_t>(Capacity_) && !EvictOne())
        return;
    auto it = NewEntry(name, reduction);
    ++Loads_;
    if (!hostPath.empty()) {
        it->HostPath = hostPath;
        it->Stamp = TFileStamp::OfPath(hostPath);
    }
    it->Pending = std::async(
        std::launch::async,
        [loader = std::move(loader), hostPath, reduction]() -> std::unique_ptr<TPicture> {
            auto picture = std::make_unique<TPicture>();
            if (!loader) {
                picture->LoadPictureFile(hostPath, reduction);
                return picture;
            }
            std::string bytes;
            if (loader(bytes) != 0 || IsMetafileFormat(FormatBySignature(bytes)))
                return nullptr;
            picture->LoadPictureStream(bytes, reduction);
            return picture;
        });
}

TCachedPicture TPictureCache::GetCachedPicture(std::string_view name,
                                               std::optional<std::string_view> stream,
                                               bool markInUse, int32_t width, int32_t height,
                                               uint32_t transparentColor, int reduction) {
    TCachedPicture result;
    if (name.empty())
        return result;
    auto it = Find(name, reduction);
    if (it != Entries.end() && it->Pending.valid()) {
        // A prefetched picture that gave nothing is read again below.
        if (!Finish(*it) || it->Picture->Bitmap().Empty()) {
            Entries.erase(it);
            it = Entries.end();
        }
    }
    if (it == Entries.end()) {
        if (Entries.size() >= static_cast<size_t>(Capacity_))
            EvictOne();
        // An empty bitmap counts as a failed load: the entry goes, one idle entry is evicted and
        // loading repeats until it succeeds or nothing is left to evict, leaving Ok false.
        for (;;) {
            it = NewEntry(name, reduction);
            Load(*it, stream);
            if (!it->Picture->Bitmap().Empty())
                break;
            // Nothing decoded (memory ran out): make room and try once more.
            Entries.erase(it);
            if (!EvictOne())
                return result;
        }
    } else if (it != Entries.begin()) {
        Entries.splice(Entries.begin(), Entries, it);
    }
    TEntry& entry = *it;
    if (width == -1)
        width = entry.Picture->Width();
    if (height == -1)
        height = entry.Picture->Height();
    result.Region = Region(entry, width, height, transparentColor);
    if (!entry.InUse)
        entry.InUse = markInUse;
    result.Picture = entry.Picture.get();
    result.Ok = true;
    return result;
}

const TPictureRegion* TPictureCache::Region(TEntry& entry, int32_t width, int32_t height,
                                            uint32_t colour) {
    // A built region is reused only for the same colour, width and height.
    const bool matches = entry.Region && entry.RegionColor == colour &&
                         entry.RegionWidth == width && entry.RegionHeight == height;
    const TPicture& picture = *entry.Picture;
    // A picture in use keeps the region its user holds; pictures with alpha,
    // bad ones and "no colour" get none built.
    if ((entry.InUse && entry.Region) || colour == kNoTransparentColor || entry.HasAlpha ||
        picture.BadImage())
        return matches ? &*entry.Region : nullptr;
    if (!matches)
        entry.Region.reset();
    if (!entry.Region) {
        // At natural size a non-mono bitmap is scanned directly; mono pictures and other sizes go
        // through ResizedPictureCopy first.
        const bool natural = width == picture.Width() && height == picture.Height();
        if (natural && picture.Bitmap().Format() != TQVBitmap::TFormat::kMono)
            entry.Region = PictureRegion(picture.Bitmap(), colour);
        else
            entry.Region = PictureRegion(picture.ResizedPictureCopy(width, height), colour);
        entry.RegionColor = colour;
        entry.RegionWidth = width;
        entry.RegionHeight = height;
    }
    return entry.Region ? &*entry.Region : nullptr;
}

void TPictureCache::ReleaseCachedPicture(const TPicture* picture) {
    // Clears InUse on every live entry holding this picture and destroys any retired entry that
    // owns it.
    for (TEntry& entry : Entries)
        if (entry.Picture.get() == picture)
            entry.InUse = false;
    Retired.remove_if([picture](const TEntry& e) { return e.Picture.get() == picture; });
}

void TPictureCache::SetPictureCacheSize(int capacity) {
    // Any change drops every entry, in-use ones moving to Retired, before the capacity is set
    // within 1 to 100.
    if (capacity == Capacity_)
        return;
    for (auto it = Entries.begin(); it != Entries.end();)
        it = Drop(it);
    Capacity_ = std::clamp(capacity, 1, 100);
}

TPictureProbe TPictureCache::ProbePicture(std::string_view name) {
    TPictureProbe probe;
    if (TEmbeddedFileInfo info; Source && Source->FindFile(name, &info)) {
        probe.Width = info.Width;
        probe.Height = info.Height;
        probe.Alpha = info.Alpha;
        probe.Found = true;
        return probe;
    }
    const std::string host = Source ? Source->HostPath(name) : std::string(name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(host, error))
        return probe;
    TPicture picture;
    const TPictureFormat format = picture.ProbePictureFile(host);
    if (format == TPictureFormat::kUnknown)
        return probe;
    probe.Found = true;
    probe.Width = picture.Params().Width;
    probe.Height = picture.Params().Height;
    probe.Alpha = format == TPictureFormat::kIcon ||
                  (format == TPictureFormat::kPng && picture.Params().SamplesPerPixel == 4);
    return probe;
}

static TServiceSlot<TPictureCache>& CacheSlot() {
    static TServiceSlot<TPictureCache> slot;
    return slot;
}

TPictureCache& PictureCache() {
    return CacheSlot().Get();
}

TPictureCache* InstallPictureCache(TPictureCache* cache) {
    return CacheSlot().Install(cache);
}

} // namespace qv
