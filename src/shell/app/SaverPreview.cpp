/*
 * Shows a publication's screen-saver preview picture inside another program's X11 window.
 * RunSaverPreview reads the picture from the store and reparents a native TPreviewWidget into the
 * foreign window. It then polls that window's size every 250 ms, resizes to match, and ends the
 * event loop once the size query fails or gives an empty size.
 */
#include "shell/app/SaverPreview.h"

#include "store/EmbeddedStore.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>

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
        // A picture that never loaded draws as black.
        if (Picture.isNull())
            p.fillRect(rect(), Qt::black);
        else
            p.drawImage(rect(), Picture);
    }

private:
    QImage Picture;
};

// The size of a window of another program; empty once that window is gone.
QSize ForeignWindowSize(uint64_t window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t* c = x11->connection();
    // The reply is null when the request fails, as it does for a destroyed window; otherwise it is
    // malloc'd, hence std::free.
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(
        c, xcb_get_geometry(c, static_cast<xcb_drawable_t>(window)), nullptr);
    if (!reply)
        return {};
    QSize size(reply->width, reply->height);
    std::free(reply);
    return size;
}

} // namespace

bool RunSaverPreview(uint64_t parent, const std::string& publicationFile) {
    if (QGuiApplication::platformName() != "xcb")
        return false;
    QWindow* host = QWindow::fromWinId(static_cast<WId>(parent));
    if (!host)
        return false;

    QImage picture;
    {
        // The store is scoped so that it is closed before the event loop starts.
        TEmbeddedStore store;
        if (store.OpenStore(publicationFile) == 0 && !store.Header().SaverPreviewPicture.empty()) {
            std::string bytes;
            if (store.LoadEmbeddedToMemory(store.Header().SaverPreviewPicture, bytes) == 0)
                picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
        }
        store.CloseStore(false);
    }

    TPreviewWidget preview(picture);
    // The native attribute and winId() make the widget own a native window now, so windowHandle()
    // is not null when it is reparented into the host.
    preview.setAttribute(Qt::WA_NativeWindow);
    preview.winId();
    preview.windowHandle()->setParent(host);
    preview.setGeometry(QRect(QPoint(0, 0), ForeignWindowSize(parent)));
    preview.show();
    preview.raise();
    // The preview lives as long as the window it draws into: follow its size
    // and end when it is gone.
    QTimer watch;
    // The lambda holds preview by reference; preview and watch both stay alive until exec()
    // returns.
    QObject::connect(&watch, &QTimer::timeout, &preview, [&preview, parent] {
        QSize size = ForeignWindowSize(parent);
        if (size.isEmpty())
            QCoreApplication::exit(0); // not quit(): that would first ask a window already gone
        else if (size != preview.size())
            preview.resize(size);
    });
    watch.start(250);
    QGuiApplication::exec();
    return true;
}

} // namespace qv
