/*
 * Shows a screen saver preview inside a foreign X11 window given by its native id. The picture
 * named in the header is drawn stretched over the host, or black when none loads, until the host
 * is destroyed.
 */
#include "shell/ui/SaverPreview.h"

#include "shell/EmbeddedStore.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace qv {

namespace {

class TPreviewWidget : public QWidget {
public:
    explicit TPreviewWidget(QImage picture) : Picture(std::move(picture)) {
        setObjectName("ScreenSaver");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (Picture.isNull())
            p.fillRect(rect(), Qt::black);
        else
            p.drawImage(rect(), Picture);
    }

private:
    QImage Picture;
};

} // namespace

bool RunSaverPreview(uint64_t parent, const std::string& publicationFile) {
    // Embedding through a foreign window id is only done on xcb; elsewhere the caller gets false.
    if (QGuiApplication::platformName() != "xcb")
        return false;
    QWindow* host = QWindow::fromWinId(static_cast<WId>(parent));
    if (!host)
        return false;

    QImage picture;
    {
        TEmbeddedStore store;
        if (store.OpenStore(publicationFile) == 0 && !store.Header().SaverPreviewPicture.empty()) {
            std::string bytes;
            if (store.LoadEmbeddedToMemory(store.Header().SaverPreviewPicture, bytes) == 0)
                picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
        }
        // The store is closed before the event loop starts, and only the decoded picture is kept.
        store.CloseStore(false);
    }

    TPreviewWidget preview(picture);
    preview.setAttribute(Qt::WA_NativeWindow);
    // winId() creates the native window now, so windowHandle() is non-null and can be reparented
    // into the host.
    preview.winId();
    preview.windowHandle()->setParent(host);
    preview.setGeometry(0, 0, host->width(), host->height());
    preview.show();
    // The foreign parent going away destroys our window with it.
    QObject::connect(host, &QObject::destroyed, qApp, &QCoreApplication::quit);
    QGuiApplication::exec();
    return true;
}

} // namespace qv
