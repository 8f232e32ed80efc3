// Other programs' windows on an X11 display: found through the window
// manager's client list (_NET_CLIENT_LIST, _NET_WM_PID), steered with EWMH
// requests, typed into and clicked with the XTest extension, files dropped
// on them through XDND and their menus reached through AT-SPI. Uses the
// connection of the running Qt application (xcb platform only).
#pragma once

#include "system/WindowSystem.h"

#include <map>
#include <memory>
#include <string>

namespace qv {

class TX11Windows : public IWindowSystem {
public:
    TX11Windows();
    ~TX11Windows() override;

    // The window system for the running application: X11 on the xcb
    // platform, otherwise one that says why it cannot.
    static std::unique_ptr<IWindowSystem> ForThisDisplay();

    std::string Unsupported() const override;
    TWinHandle MainWindowOf(pid_t pid) override;
    TWinHandle FocusedWindow() override;
    bool RequestClose(TWinHandle window) override;
    bool BringToFront(TWinHandle window) override;
    bool SendToBack(TWinHandle window) override;
    bool Show(TWinHandle window, TShowMode mode) override;
    bool SetEnabled(TWinHandle window, bool enabled) override;
    bool Geometry(TWinHandle window, TWinRect& rect) override;
    bool SetGeometry(TWinHandle window, const TWinRect& rect) override;
    TWinRect WorkArea(TWinHandle window) override;
    bool AcceptsDrops(TWinHandle window) override;
    bool DropFiles(TWinHandle window, const std::vector<std::string>& hostPaths,
                   const std::function<void()>& idle) override;
    TMenuChoice ChooseMenuItem(TWinHandle window, pid_t pid, const std::vector<std::string>& path,
                               const std::function<void()>& choosing, std::string& why) override;
    int MenuBarHeight(TWinHandle window, pid_t pid) override;
    int SendStrokes(const std::vector<TKeyStroke>& strokes) override;
    bool CursorPos(int& x, int& y) override;
    bool SetCursorPos(int x, int y) override;
    bool LeftButton(bool down) override;

    // The keysym a virtual key stands for; 0 when none.
    static uint32_t KeysymOfVirtualKey(int vk);
    // The keysym that types a Unicode character.
    static uint32_t KeysymOfChar(char32_t c);

private:
    struct TState;
    std::unique_ptr<TState> S;
};

} // namespace qv
