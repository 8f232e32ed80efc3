// The Internet commands: CheckInternetConnection,
// ConnectToInternet, DisconnectFromInternet, InternetLink, DownloadFile,
// InternetGet, InternetPost, InternetFileExists and InternetFileSize.
//
// A request runs on the session's one worker thread; the command waits for
// it through the window's event pump (IEventPump), so the window keeps
// handling its events and the script sees the result on the next line.
// What only a user interface can do (the progress window, opening the
// browser, the network state, disabling the windows) comes from INetHost.
#pragma once

#include "net/HttpWorker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

class TActionEngine;
class TActionEval;

// The progress window (TMailProgressForm), shared with mail sending.
class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    // Opens the window (at most one exists): `message` with "|" as line
    // breaks, a Cancel button with `cancelCaption`, a bar 0 to `maximum`.
    virtual void Show(const std::string& caption, const std::string& message,
                      const std::string& cancelCaption, bool showBar, int maximum) = 0;
    // A negative value shows the absolute value as a byte count; false once
    // Cancel was pressed or the close box used.
    virtual bool Update(int64_t value) = 0;
    virtual void Close() = 0;
};

// Language texts the commands use (their codes in the definition).
enum TNetText : int {
    kNetTextCancel = 801,        // L_CANCEL
    kNetTextInternetError = 816, // L_INTERNETERROR
    kNetTextDownloadFile = 833,  // L_DONWLOADFILE
};

class INetHost {
public:
    virtual ~INetHost() = default;
    virtual std::string PublicationTitle() { return {}; }
    virtual std::string LanguageText(int /*code*/) { return {}; }
    // The system reports a connection (no dial-up on Linux: connecting
    // answers the same).
    virtual bool Connected() { return true; }
    // Opens an address or a document with its associated program.
    virtual bool OpenDocument(const std::string& /*target*/) { return false; }
    // The progress window; null: none is shown.
    virtual IProgressWindow* ProgressWindow() { return nullptr; }
    // Called from the worker thread: makes the GUI thread's wait look again.
    virtual void WakeFromWorker() {}
    // Disables every window of the publication (true) and enables again
    // the ones it disabled (false).
    virtual void DisableWindows(bool /*disable*/) {}
    // The busy cursor while a request is being sent.
    virtual void BusyCursor(bool /*on*/) {}
    // While user input is suspended: drops mouse and keyboard
    // input meant for anything but the progress window, so that its Cancel
    // button still works (true), or stops dropping (false). Answers whether
    // it does; otherwise the pump's suspended wait holds all input back.
    virtual bool DropInputExceptProgress(bool /*on*/) { return false; }
};

// One per main window: the busy flag and the worker.
class TNetSession {
public:
    explicit TNetSession(INetHost& host) : Host(host) {}

    INetHost& Host;
    // Set while an Internet request (or, later, a mail) runs.
    bool Busy = false;
    // Bytes above which InternetGet and InternetPost stop with a clear error.
    int64_t MaxBodyInMemory = int64_t(256) << 20;
    // When the script gives no HTTPTimeOut (WinInet's defaults).
    int DefaultConnectTimeoutMs = 60000;
    int DefaultReceiveTimeoutMs = 60000;
    THttpWorker Worker;
};

// Registers the nine handlers; the session lives as long as the engine uses them.
std::shared_ptr<TNetSession> RegisterNetCommands(TActionEngine& engine, INetHost& host);

// What InternetLink hands to the system: an address as it is (a "www."
// address with "http://" in front), otherwise a publication data path
// mapped to the host when that file exists.
std::string LinkTarget(std::string_view text, std::string_view pubFolder);

} // namespace qv
