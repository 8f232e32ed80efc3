// The yellow note: TQuarvelStickyNote draws an outlined box with its text
// and, when asked, a shadow strip under it; TPopUpStickyNoteForm is the
// popup that carries one.
#pragma once

#include "dialogs/PopUpPalette.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace qv {

class TQuarvelStickyNote : public QWidget {
    Q_OBJECT

public:
    explicit TQuarvelStickyNote(QWidget* parent = nullptr);

    // The system's tooltip background.
    QColor BackgroundColor;
    int XOffset = 8;
    int YOffset = 8;
    int ShadowSize = 5;
    Qt::Alignment Alignment = Qt::AlignLeft;
    QString Text;

    int TextHeight() const { return MeasuredTextHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int MeasuredTextHeight = 0;
};

class TPopUpStickyNoteForm : public TPopUpPalette {
    Q_OBJECT

public:
    explicit TPopUpStickyNoteForm(QWidget* owner);

    TQuarvelStickyNote* StickyNote;

    // The client size the note needs for `text` on a screen `screenWidth`
    // wide: one line per line of text, wrapped when it would not fit.
    QSize NoteSize(const QString& text, int screenWidth) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace qv
