/*
 * Shows a text file in a TSpecialWPRichText view that is made on page enter and deleted on page
 * exit, and remembers the scroll position in between. Linked articles whose files match under
 * SameTextLocale are joined by BuildChains into LinkPrev/LinkNext chains. The first box of a chain
 * loads the whole text into Whole, and Flow gives each box, in chain order, the range From..To
 * that FitInBox says fits its view; that range becomes its Part fragment. Reflow requests are
 * posted to the first box and merged by a counter. A bookmark in a box whose page is hidden is
 * reached through a posted TShowArticleEvent.
 */
#include "objects/text/Articles.h"

#include "platform/qt/AnsiText.h"

#include "common/TextUtils.h"
#include "objects/text/RichText.h"
#include "objects/text/SpecialWPRichText.h"
#include "script/qt/PlainEventPump.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace qv {

namespace {

// Room between the frame and the text.
constexpr int kTextOffset = 4;

} // namespace

TBaseArticle::TBaseArticle(TObjectType type, TObjectContext* context, QWidget* parent)
    : TQuarvelObj(type, context, parent) {}

TBaseArticle::~TBaseArticle() = default;

// Built once, on the first call. TQuarvelObj's table is the base, so inherited keys still apply;
// the font, enter/exit and hint groups and the article's own keys are added on top.
const TPropertyTable& TBaseArticle::ClassProperties() {
    static const TObjProperty kOwn[] = {
        TextField<&TBaseArticle::TextFile>("FILENAME="),
        BoolField<&TBaseArticle::WordWrap>("WORDWRAP="),
        BoolField<&TBaseArticle::ScrollBars>("SCROLLBAR="),
        BoolField<&TBaseArticle::AllowCopy>("ALLOWCOPY="),
        BoolField<&TBaseArticle::OverrideFont>("OVERRIDEFONT="),
    };
    static const TPropertyTable table(
        staticMetaObject, &TQuarvelObj::ClassProperties(),
        {FontProperties(), EnterExitProperties(), HintProperties(), kOwn});
    return table;
}

// A linked article takes its text from the definition and has no word wrap,
// scroll bar or hint settings.
const TPropertyTable& TQuarvelLinkedArticle::ClassProperties() {
    static const TObjProperty kOwn[] = {
        Refused("WORDWRAP="),
        Refused("SCROLLBAR="),
        Refused("HINT="),
    };
    static const TPropertyTable table(staticMetaObject, &TBaseArticle::ClassProperties(),
                                      {CaptionProperties(), kOwn});
    return table;
}

// At this point only the file name is watched; SetWatched adds the field names once a document has
// been loaded.
void TBaseArticle::Loaded() {
    Watched = TextFile;
    UpdateWatch();
}

// Inset by the frame width on every side: a 100x50 object with LineW 2 gives a 96x46 view at
// (2,2).
QRect TBaseArticle::ViewRect() const {
    return rect().adjusted(LineW, LineW, -LineW, -LineW);
}

// Both scroll bars follow the one ScrollBars flag. A link click goes to LinkClicked with a jump
// callback that calls the virtual JumpTo, so a linked article searches its whole chain. The event
// filter lets focus changes repaint the focus rectangle. UpdateTabStop comes last because it needs
// the view to exist.
void TBaseArticle::CreateView() {
    View = new TSpecialWPRichText(this);
    View->setGeometry(ViewRect());
    View->setLineWrapMode(WordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    const Qt::ScrollBarPolicy bars = ScrollBars ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    View->setVerticalScrollBarPolicy(bars);
    View->setHorizontalScrollBarPolicy(bars);
    const TObjectContext* context = Ctx;
    // Without a context the copy and select-all captions are empty strings.
    View->SetAllowCopy(AllowCopy, context ? ToUnicode(context->CopyCaption) : QString(),
                       context ? ToUnicode(context->SelectAllCaption) : QString());
    View->SetLineKeys(true);
    View->setFont(font());
    QPalette p = View->palette();
    // The object's font colour becomes the view's default text colour.
    p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    View->setPalette(p);
    View->document()->setDocumentMargin(kTextOffset);
    connect(View, &TSpecialWPRichText::LinkClicked, this,
            [this](const QString& text, const QString& target) {
                LinkClicked(*this, text, target, [this](const QString& name) { JumpTo(name); });
            });
    View->installEventFilter(this);
    View->show();
    UpdateTabStop();
}

// The default font and margin are set before any early return, so a document that stays empty
// still has the object's font. The result is false when the file name is empty, when there is no
// context or window, or when the window cannot load the file.
bool TBaseArticle::LoadFile(QTextDocument& doc) const {
    doc.setDefaultFont(font());
    doc.setDocumentMargin(kTextOffset);
    if (TextFile.empty() || !Ctx || !Ctx->Window)
        return false;
    const std::string name = Ctx->Substitute(TextFile);
    std::string bytes;
    // A missing file leaves the article empty, without an error.
    if (!Ctx->Window->LoadFile(name, bytes))
        return false;
    TRichTextOptions options = ContentOptions(*this);
    options.WordWrap = WordWrap;
    LoadTextFile(doc, bytes, name, options);
    // With false the font's style bits are added to each character's own style instead of
    // replacing it.
    if (OverrideFont)
        qv::OverrideFont(doc, font(), false);
    MakeObjectFields(doc, *this);
    return true;
}

// The watched text is the file name, a space, then each field name followed by a space. For
// example, file story.txt with fields X and Y gives "story.txt X Y ".
void TBaseArticle::SetWatched(const QTextDocument* doc) {
    Watched = TextFile + ' ' + (doc ? FieldWatchText(*doc, *this) : std::string());
    UpdateWatch();
}

// The watched text is reset to the file name alone; Reload(true) then drops the remembered scroll,
// so the new file opens at its top.
void TBaseArticle::SetTextFile(const std::string& file) {
    TextFile = file;
    SetWatched(nullptr);
    Reload(true);
}

// The flag is set before the reload so that LoadFile applies the override. With no view, only the
// flag changes and the next page enter uses it.
void TBaseArticle::UseOwnFont() {
    OverrideFont = true;
    if (View)
        View->setFont(font());
    Reload();
}

// The remembered scroll is dropped even without a view, so the next page enter starts at the top.
void TBaseArticle::Reload(bool forgetScroll) {
    if (forgetScroll)
        RememberedScroll.reset();
    if (!View)
        return;
    QTextDocument* doc = View->document();
    doc->clear();
    LoadFile(*doc);
    SetWatched(doc);
    if (!RememberedScroll)
        return;
    // The scroll range follows the layout, which a new view finishes only
    // once it has its final size: try at once, and again when it has.
    const int wanted = *RememberedScroll;
    // Called only for its effect: asking for the size lays out the document, so the scroll range
    // is current before the value is set.
    doc->documentLayout()->documentSize();
    View->verticalScrollBar()->setValue(wanted);
    // A value that was clamped is tried again once from the event loop; the QPointer capture skips
    // a view deleted in between.
    if (View->verticalScrollBar()->value() != wanted)
        QTimer::singleShot(0, View, [view = View, wanted] {
            if (view)
                view->verticalScrollBar()->setValue(wanted);
        });
}

// False when the page is not shown.
bool TBaseArticle::JumpTo(const QString& bookmark) {
    return View && View->JumpTo(bookmark);
}

std::string TBaseArticle::SelectedText() const {
    return View ? ToAnsi(View->SelectedPlainText()) : std::string();
}

void TBaseArticle::JumpToBookmark(const std::string& bookmark) {
    JumpTo(ToUnicode(bookmark));
}

// Also reached from showEvent; the View check keeps a single view. Reload(false) keeps
// RememberedScroll, so coming back restores the position.
void TBaseArticle::PageEnter() {
    if (View)
        return;
    CreateView();
    Reload(false);
}

// The position is read before the view goes; the QPointer View is null after the delete.
void TBaseArticle::PageExit() {
    if (!View)
        return;
    RememberedScroll = View->verticalScrollBar()->value();
    delete View;
}

// Only parameter 0 reloads, and it starts from the top.
void TBaseArticle::Refresh(int param) {
    if (param == 0)
        Reload(true);
}

// Refills the existing fields with the current variable values, without reading the file again.
void TBaseArticle::TextVarChanged() {
    if (!View)
        return;
    FillObjectFields(*View->document(), *this);
}

// Tab can reach the view only when it can scroll and lies in the visible page area.
void TBaseArticle::UpdateTabStop() {
    if (View)
        View->setFocusPolicy(ScrollBars && InVisiblePageArea() ? Qt::StrongFocus : Qt::NoFocus);
}

void TBaseArticle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintObject(painter);
    // With keyboard navigation the focused article shows a focus rectangle
    // over its client area, through the transparent view.
    if (!View || !View->hasFocus() || !Ctx || !Ctx->KeyboardNavigation)
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // LineW 4 gives an inset of 2. LineW 2 or less gives 0, so the rectangle sits on the outer
    // edge.
    const int inset = LineW > 2 ? LineW / 2 : 0;
    option.rect = rect().adjusted(inset, inset, -inset, -inset);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// Only repaints; the base class still decides whether the event is consumed.
bool TBaseArticle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == View && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return TQuarvelObj::eventFilter(watched, event);
}

// Keeps the view inside the frame after each resize.
void TBaseArticle::resizeEvent(QResizeEvent* event) {
    TQuarvelObj::resizeEvent(event);
    if (View)
        View->setGeometry(ViewRect());
}

// ---------------------------------------------------------------------------
// Linked articles

namespace {

// Carries the article that holds a bookmark to the object that looked for it.
class TShowArticleEvent : public QEvent {
public:
    // Article is a QPointer, so an article deleted before the event is handled is seen as null.
    TShowArticleEvent(TQuarvelLinkedArticle* article, QString bookmark)
        : QEvent(QEvent::Type(kOmShowArticle)), Article(article), Bookmark(std::move(bookmark)) {}
    QPointer<TQuarvelLinkedArticle> Article;
    QString Bookmark;
};

} // namespace

TQuarvelLinkedArticle::TQuarvelLinkedArticle(TObjectContext* context, QWidget* parent)
    : TBaseArticle(kObjTypeLinkedArticle, context, parent) {}

TQuarvelLinkedArticle::~TQuarvelLinkedArticle() = default;

// Returns this when there is no predecessor.
TQuarvelLinkedArticle* TQuarvelLinkedArticle::First() {
    TQuarvelLinkedArticle* first = this;
    // A bound guards against a chain that runs in a circle.
    for (int i = 0; first->LinkPrev && i < 100000; ++i)
        first = first->LinkPrev;
    return first;
}

// lasts holds the current tail of each chain, one per file. Each article, taken in findChildren
// order, either appends to the chain whose file matches and becomes its new tail, or starts a new
// chain. For example, A(f1), B(f2), C(f1) gives A→C and B. Links are cleared first, so earlier
// chains are discarded. Afterwards, each chain head with empty Txt is flowed.
void TQuarvelLinkedArticle::BuildChains(QWidget* root) {
    const QList<TQuarvelLinkedArticle*> all = root->findChildren<TQuarvelLinkedArticle*>();
    std::vector<TQuarvelLinkedArticle*> lasts;
    for (TQuarvelLinkedArticle* article : all) {
        article->Chained = true;
        article->LinkPrev = article->LinkNext = nullptr;
        TQuarvelLinkedArticle* last = nullptr;
        for (TQuarvelLinkedArticle*& l : lasts)
            if (SameTextLocale(l->TextFile, article->TextFile)) {
                last = l;
                l = article;
                break;
            }
        if (last) {
            last->LinkNext = article;
            article->LinkPrev = last;
        } else {
            lasts.push_back(article);
        }
    }
    for (TQuarvelLinkedArticle* article : all)
        if (!article->LinkPrev && article->Txt().empty())
            article->Flow();
}

// Chained is set on every article by BuildChains, so later Init calls skip it.
void TQuarvelLinkedArticle::Init() {
    // The first linked article to be initialised builds the chains of the
    // whole publication; the others are then part of them.
    if (!Chained)
        BuildChains(window());
}

// Starts at First and follows LinkNext until it reaches null or gets back to the first box, so
// each box of a circular chain is visited once.
template <class F> void TQuarvelLinkedArticle::ForChain(F&& f) {
    TQuarvelLinkedArticle* first = First();
    for (TQuarvelLinkedArticle* a = first; a; a = a->LinkNext) {
        f(*a);
        if (a->LinkNext == first)
            break;
    }
}

// Delegates to the first box, so only that box ever holds Whole.
void TQuarvelLinkedArticle::Flow() {
    TQuarvelLinkedArticle* first = First();
    if (first != this) {
        first->Flow();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A chain of several boxes shows its progress, box by box.
    int total = 0, done = 0;
    ForChain([&](TQuarvelLinkedArticle&) { ++total; });
    auto progress = [&](int step) {
        if (total > 1 && Ctx && Ctx->Window)
            Ctx->Window->ReportProgress(step, total);
    };
    progress(0);
    Whole = std::make_unique<QTextDocument>();
    LoadFile(*Whole);
    SetWatched(Whole.get());
    // characterCount includes the final paragraph separator. For "abc" it is 4, so end is 3.
    const int end = Whole->characterCount() - 1;
    int pos = 0;
    ForChain([&](TQuarvelLinkedArticle& a) {
        // Boxes after the text has run out show nothing, with range 0..0.
        if (pos >= end) {
            a.Part = {};
            a.From = a.To = 0;
        } else {
            // The cut depends on this box's own size and font, so boxes of different sizes take
            // different shares.
            const int cut = FitInBox(*Whole, pos, a.ViewRect().size(), a.font(), kTextOffset);
            a.From = pos;
            a.To = cut;
            a.CutPart();
            pos = cut;
        }
        // Text is cleared so that PageEnter shows Part rather than the definition text.
        a.Text.clear();
        a.ShowPart();
        progress(++done);
        // Lets the progress report and the freshly shown box paint before the next box is cut.
        HandlePendingEvents(true);
    });
    QApplication::restoreOverrideCursor();
}

void TQuarvelLinkedArticle::ShowPart() {
    if (!View)
        return;
    QTextDocument* doc = View->document();
    doc->clear();
    QTextCursor(doc).insertFragment(Part);
    // A paragraph mark carried at the end leaves an empty last line.
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    // A last block of length 1 holds only its separator. For example, inserting "abc\n" gives the
    // blocks "abc" and an empty one, and the empty one is removed.
    if (end.block().length() <= 1 && end.block().previous().isValid())
        end.deletePreviousChar();
}

// The counter lives on the first box and counts posted events. Three requests in one run raise it
// to 3, the events bring it down to 2, 1 and 0, and only the last one flows.
void TQuarvelLinkedArticle::RequestRelayout() {
    TQuarvelLinkedArticle* first = First();
    ++first->PendingRelayouts;
    QCoreApplication::postEvent(first, new QEvent(QEvent::Type(kOmRelayout)));
}

bool TQuarvelLinkedArticle::event(QEvent* event) {
    if (event->type() == QEvent::Type(kOmRelayout)) {
        if (--PendingRelayouts <= 0) {
            PendingRelayouts = 0;
            Flow();
        }
        return true;
    }
    if (event->type() == QEvent::Type(kOmShowArticle)) {
        // The cast holds because only TShowArticleEvent is posted with this type here.
        auto* show = static_cast<TShowArticleEvent*>(event);
        if (show->Article && Ctx && Ctx->Window) {
            Ctx->Window->ShowPageOf(show->Article);
            if (show->Article->View)
                show->Article->View->JumpTo(show->Bookmark);
        }
        return true;
    }
    if (event->type() == QEvent::Type(kOmVarChanged) && Whole) {
        // The file name names the variable: the text is read again.
        const TObjMessageEvent& message = TObjMessageEvent::Of(event);
        // The variable's name is searched as a substring of the upper-cased file name; a hit
        // reloads the whole text, and any other message goes to the base class.
        if (!message.Name.empty() &&
            AnsiUpperCase(TextFile).find(message.Name) != std::string::npos) {
            RequestRelayout();
            return true;
        }
    }
    return TBaseArticle::event(event);
}

void TQuarvelLinkedArticle::TextVarChanged() {
    if (!Whole)
        return;
    // Values of the same length refill the fields in place; any other
    // change pours the text again.
    const int before = Whole->characterCount();
    // Fields are refilled in the whole text first; a length change means the old cuts no longer
    // fit.
    FillObjectFields(*Whole, *this);
    if (Whole->characterCount() != before) {
        RequestRelayout();
        return;
    }
    // The boxes keep their share of the text, with the new values.
    ForChain([](TQuarvelLinkedArticle& a) {
        // The same From..To is cut again from the refilled whole text.
        a.CutPart();
        if (a.View)
            FillObjectFields(*a.View->document(), a);
    });
}

void TQuarvelLinkedArticle::CutPart() {
    TQuarvelLinkedArticle* first = First();
    // Every box cuts from the first box's Whole; an empty range leaves Part as it was.
    if (!first->Whole || From >= To)
        return;
    QTextCursor range(first->Whole.get());
    range.setPosition(From);
    range.setPosition(To, QTextCursor::KeepAnchor);
    Part = range.selection();
}

void TQuarvelLinkedArticle::SetTextFile(const std::string& file) {
    // Every box clears what it shows at once, and a single relayout then flows the new file.
    ForChain([&](TQuarvelLinkedArticle& a) {
        a.TextFile = file;
        a.SetWatched(nullptr);
        a.Text.clear();
        a.Part = {};
        a.ShowPart();
    });
    RequestRelayout();
}

// Whichever box a script names, the chain keeps one font: that box's.
void TQuarvelLinkedArticle::UseOwnFont() {
    // The other boxes copy this box's font before the override flag is set on each of them.
    ForChain([&](TQuarvelLinkedArticle& a) {
        if (&a != this)
            a.CopyFontOf(*this);
        a.OverrideFont = true;
        if (a.View)
            a.View->setFont(font());
    });
    RequestRelayout();
}

// The scroll flag is ignored because linked boxes never scroll.
void TQuarvelLinkedArticle::Reload(bool) {
    RequestRelayout();
}

bool TQuarvelLinkedArticle::JumpTo(const QString& bookmark) {
    TQuarvelLinkedArticle* first = First();
    // Each box's Part is copied into a scratch document and searched. Without a match the result
    // is false.
    for (TQuarvelLinkedArticle* a = first; a; a = a->LinkNext) {
        QTextDocument doc;
        QTextCursor(&doc).insertFragment(a->Part);
        if (FindBookmark(doc, bookmark) >= 0) {
            if (a->View)
                return a->View->JumpTo(bookmark);
            // Its page is not shown: the page changes once this run is over.
            QCoreApplication::postEvent(this, new TShowArticleEvent(a, bookmark));
            return true;
        }
        if (a->LinkNext == first)
            break;
    }
    return false;
}

void TQuarvelLinkedArticle::PageEnter() {
    if (View)
        return;
    CreateView();
    // Linked boxes always wrap and never scroll.
    View->setLineWrapMode(QTextEdit::WidgetWidth);
    View->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View->setFocusPolicy(Qt::NoFocus);
    // Part is empty and definition text is kept: the chain has not been flowed.
    if (Part.isEmpty() && !Text.empty()) {
        // Text kept from the definition, for a chain that was not poured.
        LoadObjectText(*View->document(), *this, Text);
        MakeObjectFields(*View->document(), *this);
        return;
    }
    ShowPart();
}

// No scroll position is kept, because linked boxes never scroll.
void TQuarvelLinkedArticle::PageExit() {
    delete View;
}

void TQuarvelLinkedArticle::resizeEvent(QResizeEvent* event) {
    TBaseArticle::resizeEvent(event);
    // Only while Live, and only for a box that is in a chain or holds the whole text.
    if (Live && (LinkPrev || LinkNext || Whole))
        RequestRelayout();
}

} // namespace qv
