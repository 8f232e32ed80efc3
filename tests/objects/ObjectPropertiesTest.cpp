// The property tables: every class's table names object keys that exist,
// once each, and refuses only what its base class takes; and a property
// found by its key name reads back what was set through it.
#include "objects/ObjectProperties.h"
#include "objects/ObjectFactory.h"
#include "objects/QuarvelObj.h"
#include "objects/players/QuarvelFlash.h"
#include "objects/timer/QuarvelTimer.h"
#include "support/UiApp.h"

#include <QMetaObject>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace qv;

namespace {

// Builds objects by type code under one shared context and parent widget. Each test declares its
// object pointers after its TObjects, so the objects are destroyed before the context and parent
// they were built with.
struct TObjects {
    TObjectContext Context;
    QWidget Parent;
    std::unique_ptr<TQuarvelObj> Make(int type) {
        return std::unique_ptr<TQuarvelObj>(CreateObject(type, &Context, &Parent));
    }
};

} // namespace

// Every type's table chain is walked, and each table is checked once. Each entry must name an
// object-group key whose text matches the key found by its code, and no code may appear twice in
// one table. A refused entry must be missing from its own table's Find but present in the base. A
// taken entry must be found as itself, with both Apply and Read set.
TEST(ObjectProperties, EveryTableNamesObjectKeysOnceAndTakesWhatItNames) {
    qvtest::UiApp();
    TObjects objects;
    std::set<const TPropertyTable*> checked;
    for (int type = kObjTypeFirst; type <= kObjTypeLast; ++type) {
        std::unique_ptr<TQuarvelObj> object = objects.Make(type);
        ASSERT_TRUE(object) << type;
        // Base() ends the chain with null. Tables are shared between classes, so the checked set
        // skips any table already reached through another type.
        for (const TPropertyTable* table = &object->Properties(); table; table = table->Base()) {
            if (!checked.insert(table).second)
                continue;
            const std::string owner = table->ObjectClass().className();
            std::set<int> codes;
            for (const TObjProperty& property : table->Own()) {
                const std::string what = owner + " " + property.Key;
                // A code with no key skips the remaining checks, since they would dereference the
                // null entry.
                const TKeyEntry* key = FindCode(property.Code);
                EXPECT_TRUE(key) << what << ": no such key";
                if (!key)
                    continue;
                EXPECT_STREQ(key->Key, property.Key) << what;
                EXPECT_EQ(key->Group, TKeyGroup::kObject) << what;
                EXPECT_TRUE(codes.insert(property.Code).second) << what << ": named twice";
                if (property.Kind == TPropertyKind::Refused) {
                    EXPECT_EQ(table->Find(property.Code), nullptr) << what;
                    EXPECT_TRUE(table->Base() && table->Base()->Find(property.Code))
                        << what << ": refuses what the base class does not take";
                } else {
                    // Find must return the address of this very entry, not an entry of the same
                    // code further down the chain.
                    EXPECT_EQ(table->Find(property.Code), &property) << what;
                    EXPECT_TRUE(property.Apply && property.Read) << what;
                }
            }
        }
    }
}

// Each case sets text through a property looked up by name and expects normalised text back.
// "$FF00" reads as 65280, its decimal value. Negative intervals and zoom factors read back without
// their sign. INITSTATE 7, ANCHOR 9 and THUMBSIZE 0 read back as 2, 5 and 1. A zoom of 5 reads
// back as 10. VARNAME reads back in brackets.
TEST(ObjectProperties, APropertyFoundByNameReadsBackWhatWasSet) {
    qvtest::UiApp();
    TObjects objects;
    struct TCase {
        int Type;
        const char* Name;
        const char* Set;
        const char* Reads;
    } cases[] = {
        {kObjTypeRectangle, "W=", "40", "40"},
        {kObjTypeRectangle, "FILLCOLOR=", "$FF00", "65280"},
        {kObjTypeRectangle, "fillmode", "yes", "Yes"}, // names and Booleans in any case
        {kObjTypeRectangle, "ANCHOR=", "9", "5"},
        {kObjTypePushButton, "UPIMAGE=", "up.png", "up.png"},
        {kObjTypePushButton, "BevelWidth", "-3", "0"},
        {kObjTypePushButton, "DOWNTRANSCOLOR=", "536870911", "536870911"},
        {kObjTypeCheckBox, "INITSTATE=", "7", "2"},
        {kObjTypeCheckBox, "TEXTCOLOR=", "255", "255"},
        {kObjTypeEntryField, "EDITLEN=", "12", "12"},
        {kObjTypeComboBox, "SORTED=", "Yes", "Yes"},
        {kObjTypeTrackBar, "THUMBSIZE=", "0", "1"},
        {kObjTypeTrackBar, "CHANGINGACTION=", "SetVar \"x\" \"1\"", "SetVar \"x\" \"1\""},
        {kObjTypeTimer, "INTERVAL=", "-250", "250"},
        {kObjTypeText, "DRAGMODE=", "1", "1"},
        {kObjTypeText, "TEXT=", "Hello", "Hello"},
        {kObjTypePicture, "PICTZOOMFACTOR=", "5", "10"},
        {kObjTypePicture, "PICTZOOMFACTOR=", "-200", "200"},
        {kObjTypeAnimator, "LOOPTIMES=", "3", "3"},
        {kObjTypeFlash, "ENHSECURITY=", "Yes", "Yes"},
        {kObjTypeWebBrowser, "VARNAME=", "Status", "[Status]"},
        {kObjTypeContainer, "HMARGIN=", "3", "3"},
        {kObjTypeLine, "ENDCAPS=", "513", "513"},
        {kObjTypePolygon, "POINTS=", "3,0,0,20,0,10,10", "3,0,0,20,0,10,10"},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TQuarvelObj> object = objects.Make(c.Type);
        // Names are found with or without the trailing "=" and in any case, as "fillmode",
        // "BevelWidth" and "PICTSTYLE" show.
        const TObjProperty* property = FindProperty(*object, c.Name);
        ASSERT_TRUE(property) << c.Type << " " << c.Name;
        EXPECT_TRUE(SetPropertyText(*object, *property, c.Set)) << c.Type << " " << c.Name;
        EXPECT_EQ(PropertyText(*object, *property), c.Reads) << c.Type << " " << c.Name;
    }
}

// The same key can be found on one class and not on another, depending on what each class's table
// takes or refuses. Header keys and unknown names are never found.
TEST(ObjectProperties, NamesFollowWhatEachClassTakes) {
    qvtest::UiApp();
    TObjects objects;
    auto button = objects.Make(kObjTypePushButton), box = objects.Make(kObjTypeCheckBox);
    auto animator = objects.Make(kObjTypeAnimator), picture = objects.Make(kObjTypePicture);
    // Push buttons refuse the variable their base class takes; so do
    // animators most of the picture's keys.
    EXPECT_FALSE(FindProperty(*button, "VARNAME="));
    EXPECT_TRUE(FindProperty(*box, "VARNAME="));
    EXPECT_FALSE(FindProperty(*animator, "PICTSTYLE"));
    EXPECT_TRUE(FindProperty(*picture, "PICTSTYLE"));
    EXPECT_FALSE(FindProperty(*box, "TITLE="));    // a header key
    EXPECT_FALSE(FindProperty(*box, "NOSUCHKEY")); // no key at all

    // The value goes where the definition's would: the Flash object's
    // setting is the opposite of what it sets.
    auto flash = objects.Make(kObjTypeFlash);
    // Dereferencing relies on ENHSECURITY being found without its "=". Setting it to Yes must
    // leave AllowScriptAccess false.
    SetPropertyText(*flash, *FindProperty(*flash, "ENHSECURITY"), "Yes");
    EXPECT_FALSE(qobject_cast<TQuarvelFlash*>(flash.get())->AllowScriptAccess);

    // A number property given no number keeps its value.
    auto timer = objects.Make(kObjTypeTimer);
    const TObjProperty* interval = FindProperty(*timer, "INTERVAL=");
    ASSERT_TRUE(interval);
    // Text with no number makes the setter return false and leaves the interval at 1000, the value
    // a new timer has here.
    EXPECT_FALSE(SetPropertyText(*timer, *interval, "soon"));
    EXPECT_EQ(qobject_cast<TQuarvelTimer*>(timer.get())->Interval, 1000);
}
