// Articles and linked articles: a text file (RTF, plain or caret-code)
// shown through a rich-text view that exists while the page is shown.
// Linked articles with the same file form a chain through which the text
// flows from box to box.
#pragma once

#include "objects/QuarvelObj.h"
#include "objects/text/SpecialWPRichText.h"

#include <QPointer>
#include <QTextDocumentFragment>
#include <memory>
#include <optional>

class QTextDocument;

namespace qv {

// Private messages: a linked chain's relayout request, coalesced, and the
// request to show the page of the article that holds a bookmark.
constexpr int kOmRelayout = 1235;
constexpr int kOmShowArticle = 1237;

class TBaseArticle : public TQuarvelObj {
    Q_OBJECT

public:
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    TBaseArticle(TObjectType type, TObjectContext* context, QWidget* parent);
    ~TBaseArticle() override;
    std::string TextFile;
    bool WordWrap = true, ScrollBars = true, AllowCopy = false, OverrideFont = false;

    // Loads the file again; `forgetScroll` starts at the top.
    virtual void Reload(bool forgetScroll = false);
    // Another text file ("SetObjectFileName"), shown from its top.
    virtual void SetTextFile(const std::string& file);
    // The object's font now stands over the text's own ("SetObjectFont").
    virtual void UseOwnFont();
    // Scrolls to a bookmark ("ArticleJumpTo", links to ":name").
    virtual bool JumpTo(const QString& bookmark);
    // The view while the page is shown.
    TSpecialWPRichText* Article() const { return View; }
    // The selection without link targets ("SelectedText").
    std::string SelectedText() const override;
    void JumpToBookmark(const std::string& bookmark) override;

protected:
    void Loaded() override;
    bool PaintsShape() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void PageEnter() override;
    void PageExit() override;
    // The start page is shown without a page-enter message.
    void showEvent(QShowEvent* event) override {
        TQuarvelObj::showEvent(event);
        if (!View)
            PageEnter();
    }
    void Refresh(int param) override;
    void TextVarChanged() override;
    void UpdateTabStop() override;
    const std::string& WatchedText() const override { return Watched; }

    // Makes the view (text offset 4, colours, links) without content.
    virtual void CreateView();
    // Reads the text file into `doc` (fonts, overrides and fields applied);
    // false when there is none.
    bool LoadFile(QTextDocument& doc) const;
    QRect ViewRect() const;
    void SetWatched(const QTextDocument* doc);

    QPointer<TSpecialWPRichText> View;
    std::optional<int> RememberedScroll;
    std::string Watched;
};

class TQuarvelArticle : public TBaseArticle {
    Q_OBJECT

public:
    TQuarvelArticle(TObjectContext* context, QWidget* parent)
        : TBaseArticle(kObjTypeArticle, context, parent) {}
};

class TQuarvelLinkedArticle : public TBaseArticle {
    Q_OBJECT

public:
    TQuarvelLinkedArticle(TObjectContext* context, QWidget* parent);
    ~TQuarvelLinkedArticle() override;
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }

    QPointer<TQuarvelLinkedArticle> LinkPrev, LinkNext;
    // The part of the text this box shows.
    const QTextDocumentFragment& Piece() const { return Part; }
    // The first article of the chain.
    TQuarvelLinkedArticle* First();
    // Builds the chains of every linked article under `root` (depth first,
    // in component order), by file name without case, and flows each.
    static void BuildChains(QWidget* root);
    // Pours the whole text through the chain (first article only).
    void Flow();
    // Asks for a reflow; requests arriving together give one.
    void RequestRelayout();
    void Reload(bool forgetScroll = false) override;
    bool JumpTo(const QString& bookmark) override;
    // The whole chain takes the file, or this box's font, and flows again.
    void SetTextFile(const std::string& file) override;
    void UseOwnFont() override;

protected:
    bool event(QEvent* event) override;
    void Init() override;
    void PageEnter() override;
    void PageExit() override;
    void TextVarChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextDocumentFragment Part;
    int From = 0, To = 0; // where Part lies in the whole text
    void CutPart();
    std::unique_ptr<QTextDocument> Whole; // first article: the whole text
    int PendingRelayouts = 0;
    bool Chained = false; // taken into a chain by BuildChains
    void ShowPart();
    template <class F> void ForChain(F&& f);
};

} // namespace qv
