// What the program commands need from the display: finding a process's
// main window, moving, raising, closing and enabling it, typing keys and
// moving the mouse. The X11 display does all of it; a display that cannot
// (offscreen, Wayland) answers with the reason, which scripts see in LastError.
#pragma once

#include "system/SendKeys.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qv {

using TWinHandle = uint64_t;

struct TWinRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

enum class TShowMode { kNormal, kMinimized, kHidden };

// What came of choosing an item of a program's menu bar.
enum class TMenuChoice {
    kChosen,
    kNoFirstItem, // the first step names nothing there: nothing happens
    kNoLaterItem, // a later step names nothing in its submenu
    kNoMenu,      // the window has no menu bar
    kUnreachable, // this display cannot reach other programs' menus
};

class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;

    // Empty when this display can find and steer other programs' windows;
    // otherwise why it cannot.
    virtual std::string Unsupported() const = 0;

    // The main window of a process: among its top-level windows, one that
    // accepts dropped files wins over the first met. 0 when it has none.
    virtual TWinHandle MainWindowOf(pid_t pid) = 0;
    // The window that has the keyboard focus; 0 when none is known.
    virtual TWinHandle FocusedWindow() = 0;

    virtual bool RequestClose(TWinHandle window) = 0;
    // Restores, raises and focuses it.
    virtual bool BringToFront(TWinHandle window) = 0;
    virtual bool SendToBack(TWinHandle window) = 0;
    virtual bool Show(TWinHandle window, TShowMode mode) = 0;
    virtual bool SetEnabled(TWinHandle window, bool enabled) = 0;
    // The outer rectangle, frame included, in screen pixels.
    virtual bool Geometry(TWinHandle window, TWinRect& rect) = 0;
    // Moves and sizes the outer rectangle without activating it.
    virtual bool SetGeometry(TWinHandle window, const TWinRect& rect) = 0;
    // The work area of the monitor that holds the window.
    virtual TWinRect WorkArea(TWinHandle window) = 0;
    // Whether the program says it accepts dropped files.
    virtual bool AcceptsDrops(TWinHandle window) = 0;
    // Drops host files on it, at the top-left corner of its client area;
    // false when it will not take them. `idle` keeps our own window alive
    // while the program answers.
    virtual bool DropFiles(TWinHandle window, const std::vector<std::string>& hostPaths,
                           const std::function<void()>& idle) = 0;

    // Chooses the menu item `path` leads to (each step a 1-based position
    // or a caption, UTF-8) in the menu bar of the program's window;
    // `choosing` runs just before the item is chosen. `why` tells what
    // made the menus unreachable.
    virtual TMenuChoice ChooseMenuItem(TWinHandle window, pid_t pid,
                                       const std::vector<std::string>& path,
                                       const std::function<void()>& choosing, std::string& why) = 0;
    // The height of the menu bar along the top of the program's window; 0
    // when it has none or it cannot be known.
    virtual int MenuBarHeight(TWinHandle window, pid_t pid) = 0;

    // Types the strokes into the focused window; 0, or -13 when a
    // character cannot be typed (kErrInvalidKey).
    virtual int SendStrokes(const std::vector<TKeyStroke>& strokes) = 0;

    virtual bool CursorPos(int& x, int& y) = 0;
    virtual bool SetCursorPos(int x, int y) = 0;
    virtual bool LeftButton(bool down) = 0;
};

// A display where nothing of the kind is possible; every call fails.
class TNoWindowSystem : public IWindowSystem {
public:
    explicit TNoWindowSystem(std::string reason) : Reason(std::move(reason)) {}
    std::string Unsupported() const override { return Reason; }
    TWinHandle MainWindowOf(pid_t) override { return 0; }
    TWinHandle FocusedWindow() override { return 0; }
    bool RequestClose(TWinHandle) override { return false; }
    bool BringToFront(TWinHandle) override { return false; }
    bool SendToBack(TWinHandle) override { return false; }
    bool Show(TWinHandle, TShowMode) override { return false; }
    bool SetEnabled(TWinHandle, bool) override { return false; }
    bool Geometry(TWinHandle, TWinRect&) override { return false; }
    bool SetGeometry(TWinHandle, const TWinRect&) override { return false; }
    TWinRect WorkArea(TWinHandle) override { return {}; }
    bool AcceptsDrops(TWinHandle) override { return false; }
    bool DropFiles(TWinHandle, const std::vector<std::string>&,
                   const std::function<void()>&) override {
        return false;
    }
    TMenuChoice ChooseMenuItem(TWinHandle, pid_t, const std::vector<std::string>&,
                               const std::function<void()>&, std::string& why) override {
        why = Reason;
        return TMenuChoice::kUnreachable;
    }
    int MenuBarHeight(TWinHandle, pid_t) override { return 0; }
    int SendStrokes(const std::vector<TKeyStroke>&) override { return 0; }
    bool CursorPos(int&, int&) override { return false; }
    bool SetCursorPos(int, int) override { return false; }
    bool LeftButton(bool) override { return false; }

private:
    std::string Reason;
};

} // namespace qv
