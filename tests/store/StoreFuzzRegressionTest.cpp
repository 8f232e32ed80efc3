// Inputs on which the store fuzzer (fuzz/store.cpp) once failed, kept as it
// wrote them: the first byte holds the open options (bit 0 chaining, bit 1 a
// ".pkg" name), the rest is the file.
#include "store/EmbeddedStore.h"

#include "support/FuzzInput.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/resource.h>

using namespace qv;

namespace {

using qvtest::FromHex;

int OpenAsTheFuzzerDoes(TEmbeddedStore& store, const std::string& input) {
    TEmbeddedStore::TOpenOptions options;
    options.Chaining = input[0] & 1;
    return store.OpenStore(MemorySource(input.substr(1)), input[0] & 2 ? "show.pkg" : "show.exe",
                           "C:\\pubs", options);
}

int64_t PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct TFuzzCase {
    const char* What;
    const char* Hex;
    int Code;
};

const TFuzzCase kCases[] = {
    {"a directory of 1.7 GB claimed with no zlib bytes after it",
     "0178da8b0e284d23cac94c4e2cc9cccf8be5e50ac92cc949b501000000000000000001000000000000000000"
     "0000000000000000286a0c28f2400c005669010000000000000000000000286a0c28f2400c00000000000000"
     "000000000000a80100cbf10100286a0c28f2400c005669010000000000000000566901000000000000000000"
     "000000000000005669010000000000000000000000286a0c28f2400c00566901000000000069010000000000"
     "000000000000286a0c28f2400c00566901000000000000000000000000000000286a0c28f2400c0056690000"
     "0000",
     100},
};

} // namespace

// Each input opens to a defined code, and whatever it opens to loads without
// the process growing by more than the few megabytes such a file can account
// for (a size the data cannot back must be refused before it is allocated).
TEST(StoreFuzzRegression, InputsGiveADefinedCodeWithinBoundedMemory) {
    for (const TFuzzCase& c : kCases) {
        SCOPED_TRACE(c.What);
        const std::string input = FromHex(c.Hex);
        ASSERT_FALSE(input.empty());
        const int64_t before = PeakRssKb();

        TEmbeddedStore store;
        EXPECT_EQ(OpenAsTheFuzzerDoes(store, input), c.Code);
        EXPECT_EQ(store.IsOpen(), c.Code != 100);
        for (const LibRec& rec : store.Records()) {
            std::string out;
            if (!store.LoadRecord(rec, out)) {
                EXPECT_TRUE(out.empty());
            }
        }
        EXPECT_LT(PeakRssKb() - before, 64 * 1024);
    }
}
