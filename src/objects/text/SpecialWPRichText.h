// TSpecialWPRichText: the read-only rich-text view of text objects and
// articles. It draws over the object's own background, reports one-click
// links with their visible text and target, scrolls to bookmarks, copies
// the selection as rich text without link targets, and hands mouse events
// it has no use for to the object below (so texts can be dragged by their
// text).
#pragma once

#include <QTextBrowser>

namespace qv {

class TSpecialWPRichText : public QTextBrowser {
    Q_OBJECT

public:
    explicit TSpecialWPRichText(QWidget* parent);

    // Selection, the I-beam and the Copy / Select all menu (with these
    // captions) when allowed; no selection at all otherwise.
    void SetAllowCopy(bool allow, const QString& copyCaption = {},
                      const QString& selectAllCaption = {});
    bool AllowCopy() const { return CopyAllowed; }
    // Up and Down scroll by a line, as in a viewer without a caret.
    void SetLineKeys(bool on) { LineKeys = on; }
    // Scrolls so that the bookmark is at the top; false when there is none.
    bool JumpTo(const QString& bookmark);
    // The selection as plain text, and the selection put on the clipboard
    // as rich text; neither holds link targets.
    QString SelectedPlainText() const;
    void CopySelection() const;
    // The link text and target under a point of the viewport; empty when
    // there is no link.
    bool LinkAt(QPoint viewportPos, QString& text, QString& target) const;

signals:
    void LinkClicked(const QString& text, const QString& target);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool CopyAllowed = false;
    bool LineKeys = false;
    bool PressedOnLink = false;
    QString CopyCaption, SelectAllCaption;
};

} // namespace qv
