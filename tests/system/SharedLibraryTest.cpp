// Libraries opened at first use: a library found, one missing, one without
// a function asked for, and many threads asking at once.
#include "system/SharedLibrary.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <zlib.h>

using namespace qv;

namespace {

#define ZLIB_FUNCTIONS(X) X(zlibVersion) X(crc32)

QV_LIBRARY_TABLE(TZlibFunctions, "libz.so.1", ZLIB_FUNCTIONS)

// Another table of the same library, first asked for by many threads at once.
QV_LIBRARY_TABLE(TCrcFunctions, "libz.so.1", ZLIB_FUNCTIONS)

const TLibraryFunctions<TZlibFunctions>& Zlib() {
    return LibraryFunctions<TZlibFunctions>();
}

} // namespace

TEST(SharedLibrary, CallsGoThroughTheTable) {
    const TZlibFunctions* zlib = Zlib().Get();
    ASSERT_NE(zlib, nullptr) << Zlib().Error();
    EXPECT_STREQ(zlib->zlibVersion(), ZLIB_VERSION);
    EXPECT_EQ(zlib->crc32(0, reinterpret_cast<const Bytef*>("abc"), 3), 0x352441C2u);
}

TEST(SharedLibrary, AMissingLibraryOrFunctionIsToldClearly) {
    TLibraryFunctions<TZlibFunctions> absent("libqv-not-there.so.9");
    EXPECT_EQ(absent.Get(), nullptr);
    EXPECT_NE(absent.Error().find("libqv-not-there.so.9 is not installed"), std::string::npos)
        << absent.Error();

    // libc has neither function: the first one missing is named.
    TLibraryFunctions<TZlibFunctions> lacking("libc.so.6");
    EXPECT_EQ(lacking.Get(), nullptr);
    EXPECT_EQ(lacking.Error(), "libc.so.6 has no function zlibVersion (a version too old?)");
}

TEST(SharedLibrary, ThreadsAskingTogetherShareOneTable) {
    std::vector<const TCrcFunctions*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = LibraryFunctions<TCrcFunctions>().Get(); });
    for (std::thread& t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (const TCrcFunctions* table : seen)
        EXPECT_EQ(table, seen[0]);
}
