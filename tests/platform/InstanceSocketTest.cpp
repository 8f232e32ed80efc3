// The single-instance socket: the name as the lock, and the hand-over message.
#include "platform/InstanceSocket.h"

#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using namespace qv;

namespace {

// Builds a key from the process id and a random number, so that test runs going on at the same
// time never ask for the same socket name.
std::string UniqueKey() {
    return "test-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
}

} // namespace

// The listening descriptor is the lock. A second ListenInstance on the same name gets -1 while the
// first is open, and the name can be taken again once it is closed.
TEST(InstanceSocket, TheNameIsHeldUntilItsHolderCloses) {
    const std::string name = InstanceSocketName(UniqueKey());
    const int first = ListenInstance(name);
    ASSERT_GE(first, 0);
    EXPECT_EQ(ListenInstance(name), -1);
    EXPECT_EQ(AcceptInstancePeer(first), -1); // nobody waiting
    ::close(first);
    // No lock file or socket file is left to clear away.
    const int again = ListenInstance(name);
    EXPECT_GE(again, 0);
    ::close(again);
    // Nothing listens after `again` is closed, so the hand-over finds no peer and fails.
    EXPECT_FALSE(SendToInstance(name, "x", 200));
}

// Keys of 201 characters must still give names of at most 107 bytes, which leaves room for the
// terminating NUL in a Unix socket address. Names must also differ when only the last character
// differs, and come out the same for the same key. Short keys keep the readable form
// "quarvel-<uid>-<key>".
TEST(InstanceSocket, LongKeysStayApart) {
    const std::string base(200, 'k');
    const std::string a = InstanceSocketName(base + "a"), b = InstanceSocketName(base + "b");
    EXPECT_LE(a.size(), 107u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, InstanceSocketName(base + "a"));
    EXPECT_EQ(InstanceSocketName("Tour"), "quarvel-" + std::to_string(::getuid()) + "-Tour");
}

// The expected bytes lay out the message: a 4-byte big-endian count (2), a 4-byte big-endian
// length (6) that includes the trailing NUL, then the text and that NUL. A message cut short is
// Incomplete, text stops at the first NUL, and a zero or very large length is Bad.
TEST(InstanceSocket, HandOverMessages) {
    const std::string whole = EncodeHandOver("a\rb \xE9", 2);
    EXPECT_EQ(whole, std::string("\0\0\0\2\0\0\0\6a\rb \xE9\0", 14));
    struct TCase {
        std::string Bytes;
        THandOverRead Result;
        std::string Text;
    } cases[] = {
        {whole, THandOverRead::Done, "a\rb \xE9"},
        {whole.substr(0, 7), THandOverRead::Incomplete, ""},
        {whole.substr(0, 13), THandOverRead::Incomplete, ""},
        {std::string("\0\0\0\1\0\0\0\4ab\0c", 12), THandOverRead::Done, "ab"},
        {std::string("\0\0\0\1\0\0\0\0", 8), THandOverRead::Bad, ""},
        {std::string("\0\0\0\1\0\x20\0\1", 8), THandOverRead::Bad, ""},
    };
    for (const TCase& c : cases) {
        std::string text;
        uint32_t count = 0;
        EXPECT_EQ(DecodeHandOver(c.Bytes, text, count), c.Result) << c.Bytes.size();
        // The text is only checked when decoding finishes; for Incomplete and Bad input it is left
        // unexamined.
        if (c.Result == THandOverRead::Done) {
            EXPECT_EQ(text, c.Text);
        }
    }
}
