// The splash and progress window: its text form only for work that is slow
// and not yet half done, and a publication's splash picture kept up for a
// second and a half while the publication loads.
#include "Compiler.h"
#include "shell/splash/SplashScreen.h"
#include "support/Play.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTest>

using namespace qv;
using qvtest::TPlay;

namespace {

// The text form, waiting as a test waits.
struct TTextSplashHost : ISplashHost {
    TSplashLook SplashLook(bool) override { return TSplashLook{{}, {}, "Please wait..."}; }
    void WaitForEvents(int milliseconds) override { QTest::qWait(milliseconds); }
};

TSplash TextSplash() {
    static TTextSplashHost host;
    return TSplash(nullptr, host);
}

// Notes each splash window as it shows.
struct TShownSplashes : QObject {
    struct TSeen {
        bool Picture;
        QSize Size;
    };
    std::vector<TSeen> Seen;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* form = qobject_cast<TSplashScreenForm*>(watched))
                Seen.push_back({form->ShowsPicture(), form->size()});
        return false;
    }
};

} // namespace

TEST(Splash, TheTextFormShowsOnlyForSlowWorkNotYetHalfDone) {
    qvtest::UiApp();
    struct TCase {
        int Position; // of 10, reached before half a second
        int WorkMs;
        bool Shown;
    };
    for (const TCase c : {TCase{2, 600, true}, TCase{6, 600, false}, TCase{2, 100, false}}) {
        TSplash splash = TextSplash();
        splash.ShowSplash(false);
        TSplashScreenForm* form = splash.Window();
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->isVisible());
        splash.SetMaximum(10);
        splash.SetPosition(c.Position);
        splash.ShowSplash(true); // one at a time: nothing changes
        EXPECT_EQ(splash.Window(), form);
        EXPECT_FALSE(form->ShowsPicture());
        QTest::qWait(c.WorkMs);
        EXPECT_EQ(form->isVisible(), c.Shown) << c.Position << " " << c.WorkMs;
        splash.CloseSplash();
        EXPECT_FALSE(splash.IsOpen());
    }
}

// The picture shows above the bar from the moment the store is open until
// the main window shows, a second and a half at least; a picture that does
// not decode gives the text form.
TEST(Splash, APublicationsSplashPictureShowsWhileItLoads) {
    qvtest::UiApp();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const std::string& bytes : {qvtest::PngBytes(picture), std::string("not a picture")}) {
        TShownSplashes shown;
        qApp->installEventFilter(&shown);
        TStoreHeader header;
        header.SplashPicture = "splash.png";
        TStoreWriter writer(header);
        writer.Add("RUNTIME.PUB", 1,
                   "TITLE=Splash\r\nSCREENWIDTH=100\r\nSCREENHEIGHT=80\r\nNEWPAGE=One\r\n");
        writer.Add("splash.png", 3, bytes);
        QElapsedTimer since;
        since.start();
        TPlay play(writer);
        qApp->removeEventFilter(&shown);
        ASSERT_EQ(play.Created, 0);
        EXPECT_FALSE(play->SplashWindow().IsOpen());
        ASSERT_EQ(shown.Seen.size(), 1u);
        const bool decodes = bytes.size() > 20;
        EXPECT_EQ(shown.Seen[0].Picture, decodes);
        if (decodes) {
            EXPECT_EQ(shown.Seen[0].Size, QSize(40 + 6, 30 + 19 + 3));
            EXPECT_GE(since.elapsed(), 1400);
        }
    }
}
