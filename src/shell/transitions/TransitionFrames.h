// The frames of the named page transitions. Each effect is planned once
// from the two pictures, the speed and the direction, as a list of frames
// with the pause that follows each; any frame can then be drawn on its own,
// so a player that falls behind simply skips ahead.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// The table of named effects; the index is the effect's number.
enum TEffect : int {
    kEffectNone,
    kEffectDissolve,
    kEffectSlideLeft,
    kEffectSlideRight,
    kEffectSlideUp,
    kEffectSlideDown,
    kEffectExplode,
    kEffectImplode,
    kEffectWeaveHorizontal,
    kEffectWeaveVertical,
    kEffectSplitHorizontal,
    kEffectSplitVertical,
    kEffectWipeLeft,
    kEffectWipeRight,
    kEffectWipeUp,
    kEffectWipeDown,
    kEffectCircle,
    kEffectGrow,
    kEffectBlocks,
    kEffectCheckerboard,
    kEffectBlockDissolve,
    kEffectFade,
    kEffectTransparent,
    kEffectPageTurn,
    kEffectCount
};

extern const char* const kEffectNames[kEffectCount];

// The 8x8 patterns of the two dissolves, 8 steps of 8 rows each. The most
// significant bit is the leftmost pixel; a set bit keeps the old picture.
extern const uint8_t kDissolvePattern[8][8];
extern const uint8_t kBlockDissolvePattern[8][8];

// The effect of that name, without case; -1 when the table has none.
int EffectIndex(QStringView name);
// An effect speed as a publication writes it: 0 (fastest) to 10, 5 when the
// text is not a whole number.
int EffectSpeed(QStringView text);

class TTransitionFrames {
public:
    // `oldPicture` is what the area shows now, `newPicture` what it is to
    // show, both placed at the area's top-left corner; the area has `size`.
    // A picture smaller than the area leaves the rest as the old picture
    // shows it; a missing old picture reads as black. `direction` is the
    // page index moved by (0 for objects), `region` the clip of
    // "Transparent" in area coordinates (empty: none). `seed` orders the
    // blocks of "Blocks".
    TTransitionFrames(int effect, const QImage& oldPicture, const QImage& newPicture, QSize size,
                      int direction, int speed, const QRegion& region = {}, uint32_t seed = 0);

    int Effect() const { return EffectNumber; }
    QSize Size() const { return AreaSize; }
    // False when the effect cannot animate at this size: the caller shows
    // the new picture plainly.
    bool Animates() const { return !Steps.empty(); }
    int Count() const { return static_cast<int>(Steps.size()); }
    // The pause after a frame, in milliseconds (0: none).
    int Pause(int frame) const { return Steps[size_t(frame)].Pause; }
    int TotalPause() const;

    // Draws frame `frame` into `out` (made the area's size as RGB32).
    void Render(int frame, QImage& out) const;
    // What the area shows once the effect is over: the new picture, or for
    // "Transparent" the new picture inside its region only.
    void RenderFinal(QImage& out) const;

private:
    // The numbers a frame is drawn from; their meaning depends on the effect.
    struct TStep {
        int A = 0, B = 0, C = 0, D = 0;
        int Pause = 0;
    };

    void Plan(int direction);
    void Add(int a, int b, int c, int d, int pause);
    void RenderRect(QImage& out, int left, int top, int right, int bottom) const;
    void RenderPattern(QImage& out, const uint8_t (*table)[8], int step) const;
    void RenderEllipse(QImage& out, int left, int top, int right, int bottom) const;
    void RenderStretch(QImage& out, int left, int top, int right, int bottom) const;
    void RenderWeave(QImage& out, bool horizontal, int a, int b) const;
    void RenderBlockMask(QImage& out, const std::vector<uint8_t>& shown) const;
    void RenderBlocks(QImage& out, int count) const;
    void RenderCheckerboard(QImage& out, int pass, int row) const;
    void RenderFade(QImage& out, int weight) const;
    void RenderPageTurn(QImage& out, const TStep& step) const;
    // How far ahead pieces of row `y` are fetched: four rows, if there are.
    ptrdiff_t Ahead(int y) const {
        return y + 4 < AreaSize.height() ? ptrdiff_t(AreaSize.width()) * 16 : 0;
    }
    void CopyBlock(QImage& out, const QImage& from, int x, int y, int w, int h) const;

    int EffectNumber;
    QSize AreaSize;
    int Speed;
    bool Forward;
    QRegion Clip;
    uint32_t Seed;
    QImage Old, New;
    std::vector<TStep> Steps;
    // "Blocks": the order in which the 8x8 blocks appear.
    std::vector<int> BlockOrder;
};

} // namespace qv
