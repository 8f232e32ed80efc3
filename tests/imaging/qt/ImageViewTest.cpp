#include "imaging/PictureCache.h"
#include "imaging/qt/QVImageView.h"
#include "support/PictureFixtures.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

using namespace qv;
using qv::fixtures::TImage;

namespace {

// A 4 × 2 picture: left half red, right half blue; the top row fully opaque,
// the bottom row at alpha 0x40.
TImage HalfTransparent() {
    TImage image{4, 2, {}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.Pixels.push_back((y == 0 ? 0xFF000000u : 0x40000000u) |
                                   (x < 2 ? 0xFF0000u : 0x0000FFu));
    return image;
}

// Draws onto a grey canvas and returns it.
template <typename TDraw> QImage Paint(TDraw draw, int width = 8, int height = 4) {
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(qRgb(100, 100, 100));
    QPainter painter(&canvas);
    draw(painter);
    painter.end();
    return canvas;
}

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
           std::abs(qBlue(a) - qBlue(b)) <= 1;
}

} // namespace

TEST(ImageView, WrapsBitmapRowsWithoutCopying) {
    TQVBitmap rgb, mono;
    ASSERT_TRUE(rgb.Create(5, 3, TQVBitmap::TFormat::kRgb888));
    ASSERT_TRUE(mono.Create(9, 2, TQVBitmap::TFormat::kMono));
    mono.ScanLine(1)[0] = 0x80; // first pixel of row 1 white
    const QImage a = WrapBitmap(rgb);
    EXPECT_EQ(a.constBits(), rgb.Bits().data());
    EXPECT_EQ(a.format(), QImage::Format_RGB888);
    const QImage b = WrapBitmap(mono);
    EXPECT_EQ(b.constBits(), mono.Bits().data());
    EXPECT_EQ(b.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(b.pixel(0, 0), qRgb(0, 0, 0));
}

// The opacity rules: 255 draws through the alpha channel, 256 ignores it,
// below 255 the smaller of opacity and alpha weighs each pixel.
TEST(ImageView, OpacityAndAlphaRules) {
    TQVImageView view;
    ASSERT_TRUE(view.Picture().LoadPictureStream(
        fixtures::EncodePng(HalfTransparent(), fixtures::TPngKind::Rgba)));
    ASSERT_TRUE(view.Picture().Alpha().has_value());

    struct TCase {
        int Opacity;
        QRgb TopLeft, BottomRight;
    };
    const int a = 0x40, half = 128;
    auto mix = [](int from, int to, int w) { return from + (w * (to - from)) / 255; };
    const TCase cases[] = {
        {kOpacityOpaque, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {kOpacityNormal, qRgb(255, 0, 0), qRgb(mix(100, 0, a), mix(100, 0, a), mix(100, 255, a))},
        {half, qRgb(mix(100, 255, half), mix(100, 0, half), mix(100, 0, half)),
         qRgb(mix(100, 0, a), mix(100, 0, a), mix(100, 255, a))},
        {0, qRgb(100, 100, 100), qRgb(100, 100, 100)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Opacity);
        const QImage canvas = Paint([&](QPainter& p) { view.DrawPicture(p, 1, 1, c.Opacity); });
        EXPECT_TRUE(Near(canvas.pixel(1, 1), c.TopLeft)) << std::hex << canvas.pixel(1, 1);
        EXPECT_TRUE(Near(canvas.pixel(4, 2), c.BottomRight)) << std::hex << canvas.pixel(4, 2);
        EXPECT_EQ(canvas.pixel(0, 0), qRgb(100, 100, 100)); // outside stays
        EXPECT_EQ(canvas.pixel(5, 1), qRgb(100, 100, 100));
    }
}

TEST(ImageView, StretchingAndThePlaceholder) {
    TQVImageView view;
    ASSERT_TRUE(view.Picture().LoadPictureStream(fixtures::EncodePng(HalfTransparent())));
    // Doubled: the left half of the rectangle is red, the right half blue.
    const QImage canvas = Paint(
        [&](QPainter& p) { view.DrawPictureRect(p, false, kOpacityOpaque, QRect(0, 0, 8, 4)); });
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(4, 0), qRgb(0, 0, 255));

    // A picture that fails to decode is the placeholder, drawn at its own size.
    TQVImageView bad;
    EXPECT_FALSE(bad.Picture().LoadPictureFile("/nonexistent/picture.png"));
    ASSERT_TRUE(bad.Picture().BadImage());
    const QImage shown = Paint(
        [&](QPainter& p) { bad.DrawPictureRect(p, true, kOpacityNormal, QRect(0, 0, 60, 60)); }, 60,
        60);
    const TQVBitmap placeholder = MakePlaceholder();
    ASSERT_EQ(bad.Picture().Width(), 21);
    ASSERT_EQ(bad.Picture().Height(), 22);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, placeholder.Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(shown.pixel(40, 40), qRgb(100, 100, 100));
}

TEST(ImageView, RegionOfTheOpaquePixels) {
    TQVBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(6, 3, TQVBitmap::TFormat::kRgb888));
    // White everywhere but a 2 × 2 black square at (1, 1) and one pixel at (5, 0).
    for (int y = 0; y < 3; ++y)
        std::fill_n(bitmap.ScanLine(y), 18, 0xFF);
    for (int y = 1; y < 3; ++y)
        std::fill_n(bitmap.ScanLine(y) + 3, 6, 0x00);
    std::fill_n(bitmap.ScanLine(0) + 15, 3, 0x00);
    const auto runs = PictureRegion(bitmap, 0xFFFFFF);
    ASSERT_TRUE(runs.has_value());
    const QRegion region = ToQRegion(*runs);
    EXPECT_TRUE((region ^ (QRegion(1, 1, 2, 2) + QRegion(5, 0, 1, 1))).isEmpty());
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Text records reach Qt's fonts: some pixels of the text's box turn dark,
// nothing outside it does.
TEST(ImageView, MetafileTextIsDrawn) {
    InstallMetafileTextPainter();
    for (const std::string& file : {fixtures::SampleTextWmf(false), fixtures::SampleTextWmf(true),
                                    fixtures::SampleTextEmf()}) {
        SCOPED_TRACE(file.size());
        TQVImageView view;
        ASSERT_TRUE(view.Picture().LoadPictureStream(file));
        ASSERT_TRUE(view.Picture().IsMetafile());
        const QImage canvas = Paint(
            [&](QPainter& p) {
                view.DrawPictureRect(p, false, kOpacityNormal, QRect(0, 0, 100, 40));
            },
            100, 40);
        int dark = 0, stray = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool isDark = qGray(canvas.pixel(x, y)) < 128;
                const bool inBox = x >= 8 && x < 50 && y >= 3 && y < 32;
                dark += isDark && inBox;
                stray += isDark && !inBox;
            }
        EXPECT_GT(dark, 20);
        EXPECT_EQ(stray, 0);
    }
}

// A picture decoded smaller for a small drawn size looks, once drawn, like
// the whole picture drawn at that size, JPEG (reduced by libjpeg) and PNG
// (reduced after decoding) alike: within a mean of 3 levels per channel when
// drawn smooth, and of 5 when drawn by nearest pixel, where the whole
// picture shows single grains that the smaller one has averaged.
TEST(ImageView, ReducedDecodeDrawsLikeTheWholePicture) {
    const TImage image = fixtures::Photo(800, 600);
    const struct {
        const char* Format;
        std::string Bytes;
    } files[] = {{"jpeg", fixtures::EncodeJpeg(image, 90)}, {"png", fixtures::EncodePng(image)}};
    const QSize drawn[] = {{400, 300}, {300, 300}, {210, 140}, {130, 97}, {100, 75}};
    for (const auto& file : files)
        for (const QSize size : drawn)
            for (const bool smooth : {false, true}) {
                const int k = PictureReduction(800, 600, size.width(), size.height());
                SCOPED_TRACE(testing::Message() << file.Format << " " << size.width() << "x"
                                                << size.height() << " smooth " << smooth);
                ASSERT_GT(k, 1);
                TQVImageView whole, reduced;
                ASSERT_TRUE(whole.Picture().LoadPictureStream(file.Bytes));
                ASSERT_TRUE(reduced.Picture().LoadPictureStream(file.Bytes, k));
                ASSERT_EQ(reduced.Picture().Reduction(), k);
                EXPECT_EQ(reduced.Picture().Width(), (800 + k - 1) / k);
                EXPECT_EQ(reduced.Picture().FullWidth(), 800);
                EXPECT_EQ(reduced.Picture().FullHeight(), 600);
                const QRect rect(QPoint(0, 0), size);
                auto draw = [&](const TQVImageView& view) {
                    return Paint(
                        [&](QPainter& p) { view.DrawPictureRect(p, smooth, kOpacityNormal, rect); },
                        size.width(), size.height());
                };
                const QImage a = draw(whole), b = draw(reduced);
                double sum = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                        sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                               std::abs(qBlue(p) - qBlue(q));
                    }
                const double mean = sum / (3.0 * size.width() * size.height());
                EXPECT_LE(mean, smooth ? 3.0 : 5.0);
            }
}
