// The input objects: push buttons, check boxes, radio buttons, entry
// fields, list and combo boxes, track bars, and the invisible timer.
#pragma once

#include "objects/QuarvelObj.h"

#include <QElapsedTimer>
#include <QTimer>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace qv {

// These are the values held in State, StateBeforePress and InitialState. qvbsGrayed is a third
// state beside up and down, so Checked() is false for a grayed button.
enum TQuarvelBtnState : uint8_t { qvbsUp = 0, qvbsDown = 1, qvbsGrayed = 2 };

// The three button kinds share mouse handling: a press shows the pressed
// look, a release inside completes the click.
class TQuarvelButton : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelButton(int objType, TObjectContext* context, QWidget* parent);

    int Alignment = 1;
    bool AutoSize = false;
    uint8_t InitialState = qvbsUp;
    bool UseXPTheme = true;
    bool Checked() const { return State == qvbsDown; }
    // Buttons show the hotspot cursor. UpdateCursor takes it from the context, or uses a pointing
    // hand when there is no context.
    TCursorKind CursorKind() const override { return kHotspotCursor; }
    bool TakeShortcut() override;
    void UpdateTabStop() override;
    // Answering true puts every button into the focus chain that RebuildTabOrder builds.
    bool Focusable() const override { return true; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A press held for `ms`, then the click.
    void PressAndClick(int ms);
    // The focus rectangle, while keyboard navigation shows it.
    void DrawFocus(QPainter& painter, QRect area);
    bool ApplyTypeKey(const TKeyValue& key) override;
    // Each button kind supplies its own click. The push button, the check box and the radio button
    // each override it.
    virtual void DoClick() = 0;
    // The caption as shown: variables substituted, "&" doubled, "^" the
    // access-key mark.
    QString Caption() const;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    uint8_t State = qvbsUp;
    uint8_t StateBeforePress = qvbsUp;
    bool Pressed = false;
    bool PressedInside = false;
};

class TQuarvelPushBtn : public TQuarvelButton {
    Q_OBJECT

public:
    TQuarvelPushBtn(TObjectContext* context, QWidget* parent);
    // A themed button lets the page show around its rounded corners.
    bool IsTransparent() const override { return UseXPTheme || TQuarvelButton::IsTransparent(); }

    int ImageStyle = 0;
    int BevelWidth = 2;
    bool DepressEffect = true;
    bool OverlayText = false;
    std::string UpImage, DownImage, OverImage, LibImage;
    int32_t UpTransColor = 0x20000000, DownTransColor = 0x20000000, OverTransColor = 0x20000000;

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    void DoClick() override;
    bool PaintsShape() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void ReleasePictures() override;

private:
    QImage StateImage() const;
    // These are mutable because the const StateImage() loads them: ShownPicture() and
    // PictureImage() fill the holder they are given, even when called from a const method.
    mutable TObjectPicture UpPicture, DownPicture, OverPicture, LibPicture;
};

class TQuarvelCheckBox : public TQuarvelButton {
    Q_OBJECT

public:
    TQuarvelCheckBox(TObjectContext* context, QWidget* parent, int objType = 12);
    // Check and radio boxes always let the page show through and ignore fill settings. The
    // FILLPATTERN= and FILLMODE= setters call these empty overrides, so those keys leave the
    // object as it was built.
    bool IsTransparent() const override { return true; }
    void SetFillPattern(int) override {}
    void SetTransparent(bool) override {}

protected:
    void DoClick() override;
    void Init() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void TextVarChanged() override;
    bool PaintsShape() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void Loaded() override;
    // Tells the shared check-box code which kind it serves; only TQuarvelRadioBtn answers true.
    virtual bool Radio() const { return false; }

private:
    void DrawClassicGlyph(QPainter& painter, QRect glyph, bool pressing);
};

// Inherits the check box's painting and its fixed transparency, and overrides the click, the
// variable handling and Radio().
class TQuarvelRadioBtn : public TQuarvelCheckBox {
    Q_OBJECT

public:
    TQuarvelRadioBtn(TObjectContext* context, QWidget* parent);

protected:
    void DoClick() override;
    void Init() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void TextVarChanged() override;
    bool Radio() const override { return true; }

private:
    std::string CaptionValue() const;
};

// Objects that host a Qt control inside their frame.
class THostingObj : public TQuarvelObj {
    Q_OBJECT

public:
    using TQuarvelObj::TQuarvelObj;
    // The base version stores Enabled, enables the widget and repaints; hosting objects replace
    // it.
    void SetEnabledState(bool enabled) override;
    bool TakeShortcut() override;
    void UpdateTabStop() override;

protected:
    // The inner control becomes the object's focus: made once it exists.
    void AdoptInner(QWidget* inner);
    // The inner control's place: inside the frame.
    virtual void PlaceInner();
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void FillChanged() override;
    void LineChanged() override;
    void FontChanged() override;
    // The hosted Qt control, which stays null until a subclass sets it.
    QWidget* Inner = nullptr;
};

class TQuarvelEditField : public THostingObj {
    Q_OBJECT

public:
    TQuarvelEditField(TObjectContext* context, QWidget* parent);

    bool MultiLine = false, WordWrap = true, ScrollBar = true, Password = false, Number = false;
    int MaxLength = 0;
    int CharCase = 0;
    std::string EditMask;
    std::string ChangeAction;
    std::string EditText() const;
    void SetEditText(const std::string& text);
    // The text cursor shows over the field, because UpdateCursor maps kCaretCursor to
    // Qt::IBeamCursor.
    TCursorKind CursorKind() const override { return kCaretCursor; }

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    void Loaded() override;
    void Init() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void PlaceInner() override;
    // Dropped files and text are taken only while the page is shown.
    void PageEnter() override;
    void PageExit() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UserEdited();
    QLineEdit* Line = nullptr;
    QPlainTextEdit* Lines = nullptr;
    bool Taking = false;
};

// List and combo boxes share their items and their value.
class TQuarvelListObj : public THostingObj {
    Q_OBJECT

public:
    using THostingObj::THostingObj;

    int VariableType = 0; // 0 the item text, 1 the 1-based number
    bool Sorted = false;
    std::string ChangeAction;
    // The items as shown, from Txt with variables substituted (or as
    // written, before the publication is initialised).
    std::vector<std::string> Items(bool substitute = true) const;
    TCursorKind CursorKind() const override { return kHotspotCursor; }

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    void Init() override;
    // A change to any variable named in the item text reaches here through the watch in event(),
    // and the items are built again from Txt.
    void TextVarChanged() override { Rebuild(); }
    virtual void Rebuild() = 0;
};

class TQuarvelListBox : public TQuarvelListObj {
    Q_OBJECT

public:
    TQuarvelListBox(TObjectContext* context, QWidget* parent);
    bool MultiSelect = false;
    std::string DblClickAction;
    QListWidget* List() const { return ListWidget; }

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    void Loaded() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void Rebuild() override;

private:
    void Fill(bool substitute);
    std::string SelectionValue() const;
    void UserSelected();
    QListWidget* ListWidget;
    bool Taking = false;
};

class TSpecialComboBox;

class TQuarvelComboBox : public TQuarvelListObj {
    Q_OBJECT

public:
    TQuarvelComboBox(TObjectContext* context, QWidget* parent);
    bool UseXPTheme = false;
    QComboBox* Combo() const;

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    void VarChanged(const std::string& name, const std::string& value) override;
    void Rebuild() override;
    void PlaceInner() override;

private:
    void UserSelected();
    TSpecialComboBox* ComboWidget;
    bool Taking = false;
};

class TQuarvelTrackBar : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelTrackBar(TObjectContext* context, QWidget* parent);

    bool Vertical = false;
    int Minimum = 0, Maximum = 100, InitialValue = 0;
    int TrackWidth = 3, TrackHeight = 3, ThumbWidth = 10, ThumbHeight = 10;
    std::string ThumbImageFile, TrackImageFile;
    int32_t ThumbTransColor = 0x20000000, TrackTransColor = 0x20000000;
    std::string ChangeAction, ChangingAction;
    int Value() const { return Position; }
    void SetValue(int value);
    // Always transparent, so the page shows around the track and the thumb whatever FILLPATTERN=
    // and FILLMODE= set.
    bool IsTransparent() const override { return true; }
    TCursorKind CursorKind() const override { return kHotspotCursor; }

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    void Loaded() override;
    void Init() override;
    void VarChanged(const std::string& name, const std::string& value) override;
    bool PaintsShape() const override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void ReleasePictures() override;

private:
    QRect ThumbRect() const;
    QRect TrackRect() const;
    // Unlike the push button's holders, these are not mutable, so only non-const code loads them.
    // ReleasePictures runs on each kOmPageExit, as event() shows.
    TObjectPicture TrackPicture, ThumbPicture;
    void UserChanged(bool dragging);
    int Position = 0;
    bool Dragging = false;
    bool InChanging = false;
    int DragOffset = 0;
    int ValueAtPress = 0;
};

class TQuarvelTimer : public TQuarvelObj {
    Q_OBJECT

public:
    TQuarvelTimer(TObjectContext* context, QWidget* parent);

    int Interval = 1000;
    bool AutoStart = true, AutoStop = true, RunOnce = false;
    std::string TimerAction;
    bool Running() const { return Clock.isActive(); }
    void Start();
    void Stop();

protected:
    bool ApplyTypeKey(const TKeyValue& key) override;
    // Leaving the page reaches the timer through kOmPageExit. TimerPause arrives through
    // kOmTimerPause, where a message text of "0" means pause.
    void PageExit() override;
    void Refresh(int param) override;
    void TimerPause(bool pause) override;
    // kOmHosted reaches Closing through event(), and here that stops the timer.
    void Closing() override { Stop(); }

private:
    void Fire();
    // Held by value, so the timer is destroyed with the object.
    QTimer Clock;
    QElapsedTimer Started;
    bool Paused = false;
};

} // namespace qv
