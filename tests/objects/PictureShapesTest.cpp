// Pictures zoomed, scrolled and panned by the mouse, and polygons that take
// clicks only inside their shape.
#include "objects/buttons/QuarvelPushBtn.h"
#include "objects/pictures/QuarvelPicture.h"
#include "objects/shapes/QuarvelShapes.h"
#include "support/Play.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace qv;
using qvtest::Append;
using qvtest::Find;
using qvtest::Obj;
using qvtest::TPlay;

namespace {

std::string OnePage(const std::string& objects) {
    return "TITLE=Shapes\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=150\r\n"
           "NEWPAGE=One\r\nPAGECOLOR=16777215\r\n" +
           objects;
}

// 100 x 100: the left half red, the right half blue.
std::string Halves() {
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return qvtest::PngBytes(image);
}

} // namespace

// The zoom takes the absolute value, 10% at least; with scroll bars the
// same part stays in view; panning follows the mouse within the picture.
TEST(Pictures, ZoomScrollAndPan) {
    TPlay play(OnePage(Obj(4, {"NAME=Box", "X=0", "Y=0", "W=50", "H=50", "FILENAME=h.png",
                               "SCROLLBAR=Yes", "LINEWIDTH=0"}) +
                       Obj(4, {"NAME=Pan", "X=100", "Y=0", "W=50", "H=50", "FILENAME=h.png",
                               "PICTMOUSEPAN=Yes", "LINEWIDTH=0"})),
               {{"h.png", Halves()}});
    auto* box = Find<TQuarvelPicture>(play, "Box");
    for (const auto& [given, zoom] : {std::pair{"5", 10}, {"-200", 200}, {"100", 100}}) {
        play.Run(std::string("PictureMagnify \"Box\" \"") + given + "\"");
        EXPECT_EQ(box->ZoomFactor, zoom) << given;
    }
    ASSERT_TRUE(box->ScrollBox());
    box->ScrollBox()->horizontalScrollBar()->setValue(20);
    box->ScrollBox()->verticalScrollBar()->setValue(10);
    play.Run("PictureMagnify \"Box\" \"200\"");
    ASSERT_TRUE(box->ScrollBox());
    EXPECT_EQ(box->ScrollBox()->horizontalScrollBar()->value(), 40);
    EXPECT_EQ(box->ScrollBox()->verticalScrollBar()->value(), 20);

    // Dragging left shows more of the right; the offset stops at the edge.
    auto* pan = Find<TQuarvelPicture>(play, "Pan");
    EXPECT_EQ(play.PixelAt(140, 10), QColor(255, 0, 0));
    QTest::mousePress(pan, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseMove(pan, QPoint(10, 10));
    EXPECT_EQ(pan->PanOffset(), QPoint(30, 0));
    QTest::mouseMove(pan, QPoint(-60, 10));
    EXPECT_EQ(pan->PanOffset(), QPoint(50, 0));
    QTest::mouseRelease(pan, Qt::LeftButton, {}, QPoint(-60, 10));
    play.Settle();
    EXPECT_EQ(play.PixelAt(101, 10), QColor(0, 0, 255));
    EXPECT_EQ(play.Var("Log"), ""); // a pan is no click
}

// A triangle over a button: clicks inside the triangle are the polygon's,
// clicks in the rest of its box reach the button below. A polygon without
// points takes its whole box.
TEST(Polygons, ClicksInsideTheShapeOnly) {
    TPlay play(OnePage(
        Obj(3, {"NAME=Under", "X=10", "Y=10", "W=40", "H=40", "OBJACTION=" + Append("Under")}) +
        Obj(23, {"NAME=Tri", "X=10", "Y=10", "W=40", "H=40", "POINTS=3,0,0,40,0,0,40",
                 "OBJACTION=" + Append("Tri")}) +
        Obj(23, {"NAME=Box", "X=100", "Y=10", "W=40", "H=40", "OBJACTION=" + Append("Box")})));
    QWindow* window = play->windowHandle();
    ASSERT_TRUE(window);
    const QPoint page = play->PageList().mapTo(play.Form.get(), QPoint(0, 0));
    for (const QPoint at : {QPoint(15, 15), QPoint(45, 45), QPoint(135, 45)}) {
        QTest::mouseClick(window, Qt::LeftButton, {}, page + at);
        play.Settle();
    }
    EXPECT_EQ(play.Var("Log"), "Tri,Under,Box,");
}
