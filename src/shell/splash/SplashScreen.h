// The splash and progress window: the publication's splash picture above a
// progress bar while it loads, and a "please wait" text with the bar over
// long work later (the flow of linked articles). At most one at a time.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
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

class TEmbeddedStore;
struct TPublicationModel;
// The publication's splash picture (its file name from the store's
// directory; an embedded file, or a disk file when previewing) in picture
// mode, else the dialog font and the "please wait" language text.
TSplashLook PublicationSplashLook(TEmbeddedStore& store, const TPublicationModel& model,
                                  bool pictureMode);

class TSplash {
public:
    // `look` gives the picture, font and text when the window is made;
    // `wait` lets the window's events run for that many milliseconds.
    TSplash(QWidget* owner, std::function<TSplashLook(bool pictureMode)> look,
            std::function<void(int)> wait)
        : Owner(owner), Look(std::move(look)), Wait(std::move(wait)) {}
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
    std::function<TSplashLook(bool)> Look;
    std::function<void(int)> Wait;
    QPointer<TSplashScreenForm> Form;
};

} // namespace qv
