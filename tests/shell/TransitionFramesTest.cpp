// The frames of every effect against a model that replays each effect's
// drawing steps literally (scroll, reveal, clip, stretch) on a simulated
// screen, starting from two generated pictures.
#include "shell/transitions/TransitionFrames.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Old pixels carry blue 17, new ones blue 230; red and green give the
// position, so a pixel taken from the wrong place shows.
QImage OldPicture(int w, int h) {
    // Example: pixel (10,4) is (30,20,17). Red wraps every 86 columns or so, since it is masked to
    // 0..255.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 3) & 255, (y * 5) & 255, 17));
    return image;
}

// Example: pixel (0,0) is (200,100,230), and at x=8 red wraps to 0 because 256&255 is 0.
QImage NewPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((200 + x * 7) & 255, (100 + y * 3) & 255, 230));
    return image;
}

// The two pattern tables, step by step, row by row; bit 1 keeps the old.
const int kDissolveRows[8][8] = {{0xFF, 0xFF, 0x77, 0xFF, 0xFF, 0xFF, 0x77, 0xFF},
                                 {0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF},
                                 {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF},
                                 {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE},
                                 {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
                                 {0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11, 0xAA},
                                 {0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA},
                                 {0, 0, 0, 0, 0, 0, 0, 0}};
const int kBlockDissolveRows[8][8] = {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                      {0x3F, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                      {0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                      {0x0F, 0x0F, 0x0F, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF},
                                      {0x07, 0x07, 0x07, 0x07, 0x07, 0xFF, 0xFF, 0xFF},
                                      {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0xFF, 0xFF},
                                      {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF},
                                      {0, 0, 0, 0, 0, 0, 0, 0}};

// A screen the model draws on, and the frames it shows at each pause.
struct TModel {
    // S is the speed. Frames and Pauses grow together, one entry for each Shot.
    int W, H, S;
    QImage Old, New, Screen;
    std::vector<QImage> Frames;
    std::vector<int> Pauses;

    // The screen starts as a copy of the old picture, as the real effects do.
    TModel(int w, int h, int s)
        : W(w), H(h), S(s), Old(OldPicture(w, h)), New(NewPicture(w, h)), Screen(Old.copy()) {}

    void Shot(int pause) {
        Frames.push_back(Screen.copy());
        // Pauses below zero count as 0; the page turn's falling pause goes negative at low speeds.
        Pauses.push_back(std::max(0, pause));
    }
    bool In(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
    // Draws `picture` at (px, py), clipped to the rectangle.
    void Reveal(int l, int t, int r, int b, int px, int py, const QImage* picture = nullptr) {
        // The picture's top-left lands at (px,py), so screen (x,y) takes picture pixel
        // (x-px,y-py). Screen pixels the picture does not cover keep what they had. Example:
        // SlideRight's Reveal(0,0,b,H,b-W,0) puts New's right edge at column b.
        const QImage& from = picture ? *picture : New;
        for (int y = std::max(0, t); y < std::min(H, b); ++y)
            for (int x = std::max(0, l); x < std::min(W, r); ++x)
                if (from.rect().contains(x - px, y - py))
                    Screen.setPixel(x, y, from.pixel(x - px, y - py));
    }
    // Reads from a copy so a shifted pixel is never read again after it was written. The strip
    // uncovered by the shift keeps its previous pixels.
    void Scroll(int dx, int dy) {
        const QImage before = Screen.copy();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (In(x - dx, y - dy))
                    Screen.setPixel(x, y, before.pixel(x - dx, y - dy));
    }
    // Draws New at its own position wherever the predicate holds.
    void DrawWhere(const std::function<bool(int, int)>& inside) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (inside(x, y))
                    Screen.setPixel(x, y, New.pixel(x, y));
    }
    // Stretches the columns sx0..sx1 of `from` into the columns x0..x1 (all
    // rows), nearest pixel.
    void StretchColumns(const QImage& from, int sx0, int sx1, int x0, int x1) {
        // Nearest pixel by integer division: squeezing 32 source columns into 10, column x0+5
        // takes sx0+5*32/10 = sx0+16. The loop only runs when x1 > x0, so the divisor is never
        // zero.
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < H; ++y)
                Screen.setPixel(x, y, from.pixel(sx0 + (x - x0) * (sx1 - sx0) / (x1 - x0), y));
    }
};

// The model of each effect, drawn as its description reads.
TModel Model(int effect, int w, int h, int s, int direction) {
    TModel m(w, h, s);
    // Each move is 14 pixels at speed 0 and 4 at speed 10. Example: a 64-wide SlideLeft at speed 0
    // goes 64, 50, 36, 22, 8, 0, which is 5 frames.
    const int step = 14 - s;
    const int W = w, H = h;
    switch (effect) {
    case kEffectDissolve:
    case kEffectBlockDissolve: {
        // Both dissolves draw the same way and differ only in their table.
        const auto& table = effect == kEffectDissolve ? kDissolveRows : kBlockDissolveRows;
        for (int i = 0; i < 8; ++i) {
            // Row i is step i. For pixel (x,y), entry y%8 is a mask whose bit 7-x%8 decides it,
            // and 0 draws the new pixel. The pattern repeats every 8 pixels, and the last row is
            // all zero, so the eighth step completes the picture.
            m.DrawWhere([&](int x, int y) { return ((table[i][y % 8] >> (7 - x % 8)) & 1) == 0; });
            // Eight pauses of s*10 each, so speed 10 totals 800 ms.
            m.Shot(s * 10);
        }
        break;
    }
    // Each step scrolls the screen left by the move. New is then drawn with its left edge at b, so
    // it enters from the right, and the last move is cut short to land on 0.
    case kEffectSlideLeft: {
        int a = W;
        do {
            const int b = std::max(0, a - step);
            m.Scroll(-(a - b), 0);
            m.Reveal(b, 0, W, H, b, 0);
            m.Shot(s + 2);
            a = b;
        } while (a > 0);
        break;
    }
    // Unlike the left slide, the loop stops once less than one move remains. At width 64 and speed
    // 0, b runs 14, 28, 42, 56, giving 4 frames with 8 columns still old; RenderFinal then shows
    // all of New.
    case kEffectSlideRight: {
        int a = 0;
        do {
            const int b = std::min(W, a + step);
            m.Scroll(b - a, 0);
            m.Reveal(0, 0, b, H, b - W, 0);
            m.Shot(s + 2);
            a = b;
        } while (a < W - step);
        break;
    }
    // Same as the left slide, rows for columns, but each pause is s+3 instead of s+2.
    case kEffectSlideUp: {
        int a = H;
        do {
            const int b = std::max(0, a - step);
            m.Scroll(0, -(a - b));
            m.Reveal(0, b, W, H, 0, b);
            m.Shot(s + 3);
            a = b;
        } while (a > 0);
        break;
    }
    // Stops like the right slide, with up to one move still left for the final render.
    case kEffectSlideDown: {
        int a = 0;
        do {
            const int b = std::min(H, a + step);
            m.Scroll(0, b - a);
            m.Reveal(0, 0, W, b, 0, b - H);
            m.Shot(s + 2);
            a = b;
        } while (a < H - step);
        break;
    }
    // The band grows one move ahead of a, and Reveal clips its edge to the width. At width 64 and
    // speed 0 that gives a = 0, 14, 28, 42, 56: 5 frames, the last drawing to 70, clipped to 64.
    case kEffectWipeRight:
        for (int a = 0; a <= W; a += step) {
            m.Reveal(0, 0, a + step, H, 0, 0);
            m.Shot(s + 2);
        }
        break;
    // At width 64 and speed 0, b runs 50, 36, 22, 8, -6, giving 5 frames, and the last is clipped
    // to column 0.
    case kEffectWipeLeft:
        for (int b = W - step; b > -step; b -= step) {
            m.Reveal(b, 0, W, H, 0, 0);
            m.Shot(s + 2);
        }
        break;
    case kEffectWipeDown:
        for (int a = 0; a <= H; a += step) {
            m.Reveal(0, 0, W, a + step, 0, 0);
            m.Shot(s + 2);
        }
        break;
    case kEffectWipeUp:
        for (int b = H - step; b > -step; b -= step) {
            m.Reveal(0, b, W, H, 0, 0);
            m.Shot(s + 2);
        }
        break;
    case kEffectExplode:
    case kEffectGrow:
    case kEffectCircle: {
        // a is the vertical move per side and b the horizontal one, chosen so both directions take
        // about the same number of steps. Example: 64x48 at speed 0 gives a=14, H/a=3, b=21. The
        // box then goes from the centre to (11,10)-(53,38), then to the whole area: 2 frames.
        const int a = step, b = std::max(1, W / (H / a));
        // For the circle the final box reaches a quarter of the area beyond each edge, so the
        // inscribed ellipse covers the corners by the last step.
        const int el = effect == kEffectCircle ? -(W / 4) : 0;
        const int et = effect == kEffectCircle ? -(H / 4) : 0;
        QRect box(W / 2, H / 2, 0, 0);
        int l = W / 2, t = H / 2, r = l, bt = t;
        while (!(l == el && t == et && r == W - el && bt == H - et)) {
            l = std::max(el, l - b), r = std::min(W - el, r + b);
            t = std::max(et, t - a), bt = std::min(H - et, bt + a);
            if (effect == kEffectExplode)
                m.Reveal(l, t, r, bt, 0, 0);
            // Grow scales the whole new picture into the box, nearest pixel.
            if (effect == kEffectGrow)
                for (int y = t; y < bt; ++y)
                    for (int x = l; x < r; ++x)
                        m.Screen.setPixel(
                            x, y, m.New.pixel((x - l) * W / (r - l), (y - t) * H / (bt - t)));
            if (effect == kEffectCircle) {
                const int64_t bw = r - l, bh = bt - t;
                m.DrawWhere([&](int x, int y) {
                    // u and v are twice the offset of the pixel's centre from the box centre. The
                    // test is the ellipse equation with both sides multiplied out, in 64 bits so
                    // the four-factor products stay exact.
                    const int64_t u = 2 * x + 1 - (l + r), v = 2 * y + 1 - (t + bt);
                    return u * u * bh * bh + v * v * bw * bw <= bw * bw * bh * bh;
                });
            }
            m.Shot(s);
        }
        break;
    }
    // The box shrinks toward the centre by the same moves as explode. Everything outside it
    // becomes new, and the loop stops once the box is empty in either direction.
    case kEffectImplode: {
        const int a = step, b = std::max(1, W / (H / a));
        int l = 0, t = 0, r = W, bt = H;
        do {
            l = std::min(l + b, W / 2), r = std::max(r - b, W / 2);
            t = std::min(t + a, H / 2), bt = std::max(bt - a, H / 2);
            m.DrawWhere([&](int x, int y) { return !(x >= l && x < r && y >= t && y < bt); });
            m.Shot(s);
        } while (l < r && t < bt);
        break;
    }
    case kEffectWeaveHorizontal:
    case kEffectWeaveVertical: {
        const bool across = effect == kEffectWeaveHorizontal;
        const int along = across ? W : H;
        // n counts the 10-pixel bands across the other side; band d=n is added too, so a partial
        // last band is covered.
        const int n = std::max(1, (across ? H : W) / 10);
        QRegion region;
        // Odd bands advance from the start while even bands come back from the far end, and region
        // keeps every square drawn so far. Width 64 gives a = 0, 10, ..., 60, 64: 8 frames.
        int a = -10, b = along;
        while (a < along && b >= 0) {
            a = std::min(along, a + 10), b = std::max(0, b - 10);
            for (int d = 0; d <= n; ++d) {
                const int moving = d % 2 == 1 ? a : b;
                region += across ? QRect(moving, 10 * d, 10, 10) : QRect(10 * d, moving, 10, 10);
            }
            m.DrawWhere([&](int x, int y) { return region.contains(QPoint(x, y)); });
            m.Shot(2 * s);
        }
        break;
    }
    case kEffectSplitHorizontal: {
        // This effect uses its own move, (10-s)/2+4: 9 pixels at speed 0, 4 at speed 10. Width 64
        // at speed 0 first reveals columns 23 to 41, and c is the left edge of a band that widens
        // by two moves each step.
        const int t = (10 - s) / 2 + 4;
        for (int c = W / 2, d = 0; c > 0 && d < W;) {
            c = std::max(0, c - t), d = std::min(W, d + 2 * t);
            m.Reveal(c, 0, c + d, H, 0, 0);
            m.Shot(2 * s);
        }
        break;
    }
    case kEffectSplitVertical:
        // Same as the horizontal split, but with the common move and along rows.
        for (int c = H / 2, d = 0; c > 0 && d < H;) {
            c = std::max(0, c - step), d = std::min(H, d + 2 * step);
            m.Reveal(0, c, W, c + d, 0, 0);
            m.Shot(2 * s);
        }
        break;
    case kEffectCheckerboard: {
        // Cells are 8x8 and partial cells at the edges count whole, so the pass takes one frame
        // per row. The first pass reveals cells where row+col is even, the second the rest: 2*rows
        // frames.
        const int rows = (H + 7) / 8, columns = (W + 7) / 8;
        for (int pass = 0; pass < 2; ++pass)
            for (int row = 1; row <= rows; ++row) {
                for (int col = 1; col <= columns; ++col)
                    if ((col + row) % 2 == (pass == 0 ? 0 : 1))
                        m.Reveal((col - 1) * 8, (row - 1) * 8, col * 8, row * 8, 0, 0);
                m.Shot(s + 1);
            }
        break;
    }
    case kEffectFade:
        // Opacities 32 to 224 in steps of 32 give 7 frames. Each one mixes the current screen
        // toward New, so the steps compound and the last frame is not yet New. Speed 3 therefore
        // pauses 7*30 ms.
        for (int opacity = 32; opacity <= 224; opacity += 32) {
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const QRgb o = m.Screen.pixel(x, y), n = m.New.pixel(x, y);
                    auto mix = [&](int a, int b) {
                        return int(std::lround(a + (b - a) * opacity / 255.0));
                    };
                    m.Screen.setPixel(x, y,
                                      qRgb(mix(qRed(o), qRed(n)), mix(qGreen(o), qGreen(n)),
                                           mix(qBlue(o), qBlue(n))));
                }
            m.Shot(s * 10);
        }
        break;
    case kEffectPageTurn: {
        // half is the fold line and mv the columns moved per step, at least 1. The pause starts at
        // s+10 and falls by 2 per frame while the old half folds. It rises again by 2 per frame
        // while the new half unfolds, and the first unfolding frame repeats the last folding
        // pause.
        const int half = W / 2, mv = std::max(1, half / (s + 10));
        int p = s + 10;
        // The folding half is squeezed from an untouched copy of Old, since Screen already holds
        // squeezed columns.
        const QImage work = m.Old.copy();
        // Direction 0 or more folds the right half toward the middle, showing New behind it, then
        // unfolds New's left half leftward. A negative direction mirrors this.
        if (direction >= 0) {
            int right = W;
            do {
                right = std::max(half, right - mv);
                if (right > half)
                    m.StretchColumns(work, half, W, half, right);
                m.Reveal(right, 0, W, H, 0, 0);
                m.Shot(p);
                p -= 2;
            } while (right - half > 0);
            int left = half;
            do {
                p += 2;
                left = std::max(0, left - mv);
                if (left < half)
                    m.StretchColumns(m.New, 0, half, left, half);
                m.Shot(p);
            } while (left > 0);
        } else {
            int left = 0;
            do {
                left = std::min(half, left + mv);
                if (left < half)
                    m.StretchColumns(work, 0, half, left, half);
                m.Reveal(0, 0, left, H, 0, 0);
                m.Shot(p);
                p -= 2;
            } while (half - left > 0);
            int right = half;
            do {
                p += 2;
                right = std::min(W, right + mv);
                if (right > half)
                    m.StretchColumns(m.New, half, W, half, right);
                m.Shot(p);
            } while (right < W);
        }
        break;
    }
    default:
        break;
    }
    return m;
}

// Largest gap in any channel over all pixels. b must be at least as large as a, since it is read
// at a's coordinates.
int MaxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Used only in failure messages; it gives the first differing pixel, or empty text when the
// pictures are equal.
std::string Where(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "first difference at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

struct TCase {
    int Effect;
    int W, H, Speed, Direction;
};

} // namespace

// Compares frame count, every pause and every frame with the model. Frames must match exactly,
// except fade within 2 per channel, where rounding of the compounded mix may differ. RenderFinal
// must give exactly New.
TEST(TransitionFrames, EveryFrameMatchesTheEffectDrawnStepByStep) {
    std::vector<TCase> cases;
    for (int effect = kEffectDissolve; effect < kEffectCount; ++effect) {
        if (effect == kEffectBlocks || effect == kEffectTransparent)
            continue; // random order; a clip alone: tested below
        cases.push_back({effect, 64, 48, 0, 1});
        cases.push_back({effect, 64, 48, 7, 1});
        cases.push_back({effect, 37, 23, 3, 1});
        // Rows long enough that their pieces take the long-copy path.
        cases.push_back({effect, 301, 20, 0, 1});
    }
    // The page turn runs again at three speeds in both directions, since the main cases use
    // direction 1 only; the 10x12 area gives a fold of 5 columns.
    for (int speed : {0, 5, 10}) {
        cases.push_back({kEffectPageTurn, 64, 48, speed, -1});
        cases.push_back({kEffectPageTurn, 10, 12, speed, 1});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(kEffectNames[c.Effect]) + " " + std::to_string(c.W) + "x" +
                     std::to_string(c.H) + " speed " + std::to_string(c.Speed) + " direction " +
                     std::to_string(c.Direction));
        const TModel model = Model(c.Effect, c.W, c.H, c.Speed, c.Direction);
        const TTransitionFrames frames(c.Effect, model.Old, model.New, QSize(c.W, c.H), c.Direction,
                                       c.Speed);
        ASSERT_EQ(frames.Count(), int(model.Frames.size()));
        const int tolerance = c.Effect == kEffectFade ? 2 : 0;
        QImage out;
        for (int k = 0; k < frames.Count(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            EXPECT_EQ(frames.Pause(k), model.Pauses[size_t(k)]);
            frames.Render(k, out);
            // Model frames are converted to the output's format so pixel values compare alike.
            const QImage expected = model.Frames[size_t(k)].convertToFormat(QImage::Format_RGB32);
            EXPECT_LE(MaxDifference(out, expected), tolerance) << Where(out, expected);
        }
        frames.RenderFinal(out);
        EXPECT_EQ(out, model.New.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(TransitionFrames, BlocksAppearWholeInTensUntilAllAreShown) {
    // 37x23 splits into 5x3 blocks of 8, the edge blocks clipped, and 7 is the random seed.
    const int w = 37, h = 23, speed = 4;
    const QImage old = OldPicture(w, h), fresh = NewPicture(w, h);
    const TTransitionFrames frames(kEffectBlocks, old, fresh, QSize(w, h), 0, speed, {}, 7);
    const int columns = 5, rows = 3, count = columns * rows;
    // A pause after the blocks taken while 10 were left; the rest, then plainly.
    ASSERT_EQ(frames.Count(), 2);
    EXPECT_EQ(frames.Pause(0), speed + 1);
    EXPECT_EQ(frames.Pause(1), 0);
    std::set<int> before;
    QImage out;
    for (int k = 0; k < frames.Count(); ++k) {
        frames.Render(k, out);
        std::set<int> shown;
        for (int block = 0; block < count; ++block) {
            const QRect r =
                QRect((block % columns) * 8, (block / columns) * 8, 8, 8) & QRect(0, 0, w, h);
            // A block counts as shown when its top-left is new. The loop then requires every pixel
            // in it to agree, so no block is ever half drawn.
            const bool first = out.pixel(r.topLeft()) == fresh.pixel(r.topLeft());
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ASSERT_EQ(out.pixel(x, y), (first ? fresh : old).pixel(x, y));
            if (first)
                shown.insert(block);
        }
        // Frame 0 holds 15-10+1 = 6 blocks and frame 1 all 15. Each frame keeps every block of the
        // one before.
        EXPECT_EQ(int(shown.size()), k == 0 ? count - 10 + 1 : count);
        EXPECT_TRUE(std::includes(shown.begin(), shown.end(), before.begin(), before.end()));
        before = shown;
    }
    // Another order for another seed.
    const TTransitionFrames other(kEffectBlocks, old, fresh, QSize(w, h), 0, speed, {}, 8);
    QImage a, b;
    frames.Render(0, a);
    other.Render(0, b);
    EXPECT_NE(a, b);
}

TEST(TransitionFrames, TransparentShowsTheNewPictureInsideItsRegionOnly) {
    const QImage old = OldPicture(20, 10), fresh = NewPicture(20, 10);
    // The second rectangle runs past the 20x10 area; only pixels inside the area are checked.
    const QRegion region = QRegion(2, 1, 5, 4) + QRegion(15, 6, 10, 10);
    const TTransitionFrames frames(kEffectTransparent, old, fresh, QSize(20, 10), 0, 5, region);
    ASSERT_EQ(frames.Count(), 1);
    QImage out;
    frames.RenderFinal(out);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(out.pixel(x, y), (region.contains(QPoint(x, y)) ? fresh : old).pixel(x, y))
                << x << "," << y;
    // Without a region it draws plainly.
    const TTransitionFrames plain(kEffectTransparent, old, fresh, QSize(20, 10), 0, 5);
    plain.RenderFinal(out);
    EXPECT_EQ(out, fresh);
}

TEST(TransitionFrames, NamesAndSpeedsAsPublicationsWriteThem) {
    // Names match in any case and with their spaces, and an unknown or empty name gives -1.
    EXPECT_EQ(EffectIndex(u"page turn"), kEffectPageTurn);
    EXPECT_EQ(EffectIndex(u"BLOCK DISSOLVE"), kEffectBlockDissolve);
    EXPECT_EQ(EffectIndex(u"None"), kEffectNone);
    EXPECT_EQ(EffectIndex(u"Swirl"), -1);
    EXPECT_EQ(EffectIndex(u""), -1);
    // Speeds clamp to 0..10: "-3" gives 0 and "20" or an over-long number gives 10. Spaces around
    // the number and a leading '+' are accepted, and text that is no number, like "fast", "-" or
    // "", gives 5.
    const std::pair<const char16_t*, int> speeds[] = {
        {u"0", 0},    {u"7", 7},   {u"20", 10},
        {u"fast", 5}, {u"", 5},    {u"-3", 0},
        {u" 3 ", 3},  {u"5.5", 5}, {u"99999999999999", 10},
        {u"+8", 8},   {u"-", 5},   {u"1e3", 5}};
    for (const auto& [text, speed] : speeds)
        EXPECT_EQ(EffectSpeed(text), speed) << QString::fromUtf16(text).toStdString();
}

TEST(TransitionFrames, StepCountsAndPausesFollowTheSpeed) {
    const QImage old = OldPicture(64, 48), fresh = NewPicture(64, 48);
    auto frames = [&](int effect, int speed) {
        return TTransitionFrames(effect, old, fresh, QSize(64, 48), 1, speed);
    };
    // Eight steps at any speed; at 0 none waits.
    EXPECT_EQ(frames(kEffectBlockDissolve, 0).Count(), 8);
    EXPECT_EQ(frames(kEffectBlockDissolve, 0).TotalPause(), 0);
    EXPECT_EQ(frames(kEffectDissolve, 10).TotalPause(), 800);
    // 14 pixels a move at speed 0, 4 at speed 10.
    EXPECT_EQ(frames(kEffectSlideLeft, 0).Count(), 5);
    EXPECT_EQ(frames(kEffectSlideLeft, 10).Count(), 16);
    EXPECT_EQ(frames(kEffectSlideLeft, 10).TotalPause(), 16 * 12);
    EXPECT_EQ(frames(kEffectFade, 3).Count(), 7);
    EXPECT_EQ(frames(kEffectFade, 3).TotalPause(), 7 * 30);
}

TEST(TransitionFrames, AreasThatCannotAnimate) {
    const QImage old = OldPicture(64, 48), fresh = NewPicture(64, 48);
    // Lower than one step: the four growing effects hand over to a plain draw.
    for (int effect : {kEffectExplode, kEffectImplode, kEffectCircle, kEffectGrow}) {
        // The growing effects need a height of at least one move: 8 is below speed 5's move of 9,
        // while 10 equals speed 4's move of 10.
        EXPECT_FALSE(TTransitionFrames(effect, old, fresh, QSize(64, 8), 0, 5).Animates());
        EXPECT_TRUE(TTransitionFrames(effect, old, fresh, QSize(64, 10), 0, 4).Animates());
    }
    // A zero or negative width or height never animates, for any effect.
    for (int effect = 0; effect < kEffectCount; ++effect)
        for (QSize size : {QSize(0, 48), QSize(64, 0), QSize(-5, 10), QSize(10, -1)})
            EXPECT_FALSE(TTransitionFrames(effect, old, fresh, size, 0, 5).Animates());
    EXPECT_FALSE(TTransitionFrames(kEffectNone, old, fresh, QSize(64, 48), 0, 5).Animates());
    // kEffectCount is one past the last effect, so it names no effect and draws plainly.
    EXPECT_FALSE(TTransitionFrames(kEffectCount, old, fresh, QSize(64, 48), 0, 5).Animates());
    // A one-pixel page still turns to its end.
    EXPECT_TRUE(TTransitionFrames(kEffectPageTurn, old, fresh, QSize(1, 48), 1, 5).Animates());
}

TEST(TransitionFrames, PicturesOfAnotherSizeThanTheArea) {
    const QImage old = OldPicture(64, 48);
    // A new picture smaller than the area leaves the rest as it was.
    const QImage small = NewPicture(30, 20);
    // Only the new picture's 30x20 corner becomes new; the columns and rows beyond it keep the old
    // pixels.
    TTransitionFrames frames(kEffectWipeRight, old, small, QSize(64, 48), 0, 0);
    QImage out;
    frames.RenderFinal(out);
    EXPECT_EQ(out.pixel(29, 19), small.pixel(29, 19));
    EXPECT_EQ(out.pixel(30, 19), old.pixel(30, 19));
    EXPECT_EQ(out.pixel(29, 20), old.pixel(29, 20));
    // Without an old picture the effect starts from black.
    TTransitionFrames dark(kEffectWipeRight, QImage(), NewPicture(64, 48), QSize(64, 48), 0, 0);
    dark.Render(0, out);
    EXPECT_EQ(out.pixel(63, 0), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(0, 0), NewPicture(64, 48).pixel(0, 0));
}

TEST(TransitionFrames, TinyAndOddAreasRenderEveryFrameWithinBounds) {
    // Every effect at tiny and odd sizes, both speeds and both directions must keep each frame at
    // the area's size and end on exactly New.
    for (int effect = 0; effect < kEffectCount; ++effect)
        for (QSize size : {QSize(1, 1), QSize(1, 30), QSize(30, 1), QSize(9, 13), QSize(17, 8)})
            for (int speed : {0, 10})
                for (int direction : {-1, 1}) {
                    const QImage old = OldPicture(size.width(), size.height());
                    const QImage fresh = NewPicture(size.width(), size.height());
                    const TTransitionFrames frames(effect, old, fresh, size, direction, speed);
                    QImage out;
                    for (int k = 0; k < frames.Count(); ++k) {
                        frames.Render(k, out);
                        ASSERT_EQ(out.size(), size);
                    }
                    frames.RenderFinal(out);
                    EXPECT_EQ(out, fresh) << kEffectNames[effect];
                }
}
