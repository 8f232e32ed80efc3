/*
 * Declares the media player's stored keys on top of the playable placeholder's, adding the enter
 * and exit action keys and the variable key.
 */
#include "objects/players/QuarvelMediaPlayer.h"

#include <algorithm>

namespace qv {

const TPropertyTable& TQuarvelMediaPlayer::ClassProperties() {
    // PICTSTYLE= is limited to 0 to 6, the same range ApplyTypeKey clamps the code 400 value to.
    static const TObjProperty kOwn[] = {
        TextField<&TQuarvelMediaPlayer::ClickAction>("OBJACTION="),
        TextField<&TQuarvelMediaPlayer::PlayAction>("OBJPLAYACTION="),
        IntField<&TQuarvelMediaPlayer::PaintMode, 0, 6>("PICTSTYLE="),
        BoolField<&TQuarvelMediaPlayer::ShowControls>("SHOWCONTROLS="),
    };
    static const TPropertyTable table(staticMetaObject, &TPlayerPlaceholder::ClassProperties(),
                                      {EnterExitProperties(), VarProperties(), kOwn});
    return table;
}

} // namespace qv
