#include "platform/qt/X11Windows.h"

#include "platform/qt/XcbHelpers.h"
#include "platform/qt/XdndSource.h"
#include "system/SharedLibrary.h"
#ifdef QV_HAVE_ATSPI
#include "platform/qt/AtspiMenus.h"
#endif

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace qv {

namespace {

#define QV_XTEST_FUNCTIONS(X) X(xcb_test_fake_input)

// Injected keys and clicks are the XTEST library's only use: opened at the first.
QV_LIBRARY_TABLE(TXTestFunctions, "libxcb-xtest.so.0", QV_XTEST_FUNCTIONS)

const TXTestFunctions* XTest() {
    return LibraryFunctions<TXTestFunctions>().Get();
}

template <class T> using TReply = TXcbReply<T>;

constexpr uint32_t kSourcePager = 2; // EWMH: the request comes from a pager-like tool
constexpr uint32_t kIconicState = 3;
constexpr uint32_t kKeysymShift = 0xFFE1;

xcb_connection_t* QtConnection() {
    if (QGuiApplication::platformName() != "xcb")
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

struct TX11Windows::TState {
    xcb_connection_t* C = nullptr;
    xcb_window_t Root = 0;
    uint16_t ScreenWidth = 0, ScreenHeight = 0;
    std::map<std::string, xcb_atom_t> Atoms;
    // DisableApp: an input-only cover over the window that swallows the mouse.
    std::map<TWinHandle, xcb_window_t> Covers;

    xcb_atom_t Atom(const std::string& name) {
        if (auto it = Atoms.find(name); it != Atoms.end())
            return it->second;
        TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            C, xcb_intern_atom(C, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        Atoms[name] = atom;
        return atom;
    }

    // A 32-bit property as a list of values.
    std::vector<uint32_t> Cardinals(xcb_window_t window, const char* name, xcb_atom_t type,
                                    uint32_t maxCount = 4096) {
        TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            C, xcb_get_property(C, 0, window, Atom(name), type, 0, maxCount), nullptr));
        std::vector<uint32_t> values;
        if (!reply || reply->format != 32)
            return values;
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.P));
        values.assign(data, data + xcb_get_property_value_length(reply.P) / 4);
        return values;
    }

    bool HasProperty(xcb_window_t window, const char* name) {
        TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            C, xcb_get_property(C, 0, window, Atom(name), XCB_ATOM_ANY, 0, 1), nullptr));
        return reply && reply->type != XCB_ATOM_NONE;
    }

    bool WindowManagerRuns() {
        return !Cardinals(Root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 1).empty();
    }

    // Top-level windows: the window manager's list, else the root's mapped children.
    std::vector<xcb_window_t> Clients() {
        std::vector<uint32_t> list = Cardinals(Root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        if (!list.empty())
            return {list.begin(), list.end()};
        std::vector<xcb_window_t> children;
        TReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(C, xcb_query_tree(C, Root), nullptr));
        if (!tree)
            return children;
        const xcb_window_t* kids = xcb_query_tree_children(tree.P);
        for (int i = 0; i < xcb_query_tree_children_length(tree.P); ++i) {
            TReply<xcb_get_window_attributes_reply_t> attrs(
                xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, kids[i]), nullptr));
            if (attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && !attrs->override_redirect)
                children.push_back(kids[i]);
        }
        return children;
    }

    void ClientMessage(xcb_window_t window, const char* type, std::initializer_list<uint32_t> data,
                       xcb_window_t to = 0) {
        const xcb_client_message_event_t event = ClientMessageEvent(window, Atom(type), data);
        const bool toRoot = to == 0;
        xcb_send_event(C, 0, toRoot ? Root : to,
                       toRoot ? XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY
                              : XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
    }

    // Left, right, top, bottom of the frame the window manager put around it.
    std::vector<uint32_t> FrameExtents(xcb_window_t window) {
        std::vector<uint32_t> extents =
            Cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
        if (extents.size() != 4)
            extents.assign(4, 0);
        return extents;
    }

    // The key code and shift level that type `keysym`; code 0 when none does.
    std::pair<uint8_t, bool> KeyCodeOf(uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(C);
        const uint8_t first = setup->min_keycode;
        const int count = setup->max_keycode - first + 1;
        TReply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
            C, xcb_get_keyboard_mapping(C, first, static_cast<uint8_t>(count)), nullptr));
        if (!reply)
            return {0, false};
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.P);
        const int perCode = reply->keysyms_per_keycode;
        const int total = xcb_get_keyboard_mapping_keysyms_length(reply.P);
        int spare = -1;
        for (int code = 0; perCode > 0 && code < total / perCode; ++code) {
            const xcb_keysym_t* row = syms + code * perCode;
            for (int level = 0; level < std::min(perCode, 2); ++level)
                if (row[level] == keysym)
                    return {static_cast<uint8_t>(first + code), level == 1};
            bool empty = true;
            for (int k = 0; k < perCode; ++k)
                empty = empty && row[k] == 0;
            if (empty)
                spare = code;
        }
        if (spare < 0)
            return {0, false};
        // No key types it: borrow an unused key code for it, as the layout
        // itself would for a symbol it lacks.
        std::vector<xcb_keysym_t> row(perCode, keysym);
        xcb_change_keyboard_mapping(C, 1, static_cast<xcb_keycode_t>(first + spare),
                                    static_cast<uint8_t>(perCode), row.data());
        Sync();
        return {static_cast<uint8_t>(first + spare), false};
    }

    void Sync() {
        TReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
    }

    void FakeKey(uint8_t code, bool down) {
        XTest()->xcb_test_fake_input(C, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code,
                                     XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
};

TX11Windows::TX11Windows() : S(std::make_unique<TState>()) {
    S->C = QtConnection();
    if (!S->C)
        return;
    const xcb_setup_t* setup = xcb_get_setup(S->C);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (it.rem) {
        S->Root = it.data->root;
        S->ScreenWidth = it.data->width_in_pixels;
        S->ScreenHeight = it.data->height_in_pixels;
    }
}

TX11Windows::~TX11Windows() {
    if (!S->C)
        return;
    for (const auto& [window, cover] : S->Covers)
        xcb_destroy_window(S->C, cover);
    xcb_flush(S->C);
}

std::unique_ptr<IWindowSystem> TX11Windows::ForThisDisplay() {
    auto x11 = std::make_unique<TX11Windows>();
    if (x11->S->C && x11->S->Root)
        return x11;
    const QString platform = QGuiApplication::platformName();
    return std::make_unique<TNoWindowSystem>(
        "The \"" + platform.toStdString() +
        "\" display does not let one program reach the windows of others (X11 is needed).");
}

std::string TX11Windows::Unsupported() const {
    return S->C ? std::string() : std::string("There is no X11 display.");
}

TWinHandle TX11Windows::MainWindowOf(pid_t pid) {
    if (!S->C || pid <= 0)
        return 0;
    TWinHandle best = 0;
    int bestScore = 0;
    for (const xcb_window_t window : S->Clients()) {
        const std::vector<uint32_t> owner =
            S->Cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, 1);
        if (owner.empty() || static_cast<pid_t>(owner[0]) != pid)
            continue;
        // Dialogs belong to a main window; they are not one.
        if (!S->Cardinals(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, 1).empty())
            continue;
        const int score = S->HasProperty(window, "XdndAware") ? 2 : 1;
        if (score > bestScore) {
            best = window;
            bestScore = score;
        }
    }
    return best;
}

TWinHandle TX11Windows::FocusedWindow() {
    if (!S->C)
        return 0;
    const std::vector<uint32_t> active =
        S->Cardinals(S->Root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 1);
    if (!active.empty() && active[0])
        return active[0];
    TReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(S->C, xcb_get_input_focus(S->C), nullptr));
    return focus ? focus->focus : 0;
}

bool TX11Windows::RequestClose(TWinHandle window) {
    if (!S->C || !window)
        return false;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    const std::vector<uint32_t> protocols = S->Cardinals(w, "WM_PROTOCOLS", XCB_ATOM_ATOM);
    const xcb_atom_t deleteAtom = S->Atom("WM_DELETE_WINDOW");
    bool polite = false;
    for (const uint32_t p : protocols)
        polite = polite || p == deleteAtom;
    if (polite)
        S->ClientMessage(w, "WM_PROTOCOLS", {deleteAtom, XCB_CURRENT_TIME}, w);
    else
        S->ClientMessage(w, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, kSourcePager});
    xcb_flush(S->C);
    return true;
}

bool TX11Windows::BringToFront(TWinHandle window) {
    if (!S->C || !window)
        return false;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    xcb_map_window(S->C, w);
    if (S->WindowManagerRuns()) {
        S->ClientMessage(w, "_NET_ACTIVE_WINDOW", {kSourcePager, XCB_CURRENT_TIME, 0});
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(S->C, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(S->C, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    }
    xcb_flush(S->C);
    return true;
}

bool TX11Windows::SendToBack(TWinHandle window) {
    if (!S->C || !window)
        return false;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    if (S->WindowManagerRuns()) {
        S->ClientMessage(w, "_NET_RESTACK_WINDOW", {kSourcePager, 0, XCB_STACK_MODE_BELOW});
    } else {
        const uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(S->C, w, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    }
    xcb_flush(S->C);
    return true;
}

bool TX11Windows::Show(TWinHandle window, TShowMode mode) {
    if (!S->C || !window)
        return false;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    switch (mode) {
    case TShowMode::kNormal:
        return BringToFront(window);
    case TShowMode::kMinimized:
        S->ClientMessage(w, "WM_CHANGE_STATE", {kIconicState});
        break;
    case TShowMode::kHidden:
        xcb_unmap_window(S->C, w);
        break;
    }
    xcb_flush(S->C);
    return true;
}

// X has no disabled windows. A window is made deaf to the mouse by an
// input-only child covering it that lets no pointer or key event through,
// and is taken out of the focus chain by its input hint.
bool TX11Windows::SetEnabled(TWinHandle window, bool enabled) {
    if (!S->C || !window)
        return false;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    auto it = S->Covers.find(window);
    if (enabled) {
        if (it != S->Covers.end()) {
            xcb_destroy_window(S->C, it->second);
            S->Covers.erase(it);
        }
    } else if (it == S->Covers.end()) {
        const xcb_window_t cover = xcb_generate_id(S->C);
        const uint32_t blocked = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                 XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(S->C, 0, cover, w, 0, 0, 32767, 32767, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_DONT_PROPAGATE, &blocked);
        xcb_map_window(S->C, cover);
        S->Covers[window] = cover;
    }
    xcb_flush(S->C);
    return true;
}

bool TX11Windows::Geometry(TWinHandle window, TWinRect& rect) {
    if (!S->C || !window)
        return false;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(S->C, xcb_get_geometry(S->C, w), nullptr));
    TReply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        S->C, xcb_translate_coordinates(S->C, w, S->Root, 0, 0), nullptr));
    if (!geometry || !at)
        return false;
    const std::vector<uint32_t> frame = S->FrameExtents(w);
    rect.Left = at->dst_x - static_cast<int>(frame[0]);
    rect.Top = at->dst_y - static_cast<int>(frame[2]);
    rect.Width = geometry->width + static_cast<int>(frame[0] + frame[1]);
    rect.Height = geometry->height + static_cast<int>(frame[2] + frame[3]);
    return true;
}

bool TX11Windows::SetGeometry(TWinHandle window, const TWinRect& rect) {
    if (!S->C || !window)
        return false;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    const std::vector<uint32_t> frame = S->FrameExtents(w);
    const uint32_t width =
        static_cast<uint32_t>(std::max(1, rect.Width - static_cast<int>(frame[0] + frame[1])));
    const uint32_t height =
        static_cast<uint32_t>(std::max(1, rect.Height - static_cast<int>(frame[2] + frame[3])));
    if (S->WindowManagerRuns()) {
        // North-west gravity: the position is that of the frame's outer corner.
        constexpr uint32_t kFlags = 1 | (0xF << 8) | (kSourcePager << 12);
        S->ClientMessage(w, "_NET_MOVERESIZE_WINDOW",
                         {kFlags, static_cast<uint32_t>(rect.Left), static_cast<uint32_t>(rect.Top),
                          width, height});
    } else {
        const uint32_t values[] = {static_cast<uint32_t>(rect.Left),
                                   static_cast<uint32_t>(rect.Top), width, height};
        xcb_configure_window(S->C, w,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    xcb_flush(S->C);
    return true;
}

TWinRect TX11Windows::WorkArea(TWinHandle) {
    TWinRect area{0, 0, S->ScreenWidth, S->ScreenHeight};
    if (!S->C)
        return area;
    const std::vector<uint32_t> work = S->Cardinals(S->Root, "_NET_WORKAREA", XCB_ATOM_CARDINAL, 4);
    if (work.size() == 4 && work[2] > 0 && work[3] > 0)
        area = {static_cast<int>(work[0]), static_cast<int>(work[1]), static_cast<int>(work[2]),
                static_cast<int>(work[3])};
    return area;
}

bool TX11Windows::AcceptsDrops(TWinHandle window) {
    return S->C && window && S->HasProperty(static_cast<xcb_window_t>(window), "XdndAware");
}

bool TX11Windows::DropFiles(TWinHandle window, const std::vector<std::string>& hostPaths,
                            const std::function<void()>& idle) {
    if (!S->C || !window)
        return false;
    return DropFilesOnWindow(static_cast<uint32_t>(window), 0, 0, hostPaths, idle) ==
           TDropResult::kDropped;
}

TMenuChoice TX11Windows::ChooseMenuItem(TWinHandle window, pid_t pid,
                                        const std::vector<std::string>& path,
                                        const std::function<void()>& choosing, std::string& why) {
    if (!S->C || !window) {
        why = Unsupported();
        return TMenuChoice::kUnreachable;
    }
#ifdef QV_HAVE_ATSPI
    return ChooseAccessibleMenuItem(pid, path, choosing, why);
#else
    (void)pid;
    (void)path;
    (void)choosing;
    why = "This build cannot reach other programs' menus (it has no AT-SPI).";
    return TMenuChoice::kUnreachable;
#endif
}

int TX11Windows::MenuBarHeight(TWinHandle window, pid_t pid) {
    if (!S->C || !window)
        return 0;
#ifdef QV_HAVE_ATSPI
    return AccessibleMenuBarHeight(pid);
#else
    (void)pid;
    return 0;
#endif
}

uint32_t TX11Windows::KeysymOfVirtualKey(int vk) {
    if (vk >= kVkF1 && vk < kVkF1 + 24)
        return 0xFFBE + static_cast<uint32_t>(vk - kVkF1);
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9)
        return 0xFFB0 + static_cast<uint32_t>(vk - kVkNumpad0);
    switch (vk) {
    case kVkBack:
        return 0xFF08;
    case kVkTab:
        return 0xFF09;
    case kVkClear:
        return 0xFF0B;
    case kVkReturn:
        return 0xFF0D;
    case kVkShift:
        return 0xFFE1;
    case kVkControl:
        return 0xFFE3;
    case kVkMenu:
        return 0xFFE9;
    case kVkCancel:
        return 0xFF6B;
    case kVkCapital:
        return 0xFFE5;
    case kVkEscape:
        return 0xFF1B;
    case kVkPrior:
        return 0xFF55;
    case kVkNext:
        return 0xFF56;
    case kVkEnd:
        return 0xFF57;
    case kVkHome:
        return 0xFF50;
    case kVkLeft:
        return 0xFF51;
    case kVkUp:
        return 0xFF52;
    case kVkRight:
        return 0xFF53;
    case kVkDown:
        return 0xFF54;
    case kVkSnapshot:
        return 0xFF61;
    case kVkInsert:
        return 0xFF63;
    case kVkDelete:
        return 0xFFFF;
    case kVkHelp:
        return 0xFF6A;
    case kVkNumLock:
        return 0xFF7F;
    case kVkScroll:
        return 0xFF14;
    default:
        return 0;
    }
}

uint32_t TX11Windows::KeysymOfChar(char32_t c) {
    switch (c) {
    case '\r':
    case '\n':
        return 0xFF0D;
    case '\t':
        return 0xFF09;
    case '\b':
        return 0xFF08;
    case 0x1B:
        return 0xFF1B;
    default:
        break;
    }
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return c;
    return 0x01000000 | static_cast<uint32_t>(c);
}

int TX11Windows::SendStrokes(const std::vector<TKeyStroke>& strokes) {
    if (!S->C || !XTest())
        return 0;
    int shiftHeld = 0;
    const auto [shiftCode, shiftLevel] = S->KeyCodeOf(kKeysymShift);
    (void)shiftLevel;
    std::map<uint32_t, std::pair<uint8_t, bool>> codes;
    for (const TKeyStroke& stroke : strokes) {
        const uint32_t keysym =
            stroke.Vk ? KeysymOfVirtualKey(stroke.Vk) : KeysymOfChar(stroke.Char);
        if (!keysym)
            return -13;
        auto it = codes.find(keysym);
        if (it == codes.end())
            it = codes.emplace(keysym, S->KeyCodeOf(keysym)).first;
        const auto [code, shifted] = it->second;
        if (!code)
            return -13;
        if (stroke.Vk == kVkShift)
            shiftHeld += stroke.Down ? 1 : -1;
        // A character on the shifted level brings its own Shift when none is held.
        const bool addShift = shifted && shiftHeld == 0 && shiftCode && stroke.Vk == 0;
        if (addShift && stroke.Down)
            S->FakeKey(shiftCode, true);
        S->FakeKey(code, stroke.Down);
        if (addShift && !stroke.Down)
            S->FakeKey(shiftCode, false);
    }
    S->Sync();
    return 0;
}

bool TX11Windows::CursorPos(int& x, int& y) {
    if (!S->C)
        return false;
    TReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(S->C, xcb_query_pointer(S->C, S->Root), nullptr));
    if (!pointer)
        return false;
    x = pointer->root_x;
    y = pointer->root_y;
    return true;
}

bool TX11Windows::SetCursorPos(int x, int y) {
    if (!S->C)
        return false;
    xcb_warp_pointer(S->C, XCB_NONE, S->Root, 0, 0, 0, 0, static_cast<int16_t>(x),
                     static_cast<int16_t>(y));
    xcb_flush(S->C);
    return true;
}

bool TX11Windows::LeftButton(bool down) {
    if (!S->C || !XTest())
        return false;
    XTest()->xcb_test_fake_input(S->C, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1,
                                 XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    S->Sync();
    return true;
}

} // namespace qv
