// The base of push buttons, check boxes and radio buttons, and the states a
// button can be in.
#pragma once

#include "objects/QuarvelObj.h"

namespace qv {

enum TQuarvelBtnState : uint8_t { qvbsUp = 0, qvbsDown = 1, qvbsGrayed = 2 };

// The three button kinds share mouse handling: a press shows the pressed
// look, a release inside completes the click.
class TQuarvelButton : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelButton(TObjectType objType, TObjectContext* context, QWidget* parent);
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }

    int Alignment = 1;
    bool AutoSize = false;
    uint8_t InitialState = qvbsUp;
    bool UseXPTheme = true;
    bool Checked() const { return State == qvbsDown; }
    TCursorKind CursorKind() const override { return kHotspotCursor; }
    bool TakeShortcut() override;
    void UpdateTabStop() override;
    bool Focusable() const override { return true; }
    // The caption as shown: variables substituted, "&" doubled, "^" the
    // access-key mark.
    QString Caption() const;
    int AccessKey() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A press held for `ms` while the window handles its events, then the
    // click: shortcut keys and, with keyboard navigation, Space and Enter.
    void PressAndClick(int ms);
    // The focus rectangle, while keyboard navigation shows it.
    void DrawFocus(QPainter& painter, QRect area);
    virtual void DoClick() = 0;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Whether pointing at the button changes its look (a themed look or an
    // over picture), so that entering and leaving repaint it.
    virtual bool HoverShows() const { return UseXPTheme; }

    uint8_t State = qvbsUp;
    uint8_t StateBeforePress = qvbsUp;
    bool Pressed = false;
    bool PressedInside = false;
    // Held down by PressAndClick: the mouse neither moves nor releases it.
    bool HeldByKey = false;
};

} // namespace qv
