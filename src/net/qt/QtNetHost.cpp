#include "net/qt/QtNetHost.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QProcess>
#include <QWindow>

namespace qv {

TQtNetHost::TQtNetHost(QObject* parent) : QObject(parent) {}

void TQtNetHost::BusyCursor(bool on) {
    if (on == CursorShown || !qApp)
        return;
    CursorShown = on;
    if (on)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TQtNetHost::DropInputExceptProgress(bool on) {
    if (!qApp)
        return false;
    if (on != Dropping) {
        Dropping = on;
        if (on)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
    return true;
}

// Mouse, keyboard and menu input goes only to the progress window while
// input is suspended; the rest is dropped.
bool TQtNetHost::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        QWidget* form = ProgressBox.Form();
        if (form) {
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == form)
                return false;
            if (auto* window = qobject_cast<QWindow*>(watched);
                window && window == form->windowHandle())
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

bool TQtNetHost::Connected() {
    static const bool backend = QNetworkInformation::loadDefaultBackend();
    if (backend) {
        if (QNetworkInformation* info = QNetworkInformation::instance()) {
            switch (info->reachability()) {
            case QNetworkInformation::Reachability::Disconnected:
                return false;
            case QNetworkInformation::Reachability::Local:
            case QNetworkInformation::Reachability::Site:
            case QNetworkInformation::Reachability::Online:
                return true;
            case QNetworkInformation::Reachability::Unknown:
                break;
            }
        }
    }
    // No answer from the system's network service: an interface that is up
    // and has an address other than the loopback counts as a connection.
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        const auto flags = face.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        if (!face.addressEntries().isEmpty())
            return true;
    }
    return false;
}

bool TQtNetHost::OpenDocument(const std::string& target) {
    if (Opener)
        return Opener(target);
    return QProcess::startDetached("xdg-open", {QString::fromStdString(target)});
}

void TQtNetHost::WakeFromWorker() {
    // One queued call at a time is enough: the wait looks at the request
    // again before the GUI thread blocks.
    if (WakePending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { WakePending = false; }, Qt::QueuedConnection);
}

void TQtNetHost::DisableWindows(bool disable) {
    if (!disable) {
        for (const QPointer<QWidget>& widget : Disabled)
            if (widget)
                widget->setEnabled(true);
        Disabled.clear();
        return;
    }
    QWidget* progress = ProgressBox.Form();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == progress || !widget->isEnabled())
            continue;
        widget->setEnabled(false);
        Disabled.emplace_back(widget);
    }
}

} // namespace qv
