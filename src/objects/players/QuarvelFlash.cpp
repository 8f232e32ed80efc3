/*
 * Declares the Flash object's stored properties, each key mapped to a field, on top of the player
 * placeholder's file, loop and action keys.
 */
#include "objects/players/QuarvelFlash.h"

namespace qv {

const TPropertyTable& TQuarvelFlash::ClassProperties() {
    // ENHSECURITY= is stored inverted: a true value turns script access off, and "No" reads back
    // while AllowScriptAccess is true.
    static const TObjProperty kOwn[] = {
        IntField<&TQuarvelFlash::ScaleMode>("IMAGESTYLE="),
        BoolField<&TQuarvelFlash::AutoStart>("AUTOSTART="),
        BoolField<&TQuarvelFlash::AutoRewind>("AUTOREWIND="),
        BoolField<&TQuarvelFlash::UseFlashLoopSettings>("USEINTERNALLOOP="),
        BoolField<&TQuarvelFlash::UseBackgroundColor>("USEBKNDCOLOR="),
        BoolField<&TQuarvelFlash::AllowContextMenu>("CONTEXTMENU="),
        // The setting names the opposite of what it sets.
        SetterProperty<TQuarvelFlash>(
            "ENHSECURITY=", TPropertyKind::Boolean,
            [](TQuarvelFlash& o, const TKeyValue& v) { o.AllowScriptAccess = !v.Bool(); },
            [](const TQuarvelFlash& o) { return std::string(o.AllowScriptAccess ? "No" : "Yes"); }),
        TextField<&TQuarvelFlash::LoadedAction>("NAVCOMPACTION="),
    };
    static const TPropertyTable table(staticMetaObject, &TPlayerPlaceholder::ClassProperties(),
                                      {kOwn});
    return table;
}

} // namespace qv
