// Opens arbitrary bytes as a publication and loads every record it lists.
//
// Input: one option byte, then the file. Bit 0 of the option byte turns on
// chaining, bit 1 names the file ".pkg" instead of ".exe" (the two together
// make a package, whose directory has no publication header).
//
// Nothing here writes files: extraction is left to the tests.
#include "FuzzCheck.h"
#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "store/ByteSource.h"
#include "store/EmbeddedStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace qv;

namespace {

// A directory inflated from 4 KB can list a few hundred thousand records;
// loading each of them would only make the run slow, not find more.
constexpr size_t kMaxRecords = 256;

using qvfuzz::Check;

// Streams a record in small pieces, as consumers that stream do.
bool StreamRecord(const TEmbeddedStore& store, const LibRec& rec, std::string& out) {
    auto reader = store.OpenRecord(rec);
    out.clear();
    char buf[97];
    for (;;) {
        int64_t got = reader->Read(buf, sizeof buf);
        if (got < 0)
            return false;
        if (got == 0)
            return reader->Done() == reader->Total();
        Check(got <= static_cast<int64_t>(sizeof buf));
        out.append(buf, static_cast<size_t>(got));
        Check(reader->Done() <= reader->Total());
    }
}

void ExerciseRecord(TEmbeddedStore& store, const LibRec& rec) {
    std::string loaded;
    bool ok = store.LoadRecord(rec, loaded);
    if (ok)
        Check(static_cast<int64_t>(loaded.size()) == rec.FileSize());
    else
        Check(loaded.empty());

    // Read whole or piece by piece, a record gives the same answer.
    std::string streamed;
    Check(StreamRecord(store, rec, streamed) == ok);
    if (ok)
        Check(streamed == loaded);

    // Lookups by the record's name answer with the record that won the name
    // (the last of its name), so compare with that one.
    LibRec* found = store.FindEmbedded(rec.Name);
    Check(found != nullptr);
    std::string slashed = rec.Name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    LibRec* viaSlash = store.FindEmbedded(slashed);
    if (rec.Name.find('/') == std::string::npos)
        Check(viaSlash != nullptr);
    // Preview runs answer "embedded:\\\" names from disk, not from the store.
    if (!store.Header().IsPreview() ||
        !SameTextLocale(ExtractFilePath(rec.Name), "embedded:\\\\\\")) {
        Check(store.EmbeddedFileSize(rec.Name) == found->FileSize());
        Check(store.EmbeddedFileExists(rec.Name));
    }
    for (const std::string& alias :
         {ExtractFileName(rec.Name), ":" + ExtractFileName(rec.Name), slashed}) {
        std::string resolved = store.ResolveEmbeddedName(alias);
        Check(resolved == alias || store.FindEmbedded(resolved) != nullptr);
    }

    std::string mem;
    int code = store.LoadEmbeddedToMemory(rec.Name, mem);
    Check(code == 0 || code == 2);
    if (found == &rec)
        Check((code == 0) == ok && (code != 0 || mem == loaded));

    // Raw stored bytes at the edges and in the middle.
    const int64_t stored = found->StoredSize;
    const int64_t positions[] = {0, 1, stored / 2, stored - 1, stored, stored + 1, -1};
    for (int64_t pos : positions) {
        char buf[40];
        int64_t got = store.ReadEmbeddedBytes(rec.Name, pos, buf, sizeof buf);
        Check(got == -100 || (got >= 0 && got <= static_cast<int64_t>(sizeof buf)));
        // An uncompressed record that loads is its stored bytes.
        if (found == &rec && ok && !rec.IsCompressed() && got > 0)
            Check(std::memcmp(buf, loaded.data() + pos, static_cast<size_t>(got)) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    (void)TEmbeddedStore::HasAppendedStore(*MemorySource(bytes));

    TEmbeddedStore store;
    TEmbeddedStore::TOpenOptions open;
    open.Chaining = options & 1;
    const char* name = options & 2 ? "show.pkg" : "show.exe";
    int rc = store.OpenStore(MemorySource(std::move(bytes)), name, "C:\\pubs", open);
    Check(rc == 0 || rc == 8 || rc == 100);
    if (rc == 100) {
        Check(!store.IsOpen() && store.Records().empty());
        return 0;
    }
    Check(store.IsOpen());

    const auto& recs = store.Records();
    for (size_t i = 0; i < recs.size() && i < kMaxRecords; ++i)
        ExerciseRecord(store, recs[i]);

    // With the definition hidden its name must no longer resolve.
    store.SetHideDefinition(true);
    Check(store.FindEmbedded(kDefinitionName) == nullptr);
    std::string def;
    Check(store.LoadEmbeddedToMemory(kDefinitionName, def) == 1);

    store.CloseStore(false);
    Check(!store.IsOpen() && store.Records().empty());
    return 0;
}
