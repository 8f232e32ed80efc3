// Modules opened from bytes in memory: two at once stay apart (the loader
// knows objects by path, and memory files get their paths from descriptor
// numbers), and bytes that are no module give an error instead of a crash.
#include "system/EmbeddedModule.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace qv;

namespace {

std::string FileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(EmbeddedModule, TwoModulesFromMemoryStayApart) {
    const std::string first = FileBytes(QV_NOINIT_PLUGIN);
    const std::string second = FileBytes(QV_CRASHINIT_PLUGIN);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    TEmbeddedModule one("one", first);
    ASSERT_TRUE(one.Usable()) << one.Error();
    TEmbeddedModule two("two", second);
    ASSERT_TRUE(two.Usable()) << two.Error();

    auto something = reinterpret_cast<int (*)()>(one.Symbol("qvSomethingElse"));
    ASSERT_NE(something, nullptr) << one.Error();
    EXPECT_EQ(something(), 1);
    EXPECT_NE(two.Symbol("qvInitPlugIn"), nullptr) << two.Error();
    EXPECT_EQ(two.Symbol("qvSomethingElse"), nullptr);
    EXPECT_EQ(two.Error(), "the two module has no entry qvSomethingElse");
}

TEST(EmbeddedModule, BytesThatAreNoModuleAreRefused) {
    for (const std::string& bytes : {std::string(), std::string("\x7f"
                                                                "ELF but nothing more")}) {
        TEmbeddedModule module("broken", bytes);
        EXPECT_FALSE(module.Usable());
        EXPECT_FALSE(module.Error().empty());
        EXPECT_EQ(module.Symbol("anything"), nullptr);
    }
}
