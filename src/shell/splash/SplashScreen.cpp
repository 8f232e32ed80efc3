/*
 * Builds and drives a frameless splash window that shows either a picture or a "please wait"
 * message above a progress bar, centred on the screen. TSplash creates the form through a host
 * that supplies the look and pumps events. A single-shot timer governs when the form may close
 * and, in text form, whether it is shown at all. CloseSplash waits until the form allows closing,
 * then shows the bar full briefly before deleting it.
 */
#include "shell/splash/SplashScreen.h"

#include "imaging/ImageLib.h"
#include "imaging/qt/PagePicture.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/DialogFont.h"
#include "shell/host/WindowPump.h"
#include "store/Definition.h"
#include "store/DefinitionKeys.h"
#include "store/EmbeddedStore.h"
#include "system/FileOps.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace qv {

namespace {

constexpr int kBarHeight = 19, kBarBorder = 4, kSpacer = 3;
constexpr int kTextBarHeight = 35, kTextBarBorder = 12, kMsgHeight = 29;
constexpr int kDesignWidth = 228, kDesignHeight = 207;

} // namespace

TSplashScreenForm::TSplashScreenForm(QWidget* owner, bool pictureMode, const QImage& picture,
                                     const std::optional<QFont>& font, const QString& message)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      Picture(pictureMode), Image(pictureMode ? picture : QImage()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    Bar = new QProgressBar(this);
    // The range 0 to 110 stays until TSplash::SetMaximum changes its top.
    Bar->setRange(0, 110);
    Bar->setTextVisible(false);
    int width = kDesignWidth, height = kDesignHeight, barHeight = kBarHeight, border = kBarBorder;
    if (!Image.isNull()) {
        // In picture form the image sits inside a 3-pixel margin with the bar below it; the bar's
        // top at height − 19 + 4 falls 4 pixels under the picture.
        width = Image.width() + 2 * kSpacer;
        height = Image.height() + kBarHeight + kSpacer;
    } else {
        // The text form: the message above a wider bar.
        if (font)
            setFont(*font);
        Msg = new QLabel(message, this);
        Msg->adjustSize();
        Msg->move(12, 14);
        // Every pixel of label height beyond 13 is added: a 20-pixel label gives 36, so the form
        // is 71 pixels high and the bar sits 12 pixels in from the edges, 11 pixels tall.
        const int msgHeight = kMsgHeight + std::max(0, Msg->height() - 13);
        barHeight = kTextBarHeight;
        border = kTextBarBorder;
        height = msgHeight + barHeight;
        width = std::max(width, Msg->width() + 24);
    }
    setFixedSize(width, height);
    Bar->setGeometry(border, height - barHeight + border, width - 2 * border,
                     barHeight - 2 * border);
    // Centred on the screen.
    if (QScreen* screen =
            owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    SplashTimer.setSingleShot(true);
    connect(&SplashTimer, &QTimer::timeout, this, &TSplashScreenForm::Tick);
    // Picture mode follows the flag even when no picture decoded, so that form uses the text
    // layout but waits 1.5 s before it may close.
    if (Picture) {
        SplashTimer.start(1500);
    } else {
        // In text form, closing is allowed at once; the timer only decides whether the form is
        // ever shown.
        CanClose = true;
        SplashTimer.start(500);
    }
}

// Work in text form shows the window only when it has run for half a second
// and is not yet half done.
void TSplashScreenForm::Tick() {
    CanClose = true;
    // With the bar at 0–110 the form appears only if the value is 55 or less when the timer fires,
    // so short work never flashes a window.
    if (!Picture && !isVisible() && Bar->value() - Bar->minimum() <= Bar->maximum() / 2)
        show();
}

void TSplashScreenForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!Image.isNull())
        painter.drawImage(kSpacer, kSpacer, Image);
}

TSplashLook PublicationSplashLook(TEmbeddedStore& store, const TPublicationModel& model,
                                  bool pictureMode) {
    TSplashLook look;
    const std::string& name = store.Header().SplashPicture;
    std::string bytes;
    // LoadNamedFile returns an empty string on success, and only then is the picture decoded.
    if (pictureMode && !name.empty() && LoadNamedFile(&store, name, bytes).empty()) {
        TPicture picture;
        // A picture that does not decode gives the text form.
        if (picture.LoadPictureStream(bytes) && !picture.BadImage() && !picture.Empty() &&
            !picture.IsMetafile())
            look.Picture = ToQImage(picture.Bitmap());
    }
    look.Font = PublicationDialogFont(model);
    look.Message = FromAnsi(model.LanguageText(kTextPleaseWait));
    return look;
}

TSplashLook TPublicationSplashHost::SplashLook(bool pictureMode) {
    return PublicationSplashLook(Store, Model, pictureMode);
}

void TPublicationSplashHost::WaitForEvents(int milliseconds) {
    Pump.ProcessEventsFor(milliseconds, false);
}

TSplash::~TSplash() {
    delete Form;
}

void TSplash::ShowSplash(bool pictureMode) {
    // A second call while a form exists does nothing.
    if (Form)
        return;
    const TSplashLook look = Host.SplashLook(pictureMode);
    Form = new TSplashScreenForm(Owner, pictureMode, look.Picture, look.Font, look.Message);
    // The text form stays hidden here; Tick decides whether it ever shows.
    if (pictureMode) {
        Form->show();
        Form->repaint();
    }
}

void TSplash::CloseSplash() {
    // The loop pumps events in 10 ms steps until Tick has allowed closing.
    while (Form && !Form->Closable())
        Host.WaitForEvents(10);
    if (!Form)
        return;
    if (Form->isVisible()) {
        Form->ProgressBar()->setValue(Form->ProgressBar()->maximum());
        Form->ProgressBar()->repaint();
        // A 100 ms pause lets the full bar be seen before the form goes.
        Host.WaitForEvents(100);
    }
    delete Form;
}

void TSplash::SetMaximum(int maximum) {
    if (Form)
        Form->ProgressBar()->setMaximum(std::max(Form->ProgressBar()->minimum(), maximum));
}

void TSplash::SetPosition(int position) {
    if (Form)
        Form->ProgressBar()->setValue(
            std::clamp(position, Form->ProgressBar()->minimum(), Form->ProgressBar()->maximum()));
}

} // namespace qv
