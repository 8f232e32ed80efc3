// The services object: its members are what every library's accessor gives
// while it lives, and the previous ones come back when it ends.
#include "shell/host/Services.h"

#include <gtest/gtest.h>

using namespace qv;

// Each TServices takes over the process-wide accessors while it lives, and nesting restores the
// outer one when the inner ends. The default objects come back after the last one.
TEST(Services, ReplaceTheProcessWideOnesForTheirLifetime) {
    TPictureCache& defaultCache = PictureCache();
    TFormatSettings& defaultFormat = FormatSettings();
    TRegistry& defaultRegistry = Registry();
    {
        TServices outer;
        EXPECT_EQ(&PictureCache(), &outer.Pictures);
        EXPECT_EQ(&Registry(), &outer.RegistryStore);
        EXPECT_EQ(&FormatSettings(), &outer.Format);
        outer.Format.DecimalSeparator = ',';
        // SetCommandLineText writes into the current services' Entry, so the outer object sees
        // "/X".
        SetCommandLineText("/X");
        EXPECT_EQ(outer.Entry.CommandLine, "/X");
        SetQueryResponder([](const TQueryRequest&) { return 2; });
        EXPECT_EQ(ShowQueryForm(nullptr, {"T", "Q", {"A", "B"}, {}}), 2);
        {
            // A new TServices starts fresh rather than inheriting state. It has its own decimal
            // separator and an empty command line, and its query responder answers 0.
            TServices inner;
            EXPECT_EQ(&PictureCache(), &inner.Pictures);
            EXPECT_EQ(FormatSettings().DecimalSeparator, inner.Format.DecimalSeparator);
            EXPECT_EQ(ProcessEntry().CommandLine, "");
            EXPECT_EQ(ShowQueryForm(nullptr, {"T", "Q", {"A", "B"}, {}}), 0);
            SetHelpOpener([](const std::string&, const std::string&) { return true; });
            EXPECT_TRUE(OpenHelpFile("/nowhere.chm", ""));
            struct TNoPump : IEventPump {
                bool WaitUntil(const std::function<bool()>&, bool) override { return false; }
            } pump;
            SetEventPump(&pump);
            EXPECT_EQ(inner.Pump, &pump);
        }
        // The help opener and event pump set inside the inner services end with it: the pump is
        // null again and OpenHelpFile fails.
        EXPECT_EQ(EventPump(), nullptr);
        EXPECT_EQ(&PictureCache(), &outer.Pictures);
        EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
        EXPECT_EQ(ProcessEntry().CommandLine, "/X");
        EXPECT_EQ(ShowQueryForm(nullptr, {"T", "Q", {"A", "B"}, {}}), 2);
        EXPECT_FALSE(OpenHelpFile("/nowhere.chm", ""));
    }
    // After the outer services end, each accessor returns the object it returned before either
    // existed.
    EXPECT_EQ(&Registry(), &defaultRegistry);
    EXPECT_EQ(&PictureCache(), &defaultCache);
    EXPECT_EQ(&FormatSettings(), &defaultFormat);
}
