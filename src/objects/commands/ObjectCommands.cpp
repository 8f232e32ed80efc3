/*
 * Registers the script commands that act on page objects with the action engine. They cover
 * showing and hiding with optional transition effects, moving and sizing, reading object
 * information, and changing fill, line, font, caption and file. They also handle ordering, focus,
 * refresh, and commands for lists, track bars, timers, animators, articles, pictures and players.
 * Every command names its object in parameter 1; the host resolves that name to the object and a
 * TObjectPlace holding its surface and whether it floats. Problems go into the script's LastError
 * text instead of stopping the script. TObjectCommands is owned through a shared_ptr whose copies
 * live in the engine's handlers, so it lasts as long as they do.
 */
#include "objects/commands/ObjectCommands.h"

#include "common/TextUtils.h"
#include "objects/QuarvelObj.h"
#include "objects/buttons/QuarvelPushBtn.h"
#include "objects/commands/CommandValues.h"
#include "objects/commands/ListCommands.h"
#include "objects/inputs/ListObjects.h"
#include "objects/inputs/QuarvelEditField.h"
#include "objects/inputs/QuarvelTrackBar.h"
#include "objects/pictures/QuarvelAnimator.h"
#include "objects/players/Placeholder.h"
#include "objects/players/QuarvelWebBrowser.h"
#include "objects/shapes/QuarvelShapes.h"
#include "objects/text/Articles.h"
#include "objects/timer/QuarvelTimer.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "script/Numbers.h"
#include "script/Vars.h"

#include <QWidget>
#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace {

// Positions and sizes scripts give are kept within what a window system
// can place without overflowing its arithmetic.
constexpr int kMaxCoordinate = 1 << 20;
// The widest frame line a script may set.
constexpr int kMaxLineWidth = 100;

bool IsArticle(const TQuarvelObj& object) {
    return object.ObjType() == kObjTypeArticle;
}

// Both kinds are handled as TBaseArticle. FileName and ArticleJumpTo accept plain articles only.
bool IsAnyArticle(const TQuarvelObj& object) {
    return object.ObjType() == kObjTypeArticle || object.ObjType() == kObjTypeLinkedArticle;
}

// The box of a line's two end points in its parent's coordinates.
QRect LineBox(const TQuarvelLine& line) {
    // Built from two corner points, the QRect is inclusive, so a line from (10,5) to (40,25) gives
    // a box 31 wide and 21 high.
    const QPoint a = line.Start(), b = line.End();
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Where the object lies in its parent; lines by their end points.
QRect PlacementOf(const TQuarvelObj& object) {
    if (const auto* line = qobject_cast<const TQuarvelLine*>(&object)) {
        const QRect box = LineBox(*line);
        // One is taken off each side so that a line reports the distance between its end points:
        // 30 by 20 for the line above. Place uses the same measure when it sizes a line.
        return {box.topLeft(), QSize(box.width() - 1, box.height() - 1)};
    }
    return object.geometry();
}

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

// The parts of a text split at "|".
std::vector<std::string> SplitBars(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Unlike the list splitter, only bars separate parts here: "a|b|" gives a, b and an empty
    // third part.
    for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(text.substr(start, bar - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The items GetObjectInfo answers, in the order of their names in kInfoItems.
enum TInfoItem : uint8_t {
    kInfoVisible,
    kInfoEnabled,
    kInfoLeft,
    kInfoTop,
    kInfoWidth,
    kInfoHeight,
    kInfoFileName,
    kInfoSelectedText,
    kInfoCursorPosition,
    kInfoImageWidth,
    kInfoImageHeight,
    kInfoMediaLength,
    kInfoCaption,
    kInfoAbsLeft,
    kInfoAbsTop,
    // Not an item: it counts the others and sizes kInfoItems, so a new item goes before it, with
    // its name added at the same place in the array.
    kInfoItemCount
};

// GetInfo turns the index of a matching name straight into a TInfoItem, so this order must follow
// the enum exactly.
constexpr std::array<const char*, kInfoItemCount> kInfoItems = {
    "Visible",  "Enabled",      "Left",           "Top",        "Width",       "Height",
    "FileName", "SelectedText", "CursorPosition", "ImageWidth", "ImageHeight", "MediaLength",
    "Caption",  "AbsLeft",      "AbsTop",
};

// Holds the host and the command bodies. It must be owned by a shared_ptr, since Add calls
// shared_from_this.
class TObjectCommands : public std::enable_shared_from_this<TObjectCommands> {
public:
    // Only a reference is kept, so the host has to outlive every handler registered with the
    // engine.
    explicit TObjectCommands(IObjectCommandHost& host) : Host(host) {}

    void Register(TActionEngine& engine);

private:
    // The command table's entries: each command's body, found by command id;
    // most are short lambdas written beside their registration.
    using TBody = std::function<void(TActionEval&, TQuarvelObj&, const TObjectPlace&)>;
    // kClearsError commands start by emptying LastError. kPlain ones leave earlier error text in
    // place unless they set one themselves.
    enum TFamily { kPlain, kClearsError };

    // The common frame of every object command: LastError cleared for the
    // families that clear it, the object looked up, and whatever the body
    // throws caught so that the script goes on.
    void Add(TActionEngine& engine, int id, TFamily family, TBody body);

    TQuarvelObj* Lookup(TActionEval& run, TObjectPlace& place) const;
    bool OnScreen(const TObjectPlace& place) const;

    void ShowHide(TQuarvelObj& object, const TObjectPlace& place, bool visible,
                  const std::string& effect, const std::string& speed);
    void Place(TActionEval& run, TQuarvelObj& object, const TObjectPlace& place, bool move);
    void GetInfo(TActionEval& run);
    std::string InfoValue(TInfoItem item, TQuarvelObj& object, const TObjectPlace& place) const;
    void Focus(TQuarvelObj& object, const TObjectPlace& place);
    void Refresh(TQuarvelObj& object);
    std::string Handle(TQuarvelObj& object) const;
    // After a change of look: shown again at once where it shows.
    void ShowNewLook(TQuarvelObj& object, const TObjectPlace& place);
    void SetFill(TActionEval& run, TQuarvelObj& object);
    void SetLine(TActionEval& run, TQuarvelObj& object);
    void SetFont(TActionEval& run, TQuarvelObj& object);
    void SetCaption(TActionEval& run, TQuarvelObj& object);
    void SetFileName(TActionEval& run, TQuarvelObj& object);
    void ToFrontOrBack(TQuarvelObj& object, bool front);

    IObjectCommandHost& Host;
};

void TObjectCommands::Add(TActionEngine& engine, int id, TFamily family, TBody body) {
    // Every handler holds the helpers alive for as long as the engine keeps it.
    engine.SetHandler(
        id, [this, self = shared_from_this(), family, body = std::move(body)](TActionEval& run) {
            // Clearing comes before the lookup, so a missing object leaves exactly the not-found
            // text.
            if (family == kClearsError)
                run.Vars().SetLastErrorText("");
            TObjectPlace place;
            TQuarvelObj* object = Lookup(run, place);
            if (!object)
                return;
            try {
                // A thrown std::exception is swallowed without touching LastError; exceptions of
                // other types are not caught here.
                body(run, *object, place);
            } catch (const std::exception&) {
                // An object that failed at its task leaves the script running.
            }
        });
}

TQuarvelObj* TObjectCommands::Lookup(TActionEval& run, TObjectPlace& place) const {
    const std::string& name = run.Param(1);
    // An empty name is never passed to the host and reports as missing, with the text "\"\"||This
    // object does not exist.".
    TQuarvelObj* object = name.empty() ? nullptr : Host.FindObject(name, place);
    if (!object) {
        run.Vars().SetLastErrorText(NoSuchObjectText(name));
        return nullptr;
    }
    // The host may leave Surface empty; SurfaceOf then fills it from the object.
    if (!place.Surface)
        place.Surface = SurfaceOf(object);
    return object;
}

// Objects of custom windows, of the current page and of the master page
// behind it are on screen; the surfaces of other pages are hidden.
bool TObjectCommands::OnScreen(const TObjectPlace& place) const {
    // A floating place counts as on screen whenever it has a surface; otherwise the surface's own
    // visibility decides.
    return place.Surface && (place.Floating || place.Surface->isVisible());
}

// ---------------------------------------------------------------------------
// Showing, hiding and placing

void TObjectCommands::ShowHide(TQuarvelObj& object, const TObjectPlace& place, bool visible,
                               const std::string& effect, const std::string& speed) {
    // Show and hide leave timers untouched, including their visible state.
    if (object.ObjType() == kObjTypeTimer)
        return;
    if (!OnScreen(place)) {
        // Off screen, only the state changes; nothing is grabbed or drawn.
        object.SetVisibleState(visible);
        return;
    }
    QWidget* surface = place.Surface;
    // The object's rectangle is clipped to the surface, so only its visible part takes part. A
    // fully clipped object is never animated.
    const QRect rect = object.PageRect() & surface->rect();
    const bool animated =
        !effect.empty() && !SameTextLocale(Trim(effect), "None") && !rect.isEmpty();
    // The window above the surface holds everything drawn over it (the
    // master page lies below the current page's objects).
    QWidget* top = surface->window();
    const QRect onTop(surface->mapTo(top, rect.topLeft()), rect.size());
    QImage before;
    // The before and after images are grabbed from the top-level window over the clipped
    // rectangle, so objects drawn over this one appear in both pictures.
    if (animated)
        before = top->grab(onTop).toImage();
    // The state must change between the two grabs, so that the second grab shows the result the
    // transition ends on. Without an effect, the rectangle is repainted at once instead.
    object.SetVisibleState(visible);
    if (animated)
        Host.PlayTransition(surface, rect, effect, speed, before, top->grab(onTop).toImage());
    else
        DrawChangeAtOnce(surface, rect);
}

void TObjectCommands::ShowNewLook(TQuarvelObj& object, const TObjectPlace& place) {
    // Goes through ShowHide with no effect, which for a visible object on screen means an
    // immediate repaint of its clipped rectangle. Hidden or off-screen objects are skipped.
    if (object.VisibleState() && OnScreen(place))
        ShowHide(object, place, true, {}, {});
}

void TObjectCommands::Place(TActionEval& run, TQuarvelObj& object, const TObjectPlace& place,
                            bool move) {
    if (object.ObjType() == kObjTypeTimer)
        return;
    // Both values read as 0 when not numbers. They are x and y for a move, and width and height
    // for a size.
    int a = WholeParam(run.Param(2));
    int b = WholeParam(run.Param(3));
    if (move) {
        // Page objects are placed relative to the page area; members of
        // groups and containers, and objects of custom windows, as given.
        if (!place.Floating && object.parentWidget() == place.Surface) {
            // The page origin is added in long long and clamped to the int range, so a huge script
            // value cannot overflow. For example, x 100 with origin x 20 becomes 120.
            const QPoint origin = Host.PageOrigin(place.Surface);
            a = int(std::clamp<long long>((long long)a + origin.x(), INT32_MIN, INT32_MAX));
            b = int(std::clamp<long long>((long long)b + origin.y(), INT32_MIN, INT32_MAX));
        }
        // Whatever their source, positions end up within plus or minus kMaxCoordinate, that is
        // 1048576.
        a = std::clamp(a, -kMaxCoordinate, kMaxCoordinate);
        b = std::clamp(b, -kMaxCoordinate, kMaxCoordinate);
    } else {
        // A negative size is refused with an error, and the object stays as it is. Sizes that are
        // too large are only capped.
        if (a < 0 || b < 0) {
            run.Vars().SetLastErrorText("The size of an object cannot be negative.");
            return;
        }
        a = std::min(a, kMaxCoordinate);
        b = std::min(b, kMaxCoordinate);
    }
    if (auto* line = qobject_cast<TQuarvelLine*>(&object)) {
        QPoint p1 = line->Start(), p2 = line->End();
        const QRect box = LineBox(*line);
        if (move) {
            // A move shifts both points by the distance from the box's corner to the target. For
            // example, points (10,50) and (40,20) with box corner (10,20), moved to (0,0), become
            // (0,30) and (30,0).
            const QPoint by = QPoint(a, b) - box.topLeft();
            line->SetPoints(p1 + by, p2 + by);
        } else {
            // The line keeps its direction across its new box.
            const bool leftToRight = p1.x() <= p2.x(), downwards = p1.y() <= p2.y();
            const int l = box.left(), t = box.top();
            // For the same line, leftToRight is true and downwards is false, so sizing to 60 by 40
            // gives (10,60) and (70,20). The start stays at the lower left, and the box's top-left
            // corner does not move.
            p1 = QPoint(leftToRight ? l : l + a, downwards ? t : t + b);
            p2 = QPoint(leftToRight ? l + a : l, downwards ? t + b : t);
            line->SetPoints(p1, p2);
        }
    } else if (move) {
        // Other objects use the widget's own move and resize, in their parent's coordinates.
        object.move(a, b);
    } else {
        object.resize(a, b);
    }
    // Qt repaints the old and the new place together at the next paint.
    object.NotifyPlaced();
}

void TObjectCommands::ToFrontOrBack(TQuarvelObj& object, bool front) {
    // Raising and lowering reorder the parent's children, which is the
    // order objects are sent messages in.
    if (front) {
        // raise puts the object last among its siblings, so it is drawn over them.
        object.raise();
    } else {
        object.lower();
        // The master page's surface shown behind a page stays behind all.
        if (QWidget* parent = object.parentWidget())
            for (QObject* child : parent->children())
                if (auto* widget = qobject_cast<QWidget*>(child))
                    if (!qobject_cast<TQuarvelObj*>(widget) && widget != &object)
                        widget->lower();
    }
    // Hidden objects are not asked to repaint.
    if (object.isVisible())
        object.update();
}

// ---------------------------------------------------------------------------
// Information

void TObjectCommands::GetInfo(TActionEval& run) {
    // The item name is matched before the object is looked up, so a bad item name is reported even
    // for an unknown object, and the object is then not searched at all.
    const std::string item(Trim(run.Param(2)));
    std::optional<TInfoItem> found;
    for (size_t i = 0; i < kInfoItems.size() && !found; ++i)
        if (SameTextLocale(kInfoItems[i], item))
            found = TInfoItem(i);
    if (!found) {
        // The text keeps the parameter untrimmed and uses the same "||" separator as the not-found
        // text.
        run.Vars().SetLastErrorText(run.Param(2) + "||This is not a valid object info type.");
        return;
    }
    // GetObjectInfo is registered without Add, so LastError is not cleared first and the lookup
    // happens only here. The result goes to the variable named by parameter 3.
    TObjectPlace place;
    TQuarvelObj* object = Lookup(run, place);
    if (!object)
        return;
    run.Vars().SetVariable(run.Param(3), InfoValue(*found, *object, place));
}

std::string TObjectCommands::InfoValue(TInfoItem item, TQuarvelObj& object,
                                       const TObjectPlace& place) const {
    // Left, Top, Width and Height all come from PlacementOf, so a line reports its end-point span
    // and any other object its widget geometry in the parent.
    const QRect placed = PlacementOf(object);
    const TObjectType type = object.ObjType();
    switch (item) {
    case kInfoVisible:
        // A timer keeps its visible setting but never has a window on screen.
        return TrueFalse(type != kObjTypeTimer && object.VisibleState());
    case kInfoEnabled:
        return TrueFalse(object.EnabledState());
    case kInfoLeft:
        return std::to_string(placed.x());
    case kInfoTop:
        return std::to_string(placed.y());
    case kInfoWidth:
        return std::to_string(placed.width());
    case kInfoHeight:
        return std::to_string(placed.height());
    case kInfoFileName:
        // The kinds are tried in this order, and the first match answers. Linked articles are not
        // among them, and objects of no listed kind give empty text.
        if (const auto* picture = qobject_cast<const TQuarvelPicture*>(&object))
            return picture->ImageFile;
        if (const auto* polygon = qobject_cast<const TQuarvelPolygon*>(&object))
            return polygon->ImageFile;
        if (IsArticle(object))
            return static_cast<const TBaseArticle&>(object).TextFile;
        if (const auto* browser = qobject_cast<const TQuarvelWebBrowser*>(&object))
            return browser->Address();
        if (const auto* player = qobject_cast<const TPlaceholderObj*>(&object))
            return player->FileName;
        if (const auto* button = qobject_cast<const TQuarvelPushBtn*>(&object))
            return button->ImageFileName();
        return {};
    case kInfoSelectedText:
        return object.SelectedText();
    case kInfoCursorPosition:
        if (const auto* edit = qobject_cast<const TQuarvelEditField*>(&object))
            return std::to_string(edit->CursorPosition());
        return {};
    case kInfoImageWidth:
    case kInfoImageHeight:
        // Only pictures know an image size; every other object gives empty text rather than 0.
        if (type == kObjTypePicture) {
            const auto& picture = static_cast<const TQuarvelPicture&>(object);
            return std::to_string(item == kInfoImageWidth ? picture.ImageWidth()
                                                          : picture.ImageHeight());
        }
        return {};
    case kInfoMediaLength: // the players cannot open files yet
        return "0";
    case kInfoCaption:
        // Lists answer with JoinedItems, the same text GetItem gives for ALL.
        if (const auto* edit = qobject_cast<const TQuarvelEditField*>(&object))
            return edit->EditText();
        if (const auto* list = qobject_cast<const TListObj*>(&object))
            return list->JoinedItems();
        if (type == kObjTypePushButton || type == kObjTypeText || type == kObjTypeCheckBox ||
            type == kObjTypeRadioButton)
            return object.Txt();
        return {};
    case kInfoAbsLeft:
    case kInfoAbsTop: { // on the surface, through any groups
        QPoint at = placed.topLeft();
        // Only a parent that lies inside the surface, such as a group, is mapped through. An
        // object placed straight on its surface, or one whose parent is outside it, reports its
        // placed position unchanged.
        if (QWidget* parent = object.parentWidget(); parent && place.Surface &&
                                                     parent != place.Surface &&
                                                     place.Surface->isAncestorOf(parent))
            at = parent->mapTo(place.Surface, at);
        return std::to_string(item == kInfoAbsLeft ? at.x() : at.y());
    }
    // Never a name in kInfoItems, so GetInfo cannot pass it; it only completes the switch.
    case kInfoItemCount:
        break;
    }
    return {};
}

// ---------------------------------------------------------------------------
// Focus, refresh, handles

void TObjectCommands::Focus(TQuarvelObj& object, const TObjectPlace& place) {
    // The surface's window is activated first, even when the object itself then cannot take the
    // focus.
    Host.Activate(place.Surface);
    if (!object.VisibleState() || object.ObjType() == kObjTypeTimer)
        return;
    // Objects with an inner control pass the focus to it; others take it
    // only with a tab stop (shapes never have one).
    if (object.focusProxy() || (object.focusPolicy() & Qt::TabFocus))
        object.setFocus(Qt::OtherFocusReason);
}

void TObjectCommands::Refresh(TQuarvelObj& object) {
    // List, combo, entry and rectangle objects are just repainted. Text objects are given their
    // own text again before the repaint, articles reload, and all other kinds reload their
    // contents.
    switch (object.ObjType()) {
    case kObjTypeListBox:
    case kObjTypeComboBox:
    case kObjTypeEntryField:
    case kObjTypeRectangle:
        object.update();
        return;
    case kObjTypeText:
        object.SetTxt(object.Txt());
        object.update();
        return;
    case kObjTypeArticle:
    case kObjTypeLinkedArticle:
        static_cast<TBaseArticle&>(object).Reload();
        return;
    default:
        object.ReloadContents();
    }
}

std::string TObjectCommands::Handle(TQuarvelObj& object) const {
    // Answers with decimal text: 0 for timers, the window id of the inner control for objects that
    // have one, and the object's own window id for everything else.
    switch (object.ObjType()) {
    case kObjTypeTimer:
        return "0";
    case kObjTypeListBox:
    case kObjTypeComboBox:
    case kObjTypeEntryField:
    case kObjTypeMediaPlayer:
    case kObjTypeFlash:
    case kObjTypeWebBrowser:
    case kObjTypeArticle:
    case kObjTypeLinkedArticle: {
        // The control inside; an article's exists while its page shows.
        QWidget* inner = IsAnyArticle(object) ? static_cast<TBaseArticle&>(object).Article()
                                              : object.focusProxy();
        // Asking Qt for a winId gives the widget a native window if it had none. A missing inner
        // control answers "0".
        return inner ? std::to_string(static_cast<unsigned long long>(inner->winId())) : "0";
    }
    default:
        return std::to_string(static_cast<unsigned long long>(object.winId()));
    }
}

// ---------------------------------------------------------------------------
// Appearance

void TObjectCommands::SetFill(TActionEval& run, TQuarvelObj& object) {
    // Each of the three parts changes only when its parameter is valid, so empty text leaves
    // colour, pattern or transparency as it was.
    if (const std::optional<int32_t> colour = ColorParam(run.Param(2)))
        object.SetFillColor(ColorFromRef(*colour));
    // The style accepts Solid, Hollow, or a pattern number from kFillSolid to kFillLastHatch.
    const std::string_view style = Trim(run.Param(3));
    if (SameTextLocale(style, "Solid"))
        object.SetFillPattern(kFillSolid);
    else if (SameTextLocale(style, "Hollow"))
        object.SetFillPattern(kFillHollow);
    else if (const std::optional<int> pattern = WholeParamIf(style);
             pattern && *pattern >= kFillSolid && *pattern <= kFillLastHatch)
        object.SetFillPattern(*pattern);
    const std::string_view transparent = Trim(run.Param(4));
    // Only recognised true or false words change transparency.
    if (IsTrueWord(transparent))
        object.SetTransparent(true);
    else if (IsFalseWord(transparent))
        object.SetTransparent(false);
}

void TObjectCommands::SetLine(TActionEval& run, TQuarvelObj& object) {
    if (const std::optional<int32_t> colour = ColorParam(run.Param(2)))
        object.SetLineColor(ColorFromRef(*colour));
    // Widths from 0 to kMaxLineWidth are taken; anything else keeps the old width.
    if (const std::optional<int> width = WholeParamIf(run.Param(3));
        width && *width >= 0 && *width <= kMaxLineWidth)
        object.SetLineWidth(*width);
    // The style is stored before the dash check below, which reads the object's current style. A
    // dashed line is therefore forced to width 1 even when this command asked for more: width 5
    // with a dash style ends at 1.
    if (const std::optional<int> style = WholeParamIf(run.Param(4));
        style && *style >= qvpsSolid && *style <= qvpsSunken)
        object.SetLineStyle(*style);
    // Dashed and dotted lines are drawn one pixel wide.
    if (object.LineStyle() >= qvpsDash && object.LineStyle() <= qvpsDashDotDot)
        object.SetLineWidth(1);
}

void TObjectCommands::SetFont(TActionEval& run, TQuarvelObj& object) {
    TQuarvelObj::TFontChange change;
    if (const std::optional<int32_t> colour = ColorParam(run.Param(2)))
        change.Color = ColorFromRef(*colour);
    const std::string& name = run.Param(3);
    const int size = WholeParam(run.Param(4));
    const std::string& style = run.Param(5);
    // The charset is parameter 6 and may be left out entirely.
    const std::string& charset = run.ParamCount() >= 6 ? run.Param(6) : std::string();
    // Name, size, style and charset go into the change together, and only when at least one of
    // them is given; a command with only a colour fills in nothing but the colour. A size below 1
    // is still passed along when a name, style or charset is given.
    if (!name.empty() || !style.empty() || !charset.empty() || size >= 1) {
        change.Name = name;
        change.Size = size;
        change.Style = FontStyleParam(style);
        // The charset is filled in only when given, because CharsetParam would turn empty text
        // into 1.
        if (!charset.empty())
            change.Charset = CharsetParam(charset);
    }
    object.ChangeFont(change);
    // An article takes the font over its own text's and shows it anew.
    if (IsAnyArticle(object))
        static_cast<TBaseArticle&>(object).UseOwnFont();
}

void TObjectCommands::SetCaption(TActionEval& run, TQuarvelObj& object) {
    const std::string& text = run.Param(2);
    if (auto* edit = qobject_cast<TQuarvelEditField*>(&object)) {
        edit->SetEditText(text);
        return;
    }
    if (auto* list = qobject_cast<TListObj*>(&object)) {
        // A list's caption is its whole item list. The text is split at bars only, unlike AddItem
        // with ALL, which also splits at line breaks.
        list->ReplaceItems(SplitBars(text));
        return;
    }
    switch (object.ObjType()) {
    case kObjTypeText:
    case kObjTypePushButton:
    case kObjTypeCheckBox:
    case kObjTypeRadioButton:
        object.SetTxt(text);
        object.update();
        return;
    default:
        run.Vars().SetLastErrorText("Object does not have a caption.");
    }
}

void TObjectCommands::SetFileName(TActionEval& run, TQuarvelObj& object) {
    const std::string& file = run.Param(2);
    if (IsAnyArticle(object)) {
        // Articles take the text file name directly. For other objects, SetFileName reports
        // whether they have a file at all.
        static_cast<TBaseArticle&>(object).SetTextFile(file);
        return;
    }
    if (!object.SetFileName(file))
        run.Vars().SetLastErrorText("Object does not have a file name.");
}

// ---------------------------------------------------------------------------
// The table

void TObjectCommands::Register(TActionEngine& engine) {
    // Show and hide share one body, with parameters 2 and 3 as the effect and its speed. Like
    // enable and disable, they are kPlain, so an earlier LastError survives them.
    for (const bool show : {true, false})
        Add(engine, show ? kCmdShowObject : kCmdHideObject, kPlain,
            [this, show](TActionEval& run, TQuarvelObj& object, const TObjectPlace& place) {
                ShowHide(object, place, show, run.Param(2), run.Param(3));
            });
    for (const bool enable : {true, false})
        Add(engine, enable ? kCmdEnableObject : kCmdDisableObject, kPlain,
            [enable](TActionEval&, TQuarvelObj& object, const TObjectPlace&) {
                object.SetEnabledState(enable);
                object.update();
            });
    // Registered directly because GetInfo does its own lookup after checking the item name. It
    // catches std::exception just as Add's frame does.
    engine.SetHandler(kCmdGetObjectInfo, [this, self = shared_from_this()](TActionEval& run) {
        try {
            GetInfo(run);
        } catch (const std::exception&) {
        }
    });
    for (const bool move : {true, false})
        Add(engine, move ? kCmdMoveObject : kCmdSizeObject, kPlain,
            [this, move](TActionEval& run, TQuarvelObj& object, const TObjectPlace& place) {
                Place(run, object, place, move);
            });

    using TLook = void (TObjectCommands::*)(TActionEval&, TQuarvelObj&);
    // All five are member functions called through a pointer, and each is followed by ShowNewLook.
    const std::pair<int, TLook> looks[] = {
        {kCmdSetObjectFill, &TObjectCommands::SetFill},
        {kCmdSetObjectLine, &TObjectCommands::SetLine},
        {kCmdSetObjectFont, &TObjectCommands::SetFont},
        {kCmdSetObjectCaption, &TObjectCommands::SetCaption},
        {kCmdSetObjectFileName, &TObjectCommands::SetFileName},
    };
    // The bindings are copied into named captures, so each handler keeps its own id and member
    // pointer after the loop ends.
    for (const auto& [id, change] : looks)
        Add(engine, id, kClearsError,
            [this, id = id, change = change](TActionEval& run, TQuarvelObj& object,
                                             const TObjectPlace& place) {
                (this->*change)(run, object);
                // An article redraws itself with its new font.
                if (!(id == kCmdSetObjectFont && IsAnyArticle(object)))
                    ShowNewLook(object, place);
            });

    Add(engine, kCmdObjectToFront, kClearsError,
        [this](TActionEval&, TQuarvelObj& object, const TObjectPlace&) {
            ToFrontOrBack(object, true);
        });
    Add(engine, kCmdObjectToBack, kClearsError,
        [this](TActionEval&, TQuarvelObj& object, const TObjectPlace&) {
            ToFrontOrBack(object, false);
        });
    Add(engine, kCmdFocusObject, kClearsError,
        [this](TActionEval&, TQuarvelObj& object, const TObjectPlace& place) {
            Focus(object, place);
        });
    Add(engine, kCmdRefreshObject, kClearsError,
        [this](TActionEval&, TQuarvelObj& object, const TObjectPlace&) { Refresh(object); });
    Add(engine, kCmdGetObjectHandle, kClearsError,
        [this](TActionEval& run, TQuarvelObj& object, const TObjectPlace&) {
            // Parameter 2 names the variable that receives the handle text.
            run.Vars().SetVariable(run.Param(2), Handle(object));
        });

    Add(engine, kCmdGIFPlay, kClearsError,
        [](TActionEval& run, TQuarvelObj& object, const TObjectPlace&) {
            // Commands sent to an object of the wrong kind do nothing and set no error.
            if (auto* animator = qobject_cast<TQuarvelAnimator*>(&object))
                animator->Play(WholeParam(run.Param(2)));
        });
    Add(engine, kCmdGIFStop, kClearsError,
        [](TActionEval&, TQuarvelObj& object, const TObjectPlace&) {
            if (auto* animator = qobject_cast<TQuarvelAnimator*>(&object))
                animator->Stop();
        });
    Add(engine, kCmdTimerStart, kClearsError,
        [](TActionEval& run, TQuarvelObj& object, const TObjectPlace&) {
            // WholeParam gives 0 for text that is not a number, so such text starts the timer at
            // 0.
            if (auto* timer = qobject_cast<TQuarvelTimer*>(&object))
                timer->StartAt(WholeParam(run.Param(2)));
        });
    Add(engine, kCmdTimerStop, kClearsError,
        [](TActionEval&, TQuarvelObj& object, const TObjectPlace&) {
            if (auto* timer = qobject_cast<TQuarvelTimer*>(&object))
                timer->StopAndReport();
        });

    // Every list command is wrapped the same way. The cast admits list boxes and combo boxes, and
    // other objects ignore the command.
    for (const auto& [id, handler] : ListCommandHandlers())
        Add(engine, id, kClearsError,
            [handler = handler](TActionEval& run, TQuarvelObj& object, const TObjectPlace&) {
                if (auto* list = qobject_cast<TListObj*>(&object))
                    handler(run, *list);
            });

    for (const bool minimum : {true, false})
        Add(engine, minimum ? kCmdTrackBarSetMin : kCmdTrackBarSetMax, kClearsError,
            [minimum](TActionEval& run, TQuarvelObj& object, const TObjectPlace&) {
                // Minimum and maximum share one body. Text that is not a number sets the bound to
                // 0.
                auto* bar = qobject_cast<TQuarvelTrackBar*>(&object);
                if (!bar)
                    return;
                const int value = WholeParam(run.Param(2));
                if (minimum)
                    bar->SetMinimum(value);
                else
                    bar->SetMaximum(value);
            });

    Add(engine, kCmdArticleJumpTo, kClearsError,
        [this](TActionEval& run, TQuarvelObj& object, const TObjectPlace& place) {
            // Only plain articles jump; linked articles ignore the command.
            if (!IsArticle(object))
                return;
            // An article off screen has its page shown first, since its inner control exists only
            // while that page shows.
            if (!OnScreen(place))
                Host.ShowPageOf(run, place.Surface);
            object.JumpToBookmark(run.Param(2));
        });
    Add(engine, kCmdPictureMagnify, kClearsError,
        [](TActionEval& run, TQuarvelObj& object, const TObjectPlace&) {
            // The zoom factor is passed as read, which is 0 for text that is not a number.
            if (object.ObjType() == kObjTypePicture)
                static_cast<TQuarvelPicture&>(object).SetZoomFactor(WholeParam(run.Param(2)));
        });

    // The players' own commands go to the player of their family.
    const std::pair<std::array<int, 15>, TObjectType> players[] = {
        {{kCmdMediaPlayerPlay, kCmdMediaPlayerStop, kCmdMediaPlayerPause, kCmdMediaPlayerRewind},
         kObjTypeMediaPlayer},
        {{kCmdBrowserGoTo, kCmdBrowserBack, kCmdBrowserForward, kCmdBrowserHome, kCmdBrowserSearch,
          kCmdBrowserPrint, kCmdBrowserStop, kCmdBrowserExport, kCmdBrowserFind,
          kCmdBrowserLoadFromStr, kCmdBrowserExecScript, kCmdBrowserGetElement,
          kCmdBrowserSetElement},
         kObjTypeWebBrowser},
        {{kCmdFlashPlay, kCmdFlashPause, kCmdFlashStop, kCmdFlashRewind, kCmdFlashGotoFrame,
          kCmdFlashForward, kCmdFlashBack, kCmdFlashGetVar, kCmdFlashSetVar},
         kObjTypeFlash},
    };
    // Each family's list is a fixed array of 15 ids. Families with fewer commands are padded with
    // 0, which the check below skips.
    for (const auto& [ids, type] : players)
        for (const int id : ids) {
            if (id == 0)
                continue;
            Add(engine, id, kClearsError,
                [id, type = type](TActionEval& run, TQuarvelObj& object, const TObjectPlace&) {
                    auto* player = qobject_cast<TPlaceholderObj*>(&object);
                    // The type test keeps a command of one family off a player of another, since
                    // all three families are reached through TPlaceholderObj.
                    if (!player || object.ObjType() != type)
                        return;
                    std::vector<std::string> params;
                    // Every parameter after the object name is forwarded in order; with none, the
                    // list is empty.
                    for (int i = 2; i <= run.ParamCount(); ++i)
                        params.push_back(run.Param(i));
                    player->PlayerCommand(id, params);
                });
        }
}

} // namespace

void DrawChangeAtOnce(QWidget* surface, QRect rect) {
    // repaint draws at once instead of waiting for the next event loop pass. A null surface or an
    // empty rectangle draws nothing.
    if (surface && !rect.isEmpty())
        surface->repaint(rect);
}

std::string NoSuchObjectText(std::string_view name) {
    // For example, Pic1 gives "\"Pic1\"||This object does not exist.", with "||" between the
    // subject and the message, as in the other error texts.
    return "\"" + std::string(name) + "\"||This object does not exist.";
}

void RegisterObjectCommands(TActionEngine& engine, IObjectCommandHost& host) {
    // The temporary shared_ptr is released on return. From then on, the copies held by the
    // registered handlers keep the object alive.
    std::make_shared<TObjectCommands>(host)->Register(engine);
}

} // namespace qv
