/*
 * Applies one definition key to a media player by its code, with unknown codes tried as player
 * keys, then common keys.
 */
#include "objects/players/MediaPlayer.h"

#include <algorithm>

namespace qv {

bool TQuarvelMediaPlayer::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 27:
        ClickAction = key.Text;
        return true;
    case 654:
        PlayAction = key.Text;
        return true;
    case 400:
        // Out-of-range styles are clamped, not rejected: -3 gives 0, 9 gives 6.
        PaintMode = static_cast<uint8_t>(std::clamp(key.Int, 0, 6));
        return true;
    case 650:
        ShowControls = key.Bool();
        return true;
    default:
        return ApplyPlayerKey(key) || ApplyCommonKey(key, kEnterExitKeys | kVarKey);
    }
}

} // namespace qv
