// Inputs on which the definition fuzzer (fuzz/definition.cpp) once failed,
// kept as it wrote them: the first byte picks the run mode (byte % 6) and
// the publication type (byte / 6 % 3), the rest is the definition text.
#include "StoreWriter.h"
#include "store/Definition.h"
#include "store/EmbeddedStore.h"

#include "support/FuzzInput.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

using namespace qv;

namespace {

using qvtest::FromHex;

TDefinitionOptions OptionsFor(uint8_t option) {
    TDefinitionOptions options;
    options.RunMode = static_cast<TRunMode>(option % 6);
    options.PubType = static_cast<uint8_t>(option / 6 % 3);
    return options;
}

struct TFuzzCase {
    const char* What;
    const char* Hex;
};

const TFuzzCase kCases[] = {
    {"a submenu opened with no item before it while another such one was open",
     "504d454e55424547494e0d0a4d454e55424547494e0d0a4d454e55424547494e0d0a4d454e55454e440d0a4d"
     "454e554e414d453d43"},
};

} // namespace

// Each input reads to the same model from a string and from a store record,
// stored or compressed (under the sanitizers this also shows it reads
// without touching freed memory).
TEST(DefinitionFuzzRegression, InputsReadAlikeFromTextAndStore) {
    for (const TFuzzCase& c : kCases) {
        SCOPED_TRACE(c.What);
        const std::string input = FromHex(c.Hex);
        ASSERT_FALSE(input.empty());
        const TDefinitionOptions options = OptionsFor(static_cast<uint8_t>(input[0]));
        const std::string text = input.substr(1);

        TPublicationModel model;
        ParseDefinitionText(text, options, model);
        for (TCompression compression : {TCompression::Never, TCompression::Always}) {
            TStoreWriter writer;
            writer.Add(kDefinitionName, kKindDefinition, text, compression);
            TEmbeddedStore store;
            ASSERT_EQ(store.OpenStore(MemorySource(writer.Build(0)), "show.exe", "", {}), 0);
            TPublicationModel loaded;
            ASSERT_TRUE(LoadDefinition(store, options, loaded));
            EXPECT_EQ(loaded, model);
        }
    }
}

// Submenus with no item to belong to are read and dropped, however many are
// open at once, and the menu goes on after them.
TEST(DefinitionFuzzRegression, SubmenusWithoutAnItemAreDropped) {
    std::string text = "MENUBEGIN\r\n";
    for (int i = 0; i < 40; ++i)
        text += "MENUBEGIN\r\n";
    text += "MENUNAME=Hidden\r\nMENUBEGIN\r\nMENUNAME=Deeper\r\nMENUEND\r\n";
    for (int i = 0; i < 40; ++i)
        text += "MENUNAME=Also hidden\r\nMENUEND\r\n";
    text +=
        "MENUNAME=Shown\r\nMENUBEGIN\r\nMENUNAME=Sub\r\nMENUEND\r\nMENUEND\r\nNEWPAGE=After\r\n";

    TPublicationModel m;
    ParseDefinitionText(text, {}, m);
    ASSERT_EQ(m.MainMenu.size(), 1u);
    EXPECT_EQ(m.MainMenu[0].Find(kCodeMenuName)->Text, "Shown");
    ASSERT_EQ(m.MainMenu[0].Items.size(), 1u);
    EXPECT_EQ(m.MainMenu[0].Items[0].Find(kCodeMenuName)->Text, "Sub");
    ASSERT_EQ(m.Pages.size(), 2u);
    EXPECT_EQ(m.Pages[1].Name, "After");
}
