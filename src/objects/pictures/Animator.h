// Animators: a picture that shows the first frame of its animation.
#pragma once

#include "objects/pictures/Picture.h"

namespace qv {

class TQuarvelAnimator : public TQuarvelPicture {
    Q_OBJECT

public:
    TQuarvelAnimator(TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    bool AutoSizing = true, AutoStart = true, AutoRewind = true;
    int LoopCount = 0;
    std::string DoneAction;

protected:
    void Loaded() override;
};

} // namespace qv
