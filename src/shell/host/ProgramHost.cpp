/*
 * Serves the program commands from the main window. Descriptor watches are QSocketNotifiers keyed
 * by ids from NextId, and each fires at most once before it is removed. The window system is
 * opened on first request. Begin and end calls of program waits nest by a depth count that drives
 * the wait cursor and page disabling. A foreign window is embedded in a native frame that is a
 * child of its rectangle object and kept in place by a follower the frame owns. The frame is
 * recorded by upper-cased object name, so release and lookup ignore case.
 */
#include "shell/host/ProgramHost.h"

#include "common/TextUtils.h"
#include "objects/QuarvelObj.h"
#include "objects/commands/ObjectCommands.h"
#include "platform/qt/X11Windows.h"
#include "script/Vars.h"
#include "shell/host/WindowPump.h"
#include "shell/host/WindowServices.h"
#include "shell/pages/QVPageList.h"
#include "store/EmbeddedStore.h"
#include "system/PathMap.h"

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

namespace qv {

namespace {

// Keeps an embedded window on its object: inset by the object's line,
// following the object's size, its top `MenuHeight` pixels (the program's
// menu bar) pushed up out of the frame that clips it.
class TEmbedFollower : public QObject {
public:
    // The follower is a child of the frame, so it goes when the frame does.
    TEmbedFollower(TQuarvelObj* object, QWidget* frame, QWidget* container, int menuHeight,
                   QWidget* sizeBox)
        : QObject(frame), Object(object), Frame(frame), Container(container),
          MenuHeight(menuHeight), SizeBox(sizeBox) {
        object->installEventFilter(this);
        Layout();
    }

    void Layout() {
        // Negative line widths count as 0; a 100x60 object with line width 2 gives a 96x56 frame
        // at (2,2).
        const int inset = std::max(0, Object->LineWidth());
        Frame->setGeometry(Object->rect().adjusted(inset, inset, -inset, -inset));
        // Moving the container up by MenuHeight and making it that much taller lets the frame clip
        // the menu bar away: with menu height 20 and a 96x56 frame, the container is 96x76 at
        // (0,-20).
        Container->setGeometry(0, -MenuHeight, Frame->width(), Frame->height() + MenuHeight);
        if (SizeBox) {
            const QRect area = Frame->geometry();
            constexpr int kGrip = 16; // the size of a scroll-bar thumb
            // Puts the 16-pixel square in the frame's bottom-right corner: a frame at (2,2) sized
            // 96x56 has right 97 and bottom 57, so the box sits at (82,42).
            SizeBox->setGeometry(area.right() - kGrip + 1, area.bottom() - kGrip + 1, kGrip, kGrip);
            SizeBox->raise();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Object && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            Layout();
        // Returning false lets the object still handle its own resize and move.
        return false;
    }

private:
    TQuarvelObj* Object;
    QWidget* Frame;
    QWidget* Container;
    int MenuHeight;
    QWidget* SizeBox;
};

} // namespace

TProgramHost::TProgramHost(const TEmbeddedStore& store, TVarStore& vars, TQVPageList& pages,
                           const IPageNavigator& navigator, TWindowPump& pump)
    : Store(store), Vars(vars), Pages(pages), Navigator(navigator), Pump(pump) {}

TProgramHost::~TProgramHost() {
    // Only notifiers still watched are deleted here; fired or unwatched ones were already handed
    // to deleteLater.
    for (auto& [id, watch] : Watches)
        delete watch.Notifier;
}

int TProgramHost::WatchReadable(int fd, std::function<void()> ready) {
    // A negative descriptor is refused with id 0, which never names a watch because ids start at
    // 1.
    if (fd < 0)
        return 0;
    const int id = NextId++;
    // Created without a parent: the notifier is owned through Watches and freed by firing, by
    // Unwatch or by the destructor.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    Watches[id] = {notifier, std::move(ready)};
    connect(notifier, &QSocketNotifier::activated, this, [this, id] {
        auto it = Watches.find(id);
        if (it == Watches.end())
            return;
        // Taken out first: what it calls may run scripts that start or
        // watch other programs.
        std::function<void()> run = std::move(it->second.Ready);
        // Disabled so it stops reporting while its deletion waits. Erasing before run() lets the
        // callback call Unwatch or WatchReadable without touching this entry.
        it->second.Notifier->setEnabled(false);
        it->second.Notifier->deleteLater();
        Watches.erase(it);
        run();
    });
    return id;
}

void TProgramHost::Unwatch(int id) {
    auto it = Watches.find(id);
    if (it == Watches.end())
        return;
    it->second.Notifier->setEnabled(false);
    it->second.Notifier->deleteLater();
    Watches.erase(it);
}

IWindowSystem& TProgramHost::Windows() {
    // Created on the first call and kept for as long as the host lives.
    if (!WindowSystem)
        WindowSystem = TX11Windows::ForThisDisplay();
    return *WindowSystem;
}

std::string TProgramHost::ExtractFolder() {
    const std::string& folder = Store.ExtractFolder();
    // An empty extract folder stays empty rather than being mapped to a host path.
    return folder.empty() ? std::string() : MapToHostPath(folder);
}

void TProgramHost::WaitingForProgram(bool waiting) {
    if (waiting) {
        // Only the outermost begin sets the cursor and disables the pages. For two begins and two
        // ends, the pages come back at the second end; an end at depth 0 is ignored.
        if (WaitDepth++ == 0) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            Pages.setEnabled(false);
        }
        return;
    }
    if (WaitDepth > 0 && --WaitDepth == 0) {
        Pages.setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
}

void TProgramHost::ProcessEventsFor(int milliseconds) {
    Pump.ProcessEventsFor(milliseconds, false);
}

void TProgramHost::PageOrigin(int& x, int& y) {
    // The screen position of the page list's top-left corner.
    const QPoint origin = Pages.mapToGlobal(QPoint(0, 0));
    x = origin.x();
    y = origin.y();
}

bool TProgramHost::HostObjectExists(const std::string& name) {
    if (Navigator.FindObject(name))
        return true;
    // A missing object leaves the no-such-object text as the last error for the script to read.
    Vars.SetLastErrorText(NoSuchObjectText(name));
    return false;
}

bool TProgramHost::EmbedWindow(const std::string& object, TWinHandle window, int menuHeight,
                               bool hideSizeBox) {
    TQuarvelObj* host = Navigator.FindObject(object);
    if (!host || !window)
        return false;
    // A null result means the native window id cannot be wrapped, and nothing is embedded.
    QWindow* foreign = QWindow::fromWinId(static_cast<WId>(window));
    if (!foreign)
        return false;
    QPalette palette = host->palette();
    // The frame and size box are filled with the object's fill colour, so any area the embedded
    // window leaves bare matches the object.
    palette.setColor(QPalette::Window, host->FillColor());
    auto* frame = new QWidget(host);
    frame->setObjectName("EmbeddedProgram");
    frame->setAttribute(Qt::WA_NativeWindow);
    frame->setAutoFillBackground(true);
    frame->setPalette(palette);
    // The container is a child of the frame, which clips it.
    QWidget* container = QWidget::createWindowContainer(foreign, frame);
    QWidget* sizeBox = nullptr;
    if (hideSizeBox) {
        sizeBox = new QWidget(host);
        sizeBox->setAttribute(Qt::WA_NativeWindow);
        sizeBox->setAutoFillBackground(true);
        sizeBox->setPalette(palette);
        sizeBox->show();
    }
    new TEmbedFollower(host, frame, container, std::max(0, menuHeight), sizeBox);
    // The size box is a child of the object, not the frame, so it is removed explicitly when the
    // frame goes.
    if (sizeBox)
        connect(frame, &QObject::destroyed, sizeBox, &QObject::deleteLater);
    container->show();
    frame->show();
    if (sizeBox)
        sizeBox->raise();
    // Keyed by upper-cased name, so ReleaseWindow and EmbeddedContainer find it in any case.
    Embedded[AnsiUpperCase(object)] = frame;
    return true;
}

void TProgramHost::ReleaseWindow(const std::string& object) {
    auto it = Embedded.find(AnsiUpperCase(object));
    if (it == Embedded.end())
        return;
    // The QPointer reads null when the frame was already destroyed with its object; then only the
    // entry is dropped.
    if (it->second)
        it->second->deleteLater();
    Embedded.erase(it);
}

QWidget* TProgramHost::EmbeddedContainer(const std::string& object) const {
    auto it = Embedded.find(AnsiUpperCase(object));
    // Also null when the entry exists but its frame is gone.
    return it == Embedded.end() ? nullptr : it->second.data();
}

} // namespace qv
