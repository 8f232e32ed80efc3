// Page transitions as a user sees them: a page change with an effect in a
// publication played on the offscreen platform, checked by its pixels
// during and after the effect, and the hand-over of unknown names.
#include "shell/transitions/TransitionPlayer.h"
#include "shell/pages/QVPageList.h"
#include "shell/transitions/TransitionFrames.h"
#include "support/Play.h"
#include "support/UiApp.h"

#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <set>

using namespace qv;

namespace {

using qvtest::Append;
using qvtest::TPlay;

// A red page, then a green one that comes in with `effect` at `speed`.
std::string RedThenGreen(const std::string& effect, const std::string& speed) {
    return "TITLE=Test\r\nSCREENWIDTH=64\r\nSCREENHEIGHT=48\r\n"
           "NEWPAGE=Red\r\nPAGECOLOR=255\r\nPGEXITACTION=" +
           Append("exitRed") +
           "\r\n"
           "NEWPAGE=Green\r\nPAGECOLOR=65280\r\nPAGEEFFECT=" +
           effect + "\r\nEFFECTSPEED=" + speed + "\r\nPGENTERACTION=" + Append("enterGreen") +
           "\r\n";
}

std::set<QRgb> Colors(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) | 0xFF000000u);
    return colours;
}

bool HasOverlay(QWidget* widget) {
    return !widget->findChildren<TTransitionOverlay*>().isEmpty();
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0);

} // namespace

TEST(TransitionPlayer, APageChangeShowsTheEffectThenTheNewPage) {
    TPlay play(RedThenGreen("dissolve", "10"));
    ASSERT_EQ(play.Created, 0);
    TQVPageList& pages = play->PageList();
    // Eight steps 100 ms apart: until the last, both pages show.
    QImage during;
    QTimer::singleShot(150, &pages, [&] { during = pages.grab().toImage(); });
    play.Run("GotoNextPage");
    EXPECT_EQ(play->CurrentPage(), 2);
    EXPECT_EQ(Colors(during), (std::set<QRgb>{kRed, kGreen}));
    EXPECT_FALSE(HasOverlay(&pages));
    EXPECT_EQ(Colors(pages.grab().toImage()), std::set<QRgb>{kGreen});
    EXPECT_EQ(play.Var("Log"), "exitRed,enterGreen,");
}

TEST(TransitionPlayer, EveryEffectEndsWithTheNewPageShown) {
    // A red page, then one page per effect, green and blue by turns; names
    // as publications write them, in any case.
    std::string definition = "TITLE=Test\r\nSCREENWIDTH=64\r\nSCREENHEIGHT=48\r\n"
                             "NEWPAGE=Start\r\nPAGECOLOR=255\r\n";
    for (int effect = 0; effect < kEffectCount; ++effect)
        definition += "NEWPAGE=P" + std::to_string(effect) +
                      (effect % 2 ? "\r\nPAGECOLOR=16711680" : "\r\nPAGECOLOR=65280") +
                      "\r\nPAGEEFFECT=" + QString(kEffectNames[effect]).toLower().toStdString() +
                      "\r\nEFFECTSPEED=0\r\n";
    TPlay play(definition);
    ASSERT_EQ(play.Created, 0);
    for (int effect = 0; effect < kEffectCount; ++effect) {
        play.Run("GotoNextPage");
        EXPECT_EQ(play->CurrentPage(), effect + 2) << kEffectNames[effect];
        EXPECT_FALSE(HasOverlay(&play->PageList())) << kEffectNames[effect];
        EXPECT_EQ(Colors(play->PageList().grab().toImage()),
                  std::set<QRgb>{effect % 2 ? qRgb(0, 0, 255) : kGreen})
            << kEffectNames[effect];
    }
}

TEST(TransitionPlayer, ClosingTheWindowEndsTheEffect) {
    TPlay play(RedThenGreen("Fade", "10"));
    ASSERT_EQ(play.Created, 0);
    QTimer::singleShot(50, play.Form.get(), [&] { play->windowHandle()->close(); });
    play.Run("GotoNextPage");
    EXPECT_TRUE(play->ShuttingDown());
    EXPECT_FALSE(play->isVisible());
    EXPECT_FALSE(HasOverlay(&play->PageList()));
}

TEST(TransitionPlayer, UnknownNamesGoToThePlugInsThenDrawPlainly) {
    // A plug-in that notes the names it is asked for.
    struct TEffects : IPluginEffects {
        std::vector<QString> Asked;
        bool Handled = false;
        bool PlayEffect(const TTransitionRequest& request) override {
            Asked.push_back(request.Name);
            return Handled;
        }
    } effects;
    std::vector<QString>& asked = effects.Asked;
    bool& handled = effects.Handled;
    SetPluginEffects(&effects);
    {
        TPlay play(RedThenGreen("Swirl", "abc"));
        play.Run("GotoNextPage");
        EXPECT_EQ(play->CurrentPage(), 2);
        EXPECT_EQ(Colors(play->PageList().grab().toImage()), std::set<QRgb>{kGreen});
    }
    EXPECT_EQ(asked, std::vector<QString>{"Swirl"});

    QWidget host;
    host.resize(40, 30);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    TTransitionRequest request{&host, QRect(0, 0, 40, 30), picture, picture, 0, "5", "Swirl", {}};
    handled = true;
    EXPECT_TRUE(RenderTransition(request));
    // Nothing to animate: no name, "None", an empty area, no host.
    for (const char* name : {"", "None", "NONE"}) {
        request.Name = name;
        EXPECT_FALSE(RenderTransition(request)) << name;
    }
    request.Name = "Wipe Left";
    request.Area = QRect(0, 0, 0, 30);
    EXPECT_FALSE(RenderTransition(request));
    request.Area = QRect(0, 0, 40, -3);
    EXPECT_FALSE(RenderTransition(request));
    request.Host = nullptr;
    request.Area = QRect(0, 0, 40, 30);
    EXPECT_FALSE(RenderTransition(request));
    EXPECT_EQ(asked.size(), 2u);
    SetPluginEffects(nullptr);
}

TEST(TransitionPlayer, WithoutAnOldPictureTheHostIsPaintedOffScreen) {
    qvtest::UiApp();
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::red);
    host.setPalette(palette);
    host.resize(64, 48);
    host.show();
    QImage green(64, 48, QImage::Format_RGB32);
    green.fill(Qt::green);
    // Seventeen moves of 4 pixels, 12 ms apart: early on the left is new and
    // the right still shows what the host painted.
    QImage during;
    QTimer::singleShot(20, &host, [&] { during = host.grab().toImage(); });
    const TTransitionRequest request{&host, QRect(0, 0, 64, 48), {}, green, 0,
                                     "10",  "Wipe Right",        {}};
    EXPECT_TRUE(RenderTransition(request));
    ASSERT_FALSE(during.isNull());
    EXPECT_EQ(during.pixel(0, 20) | 0xFF000000u, kGreen);
    EXPECT_EQ(during.pixel(63, 20) | 0xFF000000u, kRed);
    EXPECT_FALSE(HasOverlay(&host));
}

TEST(TransitionPlayer, AChangeDuringAnEffectEndsItAndShowsTheNewestPage) {
    TPlay play(RedThenGreen("Fade", "10") +
               "NEWPAGE=Blue\r\nPAGECOLOR=16711680\r\nPAGEEFFECT=Wipe Right\r\n");
    ASSERT_EQ(play.Created, 0);
    // A timer's action moves on while the fade runs.
    QTimer::singleShot(50, play.Form.get(), [&] { play->ChangePage(3, false); });
    play.Run("GotoNextPage");
    EXPECT_EQ(play->CurrentPage(), 3);
    EXPECT_FALSE(HasOverlay(&play->PageList()));
    EXPECT_EQ(Colors(play->PageList().grab().toImage()), std::set<QRgb>{qRgb(0, 0, 255)});
}

TEST(TransitionPlayer, KeysPressedDuringAnEffectCountAfterIt) {
    TPlay play(RedThenGreen("Fade", "10") + "NEWPAGE=Blue\r\nPAGECOLOR=16711680\r\n");
    ASSERT_EQ(play.Created, 0);
    bool seenDuring = false;
    QTimer::singleShot(50, play.Form.get(), [&] {
        QTest::keyClick(play.Form.get(), Qt::Key_PageDown);
        seenDuring = play->CurrentPage() != 2;
    });
    play.Run("GotoNextPage");
    EXPECT_FALSE(seenDuring);
    play.Settle();
    EXPECT_EQ(play->CurrentPage(), 3);
}
