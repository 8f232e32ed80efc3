/*
 * Carries out the find box, which searches a publication for a wildcard text and shows one hit at
 * a time. Search runs a state machine that can be resumed, over the pages in scope. On each page
 * it searches the visible objects first, with the master page's objects ahead of them when it
 * shows. Then it reads the page's enter and exit actions, and last it searches the text files that
 * TextWindow commands in actions and links would open. MatchObject, MatchFile, MatchPos, MatchLen,
 * PageIndex, Stage and TextFileIndex record where the last hit was, so Next continues from there.
 * Find starts over through ResetState. A hit moves to its page and is marked by a selection or a
 * short XOR flash.
 */
#include "dialogs/FindForm.h"

#include "common/TextUtils.h"
#include "dialogs/DialogRequest.h"
#include "dialogs/QueryForm.h"
#include "objects/QuarvelObj.h"
#include "objects/buttons/QuarvelButton.h"
#include "objects/buttons/QuarvelPushBtn.h"
#include "objects/containers/Containers.h"
#include "objects/inputs/ListObjects.h"
#include "objects/inputs/QuarvelEditField.h"
#include "objects/text/Articles.h"
#include "objects/text/QuarvelText.h"
#include "objects/text/SpecialWPRichText.h"
#include "platform/qt/AnsiText.h"
#include "script/ScriptSyntax.h"
#include "store/Definition.h"
#include "text/qt/RichTextDocument.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace qv {

namespace {

// Steps starts at 1, so the timer toggles visibility seven times, 50 ms apart, before deleteLater.
// The box shows four times over about 350 ms and ends hidden.
constexpr int kFlashes = 8;
constexpr int kFlashMs = 50;

// Inverts an object's rectangle a few times, so the eye finds a match that
// has no text to select.
class TFlash : public QWidget {
public:
    TFlash(QWidget* surface, const QRect& area) : QWidget(surface) {
        // Clicks pass through to the objects underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(area);
        connect(&Timer, &QTimer::timeout, this, [this] {
            setVisible(!isVisible());
            if (++Steps >= kFlashes)
                deleteLater();
        });
        Timer.start(kFlashMs);
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // XOR with white inverts each pixel in the rectangle.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(rect(), Qt::white);
    }

private:
    QTimer Timer;
    int Steps = 1;
};

std::string Upper(std::string_view text) {
    return AnsiUpperCase(text);
}

// The objects a page searches, groups opened up, in order.
void Flatten(TQuarvelObj* object, std::vector<TQuarvelObj*>& out) {
    // Depth-first, with a group ahead of its members, so the search order follows the nesting.
    out.push_back(object);
    if (auto* holder = qobject_cast<TQuarvelRepositor*>(object))
        for (TQuarvelObj* member : holder->Members())
            Flatten(member, out);
}

// The action texts of a rich text's links; targets naming a bookmark (":")
// are no actions.
std::vector<std::string> LinkActions(const QTextDocument& document) {
    std::vector<std::string> actions;
    QString last;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString target =
                it.fragment().charFormat().property(kLinkTargetProperty).toString();
            // One link may span several fragments.
            if (target.isEmpty() || target == last || target.startsWith(':'))
                continue;
            last = target;
            actions.push_back(ToAnsi(target));
        }
    }
    return actions;
}

// The rich-text view of a text object or article, while its page shows it.
TSpecialWPRichText* RichView(const TQuarvelObj& object) {
    // Null for other kinds of object and whenever the view is absent.
    if (auto* text = qobject_cast<const TQuarvelText*>(&object))
        return text->WPLabel();
    if (auto* article = qobject_cast<const TBaseArticle*>(&object))
        return article->Article();
    return nullptr;
}

} // namespace

// Splits the pattern at "*" into pieces, dropping empty ones. The pieces are matched in order
// without regard to case, each after the end of the one before. The hit runs from the first
// piece's start to the last piece's end: "ab*cd" in "xxABzzCDyy" from 0 gives Pos 2 and Len 6. An
// empty or all-star pattern, or a from past the text's end, returns the default TTextHit, which
// callers treat as no match.
TTextHit FindWildcard(std::string_view text, std::string_view pattern, size_t from) {
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start <= pattern.size();) {
        size_t end = pattern.find('*', start);
        if (end == std::string_view::npos)
            end = pattern.size();
        if (end > start)
            pieces.push_back(pattern.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.empty() || from > text.size())
        return {};
    const std::string hay = Upper(text);
    const size_t first = hay.find(Upper(pieces.front()), from);
    if (first == std::string::npos)
        return {};
    // Each later piece at its first place after the one before: when one is
    // missing there, it is missing after any later start too.
    size_t end = first + pieces.front().size();
    for (size_t i = 1; i < pieces.size(); ++i) {
        const size_t at = hay.find(Upper(pieces[i]), end);
        if (at == std::string::npos)
            return {};
        end = at + pieces[i].size();
    }
    return {first, end - first};
}

TFindForm::TFindForm(QWidget* owner, IFindHost& host, const TPublicationModel& model,
                     IFileSource& files)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Host(host), Model(model), Files(files) {
    // The form is modeless and stays on top, so the page beneath it keeps working.
    setObjectName(QStringLiteral("FindForm"));
    setModal(false);
    setFont(PublicationDialogFont(model).value_or(DefaultDialogFont()));
    setWindowTitle(FromAnsi(model.LanguageText(kTextFindTitle)));
    Prompt = new QLabel(FromAnsi(model.LanguageText(kTextFindPrompt)), this);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setMaxLength(45);
    FindBtn = new QPushButton(FromAnsi(model.LanguageText(kTextFindFirst)), this);
    FindBtn->setObjectName(QStringLiteral("FindBtn"));
    NextBtn = new QPushButton(FromAnsi(model.LanguageText(kTextFindNext)), this);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    CloseBtn = new QPushButton(FromAnsi(model.LanguageText(kTextClose)), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    FindBtn->setDefault(true);

    // The prompt and the line as one centred block, the buttons under it.
    const QFontMetrics fm(font());
    Prompt->adjustSize();
    SearchEdit->resize(fm.horizontalAdvance(QString(30, 'x')), SearchEdit->sizeHint().height());
    const int block = Prompt->width() + SearchEdit->width() + 4;
    int button = 0;
    for (QPushButton* b : {FindBtn, NextBtn, CloseBtn})
        button = std::max(button, fm.horizontalAdvance(b->text()) + 16);
    // Buttons are at least 25 pixels tall.
    const int height = std::max(25, fm.height() + 4);
    const int width = std::max(3 * button + 32, block + 16);
    SearchEdit->move(width / 2 - block / 2 + Prompt->width() + 4, 12);
    Prompt->move(width / 2 - block / 2, 12 + (SearchEdit->height() - Prompt->height()) / 2);
    // With width 280 and buttons of 80, the buttons start at 140 - 128 = 12.
    int left = width / 2 - (3 * button + 16) / 2;
    const int top = SearchEdit->y() + SearchEdit->height() + 21;
    for (QPushButton* b : {FindBtn, NextBtn, CloseBtn}) {
        b->setGeometry(left, top, button, height);
        left += button + 8;
    }
    // The height is 12 above the line, the line, 21 to the buttons, the buttons and 12 below.
    setFixedSize(width, SearchEdit->y() + SearchEdit->height() + height + 33);

    connect(SearchEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(FindBtn, &QPushButton::clicked, this, [this] { FindClicked(); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { NextClicked(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::hide);
    // Starting from a reset state means Next begins disabled until a search is under way.
    ResetState();
    UpdateButtons();
}

TFindForm::~TFindForm() = default;

void TFindForm::UpdateButtons() {
    const bool typed = !SearchEdit->text().isEmpty();
    FindBtn->setEnabled(typed);
    // Next needs both a typed text and a search that can go on.
    NextBtn->setEnabled(typed && SearchUnderway());
}

void TFindForm::Find(const std::string& scope) {
    // Shows the box with the previous search text without searching. The scope is kept for the
    // next Find click.
    PageScope = scope;
    SearchEdit->setText(FromAnsi(SearchText));
    UpdateButtons();
    show();
    raise();
    SearchEdit->setFocus();
    SearchEdit->selectAll();
}

void TFindForm::FindFirst(const std::string& text, const std::string& scope) {
    // Searches at once from the start, as a Find click does. The box is not shown here, so a
    // not-found message opens over the parent while the box stays hidden.
    PageScope = scope;
    SearchEdit->setText(FromAnsi(text));
    FindClicked();
}

void TFindForm::ResetState() {
    // PageIndex -1 marks that no search is under way, and Search then rebuilds the page list from
    // PageScope. SearchText is left as it is.
    MatchObject = nullptr;
    MatchFile.clear();
    PageIndex = -1;
    Stage = kStageObjects;
    MatchPos = -1;
    MatchLen = 0;
    ScopeMode = kScopeCurrent;
    PageNames.clear();
    PageNameIndex = 0;
    TextFileIndex = 0;
    TextFiles.clear();
    MatchPage = -1;
}

void TFindForm::FindClicked() {
    // The old highlight is removed before ResetState drops MatchObject, because RemoveHighlight
    // works from that object.
    RemoveHighlight();
    ResetState();
    Search();
}

void TFindForm::NextClicked() {
    // Continues from the stored stage and match without any reset.
    Search();
}

void TFindForm::Search() {
    // The text is read from the edit on every call, so changing it between Next clicks searches
    // the new text from the current place.
    SearchText = Upper(ToAnsi(SearchEdit->text()));
    SearchError = 0;
    RemoveHighlight();
    // The wait cursor is restored after the loop on every path, since nothing in between returns.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (PageIndex == -1) {
        const std::string_view scope = Trim(PageScope);
        PageNames.clear();
        // "ALL" walks every page from 1 on. An empty scope or "CURRENT" becomes the current page's
        // title, which AdvancePage looks up again. Anything else is a field list of page titles.
        if (SameTextLocale(scope, "ALL")) {
            ScopeMode = kScopeAll;
        } else if (scope.empty() || SameTextLocale(scope, "CURRENT")) {
            ScopeMode = kScopeCurrent;
            PageNames.push_back(Host.PageTitle(Host.CurrentPage()));
        } else {
            ScopeMode = kScopeList;
            PageNames = SplitFields(PageScope);
        }
        PageNameIndex = 0;
        Stage = kStageNextPage; // nothing searched yet: the first page comes next
    }
    bool found = false;
    // Each pass runs one stage. The loop stops on a hit, when AdvancePage runs out of pages, or
    // when AdvancePage sets SearchError for an unknown title.
    while (!found && SearchError == 0) {
        if (Stage == kStageNextPage && !AdvancePage())
            break;
        switch (Stage) {
        case kStageObjects:
            found = SearchObjects();
            if (!found)
                Stage = kStageEnterAction;
            break;
        case kStageEnterAction:
            // Enter and exit actions find nothing themselves; they only add to TextFiles for the
            // next stage.
            ScanAction(Host.PageAction(PageIndex, true));
            Stage = kStageExitAction;
            break;
        case kStageExitAction:
            ScanAction(Host.PageAction(PageIndex, false));
            Stage = kStageTextFiles;
            break;
        case kStageTextFiles:
            found = SearchTextFiles();
            if (!found)
                Stage = kStageNextPage;
            break;
        case kStageNextPage:
            break;
        }
    }
    QGuiApplication::restoreOverrideCursor();
    if (found) {
        MatchPage = PageIndex;
        // The highlight is drawn only when the current page really is the match's page after
        // GoToPage.
        if (Host.CurrentPage() != PageIndex)
            Host.GoToPage(PageIndex);
        if (Host.CurrentPage() == MatchPage)
            Highlight();
    } else {
        const std::string kept = SearchText;
        // With no more hits, the state starts over, so the next Find begins at the first page in
        // scope. An unknown page has already been reported through Host.SetLastError, so it shows
        // no not-found message.
        ResetState();
        SearchText = kept;
        if (SearchError == 0)
            ShowQueryForm(isVisible() ? static_cast<QWidget*>(this) : parentWidget(),
                          DialogRequest(Model, Files, Model.LanguageText(kTextFindTitle),
                                        Model.LanguageText(kTextFindError),
                                        {Model.LanguageText(kTextOk)},
                                        Model.Settings.AlertBoxImage));
    }
    UpdateButtons();
    // After a hit, Enter goes to Next; otherwise the text is selected so it can be typed over.
    if (SearchUnderway()) {
        NextBtn->setFocus();
    } else {
        SearchEdit->setFocus();
        SearchEdit->selectAll();
    }
}

bool TFindForm::AdvancePage() {
    // Resets the position within a page, but not TextFiles or TextFileIndex. Those carry over
    // between pages, so a file already listed on an earlier page is not searched again later.
    Stage = kStageObjects;
    MatchObject = nullptr;
    MatchPos = -1;
    if (ScopeMode == kScopeAll) {
        // Page 0 is never searched for ALL: the start state (-1) goes to 1, and the walk ends at
        // PageCount.
        PageIndex = PageIndex < 1 ? 1 : PageIndex + 1;
        if (PageIndex >= Host.PageCount())
            PageIndex = -1;
        return PageIndex != -1;
    }
    if (PageNameIndex >= PageNames.size()) {
        PageIndex = -1;
        return false;
    }
    const std::string& title = PageNames[PageNameIndex++];
    PageIndex = Host.PageIndex(title);
    // A title that gives an index below 1 stops the whole search with an error, even if more
    // titles follow.
    if (PageIndex < 1) {
        PageIndex = -1;
        SearchError = 1;
        Host.SetLastError("\"" + title + "\"||This page does not exist.");
        return false;
    }
    return true;
}

bool TFindForm::SearchObjects() {
    // The object list is rebuilt on each call, and the last match object is found in it by
    // pointer. If that object is gone or not in the list, the walk starts again at the first
    // object.
    std::vector<TQuarvelObj*> objects;
    if (Host.ShowsMasterPage(PageIndex))
        for (TQuarvelObj* object : Host.PageObjects(0))
            Flatten(object, objects);
    for (TQuarvelObj* object : Host.PageObjects(PageIndex))
        Flatten(object, objects);
    size_t next = 0;
    int from = -1;
    if (MatchObject) {
        const auto it = std::find(objects.begin(), objects.end(), MatchObject.data());
        if (it != objects.end()) {
            next = size_t(it - objects.begin());
            // A hit with no position, such as a button, resumes at the next object. A hit with a
            // position resumes inside the same object after it.
            if (MatchPos < 0)
                ++next;
            else
                from = MatchPos;
        }
    }
    // from applies only to the resumed object; each later object is searched from its start.
    for (; next < objects.size(); ++next, from = -1) {
        TQuarvelObj& object = *objects[next];
        // A page not shown yet has no size of its own: the page area decides.
        if (object.isHidden() || !object.PageRect().intersects(Host.PageArea()))
            continue;
        if (SearchObject(object, from))
            return true;
        // Only objects searched without a hit have their actions scanned, after their text.
        ScanActions(object);
    }
    // Clearing the match here makes the next stage and page start fresh.
    MatchObject = nullptr;
    MatchPos = -1;
    return false;
}

// One object's text, after the last match in it (`from`, -1 when none).
bool TFindForm::SearchObject(TQuarvelObj& object, int from) {
    const auto hitAt = [&](TTextHit hit) {
        if (hit.Pos == std::string::npos)
            return false;
        MatchObject = &object;
        MatchPos = int(hit.Pos);
        MatchLen = int(hit.Len);
        return true;
    };
    if (auto* button = qobject_cast<TQuarvelButton*>(&object)) {
        // A caption match counts for the whole button with MatchPos -1, so the next search moves
        // on to the following object.
        if (from >= 0 ||
            FindWildcard(ToAnsi(button->Caption()), SearchText, 0).Pos == std::string::npos)
            return false;
        MatchObject = &object;
        MatchPos = -1;
        MatchLen = 0;
        return true;
    }
    if (auto* text = qobject_cast<TQuarvelText*>(&object)) {
        const QString shown =
            text->WPLabel() ? text->WPLabel()->document()->toPlainText() : text->ShownText();
        // from + 1 resumes one character past the last hit's start, so overlapping hits are found;
        // from -1 gives 0.
        return hitAt(FindWildcard(ToAnsi(shown), SearchText, size_t(from + 1)));
    }
    if (auto* article = qobject_cast<TBaseArticle*>(&object)) {
        // An article of a page not shown has no view: its file is read for
        // the search alone.
        QString shown;
        if (article->Article()) {
            shown = article->Article()->document()->toPlainText();
        } else {
            std::string bytes;
            // An article with no view and no readable file is searched as empty text.
            if (!article->TextFile.empty() && Host.LoadFile(article->TextFile, bytes)) {
                QTextDocument document;
                LoadTextFile(document, bytes, article->TextFile);
                shown = document.toPlainText();
            }
        }
        return hitAt(FindWildcard(ToAnsi(shown), SearchText, size_t(from + 1)));
    }
    if (auto* edit = qobject_cast<TQuarvelEditField*>(&object))
        return hitAt(
            FindWildcard(edit->EditText(), SearchText, from < 0 ? 0 : size_t(from + MatchLen)));
    if (auto* list = qobject_cast<TListObj*>(&object)) {
        const std::vector<std::string> items = list->Items();
        // For lists, MatchPos is an item index. The search resumes at the item after it, and each
        // item is matched from its start.
        for (size_t i = size_t(from + 1); i < items.size(); ++i) {
            if (FindWildcard(items[i], SearchText, 0).Pos != std::string::npos) {
                MatchObject = &object;
                MatchPos = int(i);
                MatchLen = 0;
                return true;
            }
        }
    }
    return false;
}

void TFindForm::ScanActions(const TQuarvelObj& object) {
    for (const std::string* action :
         {&object.ClickAction, &object.RClickAction, &object.EnterAction, &object.ExitAction})
        ScanAction(*action);
    if (auto* edit = qobject_cast<const TQuarvelEditField*>(&object))
        ScanAction(edit->ChangeAction);
    if (auto* list = qobject_cast<const TListObj*>(&object))
        ScanAction(list->ChangeAction);
    // The actions behind the links of a text may open text files too.
    if (const TSpecialWPRichText* view = RichView(object))
        for (const std::string& action : LinkActions(*view->document()))
            ScanAction(action);
}

// Finds nothing itself: notes the text files that TextWindow lines open, so
// that the search looks into them after the page's objects.
void TFindForm::ScanAction(const std::string& action) {
    // Only command lines whose word the host names as a TextWindow command count, and only when
    // they have at least six parameters. The file is the sixth, with variables substituted when it
    // holds "[". Files are keyed by their upper-cased name, so each is listed once, with the first
    // command line that opens it.
    for (std::string_view raw : SplitScriptLines(action)) {
        const TScriptLine line = ClassifyLine(raw);
        if (line.Kind != TLineKind::kCommand)
            continue;
        if (!Host.IsTextWindowCommand(line.Word))
            continue;
        std::vector<std::string> params;
        if (!SplitParameters(line.Text.substr(line.Word.size()), params) || params.size() < 6)
            continue;
        const std::string file = params[5].find('[') != std::string::npos
                                     ? Host.SubstituteVariables(params[5])
                                     : params[5];
        if (file.empty())
            continue;
        const std::string key = Upper(file);
        const auto listed = std::find_if(TextFiles.begin(), TextFiles.end(),
                                         [&key](const auto& entry) { return entry.first == key; });
        if (listed == TextFiles.end())
            TextFiles.emplace_back(key, std::string(line.Text));
    }
}

bool TFindForm::SearchTextFiles() {
    for (; TextFileIndex < TextFiles.size(); ++TextFileIndex) {
        // Copies: the scan of its links below may add to the list.
        const auto [name, commandLine] = TextFiles[TextFileIndex];
        std::string bytes;
        if (!Host.LoadFile(name, bytes))
            continue;
        QTextDocument document;
        LoadTextFile(document, bytes, name);
        const std::string text = ToAnsi(document.toPlainText());
        // Within the file of the last hit, the search resumes one past its start; any other file
        // is searched from 0.
        const size_t from = name == MatchFile && MatchPos >= 0 ? size_t(MatchPos + 1) : 0;
        const TTextHit hit = FindWildcard(text, SearchText, from);
        if (hit.Pos != std::string::npos) {
            MatchObject = nullptr;
            MatchFile = name;
            MatchPos = int(hit.Pos);
            MatchLen = int(hit.Len);
            // Running the command line that opens the file shows it. The hit is held by MatchFile
            // with MatchObject null, so Highlight has nothing to mark.
            Host.RunScript(commandLine);
            return true;
        }
        // A file's links may name further files, searched after it.
        for (const std::string& action : LinkActions(document))
            ScanAction(action);
    }
    // Running out of files ends this page's last stage with no file match left over.
    MatchFile.clear();
    MatchPos = -1;
    return false;
}

void TFindForm::Highlight() {
    // Moves the box off the object, then marks the hit by kind. A list selects the row and flashes
    // it, and a combo is set to the item. Rich text and edit fields show a selection, and any
    // other object flashes.
    TQuarvelObj* object = MatchObject.data();
    if (!object)
        return;
    // Out of the way of what it found.
    const QRect found(object->mapToGlobal(QPoint(0, 0)), object->size());
    // The box moves only when it is shown and covers the object.
    if (isVisible() && frameGeometry().intersects(found)) {
        int top = found.bottom() + 1;
        const QScreen* screen = object->screen();
        if (screen && top + frameGeometry().height() > screen->availableGeometry().bottom())
            top = std::max(0, found.top() - frameGeometry().height());
        move(x(), top);
    }
    QRect flash = object->PageRect();
    if (auto* list = qobject_cast<TQuarvelListBox*>(object)) {
        list->List()->setCurrentRow(MatchPos);
        const QRect item = list->List()->visualItemRect(list->List()->item(MatchPos));
        // The row's rectangle is mapped from the list's viewport into the object, then moved by
        // the object's page position.
        flash = QRect(list->List()->viewport()->mapTo(object, item.topLeft()), item.size())
                    .translated(object->PageRect().topLeft());
    } else if (auto* combo = qobject_cast<TQuarvelComboBox*>(object)) {
        combo->Combo()->setCurrentIndex(MatchPos);
    }
    if (TSpecialWPRichText* view = RichView(*object)) {
        // Rich text shows the match selected.
        QTextCursor cursor(view->document());
        cursor.setPosition(MatchPos);
        cursor.setPosition(MatchPos + MatchLen, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        view->ensureCursorVisible();
    } else if (qobject_cast<TQuarvelEditField*>(object)) {
        if (auto* line = object->findChild<QLineEdit*>()) {
            line->setFocus();
            line->setSelection(MatchPos, MatchLen);
        } else if (auto* lines = object->findChild<QPlainTextEdit*>()) {
            QTextCursor cursor = lines->textCursor();
            cursor.setPosition(MatchPos);
            cursor.setPosition(MatchPos + MatchLen, QTextCursor::KeepAnchor);
            lines->setTextCursor(cursor);
            lines->setFocus();
        }
    } else if (QWidget* surface = object->parentWidget()) {
        // Climbs past nested objects to the first ancestor that is not one, or to the top widget,
        // so the flash sits over groups.
        while (surface->parentWidget() && qobject_cast<TQuarvelObj*>(surface))
            surface = surface->parentWidget();
        new TFlash(surface, flash);
    }
    if (isVisible())
        raise();
}

// Undoes only selections: rich text loses its selection and edit fields put the cursor at the end.
// Flashes end on their own, and list or combo choices stay.
void TFindForm::RemoveHighlight() {
    TQuarvelObj* object = MatchObject.data();
    if (!object)
        return;
    if (TSpecialWPRichText* view = RichView(*object)) {
        QTextCursor cursor = view->textCursor();
        cursor.clearSelection();
        view->setTextCursor(cursor);
        return;
    }
    if (!qobject_cast<TQuarvelEditField*>(object))
        return;
    if (auto* line = object->findChild<QLineEdit*>()) {
        line->deselect();
        line->setCursorPosition(line->text().size());
    } else if (auto* lines = object->findChild<QPlainTextEdit*>()) {
        QTextCursor cursor = lines->textCursor();
        cursor.movePosition(QTextCursor::End);
        lines->setTextCursor(cursor);
    }
}

} // namespace qv
