// The search of the main window's pages: the find window's view of the
// pages, and the Find, FindFirst and FindNext commands.
#pragma once

#include "dialogs/FindForm.h"

#include <QPointer>

namespace qv {

class TActionEngine;
class TWorkForm;

class TFindHost : public IFindHost {
public:
    explicit TFindHost(TWorkForm& form) : Form(form) {}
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

    TWorkForm& Form;
    QPointer<TFindForm> FindWindow;
};

} // namespace qv
