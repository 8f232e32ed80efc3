// Animators: an animated GIF played frame by frame while its object shows,
// a given number of loops or for ever. Files that are no GIF show as a
// still picture.
#pragma once

#include "imaging/GifAnimation.h"
#include "objects/pictures/QuarvelPicture.h"

#include <QTimer>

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
    int LoopsPlayed() const { return LoopsDone; }
    // The frame shown, from 0; -1 when no animation is loaded.
    int Frame() const { return Gif.IsOpen() ? Gif.Frame() : -1; }
    bool AnimationLoaded() const { return Gif.IsOpen(); }
    // The next frame now, as when its time has come; for benchmarks.
    void StepFrame() { NextFrame(); }
    size_t MemoryHeld() const { return Gif.MemoryHeld(); }
    bool IsTransparent() const override;
    bool SetFileName(const std::string& file) override;
    void ReloadContents() override;

protected:
    void Loaded() override;
    void PageEnter() override;
    void Refresh(int param) override;
    void ReleasePictures() override;
    void TextVarChanged() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Reads the GIF when the object shows and has none; with AutoSizing it
    // takes the animation's size, and it starts when it was playing or
    // starts by itself.
    void Load();
    void Unload();
    void NextFrame();
    void PlayIfDue();
    // Back to the first frame, shown; a one-frame animation has nothing to do.
    void ToFirstFrame();
    void Schedule();
    void UpdateArea(const TGifArea& area);
    TGifAnimation Gif;
    QTimer Clock;
    bool IsPlaying = false;
    bool Tried = false; // the file was read (and may not be a GIF)
    int PlayLoops = 0;
    int LoopsDone = 0;
};

} // namespace qv
