// TQuarvelObj: the base of every page object. An object is a child widget of
// a page surface or of a group or container; it carries the data all objects
// share (frame, fill, text, font, visibility, actions, bound variable) and
// answers the object messages the window and the variables send it.
#pragma once

#include "common/ColorRef.h"
#include "imaging/qt/QVImageView.h"
#include "objects/ObjectProperties.h"
#include "script/Messages.h"
#include "store/Definition.h"

#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class TActionEngine;
class TVarStore;
class TQuarvelObj;

// An object message with its parameters: 1225 carries "0"/"1" in Text,
// 1226 the upper-cased bracketed name in Name and the value in Text, 1229
// its first parameter in Param and the page rectangle in Rect.
class TObjMessageEvent : public QEvent {
public:
    explicit TObjMessageEvent(int message, std::string name = {}, std::string text = {},
                              int param = 0, QRect rect = {})
        : QEvent(QEvent::Type(message)), Name(std::move(name)), Text(std::move(text)), Param(param),
          Rect(rect) {}
    std::string Name;
    std::string Text;
    int Param;
    QRect Rect;
    // The message with its parameters; object messages sent as plain
    // events carry none.
    static const TObjMessageEvent& Of(QEvent* event);
};

// A queued action of an object (message 1234 to the object itself).
class TObjActionEvent : public QEvent {
public:
    TObjActionEvent(std::string script, uint8_t kind, uint8_t flags)
        : QEvent(QEvent::Type(kOmRunAction)), Script(std::move(script)), Kind(kind), Flags(flags) {}
    std::string Script;
    uint8_t Kind;
    uint8_t Flags;
};

// What objects ask of the window that shows them.
class IObjectWindow {
public:
    virtual ~IObjectWindow() = default;
    // The bytes of an embedded or disk file; false when it cannot be read.
    virtual bool LoadFile(const std::string& file, std::string& bytes) = 0;
    // The publication is closing: clicks, changes, enter and leave do nothing.
    virtual bool Closing() const = 0;
    // An unexpected error while an action ran.
    virtual void ShowError(const std::string& text) = 0;
    // Shows the page (or custom window) whose surface holds `widget`, with
    // the usual page-change actions.
    virtual void ShowPageOf(QWidget* widget) = 0;
    // Long work (the flow of a linked chain) reports its steps: 0 of
    // `total` as it starts, `total` of `total` when it is over.
    virtual void ReportProgress(int done, int total) = 0;
};

// What objects need from the running publication: variables, the
// evaluator, pictures, and the index of bound objects that makes a variable
// change cost only the objects bound to it.
class TObjectContext {
public:
    TVarStore* Vars = nullptr;
    TActionEngine* Engine = nullptr;
    // Without a window objects read no files and never see the publication
    // close; errors of their actions go unshown.
    IObjectWindow* Window = nullptr;
    // The runtime replaces a publication: OM_INIT clears unset bound variables.
    bool Chained = false;
    // Keyboard navigation ("SHOWMARQUEE="): buttons take part in tab order
    // and show the focus.
    bool KeyboardNavigation = false;
    // The cursors the window installs: over buttons, lists and objects with
    // a click action, and over draggable objects. Objects take them when
    // they are initialised; elsewhere the window's own cursor shows.
    QCursor HotspotCursor{Qt::PointingHandCursor};
    QCursor DragCursor{Qt::OpenHandCursor};
    // The colour of link text ("LINKCOLOR="), and the captions of the copy
    // menu of articles ("L_COPY=", "L_SELECTALL=").
    std::optional<QColor> LinkColor;
    std::string CopyCaption, SelectAllCaption;

    std::string GetVariable(const std::string& name) const;
    void SetVariable(const std::string& name, const std::string& value);
    std::string Substitute(const std::string& text) const;
    // An ordinary failure: into LastError (shown when errors are shown).
    void ReportError(const std::string& text);
    bool IsClosing() const { return Window && Window->Closing(); }
    void RunAction(const std::string& script, uint8_t flags, uint8_t kind, int objType,
                   const std::string& name);

    // Objects register the variable they are bound to and whether their
    // texts refer to variables.
    void Bind(TQuarvelObj* object, const std::string& varName);
    void Unbind(TQuarvelObj* object, const std::string& varName);
    void Watch(TQuarvelObj* object, bool watching);
    // Sends OM_VARCHANGED to the bound objects and to those whose texts
    // refer to the variable; `bracketedName` is upper-cased.
    void Broadcast(const std::string& bracketedName, const std::string& value);
    size_t BoundCount() const;
    // The objects bound to a variable (upper-cased, bracketed name).
    std::vector<TQuarvelObj*> BoundTo(const std::string& bracketedName) const;

private:
    std::unordered_map<std::string, std::vector<TQuarvelObj*>> Bound;
    std::vector<TQuarvelObj*> Watchers;
};

enum TQuarvelPenStyle : uint8_t {
    qvpsSolid = 0,
    qvpsDash = 1,
    qvpsDot = 2,
    qvpsDashDot = 3,
    qvpsDashDotDot = 4,
    qvpsRaised = 5,
    qvpsSunken = 6,
    qvpsClear = 7,
};

// Fill patterns: solid, none (the object shows what lies behind it), or one
// of the hatches from 2 to kFillLastHatch (HatchPattern).
enum TFillPattern : int {
    kFillSolid = 0,
    kFillHollow = 1,
    kFillLastHatch = 48,
};

// Windows colour values: red in the low byte; system colours (high byte
// 0xFF) through the palette of the platform.
QColor ColorFromRef(int32_t value);
// A transparent-colour value of the definition (a Windows colour, or the
// values for none and default) as the picture cache takes it.
uint32_t PictureColor(int32_t value);
// The 8 x 8 image of hatch pattern 2 to 48: dark pixels in `dark`, light
// pixels white or, with `transparent`, clear.
QImage HatchPattern(int pattern, QColor dark, bool transparent);
// The text of a Boolean value: only what comes before the first "+" counts.
bool ValueIsTrue(const std::string& value);

class TQuarvelObj : public QWidget {
    Q_OBJECT

public:
    TQuarvelObj(TObjectType objType, TObjectContext* context, QWidget* parent);
    ~TQuarvelObj() override;

    TObjectType ObjType() const { return Type; }
    const std::string& Name() const { return ObjName; }
    void SetName(const std::string& name);
    TObjectContext* Context() const { return Ctx; }

    // The keys an object of this class takes; each class that takes keys of
    // its own has a table chained to its base class's.
    static const TPropertyTable& ClassProperties();
    virtual const TPropertyTable& Properties() const { return ClassProperties(); }
    // Applies one definition key; false when the type does not take it.
    bool ApplyKey(const TKeyValue& key);
    // All keys are applied: the object settles what depends on several.
    virtual void Loaded() {}

    const std::string& Txt() const { return Text; }
    virtual void SetTxt(const std::string& text);

    bool VisibleState() const { return Visible; }
    void SetVisibleState(bool visible);
    bool EnabledState() const { return Enabled; }
    virtual void SetEnabledState(bool enabled);
    int LineWidth() const { return LineW; }
    virtual void SetLineWidth(int width);
    QColor LineColor() const { return LineC; }
    void SetLineColor(QColor color);
    uint8_t LineStyle() const { return LineS; }
    QColor FillColor() const { return FillC; }
    void SetFillColor(QColor color);
    int FillPattern() const { return Pattern; }
    virtual void SetFillPattern(int pattern);
    bool Transparent() const { return TransparentFill; }
    virtual void SetTransparent(bool transparent);
    virtual bool IsTransparent() const;

    // The font's character set decides how 8-bit texts become Unicode.
    int Charset() const { return FontCharset; }
    QString ToUnicode(const std::string& text) const;
    std::string FromUnicode(const QString& text) const;

    const std::string& VarName() const { return BoundVar; }
    void SetVarName(const std::string& name);
    int HotKey() const { return ShortcutKey; }
    // The letter or digit its caption marks as its access key (Alt with
    // it clicks), upper-cased; 0 when none.
    virtual int AccessKey() const { return 0; }
    int Anchor() const { return AnchorMode; }
    int TabOrder() const { return TabPosition; }
    const std::string& Hint() const { return HintText; }

    std::string ClickAction, RClickAction, EnterAction, ExitAction;

    // What scripts change and ask of an object. The base answers for the
    // objects that have no such thing.
    void SetLineStyle(int style);
    // A font change a script asks for: empty members keep what is set.
    struct TFontChange {
        std::optional<QColor> Color;
        std::string Name;
        int Size = 0;
        std::optional<int> Style;
        std::optional<int> Charset;
        // Only the colour changes: the rest is left as it is.
        bool ColorOnly() const { return Name.empty() && Size < 1 && !Style && !Charset; }
    };
    // Objects that format their own text (text objects, articles) take the
    // font their own way; the rest restyle their widgets.
    virtual void ChangeFont(const TFontChange& change);
    // Takes the other object's font and text colour.
    void CopyFontOf(const TQuarvelObj& other);
    // A new file to show (picture, movie, address); false when the type
    // shows no file.
    virtual bool SetFileName(const std::string& /*file*/) { return false; }
    // Shows its source anew (a picture reloads its image); objects that have
    // none have the window repaint.
    virtual void ReloadContents();
    // The text the user selected; empty for objects without a selection.
    virtual std::string SelectedText() const { return {}; }
    // Scrolls to a bookmark of the text; objects without bookmarks ignore it.
    virtual void JumpToBookmark(const std::string& /*bookmark*/) {}

    // Applies the font keys; the factory calls it once the keys are read.
    void ApplyFont();

    // Runs an action of this object: at once when `atOnce` or when `flags`
    // hold 4, otherwise posted to the object (OM_RUNACTION).
    void FireAction(const std::string& text, uint8_t kind, uint8_t flags = 0, bool atOnce = false);

    // Takes the shortcut key that matched HotKey(): buttons click, objects
    // with an inner control give it the focus. False when the type has none.
    virtual bool TakeShortcut() { return false; }
    // Objects with a focusable control take part in tab navigation only
    // while they lie in the visible part of their page.
    virtual void UpdateTabStop() {}
    // Whether the object has a place in its parent's tab order.
    virtual bool Focusable() const { return focusProxy() != nullptr; }
    bool InVisiblePageArea() const;
    // The object's rectangle on the page surface it lies on.
    QRect PageRect() const;
    // After the object was shown, hidden, moved or resized: it recomputes
    // its tab stop (OM_PLACED) and the objects under its old and new place
    // repaint there (OM_REFRESH with 1). Commands that place objects call it;
    // moves and resizes of a shown object call it on their own.
    void NotifyPlaced();

    // Paints frame and fill (and the shape) into `painter`, in this
    // object's coordinates.
    void PaintObject(QPainter& painter);
    // Paints the object and its visible children into `painter` with the
    // object's corner at `offset`: snapshots, transitions, drag images and
    // printing. Transparent objects paint what they hold, not the page.
    void PaintToDC(QPainter& painter, QPoint offset);

    enum TCursorKind : uint8_t {
        kAppCursor,
        kHotspotCursor,
        kDragCursor,
        kCaretCursor,
        kPanCursor
    };
    // The cursor the object shows over itself.
    virtual TCursorKind CursorKind() const { return kAppCursor; }
    void UpdateCursor();

protected:
    // Draws the shape with the prepared pen and brush; the base draws the
    // client rectangle with its 3-D or plain frame.
    virtual void DrawShape(QPainter& painter, const QPen& pen, const QBrush& brush);
    virtual void FillChanged() { update(); }
    virtual void LineChanged() { update(); }
    virtual void FontChanged() {}
    // Whether the base paints frame and fill (shape objects); objects that
    // host a control paint through it.
    virtual bool PaintsShape() const { return true; }

    // Object messages.
    virtual void Init() {}
    virtual void VarChanged(const std::string& /*name*/, const std::string& /*value*/) {}
    virtual void TextVarChanged() { update(); }
    virtual void PageExit() {}
    virtual void PageEnter() {}
    virtual void Refresh(int /*param*/) {}
    virtual void TimerPause(bool /*pause*/) {}
    virtual void Closing() {}
    virtual void Realign();
    // Pictures are held only while the page is shown.
    virtual void ReleasePictures() {}

    // The bound variable takes `value` (user changes and OM_INIT).
    void PublishValue(const std::string& value);
    // Whether a bound variable message names this object's variable.
    bool IsOwnVar(const std::string& upperName) const {
        return !UpperVar.empty() && upperName == UpperVar;
    }
    // Texts that refer to variables are watched for their changes.
    void UpdateWatch();
    virtual bool RefersToVariables() const;
    // The text whose variables the object follows: its own, or a file name.
    virtual const std::string& WatchedText() const { return Text; }

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

    // Children that fill or dock (ANCHOR=) are laid out in this rectangle.
    virtual QRect ClientArea() const { return rect(); }

    // Properties several classes take, for their tables: the font keys,
    // the hint, the enter and exit actions, the shortcut key, the bound
    // variable, and the text as a caption (shown at once).
    static std::span<const TObjProperty> FontProperties();
    static std::span<const TObjProperty> HintProperties();
    static std::span<const TObjProperty> EnterExitProperties();
    static std::span<const TObjProperty> ShortcutProperties();
    static std::span<const TObjProperty> VarProperties();
    static std::span<const TObjProperty> CaptionProperties();
    // A file name as shown: its variables substituted.
    std::string ShownFileName(const std::string& file) const;
    // The picture of `file` (variables substituted) that `holder` holds.
    const TPicture* ShownPicture(TObjectPicture& holder, const std::string& file) const;
    // That picture at its own size, without the pixels of `transColor`
    // (a definition value: a colour, none, or the picture's own colour);
    // null when there is none.
    QImage PictureImage(TObjectPicture& holder, const std::string& file,
                        int32_t transColor = kDefaultTransparentColor) const;

    TObjectType Type;
    TObjectContext* Ctx;
    std::string ObjName;
    std::string Text;
    std::string HintText;
    bool Visible = true;
    bool Enabled = true;
    int LineW = 1;
    QColor LineC = Qt::black;
    uint8_t LineS = qvpsSolid;
    QColor FillC;
    int Pattern = 0;
    bool TransparentFill = false;
    int ShortcutKey = 0;
    int AnchorMode = 0;
    int TabPosition = -1;
    std::string BoundVar, UpperVar;
    bool Watching = false;
    bool MouseInside = false;
    // Placement notices start once the publication is initialised; one is
    // sent per turn of the event loop however often the object moved.
    bool Live = false;
    bool PlacePending = false;
    QRect ShownRect;

    // Font as the definition gives it; applied when the object is loaded.
    std::string FontName;
    int FontSize = 0;
    int FontStyle = 0;
    int FontCharset = 1;
    std::optional<QColor> TextColor;
};

// Objects that can be dragged and dropped (text and polygons): they keep
// their drag settings until objects move.
class TQuarvelDragObj : public TQuarvelObj {
    Q_OBJECT

public:
    using TQuarvelObj::TQuarvelObj;
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    int DragMode = 0;
    std::string DropAction, DropTargets;
    // A click action shows the hotspot cursor, dragging the drag cursor.
    TCursorKind CursorKind() const override {
        return !ClickAction.empty() ? kHotspotCursor : DragMode != 0 ? kDragCursor : kAppCursor;
    }
};

// The objects sent object messages in component order: the objects of one
// parent widget (a page surface, a group or a container).
std::vector<TQuarvelObj*> ObjectsOf(const QWidget* parent);
// Sends object message `message` to every object of `parent` (and, through
// groups and containers, to their members).
void SendObjectMessage(const QWidget* parent, int message, int param = 0, QRect rect = {});
// The page surface `widget` lies on: the first ancestor that is no object.
QWidget* SurfaceOf(const QWidget* widget);
// Tells the objects of `surface` when it changes size (OM_PLACED to all).
void WatchSurfaceSize(QWidget* surface);
// Orders the tab chain of `parent`'s objects by their TABORDER= values.
void RebuildTabOrder(const QWidget* parent);
// The first visible and enabled object below `parent` (depth first, in
// component order) whose shortcut is `value`.
TQuarvelObj* FindShortcutIn(const QWidget* parent, int value);
// The same for the object whose caption marks `key` (upper-cased) as its
// access key.
TQuarvelObj* FindAccessKeyIn(const QWidget* parent, int key);
// The "ANCHOR=" values: where an object docks in its surface (0: nowhere).
enum TAnchor : int {
    kAnchorTop = 1,
    kAnchorBottom = 2,
    kAnchorLeft = 3,
    kAnchorRight = 4,
    kAnchorClient = 5, // fills what the edges leave
};
// Docks anchored objects in `area`: top, bottom, left and right edges take
// their strips in turn (in component order), then "fill" objects take what
// is left.
void AlignObjects(const std::vector<TQuarvelObj*>& objects, QRect area);
// The first object named `name` (without case) below `parent`, depth first
// in component order; a group matches before its members.
TQuarvelObj* FindObjectIn(const QWidget* parent, std::string_view name);

} // namespace qv
