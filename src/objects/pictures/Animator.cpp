#include "objects/pictures/Animator.h"

#include <cstdint>
#include <cstdlib>

namespace qv {

TQuarvelAnimator::TQuarvelAnimator(TObjectContext* context, QWidget* parent)
    : TQuarvelPicture(context, parent, kObjTypeAnimator) {
    TransColor = kDefaultTransparentColour;
}

// Of the picture's keys an animator takes only the file and the click
// action; it plays its frames as they are.
const TPropertyTable& TQuarvelAnimator::ClassProperties() {
    static const TObjProperty kOwn[] = {
        Refused("OBJRACTION="),
        Refused("SCROLLBAR="),
        Refused("PICTSTYLE="),
        Refused("PICTTRANSCOLOR="),
        Refused("PICTMOUSEPAN="),
        Refused("PICTZOOMFACTOR="),
        Refused("CENTERED="),
        Refused("OPACITYEX="),
        Refused("RESAMPLE="),
        TextField<&TQuarvelAnimator::DoneAction>("OBJDONEACTION="),
        BoolField<&TQuarvelAnimator::AutoStart>("AUTOSTART="),
        BoolField<&TQuarvelAnimator::AutoRewind>("AUTOREWIND="),
        IntField<&TQuarvelAnimator::LoopCount>("LOOPTIMES="),
        BoolField<&TQuarvelAnimator::AutoSizing>("AUTOSIZE="),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelPicture::ClassProperties(),
                                      {kOwn});
    return table;
}

// An animator that sizes itself takes its picture's size inside its frame.
void TQuarvelAnimator::Loaded() {
    TQuarvelPicture::Loaded();
    if (AutoSizing && FileExists())
        resize(ImageSize() + QSize(2 * LineW, 2 * LineW));
}

void TQuarvelAnimator::Play(int loops) {
    PlayLoops = loops == INT32_MIN ? INT32_MAX : std::abs(loops);
    IsPlaying = true;
    update();
}

void TQuarvelAnimator::Stop() {
    IsPlaying = false;
    if (AutoRewind)
        CurrentFrame = 0;
    update();
}

} // namespace qv
