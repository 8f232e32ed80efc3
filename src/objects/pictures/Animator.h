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
    // Plays the animation, `loops` times (0: endlessly), from the frame it
    // stopped at; Stop rewinds to the first frame with AutoRewind.
    void Play(int loops);
    void Stop();
    bool Playing() const { return IsPlaying; }
    int LoopsToPlay() const { return PlayLoops; }
    int Frame() const { return CurrentFrame; }

protected:
    void Loaded() override;

private:
    bool IsPlaying = false;
    int PlayLoops = 0;
    int CurrentFrame = 0;
};

} // namespace qv
