// No Qt header here: GLib's headers, which AT-SPI brings, clash with Qt's
// keywords.
#include "platform/qt/AtspiMenus.h"

#include "common/Digits.h"
#include "system/SharedLibrary.h"

#include <atspi/atspi.h>
#include <cstdlib>
#include <unistd.h>

namespace qv {

namespace {

// Almost no publication reaches another program's menus, so libatspi and
// libgobject are opened by the first one that does, not at every start.
// (GLib itself stays linked: Qt Core loads it anyway.)
#define QV_ATSPI_FUNCTIONS(X)                                                                      \
    X(atspi_init)                                                                                  \
    X(atspi_set_timeout)                                                                           \
    X(atspi_get_desktop)                                                                           \
    X(atspi_accessible_get_child_count)                                                            \
    X(atspi_accessible_get_child_at_index)                                                         \
    X(atspi_accessible_get_role)                                                                   \
    X(atspi_accessible_get_name)                                                                   \
    X(atspi_accessible_get_process_id)                                                             \
    X(atspi_accessible_set_cache_mask)                                                             \
    X(atspi_accessible_get_component_iface)                                                        \
    X(atspi_accessible_get_action_iface)                                                           \
    X(atspi_component_get_extents)                                                                 \
    X(atspi_action_do_action)

QV_LIBRARY_TABLE(TAtspiFunctions, "libatspi.so.0", QV_ATSPI_FUNCTIONS)

#define QV_GOBJECT_FUNCTIONS(X) X(g_object_ref) X(g_object_unref)

QV_LIBRARY_TABLE(TGObjectFunctions, "libgobject-2.0.so.0", QV_GOBJECT_FUNCTIONS)

// Both tables; only called once BusProblem() has found them loaded.
const TAtspiFunctions& Atspi() {
    return *LibraryFunctions<TAtspiFunctions>().Get();
}
const TGObjectFunctions& GObject() {
    return *LibraryFunctions<TGObjectFunctions>().Get();
}

// Why the libraries cannot be used, "" when they can.
std::string LibraryProblem() {
    for (const std::string* error : {&LibraryFunctions<TGObjectFunctions>().Error(),
                                     &LibraryFunctions<TAtspiFunctions>().Error()})
        if (!error->empty())
            return "The accessibility library (AT-SPI) cannot be opened: " + *error + ".";
    return std::string();
}

// A GLib object reference released when it goes out of scope.
template <class T> struct TRef {
    T* P = nullptr;
    TRef() = default;
    explicit TRef(T* p) : P(p) {}
    ~TRef() {
        if (P)
            GObject().g_object_unref(P);
    }
    TRef(TRef&& other) noexcept : P(other.P) { other.P = nullptr; }
    TRef& operator=(TRef&& other) noexcept {
        std::swap(P, other.P);
        return *this;
    }
    explicit operator bool() const { return P != nullptr; }
};
using TNode = TRef<AtspiAccessible>;

// A second reference to `node`. (GLib's headers make g_object_ref a macro:
// the parentheses keep it from standing in for the table's field.)
TNode Share(AtspiAccessible* node) {
    (GObject().g_object_ref)(node);
    return TNode(node);
}

// The bus answers in well under a second; a program that hangs must not
// hang us for D-Bus's default 25 seconds.
constexpr int kCallTimeoutMs = 2000;
// How far and how wide to look for a menu bar inside a window.
constexpr int kSearchDepth = 6;
constexpr int kSearchNodes = 400;

std::string Take(gchar* text) {
    std::string s = text ? text : "";
    g_free(text);
    return s;
}

// Connects once; empty when the bus is there, else why not.
const std::string& BusProblem() {
    static const std::string problem = [] {
        // No bus address at all: libatspi would only print warnings.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") && !std::getenv("AT_SPI_BUS_ADDRESS") &&
            !std::getenv("DISPLAY"))
            return std::string("There is no desktop session bus.");
        if (std::string missing = LibraryProblem(); !missing.empty())
            return missing;
        if (Atspi().atspi_init() > 1)
            return std::string("The accessibility bus (AT-SPI) cannot be reached.");
        Atspi().atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
        return std::string();
    }();
    return problem;
}

int ChildCount(AtspiAccessible* node) {
    GError* error = nullptr;
    const int count = Atspi().atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    return count < 0 ? 0 : count;
}

TNode Child(AtspiAccessible* node, int index) {
    GError* error = nullptr;
    AtspiAccessible* child = Atspi().atspi_accessible_get_child_at_index(node, index, &error);
    g_clear_error(&error);
    return TNode(child);
}

AtspiRole Role(AtspiAccessible* node) {
    GError* error = nullptr;
    const AtspiRole role = Atspi().atspi_accessible_get_role(node, &error);
    g_clear_error(&error);
    return role;
}

std::string Name(AtspiAccessible* node) {
    GError* error = nullptr;
    std::string name = Take(Atspi().atspi_accessible_get_name(node, &error));
    g_clear_error(&error);
    return name;
}

// The application the process registered on the bus; we never ask our own
// process, which cannot answer while it waits for the reply.
TNode ApplicationOf(pid_t pid) {
    if (pid <= 0 || pid == ::getpid())
        return {};
    TNode desktop(Atspi().atspi_get_desktop(0));
    if (!desktop)
        return {};
    for (int i = 0, n = ChildCount(desktop.P); i < n; ++i) {
        TNode app = Child(desktop.P, i);
        if (!app)
            continue;
        GError* error = nullptr;
        const guint owner = Atspi().atspi_accessible_get_process_id(app.P, &error);
        g_clear_error(&error);
        if (static_cast<pid_t>(owner) == pid) {
            // Menus change while the program runs: ask afresh each time.
            Atspi().atspi_accessible_set_cache_mask(app.P, ATSPI_CACHE_NONE);
            return app;
        }
    }
    return {};
}

// The first menu bar under `node`, breadth first, within bounds.
TNode FindMenuBar(TNode root) {
    std::vector<std::pair<TNode, int>> queue;
    queue.emplace_back(std::move(root), 0);
    for (size_t at = 0; at < queue.size() && at < static_cast<size_t>(kSearchNodes); ++at) {
        AtspiAccessible* node = queue[at].first.P;
        const int depth = queue[at].second;
        if (Role(node) == ATSPI_ROLE_MENU_BAR)
            return std::move(queue[at].first);
        if (depth >= kSearchDepth)
            continue;
        for (int i = 0, n = ChildCount(node); i < n; ++i)
            if (TNode child = Child(node, i))
                queue.emplace_back(std::move(child), depth + 1);
    }
    return {};
}

// The menu an item opens: Qt hangs it below the item as a menu of its
// own, GTK makes the item's children the entries. Null for none.
TNode SubmenuOf(AtspiAccessible* item) {
    const int n = ChildCount(item);
    if (n == 0)
        return {};
    if (n == 1) {
        TNode only = Child(item, 0);
        if (only && (Role(only.P) == ATSPI_ROLE_MENU || Role(only.P) == ATSPI_ROLE_POPUP_MENU))
            return only;
    }
    return Share(item);
}

bool SameCaption(const std::string& a, const std::string& b) {
    gchar* fa = g_utf8_casefold(a.c_str(), -1);
    gchar* fb = g_utf8_casefold(b.c_str(), -1);
    const bool same = std::string(fa) == std::string(fb);
    g_free(fa);
    g_free(fb);
    return same;
}

void EraseAll(std::string& text, const std::string& what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

// The caption a menu item is compared by: cut at a tab, without "&" and "...".
std::string PlainMenuCaption(std::string caption) {
    if (const size_t tab = caption.find('\t'); tab != std::string::npos)
        caption.resize(tab);
    EraseAll(caption, "&");
    EraseAll(caption, "...");
    EraseAll(caption, "\xE2\x80\xA6"); // the one-character ellipsis
    return caption;
}

// The entry of `menu` a step names: a 1-based position or a caption.
TNode Entry(AtspiAccessible* menu, const std::string& step) {
    const int n = ChildCount(menu);
    if (AllDigits(step)) {
        const long position = step.size() > 6 ? 0 : std::atol(step.c_str());
        return position >= 1 && position <= n ? Child(menu, static_cast<int>(position - 1))
                                              : TNode();
    }
    for (int i = 0; i < n; ++i) {
        TNode entry = Child(menu, i);
        if (entry && SameCaption(PlainMenuCaption(Name(entry.P)), step))
            return entry;
    }
    return {};
}

// The top (and height) of a node on the screen; false when it has no place.
bool ScreenExtents(AtspiAccessible* node, int& top, int* height) {
    TRef<AtspiComponent> component(Atspi().atspi_accessible_get_component_iface(node));
    if (!component)
        return false;
    GError* error = nullptr;
    AtspiRect* rect =
        Atspi().atspi_component_get_extents(component.P, ATSPI_COORD_TYPE_SCREEN, &error);
    g_clear_error(&error);
    if (!rect)
        return false;
    top = rect->y;
    if (height)
        *height = rect->height;
    g_free(rect);
    return true;
}

} // namespace

TMenuChoice ChooseAccessibleMenuItem(pid_t pid, const std::vector<std::string>& path,
                                     const std::function<void()>& choosing, std::string& why) {
    why = BusProblem();
    if (!why.empty())
        return TMenuChoice::kUnreachable;
    TNode app = ApplicationOf(pid);
    if (!app) {
        why = "The program does not describe its menus on the accessibility bus (AT-SPI); "
              "its accessibility may be off.";
        return TMenuChoice::kUnreachable;
    }
    TNode bar = FindMenuBar(std::move(app));
    if (!bar)
        return TMenuChoice::kNoMenu;
    if (path.empty())
        return TMenuChoice::kNoFirstItem;
    TNode item = Entry(bar.P, path[0]);
    if (!item)
        return TMenuChoice::kNoFirstItem;
    for (size_t step = 1; step < path.size(); ++step) {
        TNode submenu = SubmenuOf(item.P);
        if (!submenu)
            break;
        item = Entry(submenu.P, path[step]);
        if (!item)
            return TMenuChoice::kNoLaterItem;
    }
    if (choosing)
        choosing();
    // The item's first action is the one a click does.
    TRef<AtspiAction> action(Atspi().atspi_accessible_get_action_iface(item.P));
    if (!action)
        return TMenuChoice::kChosen;
    GError* error = nullptr;
    Atspi().atspi_action_do_action(action.P, 0, &error);
    g_clear_error(&error);
    return TMenuChoice::kChosen;
}

int AccessibleMenuBarHeight(pid_t pid) {
    if (!BusProblem().empty())
        return 0;
    TNode app = ApplicationOf(pid);
    if (!app)
        return 0;
    // Some toolkits give "window" places on the screen too, so the bar is
    // measured from the top of the window that holds it, both on the screen.
    for (int i = 0, n = ChildCount(app.P); i < n; ++i) {
        TNode window = Child(app.P, i);
        if (!window)
            continue;
        TNode bar = FindMenuBar(Share(window.P));
        if (!bar)
            continue;
        int windowTop = 0, barTop = 0, barHeight = 0;
        if (!ScreenExtents(window.P, windowTop, nullptr) ||
            !ScreenExtents(bar.P, barTop, &barHeight))
            return 0;
        // Only a bar along the window's top can be pushed out of sight.
        const int offset = barTop - windowTop;
        return offset >= 0 && offset < 8 && barHeight > 0 ? offset + barHeight : 0;
    }
    return 0;
}

} // namespace qv
