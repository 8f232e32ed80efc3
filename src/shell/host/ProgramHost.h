// The main window's side of the program commands: it watches the pidfds of
// started programs beside its other events, holds the display's window
// system, and embeds programs' windows in rectangle objects.
#pragma once

#include "script/ProgramCommands.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace qv {

class IPageNavigator;
class TEmbeddedStore;
class TQVPageList;
class TVarStore;
class TWindowPump;

class TProgramHost : public QObject, public IProgramHost {
    Q_OBJECT

public:
    TProgramHost(const TEmbeddedStore& store, TVarStore& vars, TQVPageList& pages,
                 const IPageNavigator& navigator, TWindowPump& pump);
    ~TProgramHost() override;

    int WatchReadable(int fd, std::function<void()> ready) override;
    void Unwatch(int id) override;
    IWindowSystem& Windows() override;
    std::string ExtractFolder() override;
    void WaitingForProgram(bool waiting) override;
    void ProcessEventsFor(int milliseconds) override;
    void PageOrigin(int& x, int& y) override;
    bool HostObjectExists(const std::string& name) override;
    bool EmbedWindow(const std::string& object, TWinHandle window, int menuHeight,
                     bool hideSizeBox) override;
    void ReleaseWindow(const std::string& object) override;

    // The frame holding an embedded program, for tests; null for none.
    QWidget* EmbeddedContainer(const std::string& object) const;

private:
    struct TWatch {
        QSocketNotifier* Notifier = nullptr;
        // What the engine asked to run when this watch's descriptor becomes
        // readable: each watch has its own, handed over through WatchReadable.
        std::function<void()> Ready;
    };
    const TEmbeddedStore& Store;
    TVarStore& Vars;
    TQVPageList& Pages;
    const IPageNavigator& Navigator;
    TWindowPump& Pump;
    std::map<int, TWatch> Watches;
    int NextId = 1;
    std::unique_ptr<IWindowSystem> WindowSystem;
    std::map<std::string, QPointer<QWidget>> Embedded; // by upper-cased object name
    int WaitDepth = 0;
};

} // namespace qv
