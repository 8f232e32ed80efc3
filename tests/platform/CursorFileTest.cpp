// The cursor file reader: hot spots, the picture handed on as an icon, the
// first frame of an animated cursor, and files that are none of these.
#include "platform/CursorFile.h"
#include "support/CursorBytes.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::AniBytes;
using qvtest::CurBytes;

namespace {

// Any bytes stand for the picture: the reader only moves them.
const std::string kPicture = "\x89PNG picture bytes";

} // namespace

TEST(CursorFile, ReadsTheHotSpotAndHandsThePictureOnAsAnIcon) {
    const auto cursor = ReadCursorFile(CurBytes(kPicture, 32, 16, 5, 9));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->HotspotX, 5);
    EXPECT_EQ(cursor->HotspotY, 9);
    const std::string& icon = cursor->IconBytes;
    ASSERT_EQ(icon.size(), 22 + kPicture.size());
    EXPECT_EQ(icon.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
    EXPECT_EQ(uint8_t(icon[6]), 32);
    EXPECT_EQ(uint8_t(icon[7]), 16);
    EXPECT_EQ(icon.substr(22), kPicture);

    // An icon has its hot spot in the corner.
    std::string ico = CurBytes(kPicture, 8, 8, 3, 3);
    ico[2] = 1;
    EXPECT_EQ(ReadCursorFile(ico)->HotspotX, 0);

    const auto animated =
        ReadCursorFile(AniBytes({CurBytes("first", 8, 8, 1, 2), CurBytes("second", 8, 8, 3, 4)}));
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated->HotspotY, 2);
    EXPECT_EQ(animated->IconBytes.substr(22), "first");
}

TEST(CursorFile, RefusesWhatIsNoCursor) {
    std::string beyond = CurBytes(kPicture, 8, 8, 0, 0);
    beyond[18] = char(200); // the picture would start past the end
    std::string longer = CurBytes(kPicture, 8, 8, 0, 0);
    longer[14] = char(0xFF); // and be longer than the file
    std::string riffLie = AniBytes({CurBytes(kPicture, 8, 8, 0, 0)});
    riffLie[63] = char(0x7F); // the frame list longer than what is left
    const std::string cases[] = {
        "",
        "not a cursor at all",
        std::string("\0\0\2\0\1\0", 6), // an entry promised but missing
        CurBytes("", 8, 8, 0, 0),       // an empty picture
        beyond,
        longer,
        AniBytes({}),
        riffLie,
        std::string("RIFF\4\0\0\0ACON", 12),
    };
    for (const std::string& bytes : cases)
        EXPECT_FALSE(ReadCursorFile(bytes)) << testing::PrintToString(bytes);
}
