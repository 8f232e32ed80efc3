#include "shell/window/CloseSequence.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "script/CommandIds.h"
#include "script/Vars.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "store/Definition.h"
#include "store/EmbeddedStore.h"
#include "system/PathMap.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

namespace qv {

namespace {

const char* CloseSourceName(TCloseSource source) {
    switch (source) {
    case kCloseQuarvel:
        return "Quarvel";
    case kCloseButton:
        return "CloseButton";
    default:
        return "Windows";
    }
}

} // namespace

TCloseSequence::TCloseSequence(QWidget& window, const TPublicationModel& model,
                               const TEmbeddedStore& store, TVarStore& vars, TActionEngine& engine,
                               const TQVPageList& pages, const IWindowState& state,
                               IWindowBoxes& boxes, IActionRunner& actions, IPublicationLife& life)
    : Window(window), Model(model), Store(store), Vars(vars), Engine(engine), Pages(pages),
      State(state), Boxes(boxes), Actions(actions), Life(life) {}

void TCloseSequence::RegisterCommands(TActionEngine& engine) {
    engine.SetHandler(kCmdExit, [this](TActionEval& run) { ExitCommand(run); });
    engine.SetHandler(kCmdRunQuarvel, [this](TActionEval& run) { RunQuarvel(run); });
}

void TCloseSequence::CloseWith(TCloseSource source) {
    CloseSource = source;
    OwnClose = true;
    Window.close();
    OwnClose = false;
}

void TCloseSequence::HandleCloseEvent(QCloseEvent* event) {
    if (Shutdown || !State.IsCreated()) {
        event->accept();
        return;
    }
    if (CloseQueryRunning) {
        event->ignore();
        return;
    }
    // The runtime closes only through CloseWith; any other close came from
    // the window's close box, except when the session ends.
    if (!OwnClose && !SessionEnding)
        CloseSource = kCloseButton;
    // Closes asked for by the shut-down or the exit action are this one.
    CloseQueryRunning = true;
    const bool accepted = CloseQuery();
    if (accepted)
        CloseAccepted();
    CloseQueryRunning = false;
    if (!accepted) {
        CloseSource = kCloseWindows;
        event->ignore();
        return;
    }
    event->accept();
}

bool TCloseSequence::CloseQuery() {
    const TPublicationSettings& s = Model.Settings;
    if (Mail && Mail->MailSending() &&
        Boxes.Ask(s.Title, "Sending eMail. Do you want to cancel?",
                  {Model.LanguageText(kTextYes), Model.LanguageText(kTextNo)}, s.MsgBoxImage) == 1)
        return false;
    // A screen saver asks for its password only on a platform family that
    // has no counterpart here; elsewhere the saver closes without one.
    if (!s.ExitPassword.empty() && Boxes.ShowPasswordEntry(s.ExitPassword) != TPasswordResult::Yes)
        return false;
    if (s.ShutdownAction.empty() || Shutdown)
        return true;
    Vars.SetVariable("ShutdownStatus", "TRUE");
    Vars.SetVariable("ShutdownSource", CloseSourceName(CloseSource));
    Actions.RunPublicationAction(s.ShutdownAction, {}, 0, kKindShutdown);
    const bool allowed = SameTextLocale(Vars.GetVariable("ShutdownStatus"), "TRUE");
    Vars.SetVariable("ShutdownStatus", "");
    Vars.SetVariable("ShutdownSource", "");
    CloseSource = kCloseWindows;
    return allowed;
}

void TCloseSequence::CloseAccepted() {
    emit closing();
    // A chain keeps the floating windows unless it asked to close them.
    if (!ChainRunning || ChainClosesWindows)
        emit floatingWindowsClosing();
    if (TQVPage* page = Pages.Page(Pages.PageIndex()))
        Actions.RunPublicationAction(page->Surface()->ExitAction, page->Name(), kRunNoPageChange,
                                     kEventPageLeave);
    Shutdown = true;
    // Runs still on the stack end at their next line: nothing of the
    // publication runs once its window has accepted to close.
    Engine.Abort();
    emit closeAccepted();
}

void TCloseSequence::ExitCommand(TActionEval& run) {
    if ((!run.Param(1).empty() || !run.Param(2).empty()) &&
        Boxes.Ask(run.Param(1), run.Param(2),
                  {Model.LanguageText(kTextYes), Model.LanguageText(kTextNo)},
                  Model.Settings.ExitBoxImage) != 1)
        return;
    CloseWith(kCloseQuarvel);
}

// The file named, else its name in the publication's folder, else along
// the program search path; empty when none exists.
std::string TCloseSequence::FindChainedFile(const std::string& file) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const size_t cut = file.find_last_of("\\/:");
    const std::string name = cut == std::string::npos ? file : file.substr(cut + 1);
    if (cut != std::string::npos) {
        const std::string direct = MapToHostPath(file);
        if (fs::is_regular_file(direct, ec))
            return direct;
    }
    const std::string& folder = Store.PubFolder();
    const std::string beside = MapToHostPath(folder + name);
    if (!folder.empty() && fs::is_regular_file(beside, ec))
        return beside;
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        const std::string_view part = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (part.empty())
            continue;
        const fs::path candidate = fs::path(part) / Cp1252ToUtf8(name);
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return {};
}

void TCloseSequence::RunQuarvel(TActionEval& run) {
    const std::string& file = run.Param(1);
    if (Trim(file).empty())
        return;
    Vars.SetLastErrorText("");
    const std::string found = FindChainedFile(file);
    if (found.empty()) {
        Vars.SetLastErrorText("File not found!");
        return;
    }
    const std::string options = AnsiUpperCase(run.Param(2));
    ChainClosesWindows = options.find("CLOSEWINDOWS") != std::string::npos;
    Chain(found, options.find("CLEARVARS") != std::string::npos);
    ChainClosesWindows = false;
}

bool TCloseSequence::Chain(const std::string& hostPath, bool clearVars) {
    ChainRunning = true;
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{ChainRunning};
    if (!CloseQuery())
        return false;
    CloseAccepted();
    Life.ReleasePublication(clearVars);
    Shutdown = false;
    const int code = Life.Create(hostPath);
    if (code != 0) {
        // The message was shown (or the start password refused); what the
        // chain kept goes, and the program ends.
        emit floatingWindowsClosing();
        Vars.ClearAll();
        Shutdown = true;
        Window.hide();
        QCoreApplication::exit(code == IPublicationLife::kRefused ? 0 : 1);
        return true;
    }
    Life.FirstPaint();
    return true;
}

} // namespace qv
