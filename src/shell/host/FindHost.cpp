/*
 * Answers the find window's questions about the main window's pages by passing them on to the page
 * list, navigator, variable store and action engine. It also hooks the Find, FindFirst and
 * FindNext commands to a find window that is made on first use. The window is held through a
 * QPointer, so once it is destroyed the pointer reads null and the next Find or FindFirst builds a
 * fresh one.
 */
#include "shell/host/FindHost.h"

#include "objects/QuarvelObj.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "script/Vars.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "store/EmbeddedStore.h"
#include "system/FileOps.h"

namespace qv {

TFindHost::~TFindHost() {
    // Destroying the host deletes any open find window; when none was made, the null pointer makes
    // the delete do nothing.
    CloseFindWindow();
}

void TFindHost::RegisterCommands(TActionEngine& engine) {
    engine.SetHandler(kCmdFind, [this](TActionEval& run) { FindWindowMade().Find(run.Param(1)); });
    engine.SetHandler(kCmdFindFirst, [this](TActionEval& run) {
        FindWindowMade().FindFirst(run.Param(1), run.Param(2));
    });
    // FindNext does nothing when no find window exists, rather than making an empty one.
    engine.SetHandler(kCmdFindNext, [this](TActionEval&) {
        if (FindWindow)
            FindWindow->FindNext();
    });
}

TFindForm& TFindHost::FindWindowMade() {
    // Parented to the main window (`Owner`), so Qt also deletes it with that window.
    if (!FindWindow)
        FindWindow = new TFindForm(&Owner, *this, Model, Store);
    return *FindWindow;
}

void TFindHost::CloseFindWindow() {
    // The QPointer clears itself when the form is destroyed, so FindWindowMade builds a new one
    // afterwards.
    delete FindWindow.data();
}

int TFindHost::PageCount() const {
    return Pages.PageCount();
}

int TFindHost::CurrentPage() const {
    return Pages.PageIndex();
}

int TFindHost::PageIndex(std::string_view title) const {
    return Pages.IndexOfPage(title);
}

std::string TFindHost::PageTitle(int index) const {
    const TQVPage* page = Pages.Page(index);
    return page ? page->Name() : std::string();
}

bool TFindHost::ShowsMasterPage(int index) const {
    const TQVPage* page = Pages.Page(index);
    // Index 0 always answers false, whatever its surface's flag says.
    return index >= 1 && page && page->Surface()->ShowMasterPage;
}

std::vector<TQuarvelObj*> TFindHost::PageObjects(int index) const {
    const TQVPage* page = Pages.Page(index);
    return page ? ObjectsOf(page->Surface()) : std::vector<TQuarvelObj*>();
}

QRect TFindHost::PageArea() const {
    return Pages.rect();
}

std::string TFindHost::PageAction(int index, bool enter) const {
    const TQVPage* page = Pages.Page(index);
    if (!page)
        return {};
    // An unknown index gives an empty action rather than failing.
    return enter ? page->Surface()->EnterAction : page->Surface()->ExitAction;
}

void TFindHost::GoToPage(int index) {
    Navigator.ChangePage(index, true);
}

void TFindHost::RunScript(const std::string& script) {
    // The TextWindow line that shows a found file runs as the window's own.
    Actions.RunPublicationAction(script, {}, 0, 0);
}

bool TFindHost::IsTextWindowCommand(std::string_view word) const {
    // True only for the built-in TextWindow command; a command of any other group spelled the same
    // way does not count.
    const TCommandRef command = Engine.Registry().FindCommand(word);
    return command && command.Group && command.Group->Type == kGroupBuiltIn &&
           command.Record->Id == kCmdTextWindow;
}

void TFindHost::SetLastError(const std::string& text) {
    Vars.SetLastErrorText(text);
}

std::string TFindHost::SubstituteVariables(const std::string& text) {
    return Vars.SubstituteVariables(text);
}

bool TFindHost::LoadFile(const std::string& name, std::string& bytes) {
    // Embedded files first, then the disk, as the window reads them.
    return LoadNamedFile(&Store, name, bytes).empty();
}

} // namespace qv
