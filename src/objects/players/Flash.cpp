/*
 * Applies one stored definition key to a Flash object by its numeric code, setting the matching
 * field; any code not listed goes to ApplyPlayerKey, whose result tells the caller whether the key
 * was taken.
 */
#include "objects/players/Flash.h"

namespace qv {

bool TQuarvelFlash::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 200:
        ScaleMode = key.Int;
        return true;
    case 121:
        AutoStart = key.Bool();
        return true;
    case 852:
        AutoRewind = key.Bool();
        return true;
    case 854:
        UseFlashLoopSettings = key.Bool();
        return true;
    case 853:
        UseBackgroundColor = key.Bool();
        return true;
    case 602:
        AllowContextMenu = key.Bool();
        return true;
    case 608: // the setting names the opposite of what it sets
        AllowScriptAccess = !key.Bool();
        return true;
    case 607:
        LoadedAction = key.Text;
        return true;
    default:
        return ApplyPlayerKey(key);
    }
}

} // namespace qv
