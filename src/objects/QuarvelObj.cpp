/*
 * Implements the common base of page objects and the context that ties them to variables and to
 * the action engine. An object binds to a variable name, or watches text that contains '['
 * references. Broadcast sends each such object a kOmVarChanged event, and event() routes it to
 * VarChanged or TextVarChanged. Keys from the page definition are applied through static property
 * tables, and the font keys are gathered and then applied together by ApplyFont. After kOmInit,
 * each burst of moves and resizes queues one NotifyPlaced, which asks every object on the same
 * surface to repaint where the object was and where it now is.
 */
#include "objects/QuarvelObj.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "imaging/PictureCache.h"
#include "objects/containers/Containers.h"
#include "platform/qt/FontSubstitutes.h"
#include "script/ActionEval.h"
#include "script/Numbers.h"
#include "script/Vars.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>
#include <algorithm>
#include <exception>

namespace qv {

// ---------------------------------------------------------------------------
// The context

std::string TObjectContext::GetVariable(const std::string& name) const {
    // Without a variable store, every read yields the empty string.
    return Vars ? Vars->GetVariable(name) : std::string();
}

void TObjectContext::SetVariable(const std::string& name, const std::string& value) {
    if (Vars)
        Vars->SetVariable(name, value);
}

std::string TObjectContext::Substitute(const std::string& text) const {
    // Text with no '[' refers to no variable, so it is returned as it is and the store is not
    // called.
    if (!Vars || text.find('[') == std::string::npos)
        return text;
    return Vars->SubstituteVariables(text);
}

// Errors are recorded as the store's last-error text; with no store they are dropped.
void TObjectContext::ReportError(const std::string& text) {
    if (Vars)
        Vars->SetLastErrorText(text);
}

void TObjectContext::RunAction(const std::string& script, uint8_t flags, uint8_t kind, int objType,
                               const std::string& name) {
    if (!Engine || script.empty())
        return;
    // An exception thrown by the engine is caught here and shown by the window when there is one,
    // otherwise dropped, so it never reaches the caller.
    try {
        Engine->RunAction(script, flags, kind, objType, name);
    } catch (const std::exception& e) {
        if (Window)
            Window->ShowError(e.what());
    }
}

void TObjectContext::Bind(TQuarvelObj* object, const std::string& varName) {
    // Names are keyed upper-cased, so Broadcast and BoundTo must be given the upper-cased
    // bracketed name. An empty name binds nothing.
    if (!varName.empty())
        Bound[AnsiUpperCase(varName)].push_back(object);
}

void TObjectContext::Unbind(TQuarvelObj* object, const std::string& varName) {
    auto it = Bound.find(AnsiUpperCase(varName));
    if (it == Bound.end())
        return;
    std::erase(it->second, object);
    // A name with no objects left is removed, so BoundCount and lookups never meet an empty list.
    if (it->second.empty())
        Bound.erase(it);
}

void TObjectContext::Watch(TQuarvelObj* object, bool watching) {
    // Removing first keeps each object in Watchers at most once, and a false call becomes a plain
    // removal.
    std::erase(Watchers, object);
    if (watching)
        Watchers.push_back(object);
}

void TObjectContext::Broadcast(const std::string& bracketedName, const std::string& value) {
    // Copies: an object may bind or unbind others while it takes the value.
    std::vector<TQuarvelObj*> targets;
    if (auto it = Bound.find(bracketedName); it != Bound.end())
        targets = it->second;
    // Every watcher is added after the bound objects, unless it is already among them.
    for (TQuarvelObj* watcher : Watchers)
        if (std::find(targets.begin(), targets.end(), watcher) == targets.end())
            targets.push_back(watcher);
    for (TQuarvelObj* object : targets) {
        // One event per object, sent synchronously. Each object's event() decides whether the name
        // concerns its own variable, its watched text, or neither.
        TObjMessageEvent event(kOmVarChanged, bracketedName, value);
        QCoreApplication::sendEvent(object, &event);
    }
}

std::vector<TQuarvelObj*> TObjectContext::BoundTo(const std::string& bracketedName) const {
    auto it = Bound.find(bracketedName);
    // Returns a copy of the list, or an empty one for an unknown name.
    return it == Bound.end() ? std::vector<TQuarvelObj*>() : it->second;
}

// Counts bindings, not distinct objects: it is the sum of the sizes of every name's list.
size_t TObjectContext::BoundCount() const {
    size_t count = 0;
    for (const auto& [name, objects] : Bound)
        count += objects.size();
    return count;
}

// ---------------------------------------------------------------------------
// Helpers

const TObjMessageEvent& TObjMessageEvent::Of(QEvent* event) {
    // Any event that is not a TObjMessageEvent yields this shared empty message, so readers can
    // use its fields without a null check.
    static const TObjMessageEvent kEmpty(0);
    auto* message = dynamic_cast<TObjMessageEvent*>(event);
    return message ? *message : kEmpty;
}

QColor ColorFromRef(int32_t value) {
    // System colours carry 0xFF in the high byte, or 0x80 as older
    // definitions write them (-2147483633 is the button face).
    const uint32_t high = static_cast<uint32_t>(value) >> 24;
    if (high == 0xFF || high == 0x80) {
        // System colours: the entries the platform's palette has.
        const QPalette palette = QApplication::palette();
        // Only the low byte chooses the system colour; entries the palette lacks get fixed
        // colours.
        switch (value & 0xFF) {
        case kSysColorMenu:
        case kSysColorMenuBar:
            return palette.color(QPalette::Window);
        case kSysColorWindow:
            return palette.color(QPalette::Base);
        case kSysColorWindowFrame:
        case kSysColorDarkShadow3D:
            return palette.color(QPalette::Shadow);
        case kSysColorMenuText:
        case kSysColorWindowText:
        case kSysColorButtonText:
            return palette.color(QPalette::WindowText);
        case kSysColorHighlight:
        case kSysColorMenuHighlight:
            return palette.color(QPalette::Highlight);
        case kSysColorHighlightText:
            return palette.color(QPalette::HighlightedText);
        case kSysColorButtonShadow:
            return palette.color(QPalette::Dark);
        case kSysColorGrayText:
            return QColor(0x80, 0x80, 0x80);
        case kSysColorButtonHighlight:
            return Qt::white;
        case kSysColorLight3D:
            return palette.color(QPalette::Midlight);
        case kSysColorTooltipText:
            return palette.color(QPalette::ToolTipText);
        case kSysColorTooltipBackground:
            return palette.color(QPalette::ToolTipBase);
        case kSysColorHotTrack:
            return palette.color(QPalette::Link);
        default: // kSysColorButtonFace and the rest
            return palette.color(QPalette::Button);
        }
    }
    // Other values hold red in the low byte. For example, 0x00336699 gives red 0x99, green 0x66
    // and blue 0x33, and the high byte is ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace {

// Eight rows per pattern, top first; a set bit is a light pixel, the most
// significant bit the leftmost.
constexpr uint8_t kHatch[47][8] = {
    {0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd},
    {0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55},
    {0x20, 0x04, 0x90, 0x01, 0x04, 0x20, 0x88, 0x01},
    {0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff},
    {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55},
    {0xff, 0xfe, 0xff, 0xfe, 0xff, 0xfe, 0xff, 0xaa},
    {0x77, 0x77, 0x77, 0x88, 0xdd, 0xdd, 0xdd, 0x22},
    {0xff, 0x80, 0x80, 0x80, 0xff, 0x08, 0x08, 0x08},
    {0x7e, 0xbd, 0xdb, 0xe7, 0xef, 0xdf, 0xbf, 0x7f},
    {0xe7, 0xe7, 0xe7, 0xc3, 0xdb, 0xdb, 0xbd, 0x7e},
    {0xff, 0xff, 0xff, 0xe7, 0xe7, 0xff, 0xff, 0xff},
    {0xfe, 0x80, 0xbc, 0xb4, 0xa4, 0xbc, 0x80, 0x00},
    {0xdd, 0xaa, 0x77, 0xff, 0xff, 0xdd, 0xaa, 0x77},
    {0xe7, 0xdb, 0xbd, 0x7e, 0x7e, 0xbd, 0xdb, 0xe7},
    {0x1f, 0x5f, 0x5f, 0x1f, 0xf1, 0xf1, 0xf1, 0xf1},
    {0xff, 0xff, 0xff, 0xef, 0xd7, 0xbb, 0xff, 0xff},
    {0xbc, 0x38, 0xf1, 0xe3, 0xc7, 0x8f, 0x1c, 0x3d},
    {0xf7, 0xf7, 0xf7, 0xef, 0x1c, 0xfb, 0xf7, 0xf7},
    {0xbd, 0x3c, 0xc3, 0xdb, 0xdb, 0xc3, 0x3c, 0xbd},
    {0xff, 0x40, 0x9f, 0xc0, 0x77, 0x18, 0xcf, 0x10},
    {0x7c, 0xc6, 0xba, 0xaa, 0xba, 0xc6, 0x7d, 0x03},
    {0xff, 0xc7, 0xbb, 0xbb, 0x01, 0x45, 0x01, 0xbb},
    {0xff, 0xc0, 0x81, 0xc0, 0xff, 0x18, 0x0c, 0x18},
    {0x7c, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0x7d, 0x03},
    {0x3c, 0x3c, 0xc3, 0xc3, 0xc3, 0xc3, 0x3c, 0x3c},
    {0x7e, 0xbd, 0xdb, 0xdb, 0xdb, 0xdb, 0xbd, 0x7e},
    {0x7e, 0x99, 0xbd, 0xe7, 0xe7, 0xbd, 0x99, 0x7e},
    {0xff, 0x90, 0x88, 0x84, 0xff, 0x48, 0x88, 0x09},
    {0x6f, 0xb7, 0xdb, 0x6d, 0xb5, 0xdb, 0xe5, 0xfe},
    {0x00, 0xc3, 0xe7, 0x66, 0x66, 0xe7, 0xc3, 0x00},
    {0xff, 0xff, 0xd7, 0xef, 0xd7, 0xd7, 0xef, 0xff},
    {0xff, 0x81, 0xbf, 0xbf, 0xbf, 0xbf, 0xbf, 0xff},
    {0x00, 0x7f, 0x7f, 0x7f, 0x00, 0xf7, 0xf7, 0xf7},
    {0xdf, 0xaf, 0x77, 0xaf, 0xdf, 0xff, 0xff, 0xff},
    {0xfd, 0xda, 0xad, 0xdf, 0xfb, 0xb5, 0x5b, 0xbf},
    {0xff, 0xff, 0xef, 0xc7, 0x83, 0x83, 0x8b, 0xc7},
    {0xff, 0x01, 0x01, 0x79, 0x79, 0x79, 0x79, 0x01},
    {0x82, 0xbb, 0x28, 0xee, 0x82, 0xee, 0x28, 0xbb},
    {0x55, 0xfe, 0xbb, 0xd6, 0xef, 0xd6, 0xbb, 0xfe},
    {0x27, 0x27, 0xdf, 0x27, 0x27, 0xff, 0xff, 0xff},
    {0xff, 0x93, 0x01, 0x01, 0x01, 0x83, 0xc7, 0xef},
    {0x77, 0xbb, 0xdd, 0xee, 0xee, 0xdd, 0xbb, 0x77},
    {0x07, 0x83, 0xc1, 0xe0, 0xee, 0xdd, 0xbb, 0x77},
    {0x87, 0x1f, 0x3f, 0x01, 0x80, 0xfe, 0xf8, 0xe1},
    {0xfe, 0xfc, 0xf8, 0xf0, 0xe0, 0xc0, 0x80, 0x00},
    {0xff, 0x80, 0xbe, 0xa2, 0xba, 0x82, 0xfe, 0x00},
    {0x03, 0x79, 0x79, 0x79, 0x79, 0x01, 0x81, 0xff},
};

// Every style without a dash gives a solid line. PaintObject drops the pen entirely for the clear
// style.
Qt::PenStyle DashOf(uint8_t style) {
    switch (style) {
    case qvpsDash:
        return Qt::DashLine;
    case qvpsDot:
        return Qt::DotLine;
    case qvpsDashDot:
        return Qt::DashDotLine;
    case qvpsDashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

} // namespace

// Anchored children are placed in passes: top, bottom, left, right, then client. Each placed
// object takes its strip off the remaining area. With an area of (0,0,100x100), a top object 20
// high gets (0,0,100x20) and the area then starts at y=20. A bottom object 10 high then gets y=90,
// and the area ends at y=89. Objects with any other anchor are not moved.
void AlignObjects(const std::vector<TQuarvelObj*>& objects, QRect area) {
    for (int anchor : {kAnchorTop, kAnchorBottom, kAnchorLeft, kAnchorRight, kAnchorClient}) {
        for (TQuarvelObj* object : objects) {
            if (object->Anchor() != anchor)
                continue;
            QRect place = object->geometry();
            switch (anchor) {
            case kAnchorTop:
                place = QRect(area.left(), area.top(), area.width(), place.height());
                area.setTop(area.top() + place.height());
                break;
            case kAnchorBottom:
                place = QRect(area.left(), area.bottom() + 1 - place.height(), area.width(),
                              place.height());
                area.setBottom(area.bottom() - place.height());
                break;
            case kAnchorLeft:
                place = QRect(area.left(), area.top(), place.width(), area.height());
                area.setLeft(area.left() + place.width());
                break;
            case kAnchorRight:
                place = QRect(area.right() + 1 - place.width(), area.top(), place.width(),
                              area.height());
                area.setRight(area.right() - place.width());
                break;
            default:
                // Every client-anchored object gets the same remaining area, and the area itself
                // is not reduced.
                place = area;
                break;
            }
            object->setGeometry(place);
        }
    }
}

QImage HatchPattern(int pattern, QColor dark, bool transparent) {
    QImage image(8, 8, QImage::Format_ARGB32);
    // Patterns 2 to 48 index the 47 rows of kHatch from 0. Any other number returns the image
    // without drawing into it.
    if (pattern < 2 || pattern > 48)
        return image;
    const uint8_t* rows = kHatch[pattern - 2];
    // In transparent mode the light pixels are fully transparent, so only the dark bits paint.
    const QRgb light = transparent ? qRgba(0, 0, 0, 0) : qRgb(255, 255, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, (rows[y] >> (7 - x)) & 1 ? light : dark.rgb());
    return image;
}

bool ValueIsTrue(const std::string& value) {
    // Only the part before the first '+' is judged, so "Yes+1" reads as "Yes". With no '+', npos
    // keeps the whole string.
    return IsTrueWord(std::string_view(value).substr(0, value.find('+')));
}

// Only direct children are returned, in Qt's child order; nested objects are reached through their
// own parent.
std::vector<TQuarvelObj*> ObjectsOf(const QWidget* parent) {
    std::vector<TQuarvelObj*> objects;
    for (QObject* child : parent->children())
        if (auto* object = qobject_cast<TQuarvelObj*>(child))
            objects.push_back(object);
    return objects;
}

void SendObjectMessage(const QWidget* parent, int message, int param, QRect rect) {
    for (TQuarvelObj* object : ObjectsOf(parent)) {
        // Each object gets its own event, sent synchronously, carrying only the message number,
        // the param and the rectangle.
        TObjMessageEvent event(message, {}, {}, param, rect);
        QCoreApplication::sendEvent(object, &event);
    }
}

// Walks up past every enclosing page object to the first ancestor widget that is not one. Returns
// null for a null widget or when no such ancestor exists.
QWidget* SurfaceOf(const QWidget* widget) {
    QWidget* surface = widget ? widget->parentWidget() : nullptr;
    while (surface && qobject_cast<const TQuarvelObj*>(surface))
        surface = surface->parentWidget();
    return surface;
}

namespace {

// A page surface that changes size changes what lies in its visible area.
class TSurfaceWatch : public QObject {
public:
    // Parented to the surface so it is destroyed with it; the object name lets WatchSurfaceSize
    // find an existing watcher.
    explicit TSurfaceWatch(QWidget* surface) : QObject(surface) {
        setObjectName(QStringLiteral("qv_surface_watch"));
        surface->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            SendObjectMessage(static_cast<QWidget*>(watched), kOmPlaced);
        // Returning false lets the surface handle its own resize as usual.
        return false;
    }
};

} // namespace

void WatchSurfaceSize(QWidget* surface) {
    // Looking for the named direct child first keeps the surface at one watcher.
    if (surface && !surface->findChild<TSurfaceWatch*>(QStringLiteral("qv_surface_watch"),
                                                       Qt::FindDirectChildrenOnly))
        new TSurfaceWatch(surface);
}

// Searches depth-first. A repositor's own name is tested before its contents, the first match in
// child order wins, and names are compared with SameTextLocale.
TQuarvelObj* FindObjectIn(const QWidget* parent, std::string_view name) {
    for (TQuarvelObj* object : ObjectsOf(parent)) {
        if (SameTextLocale(object->Name(), name))
            return object;
        if (qobject_cast<TQuarvelRepositor*>(object))
            if (TQuarvelObj* inner = FindObjectIn(object, name))
                return inner;
    }
    return nullptr;
}

// Objects with a negative TabOrder sort after all others, and stable_sort keeps child order among
// equal values. With orders 2, -1, 1, the chain runs 1, 2, then the -1 object. Objects that are
// not Focusable are left out, and each link goes to the focus proxy when one is set.
void RebuildTabOrder(const QWidget* parent) {
    std::vector<TQuarvelObj*> objects = ObjectsOf(parent);
    std::stable_sort(objects.begin(), objects.end(), [](TQuarvelObj* a, TQuarvelObj* b) {
        const int ta = a->TabOrder() < 0 ? INT32_MAX : a->TabOrder();
        const int tb = b->TabOrder() < 0 ? INT32_MAX : b->TabOrder();
        return ta < tb;
    });
    QWidget* previous = nullptr;
    for (TQuarvelObj* object : objects) {
        if (!object->Focusable())
            continue;
        QWidget* focus = object->focusProxy() ? object->focusProxy() : object;
        if (previous)
            QWidget::setTabOrder(previous, focus);
        previous = focus;
    }
}

namespace {

template <class TMatch> TQuarvelObj* FindObjectIn(const QWidget* parent, const TMatch& match) {
    for (TQuarvelObj* object : ObjectsOf(parent)) {
        // Hidden or disabled objects are skipped together with their contents, so a hidden
        // repositor also hides its objects from shortcuts and access keys.
        if (!object->VisibleState() || !object->EnabledState())
            continue;
        if (match(*object))
            return object;
        if (qobject_cast<TQuarvelRepositor*>(object))
            if (TQuarvelObj* inner = FindObjectIn(object, match))
                return inner;
    }
    return nullptr;
}

} // namespace

TQuarvelObj* FindShortcutIn(const QWidget* parent, int value) {
    return FindObjectIn(parent, [value](const TQuarvelObj& o) { return o.HotKey() == value; });
}

TQuarvelObj* FindAccessKeyIn(const QWidget* parent, int key) {
    return FindObjectIn(parent, [key](const TQuarvelObj& o) { return o.AccessKey() == key; });
}

// ---------------------------------------------------------------------------
// TQuarvelObj

TQuarvelObj::TQuarvelObj(TObjectType objType, TObjectContext* context, QWidget* parent)
    : QWidget(parent), Type(objType), Ctx(context),
      FillC(QApplication::palette().color(QPalette::Button)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, false);
}

TQuarvelObj::~TQuarvelObj() {
    // Unbinding and unwatching keep the context's lists free of a pointer to this object once it
    // is gone.
    if (!Ctx)
        return;
    if (!BoundVar.empty())
        Ctx->Unbind(this, BoundVar);
    if (Watching)
        Ctx->Watch(this, false);
}

// The page rectangle of the object against the surface it lies on.
bool TQuarvelObj::InVisiblePageArea() const {
    const QWidget* surface = SurfaceOf(this);
    return surface && PageRect().intersects(surface->rect());
}

QRect TQuarvelObj::PageRect() const {
    const QWidget* surface = SurfaceOf(this);
    // Without a surface, the plain geometry in parent coordinates is used.
    return surface ? QRect(mapTo(surface, QPoint(0, 0)), size()) : geometry();
}

void TQuarvelObj::NotifyPlaced() {
    // Clearing the flag first lets the next move or resize queue another call. Nothing more
    // happens until kOmInit has made the object Live.
    PlacePending = false;
    if (!Live)
        return;
    QWidget* surface = SurfaceOf(this);
    // A hidden object counts as taking up no space, so hiding it repaints only the place where it
    // was.
    const QRect now = surface && isVisibleTo(surface) ? PageRect() : QRect();
    TObjMessageEvent placed(kOmPlaced);
    QCoreApplication::sendEvent(this, &placed);
    if (now == ShownRect || !surface)
        return;
    // The repaint covers both the old and the new place. Moving from (0,0,10x10) to (20,0,10x10)
    // gives their bounding rectangle (0,0,30x10), and an empty side adds nothing.
    const QRect dirty = ShownRect.isEmpty() ? now : now.isEmpty() ? ShownRect : now | ShownRect;
    ShownRect = now;
    // Param 1 tells each object on the surface to repaint only its share of the dirty rectangle,
    // as in kOmRefresh.
    SendObjectMessage(surface, kOmRefresh, 1, dirty);
}

void TQuarvelObj::SetName(const std::string& name) {
    ObjName = name;
    // The Qt object name holds the name converted from code page 1252 to UTF-8, while ObjName
    // keeps the bytes as given.
    setObjectName(QString::fromStdString(Cp1252ToUtf8(name)));
}

bool TQuarvelObj::ApplyKey(const TKeyValue& key) {
    // An empty value sets nothing: the default stays.
    if (key.Kind != kKeyMarker && key.Text.empty())
        return true;
    const TObjProperty* property = Properties().Find(key.Code);
    // Returning false tells the caller that this class has no key with that code.
    if (!property)
        return false;
    property->Apply(*this, key);
    return true;
}

// The keys of every object.
const TPropertyTable& TQuarvelObj::ClassProperties() {
    // Each entry pairs a setter that applies a key with a getter that renders the current value as
    // text. Widths and heights below 0 become 0, line styles are clamped to 0..7, and boolean keys
    // read back as Yes or No.
    static const TObjProperty kOwn[] = {
        SetterProperty<TQuarvelObj>(
            "X=", TPropertyKind::Integer,
            [](TQuarvelObj& o, const TKeyValue& v) { o.move(v.Int, o.y()); },
            [](const TQuarvelObj& o) { return std::to_string(o.x()); }),
        SetterProperty<TQuarvelObj>(
            "Y=", TPropertyKind::Integer,
            [](TQuarvelObj& o, const TKeyValue& v) { o.move(o.x(), v.Int); },
            [](const TQuarvelObj& o) { return std::to_string(o.y()); }),
        SetterProperty<TQuarvelObj>(
            "W=", TPropertyKind::Integer,
            [](TQuarvelObj& o, const TKeyValue& v) { o.resize(std::max(0, v.Int), o.height()); },
            [](const TQuarvelObj& o) { return std::to_string(o.width()); }),
        SetterProperty<TQuarvelObj>(
            "H=", TPropertyKind::Integer,
            [](TQuarvelObj& o, const TKeyValue& v) { o.resize(o.width(), std::max(0, v.Int)); },
            [](const TQuarvelObj& o) { return std::to_string(o.height()); }),
        SetterProperty<TQuarvelObj>(
            "NAME=", TPropertyKind::Text,
            [](TQuarvelObj& o, const TKeyValue& v) { o.SetName(v.Text); },
            [](const TQuarvelObj& o) { return o.ObjName; }),
        SetterProperty<TQuarvelObj>(
            "LINECOLOR=", TPropertyKind::Color,
            [](TQuarvelObj& o, const TKeyValue& v) { o.SetLineColor(ColorFromRef(v.Int)); },
            [](const TQuarvelObj& o) { return ColorRefText(o.LineC); }),
        SetterProperty<TQuarvelObj>(
            "LINEWIDTH=", TPropertyKind::Integer,
            [](TQuarvelObj& o, const TKeyValue& v) { o.SetLineWidth(v.Int); },
            [](const TQuarvelObj& o) { return std::to_string(o.LineW); }),
        SetterProperty<TQuarvelObj>(
            "LINESTYLE=", TPropertyKind::Integer,
            [](TQuarvelObj& o, const TKeyValue& v) {
                o.LineS = static_cast<uint8_t>(std::clamp(v.Int, 0, 7));
                o.LineChanged();
            },
            [](const TQuarvelObj& o) { return std::to_string(o.LineS); }),
        SetterProperty<TQuarvelObj>(
            "FILLCOLOR=", TPropertyKind::Color,
            [](TQuarvelObj& o, const TKeyValue& v) { o.SetFillColor(ColorFromRef(v.Int)); },
            [](const TQuarvelObj& o) { return ColorRefText(o.FillC); }),
        SetterProperty<TQuarvelObj>(
            "FILLPATTERN=", TPropertyKind::Integer,
            [](TQuarvelObj& o, const TKeyValue& v) { o.SetFillPattern(v.Int); },
            [](const TQuarvelObj& o) { return std::to_string(o.Pattern); }),
        SetterProperty<TQuarvelObj>(
            "FILLMODE=", TPropertyKind::Boolean,
            [](TQuarvelObj& o, const TKeyValue& v) { o.SetTransparent(v.Bool()); },
            [](const TQuarvelObj& o) { return std::string(o.TransparentFill ? "Yes" : "No"); }),
        SetterProperty<TQuarvelObj>(
            "VISIBLE=", TPropertyKind::Boolean,
            [](TQuarvelObj& o, const TKeyValue& v) { o.SetVisibleState(v.Bool()); },
            [](const TQuarvelObj& o) { return std::string(o.Visible ? "Yes" : "No"); }),
        SetterProperty<TQuarvelObj>(
            "ENABLED=", TPropertyKind::Boolean,
            [](TQuarvelObj& o, const TKeyValue& v) { o.SetEnabledState(v.Bool()); },
            [](const TQuarvelObj& o) { return std::string(o.Enabled ? "Yes" : "No"); }),
        IntField<&TQuarvelObj::TabPosition>("TABORDER="),
        IntField<&TQuarvelObj::AnchorMode, 0, 5>("ANCHOR="),
    };
    // Built once, on first use. It has no parent table, so it is the root that TQuarvelDragObj's
    // table chains to.
    static const TPropertyTable table(staticMetaObject, nullptr, {kOwn});
    return table;
}

// FONTSTYLE= keeps only the low four bits, so a value of 21 is stored as 5.
std::span<const TObjProperty> TQuarvelObj::FontProperties() {
    // Gathered here; ApplyFont() gives the object its font once all keys are read.
    static const TObjProperty kFont[] = {
        TextField<&TQuarvelObj::FontName>("FONT="),
        IntField<&TQuarvelObj::FontSize>("FONTSIZE="),
        SetterProperty<TQuarvelObj>(
            "FONTSTYLE=", TPropertyKind::Integer,
            [](TQuarvelObj& o, const TKeyValue& v) { o.FontStyle = v.Int & 0xF; },
            [](const TQuarvelObj& o) { return std::to_string(o.FontStyle); }),
        IntField<&TQuarvelObj::FontCharset>("FONTCHARSET="),
        SetterProperty<TQuarvelObj>(
            "TEXTCOLOR=", TPropertyKind::Color,
            [](TQuarvelObj& o, const TKeyValue& v) { o.TextColor = ColorFromRef(v.Int); },
            [](const TQuarvelObj& o) {
                // An unset text colour reads back as the empty string.
                return o.TextColor ? ColorRefText(*o.TextColor) : std::string();
            }),
    };
    return kFont;
}

std::span<const TObjProperty> TQuarvelObj::HintProperties() {
    static const TObjProperty kHint[] = {TextField<&TQuarvelObj::HintText>("HINT=")};
    return kHint;
}

std::span<const TObjProperty> TQuarvelObj::EnterExitProperties() {
    static const TObjProperty kEnterExit[] = {
        TextField<&TQuarvelObj::EnterAction>("OBJENTERACTION="),
        TextField<&TQuarvelObj::ExitAction>("OBJEXITACTION="),
    };
    return kEnterExit;
}

std::span<const TObjProperty> TQuarvelObj::ShortcutProperties() {
    static const TObjProperty kShortcut[] = {IntField<&TQuarvelObj::ShortcutKey>("KEY=")};
    return kShortcut;
}

std::span<const TObjProperty> TQuarvelObj::VarProperties() {
    // VARNAME= goes through SetVarName, so a new name first unbinds the old one.
    static const TObjProperty kVar[] = {SetterProperty<TQuarvelObj>(
        "VARNAME=", TPropertyKind::Text,
        [](TQuarvelObj& o, const TKeyValue& v) { o.SetVarName(v.Text); },
        [](const TQuarvelObj& o) { return o.BoundVar; })};
    return kVar;
}

std::span<const TObjProperty> TQuarvelObj::CaptionProperties() {
    // TEXT= goes through SetTxt, which also checks the variable watch again.
    static const TObjProperty kCaption[] = {SetterProperty<TQuarvelObj>(
        "TEXT=", TPropertyKind::Text, [](TQuarvelObj& o, const TKeyValue& v) { o.SetTxt(v.Text); },
        [](const TQuarvelObj& o) { return o.Text; })};
    return kCaption;
}

uint32_t PictureColor(int32_t value) {
    const auto raw = static_cast<uint32_t>(value);
    // The two sentinel transparent colours pass unchanged; any other value is resolved like a
    // colour key and cut to 24-bit RGB.
    if (raw == kNoTransparentColor || raw == kDefaultTransparentColor)
        return raw;
    return ColorFromRef(value).rgb() & 0xFFFFFF;
}

std::string TQuarvelObj::ShownFileName(const std::string& file) const {
    return Ctx ? Ctx->Substitute(file) : file;
}

const TPicture* TQuarvelObj::ShownPicture(TObjectPicture& holder, const std::string& file) const {
    return holder.Get(ShownFileName(file));
}

QImage TQuarvelObj::PictureImage(TObjectPicture& holder, const std::string& file,
                                 int32_t transColor) const {
    // Returns an empty image when the picture does not load; otherwise renders it at its own size
    // with normal opacity.
    if (!ShownPicture(holder, file))
        return {};
    return holder.Render(holder.Size(), false, kOpacityNormal, PictureColor(transColor));
}

void TQuarvelObj::SetTxt(const std::string& text) {
    Text = text;
    // New text may add or drop '[' references, so the watch is checked again.
    UpdateWatch();
    update();
}

void TQuarvelObj::SetVisibleState(bool visible) {
    Visible = visible;
    // Timers keep the setting but have nothing to show.
    setVisible(visible && Type != kObjTypeTimer);
    // Showing or hiding changes what takes up the page, so the placement is announced.
    NotifyPlaced();
}

void TQuarvelObj::SetEnabledState(bool enabled) {
    Enabled = enabled;
    setEnabled(enabled);
    update();
}

void TQuarvelObj::SetLineWidth(int width) {
    // Negative widths become 0, which DrawShape treats as no frame.
    LineW = std::max(0, width);
    LineChanged();
}

void TQuarvelObj::SetLineStyle(int style) {
    LineS = static_cast<uint8_t>(std::clamp(style, 0, int(qvpsClear)));
    LineChanged();
}

void TQuarvelObj::ChangeFont(const TFontChange& change) {
    // The text colour is replaced only when the change carries one.
    if (change.Color)
        TextColor = change.Color;
    if (!change.ColorOnly()) {
        if (!change.Name.empty())
            FontName = change.Name;
        if (change.Size >= 1)
            FontSize = change.Size;
        // A change without a style resets the style to plain instead of keeping the old one. A
        // size below 1 or an empty name keeps the current value.
        FontStyle = change.Style.value_or(0);
        if (change.Charset)
            FontCharset = *change.Charset;
    }
    ApplyFont();
    FontChanged();
    update();
}

void TQuarvelObj::CopyFontOf(const TQuarvelObj& other) {
    TextColor = other.TextColor;
    FontName = other.FontName;
    FontSize = other.FontSize;
    FontStyle = other.FontStyle;
    FontCharset = other.FontCharset;
    ApplyFont();
    FontChanged();
    update();
}

void TQuarvelObj::ReloadContents() {
    // Repaints the whole top-level window, not only this object.
    if (QWidget* top = window())
        top->update();
}

void TQuarvelObj::SetLineColor(QColor color) {
    LineC = color;
    LineChanged();
}

void TQuarvelObj::SetFillColor(QColor color) {
    FillC = color;
    FillChanged();
}

void TQuarvelObj::SetFillPattern(int pattern) {
    // Patterns range over 0..48: 0 is solid, 1 is none, and 2 and up are hatch patterns.
    Pattern = std::clamp(pattern, 0, 48);
    FillChanged();
}

void TQuarvelObj::SetTransparent(bool transparent) {
    TransparentFill = transparent;
    FillChanged();
}

bool TQuarvelObj::IsTransparent() const {
    // Pattern 1 is always see-through. A hatch is see-through only in transparent mode, and the
    // solid fill (0) never is.
    return Pattern == 1 || (Pattern >= 2 && TransparentFill);
}

QString TQuarvelObj::ToUnicode(const std::string& text) const {
    const int codePage = CharsetCodePage(FontCharset);
    QString shown =
        QString::fromStdString(codePage == 1252 ? Cp1252ToUtf8(text) : AnsiToUtf8(text, codePage));
    // For the symbol code page, characters with a SymbolUpperHalf mapping are replaced by it;
    // FromUnicode maps them back with SymbolAddress.
    if (codePage == kSymbolCodePage)
        for (QChar& c : shown)
            if (const char16_t code = SymbolUpperHalf(c.unicode()))
                c = QChar(code);
    return shown;
}

std::string TQuarvelObj::FromUnicode(const QString& text) const {
    const int codePage = CharsetCodePage(FontCharset);
    if (codePage != kSymbolCodePage) {
        const std::string utf8 = text.toStdString();
        return codePage == 1252 ? Utf8ToCp1252(utf8) : Utf8ToAnsi(utf8, codePage);
    }
    QString addressed = text;
    for (QChar& c : addressed)
        if (const char16_t code = SymbolAddress(c.unicode()))
            c = QChar(code);
    return Utf8ToAnsi(addressed.toStdString(), codePage);
}

void TQuarvelObj::SetVarName(const std::string& name) {
    if (Ctx && !BoundVar.empty())
        Ctx->Unbind(this, BoundVar);
    // An empty name stays empty rather than being normalised, and Bind ignores it.
    BoundVar = name.empty() ? std::string() : TVarStore::NormalizeVarName(name);
    // UpperVar is the form event() passes to VarChanged on a full refresh.
    UpperVar = AnsiUpperCase(BoundVar);
    if (Ctx)
        Ctx->Bind(this, BoundVar);
}

void TQuarvelObj::PublishValue(const std::string& value) {
    // Nothing is written while the object has no variable.
    if (Ctx && !BoundVar.empty())
        Ctx->SetVariable(BoundVar, value);
}

bool TQuarvelObj::RefersToVariables() const {
    return WatchedText().find('[') != std::string::npos;
}

void TQuarvelObj::UpdateWatch() {
    const bool watch = RefersToVariables();
    // The context is told only when the state flips; without a context, Watching stays false.
    if (watch == Watching || !Ctx)
        return;
    Watching = watch;
    Ctx->Watch(this, watch);
}

void TQuarvelObj::ApplyFont() {
    InstallFontSubstitutes();
    // Starting from the parent's font lets an unset name or size inherit from the parent.
    QFont f = parentWidget() ? parentWidget()->font() : font();
    if (!FontName.empty())
        f.setFamily(QString::fromStdString(Cp1252ToUtf8(FontName)));
    if (FontSize > 0)
        f.setPointSize(FontSize);
    // The bits of FontStyle map as 1 bold, 2 italic, 4 underline and 8 strike-out, so 5 gives bold
    // underlined text.
    f.setBold(FontStyle & 1);
    f.setItalic(FontStyle & 2);
    f.setUnderline(FontStyle & 4);
    f.setStrikeOut(FontStyle & 8);
    setFont(f);
    // Without a set colour the palette is left as inherited. With one, window text, text and
    // button text all take it.
    if (TextColor) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, *TextColor);
        p.setColor(QPalette::Text, *TextColor);
        p.setColor(QPalette::ButtonText, *TextColor);
        setPalette(p);
    }
    FontChanged();
}

void TQuarvelObj::FireAction(const std::string& text, uint8_t kind, uint8_t flags, bool atOnce) {
    if (text.empty() || !Ctx)
        return;
    // Suspended actions and atOnce calls run now, inside the caller. Others are posted and run
    // from event() once the current handler has returned.
    if (atOnce || (flags & kRunSuspended)) {
        Ctx->RunAction(text, flags, kind, Type, ObjName);
        return;
    }
    QCoreApplication::postEvent(this, new TObjActionEvent(text, kind, flags));
}

void TQuarvelObj::PaintObject(QPainter& painter) {
    QBrush brush(Qt::NoBrush);
    // Pattern 0 fills solid, 1 uses no brush, and 2 and up tile a hatch image as the brush.
    if (Pattern == 0) {
        brush = QBrush(FillC);
    } else if (Pattern >= 2) {
        brush = QBrush(HatchPattern(Pattern, FillC, TransparentFill));
        // Patterns of neighbouring objects line up.
        painter.setBrushOrigin(-mapTo(window(), QPoint(0, 0)));
    }
    QPen pen(Qt::NoPen);
    // A zero width or the clear style draws no frame.
    if (LineW > 0 && LineS != qvpsClear) {
        pen = QPen(LineC, LineW, DashOf(LineS));
        pen.setJoinStyle(Qt::MiterJoin);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    DrawShape(painter, pen, brush);
}

void TQuarvelObj::DrawShape(QPainter& painter, const QPen& pen, const QBrush& brush) {
    const QRect r = rect();
    // With no frame, the brush fills the whole rectangle.
    if (LineW == 0 || pen.style() == Qt::NoPen) {
        painter.fillRect(r, brush);
        return;
    }
    if (LineS == qvpsRaised || LineS == qvpsSunken) {
        // Antialiasing is off so the one-pixel strips stay sharp.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The fill stops inside the bevel, which is drawn as LineW nested rings one pixel wide.
        painter.fillRect(r.adjusted(LineW, LineW, -LineW, -LineW), brush);
        const QColor topLeft = LineS == qvpsRaised ? QColor(Qt::white) : LineC;
        const QColor bottomRight = LineS == qvpsRaised ? LineC : QColor(Qt::white);
        // Where the two colours meet (top right, bottom left) the corner
        // pixels take their blend.
        const QColor corner((255 + LineC.red()) / 2, (255 + LineC.green()) / 2,
                            (255 + LineC.blue()) / 2);
        for (int i = 0; i < LineW; ++i) {
            const QRect edge = r.adjusted(i, i, -i, -i);
            painter.fillRect(QRect(edge.left(), edge.top(), edge.width(), 1), topLeft);
            painter.fillRect(QRect(edge.left(), edge.top(), 1, edge.height()), topLeft);
            painter.fillRect(QRect(edge.left(), edge.bottom(), edge.width(), 1), bottomRight);
            painter.fillRect(QRect(edge.right(), edge.top(), 1, edge.height()), bottomRight);
            painter.fillRect(QRect(edge.right(), edge.top(), 1, 1), corner);
            painter.fillRect(QRect(edge.left(), edge.bottom(), 1, 1), corner);
        }
        return;
    }
    // The frame lies inside the object.
    const qreal half = LineW / 2.0;
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawRect(QRectF(r).adjusted(half, half, -half, -half));
}

void TQuarvelObj::PaintToDC(QPainter& painter, QPoint offset) {
    // Saving and restoring keeps the translation from reaching the caller's painter.
    painter.save();
    painter.translate(offset);
    // Painting into a given device draws the object itself, also when it
    // lets the page show through on the screen.
    render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

void TQuarvelObj::UpdateCursor() {
    switch (CursorKind()) {
    case kHotspotCursor:
        // The context's cursors apply when there is a context; otherwise standard Qt shapes are
        // used.
        setCursor(Ctx ? Ctx->HotspotCursor : QCursor(Qt::PointingHandCursor));
        break;
    case kDragCursor:
        setCursor(Ctx ? Ctx->DragCursor : QCursor(Qt::OpenHandCursor));
        break;
    case kCaretCursor:
        setCursor(Qt::IBeamCursor);
        break;
    case kPanCursor:
        setCursor(Qt::SizeAllCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

void TQuarvelObj::Realign() {
    // Children are anchored inside this object's ClientArea().
    AlignObjects(ObjectsOf(this), ClientArea());
}

bool TQuarvelObj::event(QEvent* event) {
    switch (static_cast<int>(event->type())) {
    case kOmRunAction: {
        // Posted by FireAction; runs the script under this object's type and name.
        auto* action = static_cast<TObjActionEvent*>(event);
        if (Ctx)
            Ctx->RunAction(action->Script, action->Flags, action->Kind, Type, ObjName);
        return true;
    }
    case kOmInit: {
        // Until Live is set, moves and resizes queue no placement notice. ShownRect then records
        // the starting place, so the first NotifyPlaced knows what to repaint.
        Init();
        UpdateTabStop();
        UpdateCursor();
        Live = true;
        const QWidget* surface = SurfaceOf(this);
        ShownRect = surface && isVisibleTo(surface) ? PageRect() : QRect();
        return true;
    }
    case kOmVarChanged: {
        const TObjMessageEvent& message = TObjMessageEvent::Of(event);
        // A message with no name, such as the empty one Of() returns for a foreign event, is
        // consumed and ignored.
        if (message.Name.empty())
            return true;
        if (IsOwnVar(message.Name))
            VarChanged(message.Name, message.Text);
        // The watched text is compared upper-cased, so the broadcast name must be upper-case too.
        // A match anywhere in the text calls TextVarChanged, even when the same change has already
        // gone to VarChanged.
        if (Watching && AnsiUpperCase(WatchedText()).find(message.Name) != std::string::npos)
            TextVarChanged();
        return true;
    }
    case kOmTimerPause:
        // A message text of "0" pauses; any other text resumes.
        TimerPause(TObjMessageEvent::Of(event).Text == "0");
        return true;
    case kOmPageExit:
        PageExit();
        // Pictures are released after the object's own page-exit handling.
        ReleasePictures();
        return true;
    case kOmPageEnter:
        PageEnter();
        return true;
    case kOmRefresh: {
        const TObjMessageEvent& message = TObjMessageEvent::Of(event);
        // Param 0 is a full refresh. The bound variable is read again and given to VarChanged as
        // if it had just changed, and then the tab stop and the whole object are updated.
        if (message.Param == 0 && !BoundVar.empty() && Ctx)
            VarChanged(UpperVar, Ctx->GetVariable(BoundVar));
        Refresh(message.Param);
        // Any non-zero Param repaints only where the message rectangle overlaps this object, moved
        // into the object's own coordinates.
        if (message.Param == 0) {
            UpdateTabStop();
            update();
        } else if (const QRect part = PageRect() & message.Rect; !part.isEmpty()) {
            // What lay above or below a placed object shows again.
            update(part.translated(-PageRect().topLeft()));
        }
        return true;
    }
    case kOmPlaced:
        UpdateTabStop();
        return true;
    case kOmRealign:
        Realign();
        return true;
    case kOmHosted:
        Closing();
        return true;
    case QEvent::ToolTip: {
        // Without a hint, the event goes on to QWidget's handling.
        if (HintText.empty())
            break;
        // Variables in the hint are substituted each time it is shown.
        const std::string hint = Ctx ? Ctx->Substitute(HintText) : HintText;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ToUnicode(hint), this);
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void TQuarvelObj::paintEvent(QPaintEvent*) {
    if (!PaintsShape())
        return;
    QPainter painter(this);
    PaintObject(painter);
}

void TQuarvelObj::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Qt may report one entry more than once; the action runs once per entry.
    if (MouseInside)
        return;
    MouseInside = true;
    // Nothing runs while the object is disabled or the context is closing; kRunSuspended makes
    // FireAction run the action at once.
    if (Enabled && Ctx && !Ctx->IsClosing())
        FireAction(EnterAction, kObjEnter, kRunSuspended);
}

void TQuarvelObj::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!MouseInside)
        return;
    MouseInside = false;
    if (Enabled && Ctx && !Ctx->IsClosing())
        FireAction(ExitAction, kObjLeave, kRunSuspended);
}

void TQuarvelObj::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Anchored children follow the new size at once, while the placement notice waits.
    Realign();
    // PlacePending lets a burst of moves and resizes queue a single NotifyPlaced. It runs once
    // control returns to the event loop, so it sees the final place.
    if (Live && !PlacePending) {
        PlacePending = true;
        QMetaObject::invokeMethod(this, &TQuarvelObj::NotifyPlaced, Qt::QueuedConnection);
    }
}

void TQuarvelObj::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Queues the notice just as resizeEvent does, but without realigning children, since the size
    // is unchanged.
    if (Live && !PlacePending) {
        PlacePending = true;
        QMetaObject::invokeMethod(this, &TQuarvelObj::NotifyPlaced, Qt::QueuedConnection);
    }
}

const TPropertyTable& TQuarvelDragObj::ClassProperties() {
    static const TObjProperty kOwn[] = {
        IntField<&TQuarvelDragObj::DragMode>("DRAGMODE="),
        TextField<&TQuarvelDragObj::DropAction>("DROPACTION="),
        TextField<&TQuarvelDragObj::DropTargets>("DROPTARGET="),
    };
    // Chains to TQuarvelObj's table, so drag objects accept the common keys as well as these
    // three.
    static const TPropertyTable table(staticMetaObject, &TQuarvelObj::ClassProperties(), {kOwn});
    return table;
}

} // namespace qv
