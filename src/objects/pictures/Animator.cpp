#include "objects/pictures/Animator.h"

namespace qv {

TQuarvelAnimator::TQuarvelAnimator(TObjectContext* context, QWidget* parent)
    : TQuarvelPicture(context, parent, kObjTypeAnimator) {
    TransColor = kDefaultTransparentColour;
}

bool TQuarvelAnimator::ApplyTypeKey(const TKeyValue& key) {
    switch (key.Code) {
    case 22:
    case 27:
        return TQuarvelPicture::ApplyTypeKey(key);
    case 652:
        DoneAction = key.Text;
        return true;
    case 121:
        AutoStart = key.Bool();
        return true;
    case 852:
        AutoRewind = key.Bool();
        return true;
    case 850:
        LoopCount = key.Int;
        return true;
    case 851:
        AutoSizing = key.Bool();
        return true;
    default:
        return ApplyCommonKey(key, kHintKey | kEnterExitKeys);
    }
}

// An animator that sizes itself takes its picture's size inside its frame.
void TQuarvelAnimator::Loaded() {
    TQuarvelPicture::Loaded();
    if (AutoSizing && FileExists())
        resize(ImageSize() + QSize(2 * LineW, 2 * LineW));
}

} // namespace qv
