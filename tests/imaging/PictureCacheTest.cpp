// The picture cache: hits, eviction, in-use marks, stale files, capacity,
// probing, and the transparent-colour regions.
#include "imaging/PictureCache.h"
#include "StoreWriter.h"
#include "store/EmbeddedStore.h"
#include "support/PictureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

using namespace qv;
using namespace qv::fixtures;
namespace fs = std::filesystem;

namespace {

// An embedded store of a few pictures over a temporary folder of disk files.
class TFakeSource : public IFileSource {
public:
    TFakeSource() {
        std::string pattern = (fs::temp_directory_path() / "qv-cache-XXXXXX").string();
        Dir = mkdtemp(pattern.data());
    }
    ~TFakeSource() override {
        std::error_code error;
        fs::remove_all(Dir, error);
    }
    int LoadEmbeddedToMemory(std::string_view name, std::string& bytes) override {
        auto it = Embedded.find(std::string(name));
        if (it == Embedded.end())
            return 1;
        bytes = it->second;
        return 0;
    }
    bool FindFile(std::string_view name, TEmbeddedFileInfo* info) const override {
        if (!Embedded.count(std::string(name)))
            return false;
        if (info)
            *info = {0, 640, 480, true};
        return true;
    }
    std::string ResolveEmbeddedName(std::string_view name) const override {
        return std::string(name);
    }
    std::string PreviewFilePath(std::string_view) const override { return {}; }
    std::string HostPath(std::string_view name) const override { return (Dir / name).string(); }
    std::string ExtractToPath(std::string_view, std::string_view) override { return "unused"; }
    int64_t EmbeddedFileSize(std::string_view) override { return -1; }
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(Dir / name, std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path Dir;
    std::map<std::string, std::string> Embedded;
};

const TCachedPicture Natural(TPictureCache& cache, const char* name, bool inUse = false,
                             uint32_t colour = kNoTransparentColor) {
    return cache.GetCachedPicture(name, std::nullopt, inUse, -1, -1, colour);
}

TEST(PictureCache, HitsCostNoDecode) {
    TFakeSource source;
    source.WriteFile("a.png", EncodePng(Gradient(4, 4)));
    TPictureCache cache(&source);
    const TCachedPicture first = Natural(cache, "a.png");
    ASSERT_TRUE(first.Ok);
    EXPECT_EQ(first.Picture->Width(), 4);
    for (int page = 0; page < 100; ++page)
        EXPECT_EQ(Natural(cache, page % 2 ? "A.PNG" : "a.png").Picture, first.Picture);
    EXPECT_EQ(cache.Loads(), 1u);
    EXPECT_FALSE(cache.GetCachedPicture("", std::nullopt, false, -1, -1, 0).Ok);
}

TEST(PictureCache, EvictsTheLeastRecentlyUsedPictureNotInUse) {
    TFakeSource source;
    for (const char* name : {"a.png", "b.png", "c.png"})
        source.WriteFile(name, EncodePng(Gradient(3, 3)));
    TPictureCache cache(&source);
    cache.SetPictureCacheSize(1);
    Natural(cache, "a.png");
    Natural(cache, "b.png");
    EXPECT_EQ(cache.Count(), 1u);
    Natural(cache, "a.png");
    EXPECT_EQ(cache.Loads(), 3u) << "a was evicted";

    // In use, a stays; the cache grows beyond its capacity meanwhile.
    const TCachedPicture a = Natural(cache, "a.png", true);
    Natural(cache, "b.png");
    EXPECT_EQ(cache.Count(), 2u);
    Natural(cache, "a.png");
    EXPECT_EQ(cache.Loads(), 4u);
    // Released, it is the least recently used once b is asked for again.
    cache.ReleaseCachedPicture(a.Picture);
    Natural(cache, "b.png");
    Natural(cache, "c.png");
    Natural(cache, "b.png");
    EXPECT_EQ(cache.Loads(), 5u) << "c evicted a, then b was still there";
}

TEST(PictureCache, ChangedFilesAreReadAgainAndMissingOnesAreNot) {
    TFakeSource source;
    source.WriteFile("a.png", EncodePng(Gradient(3, 3)));
    TPictureCache cache(&source);
    Natural(cache, "a.png");
    source.WriteFile("a.png", EncodePng(Gradient(6, 2)));
    fs::last_write_time(source.Dir / "a.png",
                        fs::last_write_time(source.Dir / "a.png") + std::chrono::seconds(5));
    EXPECT_EQ(Natural(cache, "a.png").Picture->Width(), 6);
    EXPECT_EQ(cache.Loads(), 2u);

    // A picture in use whose file changed is replaced for new requests but
    // stays valid for its holder until released.
    const TCachedPicture held = Natural(cache, "a.png", true);
    source.WriteFile("a.png", EncodePng(Gradient(2, 2)));
    fs::last_write_time(source.Dir / "a.png",
                        fs::last_write_time(source.Dir / "a.png") + std::chrono::seconds(10));
    EXPECT_EQ(Natural(cache, "a.png").Picture->Width(), 2);
    EXPECT_EQ(held.Picture->Width(), 6);
    cache.ReleaseCachedPicture(held.Picture);
    EXPECT_EQ(cache.Loads(), 3u);

    const TCachedPicture missing = Natural(cache, "later.png");
    ASSERT_TRUE(missing.Ok);
    EXPECT_TRUE(missing.Picture->BadImage());
    source.WriteFile("later.png", EncodePng(Gradient(3, 3)));
    EXPECT_TRUE(Natural(cache, "later.png").Picture->BadImage());
    EXPECT_EQ(cache.Loads(), 4u);
}

TEST(PictureCache, SourcesInOrder) {
    TFakeSource source;
    const std::string jpeg = EncodeJpeg(Gradient(9, 9));
    // The same JPEG bytes: known by signature in the store, unknown on disk.
    source.Embedded["pic.dat"] = jpeg;
    source.WriteFile("pic.dat", jpeg);
    source.WriteFile("disk.dat", jpeg);
    TPictureCache cache(&source);
    EXPECT_FALSE(Natural(cache, "pic.dat").Picture->BadImage());
    EXPECT_TRUE(Natural(cache, "disk.dat").Picture->BadImage());
    // A stream given by the caller comes first.
    const TCachedPicture streamed =
        cache.GetCachedPicture("cartoon", std::string_view(jpeg), false, -1, -1, 0);
    EXPECT_EQ(streamed.Picture->Width(), 9);
    // A stream of no known format gives a 1 × 1 picture, which is kept.
    const TCachedPicture unknown =
        cache.GetCachedPicture("odd", std::string_view("????????"), false, -1, -1, 0);
    ASSERT_TRUE(unknown.Ok);
    EXPECT_EQ(unknown.Picture->Width(), 1);
    EXPECT_FALSE(unknown.Picture->BadImage());
}

TEST(PictureCache, CapacityIsClampedAndKeptWhenUnchanged) {
    TFakeSource source;
    source.WriteFile("a.png", EncodePng(Gradient(3, 3)));
    TPictureCache cache(&source);
    EXPECT_EQ(cache.Capacity(), 30);
    Natural(cache, "a.png");
    cache.SetPictureCacheSize(30);
    EXPECT_EQ(cache.Count(), 1u);
    cache.SetPictureCacheSize(0);
    EXPECT_EQ(cache.Capacity(), 1);
    EXPECT_EQ(cache.Count(), 0u);
    cache.SetPictureCacheSize(500);
    EXPECT_EQ(cache.Capacity(), 100);
}

TEST(PictureCache, ProbeUsesTheStoreRecordOrTheFileHeader) {
    TFakeSource source;
    source.Embedded["in.png"] = "not decoded at all";
    source.WriteFile("disk.ico", EncodeIcon24(Gradient(5, 6)));
    source.WriteFile("disk.png", EncodePng(Gradient(7, 2)));
    TPictureCache cache(&source);
    const TPictureProbe in = cache.ProbePicture("in.png");
    EXPECT_TRUE(in.Found && in.Alpha && in.Width == 640);
    const TPictureProbe icon = cache.ProbePicture("disk.ico");
    EXPECT_TRUE(icon.Found && icon.Alpha && icon.Width == 5 && icon.Height == 6);
    const TPictureProbe png = cache.ProbePicture("disk.png");
    EXPECT_TRUE(png.Found && !png.Alpha && png.Width == 7);
    EXPECT_FALSE(cache.ProbePicture("none.png").Found);
    EXPECT_EQ(cache.Loads(), 0u);
}

// 4 × 3 pixels, white at the bottom left and at (1,0), (2,1); red elsewhere
// except a blue (3,2).
TImage Shape() {
    TImage image{4, 3, std::vector<uint32_t>(12, 0xFFFF0000)};
    for (int i : {8, 1, 6})
        image.Pixels[size_t(i)] = 0xFFFFFFFF;
    image.Pixels[11] = 0xFF0000FF;
    return image;
}

std::vector<std::tuple<int32_t, int32_t, int32_t>> Runs(const TPictureRegion* region) {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
    if (region)
        for (const TRegionRun& r : region->Runs)
            out.emplace_back(r.Y, r.Left, r.Right);
    return out;
}

using TRuns = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

TEST(PictureRegion, RunsOfPixelsNotOfTheColor) {
    TPicture picture;
    ASSERT_TRUE(picture.LoadPictureStream(EncodePng(Shape())));
    // The default colour is the bottom-left pixel's: every white pixel is out.
    auto region = PictureRegion(picture.Bitmap(), kDefaultTransparentColor);
    ASSERT_TRUE(region);
    EXPECT_EQ(Runs(&*region), (TRuns{{0, 0, 1}, {0, 2, 4}, {1, 0, 2}, {1, 3, 4}, {2, 1, 4}}));
    // Any other value is a colour; its top byte does not count.
    region = PictureRegion(picture.Bitmap(), 0x7F0000FF);
    EXPECT_EQ(Runs(&*region), (TRuns{{0, 0, 4}, {1, 0, 4}, {2, 0, 3}}));
    // A 1-bit bitmap's default colour is white.
    TQVBitmap mono;
    ASSERT_TRUE(mono.Create(3, 1, TQVBitmap::TFormat::kMono));
    mono.ScanLine(0)[0] = 0xA0; // white, black, white
    EXPECT_EQ(DefaultTransparentColor(mono), 0xFFFFFFu);
    const auto monoRegion = PictureRegion(mono, kDefaultTransparentColor);
    ASSERT_TRUE(monoRegion);
    EXPECT_EQ(Runs(&*monoRegion), (TRuns{{0, 1, 2}}));
    EXPECT_FALSE(PictureRegion(TQVBitmap(), 0));
}

TEST(PictureCache, RegionsPerColorAndSize) {
    TFakeSource source;
    source.WriteFile("shape.png", EncodePng(Shape()));
    TImage alpha = Shape();
    alpha.Pixels[0] &= 0xFFFFFF;
    source.WriteFile("alpha.png", EncodePng(alpha, TPngKind::Rgba));
    TPictureCache cache(&source);

    const TCachedPicture plain = Natural(cache, "shape.png", false, kDefaultTransparentColor);
    ASSERT_TRUE(plain.Region);
    EXPECT_EQ(plain.Region->Runs.size(), 5u);
    EXPECT_EQ(Natural(cache, "shape.png", false, kDefaultTransparentColor).Region, plain.Region);
    EXPECT_EQ(Natural(cache, "shape.png", false, kNoTransparentColor).Region, nullptr);
    // At twice the size the region comes from a stretched copy.
    const TCachedPicture twice =
        cache.GetCachedPicture("shape.png", std::nullopt, false, 8, 6, kDefaultTransparentColor);
    ASSERT_TRUE(twice.Region);
    EXPECT_EQ(twice.Region->Runs.size(), 10u);
    EXPECT_EQ(Runs(twice.Region)[0], (std::tuple{0, 0, 2}));

    // In use and holding a region, it is not rebuilt for another colour.
    cache.GetCachedPicture("shape.png", std::nullopt, true, 8, 6, kDefaultTransparentColor);
    EXPECT_EQ(cache.GetCachedPicture("shape.png", std::nullopt, true, 8, 6, 0xFF0000).Region,
              nullptr);
    EXPECT_NE(
        cache.GetCachedPicture("shape.png", std::nullopt, true, 8, 6, kDefaultTransparentColor)
            .Region,
        nullptr);
    // Pictures with alpha, and bad ones, get none.
    EXPECT_EQ(Natural(cache, "alpha.png", false, kDefaultTransparentColor).Region, nullptr);
    EXPECT_EQ(Natural(cache, "gone.png", false, kDefaultTransparentColor).Region, nullptr);
}

} // namespace

namespace {

// The cache over a real store: embedded pictures by record, others on disk
// through their Windows-style path.
// The smallest of 1/8, 1/4 and 1/2 that still covers the drawn size.
TEST(PictureReduction, LargestStepNotBelowTheDrawnSize) {
    const struct {
        int W, H, DrawnW, DrawnH, Expected;
    } cases[] = {
        {4000, 3000, 400, 300, 8}, {4000, 3000, 500, 375, 8}, {4000, 3000, 501, 300, 4},
        {800, 600, 400, 300, 2},   {800, 600, 401, 300, 1},   {801, 601, 101, 76, 8},
        {801, 601, 102, 76, 4},    {800, 600, 800, 600, 1},   {800, 600, 1600, 1200, 1},
        {800, 600, 0, 300, 1},     {800, 600, 100, 600, 1},   {4000, 3000, 2000, 10, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureReduction(c.W, c.H, c.DrawnW, c.DrawnH), c.Expected)
            << c.W << "x" << c.H << " drawn " << c.DrawnW << "x" << c.DrawnH;
}

// A prefetched picture is decoded once, on a worker, from a compressed store
// record, even when the store has closed meanwhile; the reduced copy is a
// separate entry whose size queries answer the picture's own size.
TEST(PictureCache, PrefetchDecodesOnceAtTheReducedSize) {
    TStoreWriter writer;
    writer.Add("BIG.PNG", kKindPicture, EncodePng(Gradient(90, 60)), TCompression::Always, 90, 60);
    auto store = std::make_unique<TEmbeddedStore>();
    ASSERT_EQ(store->OpenStore(MemorySource(writer.Build(0)), "pub.exe", "Z:\\pubs\\", {}), 0);
    TPictureCache cache(store.get());
    cache.PrefetchPicture("big.png", 4);
    cache.PrefetchPicture("BIG.PNG", 4); // already on its way
    EXPECT_EQ(cache.Loads(), 1u);
    store->CloseStore(false);

    const TCachedPicture small =
        cache.GetCachedPicture("big.png", std::nullopt, false, -1, -1, kNoTransparentColor, 4);
    ASSERT_TRUE(small.Ok);
    EXPECT_EQ(cache.Loads(), 1u);
    EXPECT_EQ(small.Picture->Reduction(), 4);
    EXPECT_EQ(small.Picture->Width(), 23);
    EXPECT_EQ(small.Picture->Height(), 15);
    EXPECT_EQ(small.Picture->FullWidth(), 90);
    EXPECT_EQ(small.Picture->Params().Height, 60);

    // A file that is not there is not prefetched, and costs no entry.
    cache.PrefetchPicture("missing.png", 2);
    EXPECT_EQ(cache.Loads(), 1u);
}

TEST(StoreFileSource, ServesTheStoreThenTheDisk) {
    TStoreWriter writer;
    writer.Add("LOGO.PNG", kKindPicture, EncodePng(Gradient(4, 3)), TCompression::Auto, 4, 3, true);
    TEmbeddedStore store;
    ASSERT_EQ(store.OpenStore(MemorySource(writer.Build(0)), "pub.exe", "Z:\\pubs\\", {}), 0);
    TPictureCache cache(&store);

    const TCachedPicture logo = Natural(cache, "logo.png");
    ASSERT_TRUE(logo.Ok);
    EXPECT_FALSE(logo.Picture->BadImage());
    EXPECT_EQ(logo.Picture->Width(), 4);
    const TPictureProbe probe = cache.ProbePicture("logo.png");
    EXPECT_TRUE(probe.Found && probe.Alpha && probe.Width == 4 && probe.Height == 3);

    TFakeSource disk; // only for its temporary folder
    disk.WriteFile("photo.jpg", EncodeJpeg(Gradient(6, 5)));
    std::string winPath = "Z:" + (disk.Dir / "photo.jpg").string();
    std::replace(winPath.begin(), winPath.end(), '/', '\\');
    const TCachedPicture photo = cache.GetCachedPicture(winPath, std::nullopt, false, -1, -1, 0);
    EXPECT_FALSE(photo.Picture->BadImage());
    EXPECT_EQ(photo.Picture->Width(), 6);
}

} // namespace
