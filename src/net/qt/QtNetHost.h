// The desktop side of the Internet commands: the progress window, xdg-open
// for InternetLink, the network state from NetworkManager over D-Bus (or,
// without it, from the interfaces that are up), the publication's windows
// disabled during a request, and the wake-up of the GUI thread's wait.
#pragma once

#include "net/NetCommands.h"
#include "net/qt/ProgressWindow.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <vector>

namespace qv {

class TQtNetHost : public QObject, public INetHost {
    Q_OBJECT

public:
    // The publication's title, texts and dialog font come from `model`.
    explicit TQtNetHost(const TPublicationModel& model, QObject* parent = nullptr);

    std::string PublicationTitle() override;
    std::string LanguageText(int code) override;
    bool Connected() override;
    bool OpenDocument(const std::string& target) override;
    IProgressWindow* ProgressWindow() override { return &ProgressBox; }
    void WakeFromWorker() override;
    void DisableWindows(bool disable) override;
    void BusyCursor(bool on) override;
    bool DropInputExceptProgress(bool on) override;

    TProgressWindow& Progress() { return ProgressBox; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TPublicationModel& Model;
    TProgressWindow ProgressBox;
    bool Dropping = false;
    bool CursorShown = false;
    std::atomic<bool> WakePending{false};
    std::vector<QPointer<QWidget>> Disabled;
};

} // namespace qv
