#include "shell/host/FindHost.h"

#include "objects/QuarvelObj.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "shell/window/WorkForm.h"

namespace qv {

TFindHost::~TFindHost() {
    CloseFindWindow();
}

void TFindHost::RegisterCommands(TActionEngine& engine) {
    engine.SetHandler(kCmdFind, [this](TActionEval& run) { FindWindowMade().Find(run.Param(1)); });
    engine.SetHandler(kCmdFindFirst, [this](TActionEval& run) {
        FindWindowMade().FindFirst(run.Param(1), run.Param(2));
    });
    engine.SetHandler(kCmdFindNext, [this](TActionEval&) {
        if (FindWindow)
            FindWindow->FindNext();
    });
}

TFindForm& TFindHost::FindWindowMade() {
    if (!FindWindow)
        FindWindow = new TFindForm(&Form, *this, Form.Definition(), Form.Store());
    return *FindWindow;
}

void TFindHost::CloseFindWindow() {
    delete FindWindow.data();
}

int TFindHost::PageCount() const {
    return Form.PageList().PageCount();
}

int TFindHost::CurrentPage() const {
    return Form.PageList().PageIndex();
}

int TFindHost::PageIndex(std::string_view title) const {
    return Form.PageList().IndexOfPage(title);
}

std::string TFindHost::PageTitle(int index) const {
    const TQVPage* page = Form.PageList().Page(index);
    return page ? page->Name() : std::string();
}

bool TFindHost::ShowsMasterPage(int index) const {
    const TQVPage* page = Form.PageList().Page(index);
    return index >= 1 && page && page->Surface()->ShowMasterPage;
}

std::vector<TQuarvelObj*> TFindHost::PageObjects(int index) const {
    const TQVPage* page = Form.PageList().Page(index);
    return page ? ObjectsOf(page->Surface()) : std::vector<TQuarvelObj*>();
}

QRect TFindHost::PageArea() const {
    return Form.PageList().rect();
}

std::string TFindHost::PageAction(int index, bool enter) const {
    const TQVPage* page = Form.PageList().Page(index);
    if (!page)
        return {};
    return enter ? page->Surface()->EnterAction : page->Surface()->ExitAction;
}

void TFindHost::GoToPage(int index) {
    Form.ChangePage(index, true);
}

void TFindHost::RunScript(const std::string& script) {
    // The TextWindow line that shows a found file runs as the window's own.
    Form.RunPublicationAction(script, {}, 0, 0);
}

bool TFindHost::IsTextWindowCommand(std::string_view word) const {
    const TCommandRef command = Form.Engine().Registry().FindCommand(word);
    return command && command.Group && command.Group->Type == kGroupBuiltIn &&
           command.Record->Id == kCmdTextWindow;
}

void TFindHost::SetLastError(const std::string& text) {
    Form.Vars().SetLastErrorText(text);
}

std::string TFindHost::SubstituteVariables(const std::string& text) {
    return Form.Vars().SubstituteVariables(text);
}

bool TFindHost::LoadFile(const std::string& name, std::string& bytes) {
    return Form.LoadPublicationFile(name, bytes);
}

} // namespace qv
