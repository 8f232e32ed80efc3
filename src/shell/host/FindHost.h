// The search of the main window's pages: the find window's view of the
// pages, and the Find, FindFirst and FindNext commands.
#pragma once

#include "dialogs/FindForm.h"
#include "shell/host/WindowServices.h"

#include <QPointer>

namespace qv {

class TActionEngine;
class TEmbeddedStore;
class TQVPageList;
class TVarStore;

class TFindHost : public IFindHost {
public:
    // `window` owns the find window.
    TFindHost(TQVPageList& pages, const TPublicationModel& model, TEmbeddedStore& store,
              TVarStore& vars, TActionEngine& engine, IPageNavigator& navigator,
              IActionRunner& actions, QWidget& window)
        : Pages(pages), Model(model), Store(store), Vars(vars), Engine(engine),
          Navigator(navigator), Actions(actions), Owner(window) {}
    ~TFindHost() override;

    void RegisterCommands(TActionEngine& engine);
    // The find window, when one was made.
    TFindForm* Window() const { return FindWindow.data(); }
    // The window goes with the main window's publication.
    void CloseFindWindow();

    int PageCount() const override;
    int CurrentPage() const override;
    int PageIndex(std::string_view title) const override;
    std::string PageTitle(int index) const override;
    bool ShowsMasterPage(int index) const override;
    std::vector<TQuarvelObj*> PageObjects(int index) const override;
    QRect PageArea() const override;
    std::string PageAction(int index, bool enter) const override;
    void GoToPage(int index) override;
    void RunScript(const std::string& script) override;
    bool IsTextWindowCommand(std::string_view word) const override;
    void SetLastError(const std::string& text) override;
    std::string SubstituteVariables(const std::string& text) override;
    bool LoadFile(const std::string& name, std::string& bytes) override;

private:
    TFindForm& FindWindowMade();

    TQVPageList& Pages;
    const TPublicationModel& Model;
    TEmbeddedStore& Store;
    TVarStore& Vars;
    TActionEngine& Engine;
    IPageNavigator& Navigator;
    IActionRunner& Actions;
    QWidget& Owner;
    QPointer<TFindForm> FindWindow;
};

} // namespace qv
