// The embedded store under load: opening a large directory, looking names up,
// and inflating one big record compared with zlib's own one-shot uncompress().
//
// The store files are written to the temporary folder on first use and
// removed at exit; a filter that skips a benchmark also skips its fixture.
#include "BenchSupport.h"
#include "StoreWriter.h"
#include "store/EmbeddedStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using namespace qv;
using namespace qv::bench;

// Appends exactly `bytes` of word prose. A word that opens a sentence has its first letter shifted
// from lower to upper case. The roll in `r` decides what follows a word: values 0 to 5 (6%) end a
// line with ".\r\n", 6 to 13 (8%) end a sentence with ". ", 14 to 19 (6%) add a comma, and the
// other 80% add a space.
void AppendText(std::string& out, size_t bytes, TWords& words, TRandom& rng) {
    size_t end = out.size() + bytes;
    bool start = true;
    while (out.size() < end) {
        std::string w = words.Pick();
        if (start)
            w[0] = static_cast<char>(w[0] - 'a' + 'A');
        out += w;
        start = false;
        uint32_t r = rng.Below(100);
        if (r < 6) {
            out += ".\r\n";
            start = true;
        } else if (r < 14) {
            out += ". ";
            start = true;
        } else if (r < 20) {
            out += ", ";
        } else {
            out += ' ';
        }
    }
    // The last word and its separator usually overshoot the target; cutting back here makes every
    // call add exactly `bytes`, which MakeMediaBytes relies on to fill its chunks precisely.
    out.resize(end);
}

// RGBA rows of soft gradients with a little noise, like decoded artwork.
void AppendPixels(std::string& out, size_t bytes, TRandom& rng) {
    // Each pixel is 4 bytes, and rows are 320 to 959 pixels wide. Channel values are cast to char,
    // so they wrap modulo 256 and the gradients repeat. For example, with base 10, sx 2 and pixel
    // x 8 of row 0, v is 10 + 16/4 = 14. The three colour bytes are then 14 plus noise 0–3, 7 plus
    // noise 0–3, and 241 plus noise 0–1.
    size_t end = out.size() + bytes;
    const uint32_t width = 320 + rng.Below(640);
    const uint32_t sx = 1 + rng.Below(4), sy = 1 + rng.Below(3), base = rng.Below(256);
    for (uint32_t y = 0; out.size() < end; ++y) {
        for (uint32_t x = 0; x < width && out.size() < end; ++x) {
            uint64_t noise = rng.Next();
            uint32_t v = base + x * sx / 4 + y * sy / 2;
            out += static_cast<char>(v + (noise & 3));
            out += static_cast<char>(v / 2 + ((noise >> 8) & 3));
            out += static_cast<char>(255 - v + ((noise >> 16) & 1));
            out += static_cast<char>(0xFF);
        }
    }
    // Pixels are added 4 bytes at a time, so the output can run up to 3 bytes past `end` before
    // this cut.
    out.resize(end);
}

// Fixed-size binary records with counters and short names, like a table file.
void AppendTable(std::string& out, size_t bytes, TWords& words, TRandom& rng) {
    size_t end = out.size() + bytes;
    uint32_t id = 1000 + rng.Below(100000);
    uint32_t offset = rng.Below(1 << 20);
    while (out.size() < end) {
        char rec[32] = {};
        uint32_t flags = 1u << rng.Below(5);
        offset += 64 + rng.Below(4096);
        std::memcpy(rec, &id, 4);
        std::memcpy(rec + 4, &offset, 4);
        std::memcpy(rec + 8, &flags, 2);
        const std::string& w = words.Pick();
        std::memcpy(rec + 12, w.data(), std::min<size_t>(w.size(), 16));
        out.append(rec, sizeof rec);
        ++id;
    }
    out.resize(end);
}

// Already-compressed media embedded as it is (sounds, JPEG pictures).
void AppendNoise(std::string& out, size_t bytes, TRandom& rng) {
    // Every draw adds 8 bytes; the final resize drops whatever overshoots `end`.
    size_t end = out.size() + bytes;
    while (out.size() < end) {
        uint64_t v = rng.Next();
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    out.resize(end);
}

// The fixed seed makes every run build the same bytes. Chunk sizes range from 16 KB to just under
// 128 KB, and the last chunk is capped to what remains. Chunks are 45% text, 35% pixels, 15% table
// records and 5% noise.
std::string MakeMediaBytes(size_t size) {
    TRandom rng(0x5157415256454Cull);
    TWords words(rng);
    std::string out;
    out.reserve(size + 8);
    while (out.size() < size) {
        size_t chunk = std::min<size_t>(16 * 1024 + rng.Below(112 * 1024), size - out.size());
        uint32_t kind = rng.Below(100);
        if (kind < 45)
            AppendText(out, chunk, words, rng);
        else if (kind < 80)
            AppendPixels(out, chunk, rng);
        else if (kind < 95)
            AppendTable(out, chunk, words, rng);
        else
            AppendNoise(out, chunk, rng);
    }
    return out;
}

// ---------------------------------------------------------------------------
// 20,000 small records and the names to look up

constexpr int kRecordCount = 20000;
constexpr int kLookupCount = 20000;

// Gives a directory prefix, the file extension, and the record kind that names built under this
// folder are stored with.
struct TFolder {
    const char* Path;
    const char* Ext;
    uint8_t Kind;
};
const TFolder kFolders[] = {
    {"C:\\Authoring\\Pictures\\", ".png", kKindPicture},
    {"C:\\Authoring\\Pictures\\Backgrounds\\", ".jpg", kKindPicture},
    {"C:\\Authoring\\Sounds\\", ".wav", kKindSound},
    {"C:\\Authoring\\Data\\", ".dat", kKindData},
    {"C:\\Authoring\\Texts\\", ".txt", kKindTextResource},
    {"C:\\Authoring\\Fonts\\", ".ttf", kKindFont},
};

// The "%05d" format zero-pads the number to five digits, so 7919 becomes "file07919". Since
// RecordNumber stays below 100000, the digits plus the terminator always fit in 8 bytes.
std::string RecordName(int number, const TFolder& folder) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05d", number);
    return std::string(folder.Path) + "file" + digits + folder.Ext;
}

// Record i gets a distinct five-digit number; numbers of i >= kRecordCount
// are therefore never in the store.
int RecordNumber(int i) {
    // Because 7919 has no factor 2 or 5, multiplying by it modulo 100000 maps 0..99999 onto itself
    // one to one. For example, i = 13 gives 102947 % 100000 = 2947.
    return static_cast<int>((static_cast<int64_t>(i) * 7919) % 100000);
}

// The multiplicative hash picks one of 16 slots. Pictures get 4 slots, backgrounds 2, sounds 3,
// data 4, texts 2 and fonts 1. The choice depends only on i, so a query can rebuild the same name
// as the stored record.
const TFolder& RecordFolder(int i) {
    static const uint8_t weights[] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5};
    return kFolders[weights[(static_cast<uint32_t>(i) * 2654435761u >> 7) % std::size(weights)]];
}

// ExpectedHits counts only the queries built from a stored record; the lookup benchmark requires
// exactly that number of finds.
struct TManyRecords {
    std::unique_ptr<TTempFile> File;
    std::vector<std::string> Queries;
    int ExpectedHits = 0;
};

// Picks one of four spellings with equal chance: unchanged, all lower case, all upper case, or
// each letter's case flipped by a coin toss. Respelled names still count as hits, so lookups must
// ignore case.
std::string Respell(std::string name, TRandom& rng) {
    switch (rng.Below(4)) {
    case 0:
        break;
    case 1:
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        break;
    case 2:
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        break;
    default:
        for (char& c : name)
            if (rng.Below(2))
                c = static_cast<char>(std::isupper(static_cast<unsigned char>(c))
                                          ? std::tolower(static_cast<unsigned char>(c))
                                          : std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

// Records are added with the definition first. Each later record carries 0 to 399 bytes of
// payload, a third of them noise. Picture records also get three more random arguments. The query
// draws continue the same random sequence, so changing the record loop changes the queries as
// well.
TManyRecords MakeManyRecords() {
    TRandom rng(20000);
    TWords words(rng);
    TStoreWriter writer;
    std::string definition;
    AppendText(definition, 4000, words, rng);
    writer.Add(kDefinitionName, kKindDefinition, definition);
    for (int i = 0; i < kRecordCount; ++i) {
        const TFolder& folder = RecordFolder(i);
        std::string data;
        size_t size = rng.Below(400);
        if (rng.Below(3) == 0)
            AppendNoise(data, size, rng);
        else
            AppendText(data, size, words, rng);
        if (folder.Kind == kKindPicture)
            writer.Add(RecordName(RecordNumber(i), folder), folder.Kind, std::move(data),
                       TCompression::Auto, 16 + rng.Below(1024), 16 + rng.Below(768),
                       rng.Below(2) == 1);
        else
            writer.Add(RecordName(RecordNumber(i), folder), folder.Kind, std::move(data));
    }

    TManyRecords f;
    f.File = std::make_unique<TTempFile>(writer.Build(0));
    f.Queries.reserve(kLookupCount);
    // The mix is 80% names of stored records, 10% numbers that were never stored, and 10% stored
    // numbers placed in a folder where they do not exist.
    for (int q = 0; q < kLookupCount; ++q) {
        uint32_t r = rng.Below(100);
        std::string name;
        if (r < 80) {
            int i = static_cast<int>(rng.Below(kRecordCount));
            name = Respell(RecordName(RecordNumber(i), RecordFolder(i)), rng);
            ++f.ExpectedHits;
        } else if (r < 90) {
            // An unknown number in a real folder.
            int i = kRecordCount + static_cast<int>(rng.Below(100000 - kRecordCount));
            name = Respell(RecordName(RecordNumber(i), RecordFolder(i)), rng);
        } else {
            // A stored number under the wrong folder.
            int i = static_cast<int>(rng.Below(kRecordCount));
            const TFolder& right = RecordFolder(i);
            // The wrong folder is Data, or Texts when the record is already in Data. Each number
            // is stored in only one folder, so this name can never match.
            const TFolder& wrong = &right == &kFolders[3] ? kFolders[4] : kFolders[3];
            name = Respell(RecordName(RecordNumber(i), wrong), rng);
        }
        // A quarter of the names come with forward slashes, as scripts write them.
        if (rng.Below(4) == 0)
            std::replace(name.begin(), name.end(), '\\', '/');
        // Slashes are swapped after the name is counted as a hit, so FindEmbedded has to treat '/'
        // like '\\'.
        f.Queries.push_back(std::move(name));
    }
    return f;
}

// Built once, on first use, and shared by both benchmarks that need 20,000 records.
const TManyRecords& ManyRecords() {
    static const TManyRecords f = MakeManyRecords();
    return f;
}

void BM_OpenStore20000(benchmark::State& state) {
    const TManyRecords& f = ManyRecords();
    TEmbeddedStore store;
    for (auto _ : state) {
        int rc = store.OpenStore(f.File->Path);
        // The expected count includes one extra record for the definition added first.
        if (rc != 0 || store.Records().size() != kRecordCount + 1) {
            state.SkipWithError("OpenStore failed");
            break;
        }
        // Closing is excluded from the timing, so only OpenStore is measured.
        state.PauseTiming();
        store.CloseStore(false);
        state.ResumeTiming();
    }
    state.counters["records"] = kRecordCount;
}
BENCHMARK(BM_OpenStore20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FindEmbedded20000(benchmark::State& state) {
    const TManyRecords& f = ManyRecords();
    TEmbeddedStore store;
    if (store.OpenStore(f.File->Path) != 0) {
        state.SkipWithError("OpenStore failed");
        return;
    }
    // The loop is timed separately so the lookup cost can be divided per name. The result check
    // after the loop falls outside this span.
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int hits = 0;
        for (const std::string& name : f.Queries) {
            LibRec* rec = store.FindEmbedded(name);
            benchmark::DoNotOptimize(rec);
            hits += rec != nullptr;
        }
        spent += std::chrono::steady_clock::now() - t0;
        if (hits != f.ExpectedHits) {
            state.SkipWithError("lookups found the wrong records");
            break;
        }
    }
    double ns = std::chrono::duration<double, std::nano>(spent).count();
    // For example, 20 ms spent in one iteration gives 20,000,000 / 20,000 = 1000 ns per lookup.
    state.counters["ns_per_lookup"] = ns / (static_cast<double>(state.iterations()) * kLookupCount);
    state.counters["hit_pct"] = 100.0 * f.ExpectedHits / kLookupCount;
}
BENCHMARK(BM_FindEmbedded20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---------------------------------------------------------------------------
// One 50 MB compressed record

constexpr size_t kBigSize = 50u * 1024 * 1024;
const char* const kBigName = "C:\\Authoring\\Media\\intro-movie.dat";

struct TBigRecord {
    std::unique_ptr<TTempFile> File;
    std::string Packed; // the record's zlib stream, as stored
};

// TCompression::Always guarantees a zlib stream even for the noise chunks. Packed is copied from
// the writer's entry so that zlib can be handed the exact stored bytes. Build receives the same 1
// MB that is written in front of its output.
const TBigRecord& BigRecord() {
    static const TBigRecord f = [] {
        TStoreWriter writer;
        writer.Add(kDefinitionName, kKindDefinition, "definition");
        writer.Add(kBigName, kKindData, MakeMediaBytes(kBigSize), TCompression::Always);
        TBigRecord r;
        r.Packed = writer.Entries().back().Data;
        // A runtime-sized prefix, so offsets look like those of a real publication.
        r.File = std::make_unique<TTempFile>(std::string(1 << 20, 'R') + writer.Build(1 << 20));
        return r;
    }();
    return f;
}

// Sorts a copy. An even count averages the two middle values, so {1,2,3,4} gives 2.5. The input
// must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Both decoders run in every iteration, taking turns to go first, so drift in
// clock speed or cache state falls on both alike. The reported time is the
// store's; the counters give the medians and their ratio.
void BM_Load50MBVsUncompress(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    const TBigRecord& f = BigRecord();
    TEmbeddedStore store;
    if (store.OpenStore(f.File->Path) != 0) {
        state.SkipWithError("OpenStore failed");
        return;
    }
    auto viaStore = [&]() {
        std::string out;
        int rc = store.LoadEmbeddedToMemory(kBigName, out);
        benchmark::DoNotOptimize(out.data());
        return rc == 0 && out.size() == kBigSize;
    };
    auto viaZlib = [&]() {
        // The buffer is exactly the expected size. uncompress sets `size` to the number of bytes
        // it produced, and that number must equal the original.
        std::unique_ptr<Bytef[]> out(new Bytef[kBigSize]);
        uLongf size = kBigSize;
        int rc = uncompress(out.get(), &size, reinterpret_cast<const Bytef*>(f.Packed.data()),
                            static_cast<uLong>(f.Packed.size()));
        benchmark::DoNotOptimize(out.get());
        return rc == Z_OK && size == kBigSize;
    };
    std::vector<double> storeTimes, zlibTimes;
    for (auto _ : state) {
        // The order follows the count of finished iterations: even counts decode through the store
        // first, odd counts through zlib first.
        bool storeFirst = storeTimes.size() % 2 == 0;
        double ts = 0, tz = 0;
        bool ok = true;
        for (int turn = 0; turn < 2; ++turn) {
            // This is true on turn 0 when the store goes first, and on turn 1 when zlib goes
            // first.
            bool store1 = (turn == 0) == storeFirst;
            auto t0 = clock::now();
            // The decoder is called before `ok` is checked, so both still run in an iteration
            // where the first one failed.
            ok = (store1 ? viaStore() : viaZlib()) && ok;
            double s = std::chrono::duration<double>(clock::now() - t0).count();
            (store1 ? ts : tz) = s;
        }
        if (!ok) {
            state.SkipWithError("decoding the record failed");
            break;
        }
        storeTimes.push_back(ts);
        zlibTimes.push_back(tz);
        // Under UseManualTime, the store's time alone becomes the reported time of the iteration.
        state.SetIterationTime(ts);
    }
    // A failure on the first iteration leaves the vectors empty, and Median cannot take an empty
    // list.
    if (storeTimes.empty())
        return;
    double ms = Median(storeTimes), mz = Median(zlibTimes);
    state.counters["store_ms"] = ms * 1e3;
    state.counters["uncompress_ms"] = mz * 1e3;
    // A value above 1 means the store is slower. For example, 120 ms against 100 ms gives 1.2.
    state.counters["ratio"] = ms / mz;
    state.counters["packed_MB"] = static_cast<double>(f.Packed.size()) / (1024 * 1024);
}
// A fixed 15 iterations, each decoding 50 MB twice, keeps the run short while still giving a
// median of 15 samples.
BENCHMARK(BM_Load50MBVsUncompress)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

} // namespace

BENCHMARK_MAIN();
