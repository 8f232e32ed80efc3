// Keeps keys from the rest of the desktop while a publication runs: Print
// Screen in every combination of Shift, Ctrl, Alt and the Windows key, and
// Alt+Tab. On X11 the keys are grabbed on the root window, so the desktop
// never sees them; where the platform has no such thing (offscreen, Wayland)
// nothing can be done and the grabs report that they did not take.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

class TKeyGrab {
public:
    TKeyGrab() = default;
    TKeyGrab(const TKeyGrab&) = delete;
    TKeyGrab& operator=(const TKeyGrab&) = delete;
    ~TKeyGrab() { ReleaseAll(); }

    // Each returns whether at least one combination was taken (a key the
    // window manager holds already cannot be taken from it).
    bool GrabPrintScreen();
    bool GrabTaskSwitch();
    void ReleaseAll();
    bool Holding() const { return !Grabs.empty(); }

    // The 16 combinations of Shift, Ctrl, Alt and Win as X modifier masks.
    static std::vector<uint16_t> PrintScreenModifiers();

private:
    bool Grab(uint32_t keysym, const std::vector<uint16_t>& modifiers);

    struct TGrab {
        uint8_t KeyCode;
        uint16_t Modifiers;
    };
    std::vector<TGrab> Grabs;
};

} // namespace qv
