#include "net/qt/QtNetHost.h"

#include "store/Definition.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QEvent>
#include <QMetaObject>
#include <QProcess>
#include <QWindow>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace qv {

TQtNetHost::TQtNetHost(const TPublicationModel& model, QObject* parent)
    : QObject(parent), Model(model), ProgressBox(&model) {}

std::string TQtNetHost::PublicationTitle() {
    return Model.Settings.Title;
}

std::string TQtNetHost::LanguageText(int code) {
    return Model.LanguageTextOrEmpty(code);
}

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

namespace {

// NetworkManager's overall state: 1 connected, 0 not, -1 no answer. Asked
// over D-Bus, which Qt's GUI module already loads, rather than through Qt
// Network, which the player would load for this alone.
int NetworkManagerState() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return -1;
    QDBusInterface manager("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                           "org.freedesktop.NetworkManager", bus);
    if (!manager.isValid())
        return -1;
    const QVariant state = manager.property("State");
    if (!state.isValid())
        return -1;
    // NM_STATE: 0 unknown; 10 asleep to 40 connecting; 50 local, 60 site, 70 global.
    const uint value = state.toUInt();
    if (value == 0)
        return -1;
    return value >= 50 ? 1 : 0;
}

// An interface that is up and running, with an address, other than the loopback.
bool InterfaceUp() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (const ifaddrs* face = list; face && !up; face = face->ifa_next) {
        const unsigned flags = face->ifa_flags;
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) &&
             face->ifa_addr &&
             (face->ifa_addr->sa_family == AF_INET || face->ifa_addr->sa_family == AF_INET6);
    }
    ::freeifaddrs(list);
    return up;
}

} // namespace

bool TQtNetHost::Connected() {
    if (const int state = NetworkManagerState(); state >= 0)
        return state == 1;
    // No answer from the system's network service: an interface that is up
    // and has an address other than the loopback counts as a connection.
    return InterfaceUp();
}

bool TQtNetHost::OpenDocument(const std::string& target) {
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
