/*
 * Builds a transition from an old picture to a new one as a list of steps, each holding four
 * numbers A to D and a pause, and draws any step into an RGB32 image of the area's size. The
 * constructor places both pictures at the area's size and calls Plan, which fills Steps the way
 * the chosen effect moves. Render then picks the effect's drawer, which reads the step's numbers
 * and copies runs of pixels row by row from Old and New. The shared helpers below do the copying
 * with prefetch hints, the fade blending with SSE2 or AVX2, and the stretching through a column
 * map. EffectIndex and EffectSpeed turn a name and a speed text into the effect number and speed
 * the constructor takes.
 */
#include "shell/transitions/TransitionFrames.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace qv {

// The position of a name in this table is the effect number that Plan and Render switch on.
const char* const kEffectNames[kEffectCount] = {
    "None",           "Dissolve",         "Slide Left",
    "Slide Right",    "Slide Up",         "Slide Down",
    "Explode",        "Implode",          "Weave Horizontal",
    "Weave Vertical", "Split Horizontal", "Split Vertical",
    "Wipe Left",      "Wipe Right",       "Wipe Up",
    "Wipe Down",      "Circle",           "Grow",
    "Blocks",         "Checkerboard",     "Block Dissolve",
    "Fade",           "Transparent",      "Page Turn"};

// Used by RenderPattern: row i is the mask for dissolve step i, byte r applies to pixel rows with
// y & 7 == r, and bit 7 - b applies to pixels with x & 7 == b; a set bit keeps the old pixel.
const uint8_t kDissolvePattern[8][8] = {{0xFF, 0xFF, 0x77, 0xFF, 0xFF, 0xFF, 0x77, 0xFF},
                                        {0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF},
                                        {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF},
                                        {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE},
                                        {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
                                        {0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11, 0xAA},
                                        {0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA},
                                        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

// Same layout and use as kDissolvePattern, for "Block Dissolve".
const uint8_t kBlockDissolvePattern[8][8] = {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                             {0x3F, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                             {0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                             {0x0F, 0x0F, 0x0F, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF},
                                             {0x07, 0x07, 0x07, 0x07, 0x07, 0xFF, 0xFF, 0xFF},
                                             {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0xFF, 0xFF},
                                             {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF},
                                             {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

namespace {

// Side in pixels of the squares that Blocks, Checkerboard and RenderBlockMask work in; edge blocks
// are cut by the area.
constexpr int kBlock = 8;
// Width of the weave's bands, and also how far the weave advances per frame.
constexpr int kWeaveSquare = 10;
// Below this a string move's start-up costs more than it saves.
constexpr size_t kStringMoveBytes = 512;

// Reading a scanline as 32-bit pixels holds only for 32-bit formats; Placed and Render keep Old,
// New and the output in RGB32.
uint32_t* Row(QImage& image, int y) {
    return reinterpret_cast<uint32_t*>(image.scanLine(y));
}

const uint32_t* Row(const QImage& image, int y) {
    return reinterpret_cast<const uint32_t*>(image.constScanLine(y));
}

// Rows cut into pieces defeat the processor's own prefetching at every cut,
// which costs a memory round trip per piece: `ahead` (bytes) asks for the
// start of the same piece some rows further down early.
void CopyPixels(uint32_t* to, const uint32_t* from, int count, ptrdiff_t ahead = 0) {
    // Callers pass lengths such as w - split that can be zero, and a negative count would wrap
    // once turned into size_t.
    if (count <= 0)
        return;
    // Prefetches at most the first 256 bytes of the piece, one 64-byte line at a time, both for
    // reading and for writing; a 20-pixel piece (80 bytes) asks for two lines.
    if (ahead) {
        const char* a = reinterpret_cast<const char*>(from) + ahead;
        char* b = reinterpret_cast<char*>(to) + ahead;
        for (int i = 0; i < 256 && i < count * 4; i += 64) {
            __builtin_prefetch(a + i, 0);
            __builtin_prefetch(b + i, 1);
        }
    }
    const size_t bytes = size_t(count) * sizeof(uint32_t);
#if defined(__x86_64__) && defined(__GNUC__)
    // For a piece of a row the library's memcpy picks vector moves; the
    // processor's string move, which it uses for a whole frame, keeps up
    // better with the two pictures read side by side.
    if (bytes >= kStringMoveBytes) {
        void* d = to;
        const void* s = from;
        size_t n = bytes;
        // The destination, source and count registers are updated by the instruction, hence the
        // in-out operands; the memory clobber keeps the compiler from moving loads and stores
        // across it.
        asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
        return;
    }
#endif
    // Pieces below kStringMoveBytes, and every piece off x86-64 GCC-style compilers, go through
    // memcpy.
    std::memcpy(to, from, bytes);
}

// The picture as the area shows it: placed at the top-left corner over
// `under`, cut to the area.
QImage Placed(const QImage& picture, const QImage& under, QSize size) {
    // A null `under` means a black RGB32 base; otherwise `under` is copied so that it stays
    // unchanged.
    QImage out = under.isNull() ? QImage(size, QImage::Format_RGB32) : under.copy();
    if (under.isNull())
        out.fill(Qt::black);
    if (!picture.isNull()) {
        QPainter painter(&out);
        // Source mode makes the picture's pixels replace the base's instead of being blended over
        // it; the painter cuts a larger picture to the base's size.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture);
    }
    return out;
}

// One row of "Fade": `wn` of 256 is the new picture's share. Every product
// fits in 16 bits (255 * 256), so several pixels go through at once.
void FadeRow(uint32_t* to, const uint32_t* old, const uint32_t* fresh, int w, uint32_t wn) {
    // The two weights add up to 256, so the sum of both products also stays within 255 * 256 and
    // cannot carry out of a 16-bit lane. Example with wn = 128: channels 200 and 100 give (200 *
    // 128 + 100 * 128) >> 8 = 150.
    const uint32_t wo = 256 - wn;
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i kOld = _mm_set1_epi16(short(wo)), kNew = _mm_set1_epi16(short(wn));
    // The alpha byte is blended like the others, then forced to opaque by this mask.
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 4 <= w; x += 4) {
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(old + x));
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fresh + x));
        auto mix = [&](__m128i a, __m128i b) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, kOld), _mm_mullo_epi16(b, kNew)),
                                  8);
        };
        // Unpacking against zero widens the bytes of two pixels into 16-bit lanes; the low half
        // takes pixels 0 and 1, the high half 2 and 3, and the pack puts them back in order.
        const __m128i low = mix(_mm_unpacklo_epi8(o, zero), _mm_unpacklo_epi8(n, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(o, zero), _mm_unpackhi_epi8(n, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
#endif
    for (; x < w; ++x) {
        const uint32_t o = old[x], n = fresh[x];
        // Red and blue are blended together in one word: blue's product stays below 65536, so it
        // never reaches red's bits 16 to 31, and green is masked and blended apart.
        const uint32_t rb = (((o & 0xFF00FFu) * wo + (n & 0xFF00FFu) * wn) >> 8) & 0xFF00FFu;
        const uint32_t g = (((o & 0xFF00u) * wo + (n & 0xFF00u) * wn) >> 8) & 0xFF00u;
        to[x] = 0xFF000000u | rb | g;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same, eight pixels at a time where the processor can.
__attribute__((target("avx2"))) void FadeRowWide(uint32_t* to, const uint32_t* old,
                                                 const uint32_t* fresh, int w, uint32_t wn) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i kOld = _mm256_set1_epi16(short(256 - wn)), kNew = _mm256_set1_epi16(short(wn));
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(old + x));
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fresh + x));
        auto mix = [&](__m256i a, __m256i b) __attribute__((target("avx2"))) {
            return _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(a, kOld), _mm256_mullo_epi16(b, kNew)), 8);
        };
        // The unpacks work within each 128-bit lane and the pack undoes them
        // the same way, so the pixels keep their places.
        const __m256i low = mix(_mm256_unpacklo_epi8(o, zero), _mm256_unpacklo_epi8(n, zero));
        const __m256i high = mix(_mm256_unpackhi_epi8(o, zero), _mm256_unpackhi_epi8(n, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x),
                            _mm256_or_si256(_mm256_packus_epi16(low, high), opaque));
    }
    // The last w mod 8 pixels go through FadeRow, which may still take four of them with SSE2
    // before the plain loop.
    FadeRow(to + x, old + x, fresh + x, w - x, wn);
}
#endif

// to[x] = from[map[x]] for a row of a stretched picture.
void GatherRow(uint32_t* to, const uint32_t* from, const int* map, int count) {
    // Unrolled by four; every map entry must be a column inside `from`'s row.
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        to[x] = from[map[x]];
        to[x + 1] = from[map[x + 1]];
        to[x + 2] = from[map[x + 2]];
        to[x + 3] = from[map[x + 3]];
    }
    for (; x < count; ++x)
        to[x] = from[map[x]];
}

} // namespace

// Returns the first effect whose name matches regardless of case, or -1 when none matches.
int EffectIndex(QStringView name) {
    for (int i = 0; i < kEffectCount; ++i)
        if (name.compare(QLatin1String(kEffectNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Reads an optional sign and then decimal figures from the trimmed text; empty text, a lone sign
// or any other character gives the default 5. The result is clamped to 0..10, so "-3" gives 0,
// "12" gives 10, " 7 " gives 7 and "abc" gives 5.
int EffectSpeed(QStringView text) {
    text = text.trimmed();
    size_t i = 0;
    bool negative = false;
    if (i < size_t(text.size()) && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i == size_t(text.size()))
        return 5;
    int64_t value = 0;
    for (; i < size_t(text.size()); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return 5;
        // Past 10 every figure reads the same: the slowest.
        value = std::min<int64_t>(value * 10 + (c - u'0'), 1000);
    }
    // The cap of 1000 applied while reading keeps long runs of figures from overflowing before
    // this clamp.
    return std::clamp<int>(int(negative ? -value : value), 0, 10);
}

// Speed is clamped the same way as in EffectSpeed, and any direction from 0 up counts as forward.
TTransitionFrames::TTransitionFrames(int effect, const QImage& oldPicture, const QImage& newPicture,
                                     QSize size, int direction, int speed, const QRegion& region,
                                     uint32_t seed)
    : EffectNumber(effect), AreaSize(size), Speed(std::clamp(speed, 0, 10)),
      Forward(direction >= 0), Clip(region), Seed(seed) {
    // An empty area or an unknown effect leaves Old, New and Steps empty and skips Plan.
    if (size.width() <= 0 || size.height() <= 0 || effect < 0 || effect >= kEffectCount)
        return;
    QImage under(size, QImage::Format_RGB32);
    under.fill(Qt::black);
    // The old picture over black: parts of the area it does not cover show black.
    Old = Placed(oldPicture, under, size);
    // The new picture is placed over the old, so where it is smaller than the area the old picture
    // stays visible, even in the final frame.
    New = Placed(newPicture, Old, size);
    Plan(direction);
}

void TTransitionFrames::Add(int a, int b, int c, int d, int pause) {
    // Negative pauses are stored as 0, so TotalPause never counts them.
    Steps.push_back({a, b, c, d, std::max(0, pause)});
}

int TTransitionFrames::TotalPause() const {
    int total = 0;
    for (const TStep& step : Steps)
        total += step.Pause;
    return total;
}

// Each plan follows the effect's own loop, one frame per pass.
void TTransitionFrames::Plan(int direction) {
    const int w = AreaSize.width();
    const int h = AreaSize.height();
    const int s = Speed;
    // Pixels moved per frame: speed 0 moves 14, speed 10 moves 4, while most pauses grow with the
    // speed, so a higher speed number is slower.
    const int step = 14 - s;
    switch (EffectNumber) {
    case kEffectNone:
        return;
    case kEffectDissolve:
    case kEffectBlockDissolve:
        // Eight frames, A being the pattern row 0..7 that RenderPattern combines up to.
        for (int i = 0; i < 8; ++i)
            Add(i, 0, 0, 0, s * 10);
        return;
    case kEffectSlideLeft:
        // A is how many columns of the old picture still show; w = 10 and step 4 give A = 6, 2, 0.
        for (int a = w, b = 0; a > 0; a = b) {
            b = std::max(0, a - step);
            Add(b, 0, 0, 0, s + 2);
        }
        return;
    case kEffectSlideRight: {
        int a = 0;
        // A is how many columns of the new picture show. The loop stops once A is within one step
        // of w: w = 10 and step 4 give A = 4, 8.
        do {
            a = std::min(w, a + step);
            Add(a, 0, 0, 0, s + 2);
        } while (a < w - step);
        return;
    }
    case kEffectSlideUp:
        for (int a = h, b = 0; a > 0; a = b) {
            b = std::max(0, a - step);
            Add(b, 0, 0, 0, s + 3);
        }
        return;
    case kEffectSlideDown: {
        int a = 0;
        do {
            a = std::min(h, a + step);
            Add(a, 0, 0, 0, s + 2);
        } while (a < h - step);
        return;
    }
    case kEffectWipeRight:
        // The rectangle's right edge goes one step further each frame and is capped at w: w = 10
        // and step 4 give 4, 8, 10.
        for (int a = 0; a <= w; a += step)
            Add(0, 0, std::min(w, a + step), h, s + 2);
        return;
    case kEffectWipeLeft:
        // The left edge steps back from w - step and is floored at 0: w = 10 and step 4 give 6, 2,
        // 0.
        for (int b = w - step; b > -step; b -= step)
            Add(std::max(0, b), 0, w, h, s + 2);
        return;
    case kEffectWipeDown:
        for (int a = 0; a <= h; a += step)
            Add(0, 0, w, std::min(h, a + step), s + 2);
        return;
    case kEffectWipeUp:
        for (int b = h - step; b > -step; b -= step)
            Add(0, std::max(0, b), w, h, s + 2);
        return;
    case kEffectExplode:
    case kEffectImplode:
    case kEffectCircle:
    case kEffectGrow: {
        // Too low an area for one vertical step: nothing to animate.
        const int a = step;
        if (h / a < 1)
            return;
        // `a` is the vertical move per frame and `b` the horizontal one, scaled so that both sides
        // arrive together. Example w = 200, h = 100, speed 4: a = 10, h / a = 10, b = 20, and
        // growing from (100, 50) reaches the edges in five frames.
        const int b = std::max(1, w / (h / a));
        const int cx = w / 2, cy = h / 2;
        // Implode shrinks the box towards the middle until it is empty; RenderImplode draws the
        // old picture inside it and the new one around it.
        if (EffectNumber == kEffectImplode) {
            int l = 0, t = 0, r = w, bt = h;
            do {
                l = std::min(l + b, cx);
                r = std::max(r - b, cx);
                t = std::min(t + a, cy);
                bt = std::max(bt - a, cy);
                Add(l, t, r, bt, s);
            } while (l < r && t < bt);
            return;
        }
        // The circle's box grows past the area so that its ellipse ends up
        // covering the corners.
        const bool circle = EffectNumber == kEffectCircle;
        // A quarter of the width and of the height beyond each side, so the box ends at 1.5 times
        // the area.
        const int el = circle ? -(w / 4) : 0, er = circle ? w + w / 4 : w;
        const int et = circle ? -(h / 4) : 0, eb = circle ? h + h / 4 : h;
        int l = cx, t = cy, r = cx, bt = cy;
        do {
            l = std::max(el, l - b);
            r = std::min(er, r + b);
            t = std::max(et, t - a);
            bt = std::min(eb, bt + a);
            Add(l, t, r, bt, s);
        } while (l != el || t != et || r != er || bt != eb);
        return;
    }
    case kEffectWeaveHorizontal:
    case kEffectWeaveVertical: {
        // The odd rows (columns) fill from the start, the even ones from the
        // end; A is where the odd ones have come to, B the even ones.
        const int extent = EffectNumber == kEffectWeaveHorizontal ? w : h;
        // A is stored one square ahead of `a`; with extent 30 the frames are (10, 20), (20, 10),
        // (30, 0), and the loop runs until `a` reaches the extent.
        int a = -kWeaveSquare, b = extent;
        while (a < extent && b >= 0) {
            a = std::min(extent, a + kWeaveSquare);
            b = std::max(0, b - kWeaveSquare);
            Add(std::min(extent, a + kWeaveSquare), b, 0, 0, 2 * s);
        }
        return;
    }
    case kEffectSplitHorizontal: {
        // The split's move per frame is 9 at speed 0 down to 4 at speed 10; the opening `c`..`c +
        // d` grows by t on each side. Example w = 40 at speed 10: 16..24, 12..28, and so on until
        // 0..40 after five frames.
        const int t = (10 - s) / 2 + 4;
        for (int c = w / 2, d = 0; c > 0 && d < w;) {
            c = std::max(0, c - t);
            d = std::min(w, d + 2 * t);
            Add(c, 0, std::min(w, c + d), h, 2 * s);
        }
        return;
    }
    case kEffectSplitVertical:
        for (int c = h / 2, d = 0; c > 0 && d < h;) {
            c = std::max(0, c - step);
            d = std::min(h, d + 2 * step);
            Add(0, c, w, std::min(h, c + d), 2 * s);
        }
        return;
    case kEffectBlocks: {
        const int columns = (w + kBlock - 1) / kBlock;
        const int rows = (h + kBlock - 1) / kBlock;
        const int count = columns * rows;
        std::vector<int> left(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            left[size_t(i)] = i;
        // Picks a random block among the ones left and removes it by moving the last one into its
        // slot, so each block is taken exactly once; the same seed gives the same order with the
        // same standard library.
        std::mt19937 random(Seed);
        BlockOrder.reserve(size_t(count));
        for (int i = 1; i <= count; ++i) {
            const int remaining = count - i + 1;
            std::uniform_int_distribution<int> pick(0, remaining - 1);
            const size_t chosen = size_t(pick(random));
            BlockOrder.push_back(left[chosen]);
            left[chosen] = left.back();
            left.pop_back();
            // A frame each time the remaining count is a multiple of 10; with 25 blocks the frames
            // show 6 and then 16 blocks, and the frame added below shows all 25.
            if (remaining % 10 == 0)
                Add(i, 0, 0, 0, s + 1);
        }
        // The final frame shows every block, with no pause, unless the loop already ended on it.
        if (Steps.empty() || Steps.back().A != count)
            Add(count, 0, 0, 0, 0);
        return;
    }
    case kEffectCheckerboard: {
        const int rows = (h + kBlock - 1) / kBlock;
        for (int pass = 0; pass < 2; ++pass)
            for (int row = 0; row < rows; ++row)
                Add(pass, row, 0, 0, s + 1);
        return;
    }
    case kEffectFade: {
        // Each pass draws over the last, so the new picture's share of a
        // pixel after pass k is 1 minus the product of what each left.
        double left = 1;
        // Seven passes with opacity 32 to 224. After the first pass, 32 / 255 of each pixel is
        // new, so A = round(256 * 0.1255) = 32; each later pass adds its share of what is left.
        for (int opacity = 32; opacity <= 224; opacity += 32) {
            left *= 1 - opacity / 255.0;
            Add(int(std::lround(256 * (1 - left))), 0, 0, 0, s * 10);
        }
        return;
    }
    case kEffectTransparent:
        // A single frame: Render draws the new picture only inside Clip.
        Add(0, 0, 0, 0, 0);
        return;
    case kEffectPageTurn: {
        const int half = w / 2;
        int p = s + 10;
        // About speed + 10 frames per half. The pause starts at speed + 10, falls by 2 per frame
        // in phase 1 and rises again in phase 2; Add stores the negative values as 0. Example w =
        // 200 at speed 0: m = 10, phase 1 takes B from 190 down to 100, phase 2 from 90 down to 0.
        const int m = std::max(1, half / (s + 10));
        // A: the phase; B: the moving edge of the stretched half.
        if (direction >= 0) {
            int right = w;
            do {
                right = std::max(half, right - m);
                Add(1, right, 0, 0, p);
                p -= 2;
            } while (right > half);
            int left = half;
            do {
                p += 2;
                left = std::max(0, left - m);
                Add(2, left, 0, 0, p);
            } while (left > 0);
            return;
        }
        int left = 0;
        do {
            left = std::min(half, left + m);
            Add(1, left, 0, 0, p);
            p -= 2;
        } while (left < half);
        int right = half;
        do {
            p += 2;
            right = std::min(w, right + m);
            Add(2, right, 0, 0, p);
        } while (right < w);
        return;
    }
    default:
        return;
    }
}

void TTransitionFrames::RenderFinal(QImage& out) const {
    // An animated "Transparent" ends on its clipped frame, so that only the region shows the new
    // picture; all other effects end on the whole new picture.
    if (EffectNumber == kEffectTransparent && Animates()) {
        Render(0, out);
        return;
    }
    out = New.isNull() ? QImage() : New.copy();
}

void TTransitionFrames::Render(int frame, QImage& out) const {
    // The output is made anew whenever its size or format differ, because every drawer writes
    // whole RGB32 rows of the area.
    if (out.size() != AreaSize || out.format() != QImage::Format_RGB32)
        out = QImage(AreaSize, QImage::Format_RGB32);
    // Out-of-range frames return here without drawing anything.
    if (frame < 0 || frame >= Count())
        return;
    const TStep& st = Steps[size_t(frame)];
    const int w = AreaSize.width();
    const int h = AreaSize.height();
    switch (EffectNumber) {
    case kEffectDissolve:
        RenderPattern(out, kDissolvePattern, st.A);
        return;
    case kEffectBlockDissolve:
        RenderPattern(out, kBlockDissolvePattern, st.A);
        return;
    case kEffectSlideLeft:
        // The old picture has moved left by what the new one shows.
        for (int y = 0; y < h; ++y) {
            // Ahead(y) is used as CopyPixels' prefetch distance for each piece of the row.
            CopyPixels(Row(out, y), Row(Old, y) + (w - st.A), st.A, Ahead(y));
            CopyPixels(Row(out, y) + st.A, Row(New, y), w - st.A, Ahead(y));
        }
        return;
    case kEffectSlideRight:
        for (int y = 0; y < h; ++y) {
            CopyPixels(Row(out, y), Row(New, y) + (w - st.A), st.A, Ahead(y));
            CopyPixels(Row(out, y) + st.A, Row(Old, y), w - st.A, Ahead(y));
        }
        return;
    case kEffectSlideUp:
        // Rows above A come from the old picture's bottom A rows, and the rest from the new
        // picture moved down by A rows.
        for (int y = 0; y < h; ++y)
            CopyPixels(Row(out, y), y < st.A ? Row(Old, y + h - st.A) : Row(New, y - st.A), w);
        return;
    case kEffectSlideDown:
        for (int y = 0; y < h; ++y)
            CopyPixels(Row(out, y), y < st.A ? Row(New, y + h - st.A) : Row(Old, y - st.A), w);
        return;
    case kEffectImplode:
        // The new picture closes in on the shrinking middle.
        for (int y = 0; y < h; ++y) {
            // Rows outside B..D get l = r = w, so the whole row is copied from the new picture by
            // the first call.
            const bool inside = y >= st.B && y < st.D;
            const int l = inside ? st.A : w, r = inside ? st.C : w;
            CopyPixels(Row(out, y), Row(New, y), l, Ahead(y));
            CopyPixels(Row(out, y) + l, Row(Old, y) + l, r - l, Ahead(y));
            CopyPixels(Row(out, y) + r, Row(New, y) + r, w - r, Ahead(y));
        }
        return;
    case kEffectCircle:
        RenderEllipse(out, st.A, st.B, st.C, st.D);
        return;
    case kEffectGrow:
        RenderStretch(out, st.A, st.B, st.C, st.D);
        return;
    case kEffectWeaveHorizontal:
    case kEffectWeaveVertical:
        RenderWeave(out, EffectNumber == kEffectWeaveHorizontal, st.A, st.B);
        return;
    case kEffectBlocks:
        RenderBlocks(out, st.A);
        return;
    case kEffectCheckerboard:
        RenderCheckerboard(out, st.A, st.B);
        return;
    case kEffectFade:
        RenderFade(out, st.A);
        return;
    case kEffectTransparent: {
        // An empty clip is treated as the whole area.
        if (Clip.isEmpty()) {
            out = New.copy();
            return;
        }
        for (int y = 0; y < h; ++y)
            CopyPixels(Row(out, y), Row(Old, y), w);
        // The clip's rectangles are first cut to the area, so CopyBlock never gets negative
        // positions.
        for (const QRect& r : Clip.intersected(QRect(QPoint(0, 0), AreaSize)))
            CopyBlock(out, New, r.x(), r.y(), r.width(), r.height());
        return;
    }
    case kEffectPageTurn:
        RenderPageTurn(out, st);
        return;
    default:
        // The wipes, the splits and "Explode": the new picture inside a
        // rectangle that only grows.
        RenderRect(out, st.A, st.B, st.C, st.D);
        return;
    }
}

void TTransitionFrames::RenderRect(QImage& out, int left, int top, int right, int bottom) const {
    const int w = AreaSize.width();
    const int h = AreaSize.height();
    // After clamping, 0 <= left <= right <= w, so none of the three pieces has a negative length.
    left = std::clamp(left, 0, w);
    right = std::clamp(right, left, w);
    for (int y = 0; y < h; ++y) {
        uint32_t* to = Row(out, y);
        // Rows outside the rectangle and empty rectangles copy the whole old row.
        if (y < top || y >= bottom || left == right) {
            CopyPixels(to, Row(Old, y), w);
            continue;
        }
        CopyPixels(to, Row(Old, y), left, Ahead(y));
        CopyPixels(to + left, Row(New, y) + left, right - left, Ahead(y));
        CopyPixels(to + right, Row(Old, y) + right, w - right, Ahead(y));
    }
}

// Both dissolves draw over what the last step left, so a pixel shows the
// new picture once any step so far cleared its bit.
void TTransitionFrames::RenderPattern(QImage& out, const uint8_t (*table)[8], int step) const {
    // Each byte of `mask` is the AND of table rows 0..step, so a bit stays set only while every
    // step so far kept the old pixel.
    uint8_t mask[8];
    for (int r = 0; r < 8; ++r) {
        mask[r] = 0xFF;
        for (int i = 0; i <= step; ++i)
            mask[r] &= table[i][r];
    }
    const int w = AreaSize.width();
    for (int y = 0; y < AreaSize.height(); ++y) {
        const uint8_t m = mask[y & 7];
        uint32_t* to = Row(out, y);
        const uint32_t* old = Row(Old, y);
        const uint32_t* fresh = Row(New, y);
        // Rows that are all old or all new are copied as a whole.
        if (m == 0xFF || m == 0) {
            CopyPixels(to, m ? old : fresh, w);
            continue;
        }
        uint32_t keep[8];
        // The leftmost of the 8 pixels takes the mask's highest bit; `keep` holds all ones for an
        // old pixel and zero for a new one.
        for (int b = 0; b < 8; ++b)
            keep[b] = (m >> (7 - b)) & 1 ? 0xFFFFFFFFu : 0u;
        int x = 0;
#if defined(__SSE2__)
        // The pattern repeats every 8 pixels: two vectors of 4.
        const __m128i k0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep));
        const __m128i k1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + 4));
        for (; x + 8 <= w; x += 8) {
            auto* at = reinterpret_cast<__m128i*>(to + x);
            const auto* o = reinterpret_cast<const __m128i*>(old + x);
            const auto* n = reinterpret_cast<const __m128i*>(fresh + x);
            _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(k0, _mm_loadu_si128(o)),
                                              _mm_andnot_si128(k0, _mm_loadu_si128(n))));
            _mm_storeu_si128(at + 1, _mm_or_si128(_mm_and_si128(k1, _mm_loadu_si128(o + 1)),
                                                  _mm_andnot_si128(k1, _mm_loadu_si128(n + 1))));
        }
#endif
        // Plain loop for what is left after the blocks of 8 pixels, or for the whole row without
        // SSE2.
        for (; x < w; ++x) {
            const uint32_t k = keep[x & 7];
            to[x] = (old[x] & k) | (fresh[x] & ~k);
        }
    }
}

// The ellipse inside the box holds the pixels whose centres lie in it,
// worked out in whole numbers so that no pixel depends on rounding.
void TTransitionFrames::RenderEllipse(QImage& out, int left, int top, int right, int bottom) const {
    const int w = AreaSize.width();
    const int64_t bw = right - left, bh = bottom - top;
    for (int y = 0; y < AreaSize.height(); ++y) {
        uint32_t* to = Row(out, y);
        int from = 0, until = 0;
        // A box with no width or height draws no new pixels (from = until = 0).
        if (bw > 0 && bh > 0) {
            const int64_t dy = 2 * y + 1 - (top + bottom);
            // (2x + 1 - (left + right))^2 * bh^2 <= bw^2 * (bh^2 - dy^2)
            const int64_t room = bw * bw * (bh * bh - dy * dy);
            if (room >= 0) {
                // The square root only gives a first guess; the two loops correct it to the
                // largest u with u^2 * bh^2 <= room, so floating-point error cannot change a
                // pixel.
                int64_t u = int64_t(std::sqrt(double(room) / double(bh * bh)));
                while (u > 0 && u * u * bh * bh > room)
                    --u;
                while ((u + 1) * (u + 1) * bh * bh <= room)
                    ++u;
                // 2x + 1 - (left + right) within [-u, u].
                const int64_t sum = left + right;
                const int64_t lo = sum - 1 - u, hi = sum - 1 + u;
                // first is the ceiling of lo / 2 and last the floor of hi / 2, both written to
                // round correctly for negative values. Example box 0..10 by 0..10 at y = 0: dy =
                // -9, room = 1900, u = 4, lo = 5, hi = 13, so pixels 3..6 show the new picture.
                int64_t first = lo >= 0 ? (lo + 1) / 2 : -((-lo) / 2);
                int64_t last = hi >= 0 ? hi / 2 : -((-hi + 1) / 2);
                first = std::clamp<int64_t>(first, 0, w);
                last = std::clamp<int64_t>(last + 1, first, w);
                from = int(first);
                until = int(last);
            }
        }
        CopyPixels(to, Row(Old, y), from, Ahead(y));
        CopyPixels(to + from, Row(New, y) + from, until - from, Ahead(y));
        CopyPixels(to + until, Row(Old, y) + until, w - until, Ahead(y));
    }
}

// The whole new picture squeezed into the box, nearest pixel.
void TTransitionFrames::RenderStretch(QImage& out, int left, int top, int right, int bottom) const {
    const int w = AreaSize.width();
    const int h = AreaSize.height();
    const int bw = right - left, bh = bottom - top;
    std::vector<int> source(size_t(std::max(0, bw)));
    // A box column x takes the new picture's column x * w / bw; with w = 200 and bw = 50 column x
    // reads column 4x.
    for (int x = 0; x < bw; ++x)
        source[size_t(x)] = int(int64_t(x) * w / bw);
    for (int y = 0; y < h; ++y) {
        uint32_t* to = Row(out, y);
        const uint32_t* old = Row(Old, y);
        if (y < top || y >= bottom || bw <= 0) {
            CopyPixels(to, old, w);
            continue;
        }
        CopyPixels(to, old, left, Ahead(y));
        CopyPixels(to + right, old + right, w - right, Ahead(y));
        // The same scaling chooses which row of the new picture fills this row of the box.
        const uint32_t* from = Row(New, int(int64_t(y - top) * h / bh));
        GatherRow(to + left, from, source.data(), bw);
    }
}

void TTransitionFrames::RenderWeave(QImage& out, bool horizontal, int a, int b) const {
    const int w = AreaSize.width();
    const int h = AreaSize.height();
    for (int y = 0; y < h; ++y) {
        uint32_t* to = Row(out, y);
        const uint32_t* old = Row(Old, y);
        const uint32_t* fresh = Row(New, y);
        if (horizontal) {
            // Odd rows of squares come in from the left, even ones from the right.
            const bool odd = (y / kWeaveSquare) % 2 == 1;
            // Odd bands show the new picture left of `a`; even bands show it right of `b`.
            const int split = odd ? a : b;
            CopyPixels(to, odd ? fresh : old, split, Ahead(y));
            CopyPixels(to + split, (odd ? old : fresh) + split, w - split, Ahead(y));
            continue;
        }
        // Odd columns come down from the top, even ones up from the bottom.
        const bool oddShown = y < a, evenShown = y >= b;
        // When both kinds of column band show the same picture, the whole row is copied from it.
        if (oddShown == evenShown) {
            CopyPixels(to, oddShown ? fresh : old, w);
            continue;
        }
        const uint32_t* even = evenShown ? fresh : old;
        const uint32_t* odd = oddShown ? fresh : old;
        int x = 0;
        // Copies each pair of bands, even then odd, as two fixed 10-pixel moves; the loop below
        // finishes a partial pair at the row's end.
        for (; x + 2 * kWeaveSquare <= w; x += 2 * kWeaveSquare) {
            std::memcpy(to + x, even + x, kWeaveSquare * sizeof(uint32_t));
            std::memcpy(to + x + kWeaveSquare, odd + x + kWeaveSquare,
                        kWeaveSquare * sizeof(uint32_t));
        }
        for (; x < w; ++x)
            to[x] = ((x / kWeaveSquare) % 2 ? odd : even)[x];
    }
}

void TTransitionFrames::CopyBlock(QImage& out, const QImage& from, int x, int y, int w,
                                  int h) const {
    // Width and height are trimmed to the area; x and y must already lie inside it.
    w = std::min(w, AreaSize.width() - x);
    h = std::min(h, AreaSize.height() - y);
    for (int row = y; row < y + h; ++row)
        CopyPixels(Row(out, row) + x, Row(from, row) + x, w);
}

// Draws whole 8x8 blocks, each from the new picture where `shown` says so
// and from the old one elsewhere, a row of pixels at a time.
void TTransitionFrames::RenderBlockMask(QImage& out, const std::vector<uint8_t>& shown) const {
    const int w = AreaSize.width();
    const int columns = (w + kBlock - 1) / kBlock;
    for (int y = 0; y < AreaSize.height(); ++y) {
        // `shown` is indexed by block row times columns plus block column and must hold one entry
        // for every block.
        const uint8_t* flags = shown.data() + size_t(y / kBlock) * size_t(columns);
        uint32_t* to = Row(out, y);
        const uint32_t* old = Row(Old, y);
        const uint32_t* fresh = Row(New, y);
        // Neighbouring blocks from the same picture are copied as one run.
        for (int c = 0; c < columns;) {
            int end = c + 1;
            while (end < columns && flags[end] == flags[c])
                ++end;
            const int x0 = c * kBlock, x1 = std::min(w, end * kBlock);
            const uint32_t* from = flags[c] ? fresh : old;
            // Runs longer than four blocks (32 pixels) go through CopyPixels.
            if (x1 - x0 > 4 * kBlock) {
                CopyPixels(to + x0, from + x0, x1 - x0, Ahead(y));
            } else {
                // Short runs: whole blocks as fixed-size moves, no call.
                int x = x0;
                for (; x + kBlock <= x1; x += kBlock)
                    std::memcpy(to + x, from + x, kBlock * sizeof(uint32_t));
                for (; x < x1; ++x)
                    to[x] = from[x];
            }
            c = end;
        }
    }
}

void TTransitionFrames::RenderBlocks(QImage& out, int count) const {
    std::vector<uint8_t> shown(BlockOrder.size());
    // The first `count` blocks of BlockOrder are shown; counts beyond its size show every block.
    for (int i = 0; i < count && i < int(BlockOrder.size()); ++i)
        shown[size_t(BlockOrder[size_t(i)])] = 1;
    RenderBlockMask(out, shown);
}

// Pass 0 shows the blocks whose column and row, counted from 1, add up to
// an even number; pass 1 the others. Both go row by row.
void TTransitionFrames::RenderCheckerboard(QImage& out, int pass, int row) const {
    const int columns = (AreaSize.width() + kBlock - 1) / kBlock;
    const int rows = (AreaSize.height() + kBlock - 1) / kBlock;
    std::vector<uint8_t> shown(size_t(columns) * size_t(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Pass 0 shows the "even" blocks in rows up to `row`; pass 1 shows every even block
            // plus the others in rows up to `row`.
            const bool even = (c + r) % 2 == 0;
            shown[size_t(r) * size_t(columns) + size_t(c)] =
                even ? (pass == 1 || r <= row) : (pass == 1 && r <= row);
        }
    RenderBlockMask(out, shown);
}

void TTransitionFrames::RenderFade(QImage& out, int weight) const {
    // The weight is clamped to 0..256 to match FadeRow's 16-bit arithmetic.
    const uint32_t wn = uint32_t(std::clamp(weight, 0, 256));
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is checked once, when the static is first initialized, not on every frame.
    static const bool wide = __builtin_cpu_supports("avx2");
#else
    constexpr bool wide = false;
#endif
    for (int y = 0; y < AreaSize.height(); ++y) {
        uint32_t* to = Row(out, y);
#if defined(__x86_64__) && defined(__GNUC__)
        if (wide) {
            FadeRowWide(to, Row(Old, y), Row(New, y), AreaSize.width(), wn);
            continue;
        }
#endif
        FadeRow(to, Row(Old, y), Row(New, y), AreaSize.width(), wn);
    }
}

// The page turns about its middle: first one half of the old picture folds
// flat towards the middle uncovering the new, then the other half of the
// new picture unfolds from the middle. Backwards mirrors both.
void TTransitionFrames::RenderPageTurn(QImage& out, const TStep& step) const {
    const int w = AreaSize.width();
    const int half = w / 2;
    const int edge = step.B;
    // Three runs of columns: plain, squeezed (a half of one picture drawn
    // narrower), plain.
    struct TRun {
        int X0, X1;
        bool FromNew;
        int S0 = 0, S1 = 0; // the squeezed half; S0 == S1: plain
    };
    TRun runs[3];
    // Forward phase 1: the old right half is squeezed into half..edge and the new picture shows
    // right of it. Forward phase 2: the new left half is squeezed into edge..half and the old
    // picture shows left of it. Backward mirrors both.
    if (Forward && step.A == 1)
        runs[0] = {0, half, false}, runs[1] = {half, edge, false, half, w},
        runs[2] = {edge, w, true};
    else if (Forward)
        runs[0] = {0, edge, false}, runs[1] = {edge, half, true, 0, half},
        runs[2] = {half, w, true};
    else if (step.A == 1)
        runs[0] = {0, edge, true}, runs[1] = {edge, half, false, 0, half},
        runs[2] = {half, w, false};
    else
        runs[0] = {0, half, true}, runs[1] = {half, edge, true, half, w},
        runs[2] = {edge, w, false};
    const TRun& squeezed = runs[1];
    // A squeezed run of no width gives an empty map, so the division below never sees a zero
    // width.
    std::vector<int> column(static_cast<size_t>(std::max(0, squeezed.X1 - squeezed.X0)));
    // Maps run column i to source column S0 + i * (S1 - S0) / width. Example w = 200, edge = 150
    // in forward phase 1: 50 columns map onto 100..200, and column i reads 100 + 2i.
    for (size_t i = 0; i < column.size(); ++i)
        column[i] = squeezed.S0 +
                    int(int64_t(i) * (squeezed.S1 - squeezed.S0) / (squeezed.X1 - squeezed.X0));
    for (int y = 0; y < AreaSize.height(); ++y) {
        uint32_t* to = Row(out, y);
        for (const TRun& run : runs) {
            const uint32_t* from = Row(run.FromNew ? New : Old, y);
            if (&run != &squeezed) {
                CopyPixels(to + run.X0, from + run.X0, run.X1 - run.X0);
                continue;
            }
            // The squeezed run is filled column by column through the map rather than copied.
            for (size_t i = 0; i < column.size(); ++i)
                to[run.X0 + int(i)] = from[column[i]];
        }
    }
}

} // namespace qv
