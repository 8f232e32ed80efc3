// The splash and progress window: the publication's splash picture above a
// progress bar while it loads, and a "please wait" text with the bar over
// long work later (the flow of linked articles). At most one at a time.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;

namespace qv {

class TSplashScreenForm : public QWidget {
    Q_OBJECT

public:
    // Without a picture the window shows `message` in `font`.
    TSplashScreenForm(QWidget* owner, bool pictureMode, const QImage& picture,
                      const std::optional<QFont>& font, const QString& message);
    QProgressBar* ProgressBar() const { return Bar; }
    bool PictureMode() const { return Picture; }
    // The close waits for this: at once in text form, after 1.5 seconds
    // with a picture.
    bool Closable() const { return CanClose; }
    bool ShowsPicture() const { return !Image.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Tick();
    bool Picture;
    bool CanClose = false;
    QImage Image;
    QProgressBar* Bar = nullptr;
    QLabel* Msg = nullptr;
    QTimer SplashTimer;
};

struct TSplashLook {
    QImage Picture; // null: the text form
    std::optional<QFont> Font;
    QString Message;
};

// What a splash asks of the window it stands for.
class ISplashHost {
public:
    virtual ~ISplashHost() = default;
    // The picture, font and text of a splash window about to be made.
    virtual TSplashLook SplashLook(bool pictureMode) = 0;
    // Lets the window's events run for `milliseconds`.
    virtual void WaitForEvents(int milliseconds) = 0;
};

class TEmbeddedStore;
class TWindowPump;
struct TPublicationModel;
// The publication's splash picture (its file name from the store's
// directory; an embedded file, or a disk file when previewing) in picture
// mode, else the dialog font and the "please wait" language text.
TSplashLook PublicationSplashLook(TEmbeddedStore& store, const TPublicationModel& model,
                                  bool pictureMode);

// The main window's splash host: the publication's look, waits through the
// window's pump.
class TPublicationSplashHost : public ISplashHost {
public:
    TPublicationSplashHost(TEmbeddedStore& store, const TPublicationModel& model, TWindowPump& pump)
        : Store(store), Model(model), Pump(pump) {}
    TSplashLook SplashLook(bool pictureMode) override;
    void WaitForEvents(int milliseconds) override;

private:
    TEmbeddedStore& Store;
    const TPublicationModel& Model;
    TWindowPump& Pump;
};

class TSplash {
public:
    TSplash(QWidget* owner, ISplashHost& host) : Owner(owner), Host(host) {}
    ~TSplash();

    // Does nothing while one is open.
    void ShowSplash(bool pictureMode);
    // Waits until the window may close; a visible one shows its bar full
    // for a moment first.
    void CloseSplash();
    bool IsOpen() const { return Form != nullptr; }
    TSplashScreenForm* Window() const { return Form; }
    void SetMaximum(int maximum);
    void SetPosition(int position);

private:
    QWidget* Owner;
    ISplashHost& Host;
    QPointer<TSplashScreenForm> Form;
};

} // namespace qv
