// TFindForm: the find window and the search behind Find, FindFirst and
// FindNext. A search walks the pages of its scope: on each, the objects'
// texts (the master page's first when the page shows it), then the text
// files that TextWindow commands of the page's actions name; a match is
// shown on its page. The search state survives closing the window, so
// FindNext goes on where the last match was.
#pragma once

#include "objects/QuarvelObj.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class IFileSource;
class TQuarvelObj;
struct TPublicationModel;

// What the search needs of the window and its pages. Page 0 is the master page.
class IFindHost {
public:
    virtual ~IFindHost() = default;
    virtual int PageCount() const = 0;
    virtual int CurrentPage() const = 0;
    // The first page of that title (without case); below 1 when there is none.
    virtual int PageIndex(std::string_view title) const = 0;
    virtual std::string PageTitle(int index) const = 0;
    virtual bool ShowsMasterPage(int index) const = 0;
    // The page's own objects, in their order on the page.
    virtual std::vector<TQuarvelObj*> PageObjects(int index) const = 0;
    // The area of a page that shows, in page coordinates.
    virtual QRect PageArea() const = 0;
    virtual std::string PageAction(int index, bool enter) const = 0;
    // Shows the page with the usual page-change actions.
    virtual void GoToPage(int index) = 0;
    virtual void RunScript(const std::string& script) = 0;
    // Whether a script's command word is the built-in TextWindow.
    virtual bool IsTextWindowCommand(std::string_view word) const = 0;
    virtual void SetLastError(const std::string& text) = 0;
    virtual std::string SubstituteVariables(const std::string& text) = 0;
    // The bytes of a file a script names (embedded or on disk); false when
    // it cannot be read.
    virtual bool LoadFile(const std::string& name, std::string& bytes) = 0;
};

// Where a wildcard text ("*" stands for any run of characters) first occurs
// in `text` at or after `from`, ignoring case; npos when nowhere. An empty
// pattern, or one of wildcards only, is found nowhere.
struct TTextHit {
    size_t Pos = std::string::npos;
    size_t Len = 0;
};
TTextHit FindWildcard(std::string_view text, std::string_view pattern, size_t from);

class TFindForm : public QDialog {
    Q_OBJECT

public:
    TFindForm(QWidget* owner, IFindHost& host, const TPublicationModel& model, IFileSource& files);
    ~TFindForm() override;

    // Find: shows the window with this page scope.
    void Find(const std::string& scope);
    // FindFirst: a new search for `text` in the scope, without the window.
    void FindFirst(const std::string& text, const std::string& scope);
    // FindNext: goes on from the last match.
    void FindNext() { NextClicked(); }

    bool SearchUnderway() const { return PageIndex != -1; }
    TQuarvelObj* MatchedObject() const { return MatchObject; }
    const std::string& MatchedFile() const { return MatchFile; }
    int MatchedPos() const { return MatchPos; }
    int MatchedLen() const { return MatchLen; }

private:
    void FindClicked();
    void NextClicked();
    void ResetState();
    void Search();
    bool AdvancePage();
    bool SearchObjects();
    bool SearchObject(TQuarvelObj& object, int from);
    void ScanActions(const TQuarvelObj& object);
    void ScanAction(const std::string& action);
    bool SearchTextFiles();
    void Highlight();
    void RemoveHighlight();
    void UpdateButtons();

    IFindHost& Host;
    const TPublicationModel& Model;
    IFileSource& Files;
    QLabel* Prompt;
    QLineEdit* SearchEdit;
    QPushButton* FindBtn;
    QPushButton* NextBtn;
    QPushButton* CloseBtn;

    std::string SearchText;
    std::string PageScope;
    std::vector<std::string> PageNames;
    size_t PageNameIndex = 0;
    // Which pages the search goes through, and where it stands on the one it is at.
    enum TScope : uint8_t { kScopeCurrent, kScopeAll, kScopeList };
    enum TStage : uint8_t {
        kStageObjects,
        kStageEnterAction,
        kStageExitAction,
        kStageTextFiles,
        kStageNextPage
    };
    TScope ScopeMode = kScopeCurrent;
    int PageIndex = -1;
    TStage Stage = kStageObjects;
    QPointer<TQuarvelObj> MatchObject;
    std::string MatchFile;
    int MatchPos = -1;
    int MatchLen = 0;
    // Upper-case file name -> the TextWindow line that names it, in the order met.
    std::vector<std::pair<std::string, std::string>> TextFiles;
    size_t TextFileIndex = 0;
    uint8_t SearchError = 0;
    int MatchPage = -1;
};

} // namespace qv
