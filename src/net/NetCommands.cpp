/*
 * Implements the Internet commands as handlers on the action engine. Each request command builds a
 * TRequestRun. Its Execute refuses to run while the session is Busy, fills a THttpRequest from
 * parameters and script variables in Prepare, checks the connection, and hands the request to the
 * session's worker. Wait then blocks while Deliver passes progress to the DownloadProgress
 * variable and the progress window. Report finally stores the result and LastError. The connection
 * commands answer from INetHost, and InternetLink opens whatever LinkTarget resolves.
 */
#include "net/NetCommands.h"

#include "common/ErrorText.h"
#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "script/EventPump.h"
#include "script/ValueCommands.h"
#include "script/Vars.h"
#include "system/DataPaths.h"
#include "system/PathMap.h"

#include <sys/stat.h>

namespace qv {

namespace {

enum class TRequestKind { Download, Get, Post, Exists, Size };

// Loopback hosts skip the connection check in Execute, so a local server still works while the
// host reports no connection. "localhost" is matched case-insensitively, and any "127." prefix
// counts.
bool IsLoopbackHost(std::string_view host) {
    return SameTextLocale(host, "localhost") || host.starts_with("127.") || host == "[::1]" ||
           host == "::1";
}

std::string PubFolder(TActionEval& run) {
    return ExtractFilePath(run.Vars().Facts().PubFile, kScriptPathDelimiters);
}

// L_DONWLOADFILE with the address in place of its "%s".
std::string DownloadMessage(const std::string& format, const std::string& address) {
    const size_t at = format.find("%s");
    if (at == std::string::npos)
        return format;
    return format.substr(0, at) + address + format.substr(at + 2);
}

// One command's run, alive only for the RequestCommand call. Request is shared with the worker
// through its shared_ptr.
class TRequestRun {
public:
    TRequestRun(TNetSession& session, TActionEval& run, TRequestKind kind)
        : Session(session), Run(run), Kind(kind) {}

    void Execute();

private:
    TNetSession& Session;
    TActionEval& Run;
    TRequestKind Kind;
    std::shared_ptr<THttpRequest> Request;
    bool HideProgress = false;
    bool WindowOpen = false;
    // The Received count last handed on. It starts at -1, so the first non-zero count is always
    // delivered.
    int64_t Delivered = -1;

    // The options parameter comes after the post data for InternetPost (parameter 4) and after the
    // target or result parameter otherwise (parameter 3).
    int OptionIndex() const { return Kind == TRequestKind::Post ? 4 : 3; }
    bool Body() const {
        return Kind == TRequestKind::Download || Kind == TRequestKind::Get ||
               Kind == TRequestKind::Post;
    }
    // Post receives a body but gets no progress; its DownloadProgress stays at the "0" that
    // Execute sets.
    bool ShowsProgress() const {
        return Kind == TRequestKind::Download || Kind == TRequestKind::Get;
    }

    void Prepare();
    void Wait();
    void Deliver();
    void Report();
};

void TRequestRun::Prepare() {
    TVarStore& vars = Run.Vars();
    INetHost& host = Session.Host;
    auto& r = *Request;
    // Exists and Size only need the status and length, so they use StatusOnly (HEAD).
    r.Mode = Body() ? THttpMode::Body : THttpMode::StatusOnly;
    r.Address = Run.Param(1);
    r.Agent = host.PublicationTitle();
    r.User = vars.GetVariable("HTTPUserID");
    r.Password = vars.GetVariable("HTTPUserPassword");
    r.Port = PortFromVariable(vars.GetVariable("HTTPPort"));
    r.TimeoutMs = TimeoutFromVariable(vars.GetVariable("HTTPTimeOut"));
    r.MaxBodyInMemory = Session.MaxBodyInMemory;
    r.DefaultConnectTimeoutMs = Session.DefaultConnectTimeoutMs;
    r.DefaultReceiveTimeoutMs = Session.DefaultReceiveTimeoutMs;
    if (Kind == TRequestKind::Post) {
        r.Post = true;
        r.PostData = Run.Param(2);
    }
    if (Kind == TRequestKind::Download) {
        r.ToFile = true;
        const std::string given = Run.Param(2);
        // A blank target, or an empty result from the path mapping, leaves TargetFile empty. The
        // command then fails with ErrorText(3) before any request starts.
        r.TargetFile = Trim(given).empty()
                           ? std::string()
                           : MapToHostPath(CompleteDataPath(Trim(given), PubFolder(Run)));
        if (r.TargetFile.empty())
            r.ErrorText = ErrorText(3);
    }
}

// The progress handler, on the GUI thread, after the blocks that
// arrived since the last call.
void TRequestRun::Deliver() {
    if (!ShowsProgress())
        return;
    const int64_t received = Request->Received.load(std::memory_order_relaxed);
    // Nothing is delivered before the first byte or when no bytes arrived since the last call, so
    // repeated pump callbacks neither rewrite the variable nor redraw.
    if (received == Delivered || received == 0)
        return;
    Delivered = received;
    const int64_t progress = Request->Progress();
    INetHost& host = Session.Host;
    IProgressWindow* window = HideProgress ? nullptr : host.ProgressWindow();
    // The window opens lazily on the first delivered block, so a request that receives nothing
    // never shows it. HideProgress, or a host with no window, skips it entirely.
    if (window && !WindowOpen) {
        WindowOpen = true;
        window->Show(host.PublicationTitle(),
                     DownloadMessage(host.LanguageText(kNetTextDownloadFile), Request->Address),
                     host.LanguageText(kNetTextCancel), true, 100);
    }
    TVarStore& vars = Run.Vars();
    // A script cancels by setting DownloadProgress to "Cancel" (any case). The window's Cancel
    // also cancels. On cancel the variable is left as it is, not overwritten with the progress.
    bool cancel = SameTextLocale(vars.GetVariable("DownloadProgress"), "Cancel");
    if (!cancel && window && !window->Update(progress))
        cancel = true;
    if (cancel)
        Request->Cancel = true;
    else
        vars.SetVariable("DownloadProgress", std::to_string(progress));
}

void TRequestRun::Wait() {
    THttpRequest& r = *Request;
    TActionEngine& engine = Run.Engine();
    INetHost& host = Session.Host;
    const bool suspended = engine.SuspensionCount() > 0;
    if (IEventPump* pump = EventPump()) {
        // While input is suspended the host may filter input itself, keeping the progress window's
        // Cancel usable. If it does not, the pump's suspended wait (last argument) holds all input
        // back instead.
        const bool dropping = suspended && host.DropInputExceptProgress(true);
        bool busy = true;
        host.BusyCursor(true);
        const bool finished = pump->WaitUntil(
            [this, &r, &host, &busy] {
                // The request has been sent once anything came back.
                const bool done = r.Done.load(std::memory_order_acquire);
                // The busy cursor shows only until the first byte arrives or the request ends.
                if (busy && (done || r.Received.load(std::memory_order_relaxed) > 0)) {
                    busy = false;
                    host.BusyCursor(false);
                }
                Deliver();
                return done;
            },
            suspended && !dropping);
        if (busy)
            host.BusyCursor(false);
        if (dropping)
            host.DropInputExceptProgress(false);
        // WaitUntil gave up before Done. The request is cancelled and the thread blocks until the
        // worker finishes, so Report never reads an answer still being written.
        if (!finished && !r.Done.load(std::memory_order_acquire)) {
            // The publication ends or the application quits: the request stops.
            r.Cancel = true;
            Session.Worker.WaitDone(r);
        }
        return;
    }
    // No window: wait here, handing the progress over as it comes.
    while (!r.Done.load(std::memory_order_acquire)) {
        Session.Worker.WaitForChange(50);
        Deliver();
        if (engine.Host().Terminating())
            r.Cancel = true;
    }
    // Bytes that arrived between the last Deliver in the loop and Done are handed on here.
    Deliver();
}

void TRequestRun::Report() {
    const THttpRequest& r = *Request;
    TVarStore& vars = Run.Vars();
    switch (Kind) {
    case TRequestKind::Download:
        vars.SetLastErrorText(r.ErrorText);
        break;
    case TRequestKind::Get:
        StoreResult(Run, 2, r.Response);
        vars.SetLastErrorText(r.ErrorText);
        break;
    case TRequestKind::Post:
        StoreResult(Run, 3, r.Response);
        vars.SetLastErrorText(r.ErrorText);
        break;
    case TRequestKind::Exists:
        // True only when a length above 0 came back without error, so a length of 0 or none counts
        // as missing. Exists keeps the empty LastError set in Execute.
        StoreResult(Run, 2, r.ContentLength > 0 && r.ErrorText.empty() ? "True" : "False");
        break;
    case TRequestKind::Size:
        // -1 when the status failed, 0 when no length was sent.
        StoreResult(Run, 2, std::to_string(r.ContentLength));
        vars.SetLastErrorText(r.ErrorText);
        break;
    }
}

void TRequestRun::Execute() {
    TVarStore& vars = Run.Vars();
    // A second command arriving while one waits (for example from an event the pump handles) is
    // refused here. Busy is cleared only after the wait.
    if (Session.Busy) {
        vars.SetLastErrorText(nettext::kOneAtATime);
        return;
    }
    vars.SetLastErrorText("");
    const std::string options = Run.Param(OptionIndex());
    HideProgress = HasOption(options, "HideProgress");
    TActionEngine& engine = Run.Engine();
    // Async is ignored while input is suspended. Async only skips disabling the windows; the
    // command still waits for the result.
    const bool async = HasOption(options, "Async") && engine.SuspensionCount() == 0;

    Session.Busy = true;
    Request = std::make_shared<THttpRequest>();
    Prepare();
    INetHost& host = Session.Host;
    if (Request->ErrorText.empty()) {
        // The address is split here only for the connection check. An invalid address is not
        // rejected at this point.
        const THttpTarget target = SplitAddress(Request->Address, Request->Port);
        if (target.Valid && !IsLoopbackHost(target.Host) && !host.Connected())
            Request->ErrorText = nettext::kNoConnection;
    }
    if (Body())
        vars.SetVariable("DownloadProgress", "0");
    if (Request->ErrorText.empty()) {
        if (!async)
            host.DisableWindows(true);
        // Start wraps this in its throttled Notify, which still calls it so the GUI thread's wait
        // wakes up.
        Request->Notify = [&host] { host.WakeFromWorker(); };
        if (Session.Worker.Start(Request))
            Wait();
        else
            Request->ErrorText = nettext::kOneAtATime;
        if (WindowOpen)
            if (IProgressWindow* window = host.ProgressWindow())
                window->Close();
        if (!async)
            host.DisableWindows(false);
    }
    // Report runs on every path past the Busy check, so an error set before starting still reaches
    // the result and LastError.
    Session.Busy = false;
    Report();
}

void RequestCommand(TNetSession& session, TActionEval& run, TRequestKind kind) {
    TRequestRun(session, run, kind).Execute();
}

} // namespace

std::string LinkTarget(std::string_view text, std::string_view pubFolder) {
    const std::string_view given = Trim(text);
    if (given.find("://") != std::string_view::npos || StartsWithTextLocale(given, "mailto:"))
        return std::string(given);
    if (StartsWithTextLocale(given, "www."))
        return "http://" + std::string(given);
    if (!given.empty()) {
        const std::string path = MapToHostPath(CompleteDataPath(given, pubFolder));
        struct stat info {};
        if (!path.empty() && stat(path.c_str(), &info) == 0)
            return path;
    }
    return std::string(given);
}

// The handlers capture the raw session pointer, so the returned shared_ptr must outlive the
// engine's use of them.
std::shared_ptr<TNetSession> RegisterNetCommands(TActionEngine& engine, INetHost& host) {
    auto session = std::make_shared<TNetSession>(host);
    TNetSession* s = session.get();
    engine.SetHandler(kCmdCheckInternetConnection, [s](TActionEval& run) {
        StoreResult(run, 1, s->Host.Connected() ? "True" : "False");
    });
    // No dial-up on Linux: connected or not, as the system says.
    engine.SetHandler(kCmdConnectToInternet, [s](TActionEval& run) {
        StoreResult(run, 1, s->Host.Connected() ? "True" : "False");
    });
    engine.SetHandler(kCmdDisconnectFromInternet, [](TActionEval&) {});
    engine.SetHandler(kCmdInternetLink, [s](TActionEval& run) {
        const std::string target = LinkTarget(run.Param(1), PubFolder(run));
        // An empty target, or a failure to open it, sets LastError to the language's Internet
        // error text; success clears it.
        if (target.empty() || !s->Host.OpenDocument(target))
            run.Vars().SetLastErrorText(s->Host.LanguageText(kNetTextInternetError));
        else
            run.Vars().SetLastErrorText("");
    });
    engine.SetHandler(kCmdDownloadFile,
                      [s](TActionEval& run) { RequestCommand(*s, run, TRequestKind::Download); });
    engine.SetHandler(kCmdInternetGet,
                      [s](TActionEval& run) { RequestCommand(*s, run, TRequestKind::Get); });
    engine.SetHandler(kCmdInternetPost,
                      [s](TActionEval& run) { RequestCommand(*s, run, TRequestKind::Post); });
    engine.SetHandler(kCmdInternetFileExists,
                      [s](TActionEval& run) { RequestCommand(*s, run, TRequestKind::Exists); });
    engine.SetHandler(kCmdInternetFileSize,
                      [s](TActionEval& run) { RequestCommand(*s, run, TRequestKind::Size); });
    return session;
}

} // namespace qv
