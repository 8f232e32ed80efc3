/*
 * Shows rich text read-only over the owning object's painted background, and turns mouse, key and
 * menu input into link clicks, optional selection and copying. SetAllowCopy switches between two
 * modes: a selectable mode with an I-beam and a context menu, and a links-only mode. The mouse
 * handlers read the same CopyAllowed flag to decide whether to handle an event or ignore it so it
 * reaches the widget below. A left press on a link, found by LinkAt, sets PressedOnLink, and the
 * matching release emits LinkClicked. Copying goes through CleanSelection, which rebuilds the
 * selection as a separate document without link targets or protected text.
 */
#include "objects/text/SpecialWPRichText.h"

#include "text/qt/RichTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>

namespace qv {

TSpecialWPRichText::TSpecialWPRichText(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    // The browser never follows links itself, so clicks come out only through LinkClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    // The object paints its fill and frame behind the text.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette p = palette();
    // A transparent Base colour, together with the unfilled viewport, lets the object's own fill
    // show through the text area.
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    setFocusPolicy(Qt::NoFocus);
    // Called last, so every new view starts with no selection, the arrow cursor and no context
    // menu.
    SetAllowCopy(false);
}

void TSpecialWPRichText::SetAllowCopy(bool allow, const QString& copyCaption,
                                      const QString& selectAllCaption) {
    CopyAllowed = allow;
    CopyCaption = copyCaption;
    SelectAllCaption = selectAllCaption;
    // Mouse access to links stays in both modes; only selection by mouse and keyboard depends on
    // allow.
    setTextInteractionFlags(allow ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                        Qt::LinksAccessibleByMouse
                                  : Qt::LinksAccessibleByMouse);
    viewport()->setCursor(allow ? Qt::IBeamCursor : Qt::ArrowCursor);
    setContextMenuPolicy(allow ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

bool TSpecialWPRichText::JumpTo(const QString& bookmark) {
    // FindBookmark gives a document position, negative when the bookmark is absent.
    const int at = FindBookmark(*document(), bookmark);
    if (at < 0)
        return false;
    QTextCursor cursor(document());
    cursor.setPosition(at);
    setTextCursor(cursor);
    QScrollBar* bar = verticalScrollBar();
    // cursorRect gives the position's offset from the viewport top, so adding it to the scroll
    // value brings that line to the top. For example, scrolled to 200 with the bookmark 150 px
    // down gives 350.
    bar->setValue(bar->value() + cursorRect(cursor).top());
    return true;
}

bool TSpecialWPRichText::LinkAt(QPoint viewportPos, QString& text, QString& target) const {
    // Viewport points become document points by adding both scroll offsets; ExactHit gives -1
    // unless the point lies on text.
    const QPointF docPos(viewportPos.x() + horizontalScrollBar()->value(),
                         viewportPos.y() + verticalScrollBar()->value());
    const int at = document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
    if (at < 0)
        return false;
    target = LinkTargetAt(*document(), at);
    // A point on text that carries no link target ends here, with false.
    if (target.isEmpty())
        return false;
    // The visible text: the neighbouring fragments with the same target.
    const QTextBlock block = document()->findBlock(at);
    text.clear();
    // Runs of fragments with this target are collected, and each new run restarts the text; the
    // loop stops after the run that holds at. For example, with fragments A(t) x B(t) C(t) and at
    // in B, the text is BC.
    bool inLink = false, passed = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const bool same = f.charFormat().stringProperty(kLinkTargetProperty) == target;
        if (same) {
            if (!inLink)
                text.clear();
            text += f.text();
            inLink = true;
            passed = passed || f.contains(at);
        } else {
            if (passed)
                break;
            inLink = false;
        }
    }
    return true;
}

void TSpecialWPRichText::mousePressEvent(QMouseEvent* event) {
    QString text, target;
    // PressedOnLink is set only for a left press on a link, and only then can the release emit
    // LinkClicked.
    PressedOnLink = event->button() == Qt::LeftButton && LinkAt(event->pos(), text, target);
    // In links-only mode any press off a link is ignored, so it propagates to the parent.
    if (!PressedOnLink && !CopyAllowed) {
        event->ignore(); // to the object: it may be dragged by its text
        return;
    }
    QTextBrowser::mousePressEvent(event);
    // The press on a link is the link's, even where the browser passes it on.
    if (PressedOnLink)
        event->accept();
}

void TSpecialWPRichText::mouseMoveEvent(QMouseEvent* event) {
    QTextBrowser::mouseMoveEvent(event);
    // In links-only mode, left-button drags that began off a link are ignored so the object below
    // keeps receiving them.
    if (!CopyAllowed && !PressedOnLink && (event->buttons() & Qt::LeftButton))
        event->ignore();
}

void TSpecialWPRichText::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a press and a release on a link; the text and target emitted are those under
    // the release point.
    if (PressedOnLink && event->button() == Qt::LeftButton) {
        PressedOnLink = false;
        QString text, target;
        if (LinkAt(event->pos(), text, target)) {
            event->accept();
            emit LinkClicked(text, target);
            return;
        }
    }
    if (!CopyAllowed) {
        event->ignore();
        return;
    }
    QTextBrowser::mouseReleaseEvent(event);
}

void TSpecialWPRichText::mouseDoubleClickEvent(QMouseEvent* event) {
    // Double-clicks would select a word, so in links-only mode they pass to the parent.
    if (!CopyAllowed) {
        event->ignore();
        return;
    }
    QTextBrowser::mouseDoubleClickEvent(event);
}

void TSpecialWPRichText::keyPressEvent(QKeyEvent* event) {
    // Only plain Up and Down are taken over; with Shift they still reach the browser.
    if (LineKeys && !(event->modifiers() & Qt::ShiftModifier) &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        verticalScrollBar()->triggerAction(event->key() == Qt::Key_Up
                                               ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

void TSpecialWPRichText::contextMenuEvent(QContextMenuEvent* event) {
    if (!CopyAllowed) {
        event->ignore();
        return;
    }
    // The menu lives on the stack and exec blocks until it closes, so the lambdas capturing this
    // never outlive the call.
    QMenu menu(this);
    QAction* copy = menu.addAction(CopyCaption, this, [this] { CopySelection(); });
    // Copy is offered but greyed out while nothing is selected.
    copy->setEnabled(textCursor().hasSelection());
    menu.addAction(SelectAllCaption, this, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

namespace {

// The selection as a document of its own, without link targets and
// protected text.
void CleanSelection(const QTextCursor& selection, QTextDocument& out) {
    QTextCursor cursor(&out);
    // Copies the selection's text and formats into the empty document; an empty selection leaves
    // it empty.
    cursor.insertFragment(selection.selection());
    struct TPart {
        int Start, End;
        QTextCharFormat Format;
    };
    // Fragments are listed first and changed afterwards, because removing or reformatting text
    // while walking the block iterators would disturb them.
    std::vector<TPart> parts;
    for (QTextBlock block = out.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            if (c.hasProperty(kLinkTargetProperty) || c.boolProperty(kProtectedProperty))
                parts.push_back({f.position(), f.position() + f.length(), c});
        }
    // From the end, so removing text keeps the earlier positions.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        QTextCursor part(&out);
        part.setPosition(it->Start);
        part.setPosition(it->End, QTextCursor::KeepAnchor);
        // Protected text is dropped entirely; link text keeps its other formats but loses the
        // target, the anchor flag and the href.
        if (it->Format.boolProperty(kProtectedProperty)) {
            part.removeSelectedText();
            continue;
        }
        QTextCharFormat c = it->Format;
        c.clearProperty(kLinkTargetProperty);
        c.setAnchor(false);
        c.clearProperty(QTextFormat::AnchorHref);
        part.setCharFormat(c);
    }
}

} // namespace

QString TSpecialWPRichText::SelectedPlainText() const {
    QTextDocument clean;
    // With no selection the document stays empty, so the result is an empty string.
    CleanSelection(textCursor(), clean);
    return clean.toPlainText();
}

void TSpecialWPRichText::CopySelection() const {
    if (!textCursor().hasSelection())
        return;
    QTextDocument clean;
    CleanSelection(textCursor(), clean);
    // QClipboard::setMimeData takes ownership of mime, so it is not deleted here.
    auto* mime = new QMimeData;
    const std::string rtf = SaveRtf(clean);
    // The same RTF bytes go out under both RTF MIME names, with plain text alongside for targets
    // that read only text.
    mime->setData("text/rtf", QByteArray::fromStdString(rtf));
    mime->setData("application/rtf", QByteArray::fromStdString(rtf));
    mime->setText(clean.toPlainText());
    QApplication::clipboard()->setMimeData(mime);
}

} // namespace qv
