// Other programs' menu bars, reached through the desktop's accessibility bus
// (AT-SPI): X11 windows carry no menu another program could walk, but Qt
// and GTK programs describe theirs there when accessibility is on, and let
// an item be chosen as a screen reader would.
#pragma once

#include "system/WindowSystem.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qv {

// Chooses the item `path` leads to in the menu bar of the program `pid`
// runs; `choosing` runs just before. Each step is a 1-based position or a
// caption (UTF-8); captions are compared ignoring case, "&", "..." and
// what follows a tab. `why` says what kept the bus out of reach: no bus,
// or no libatspi (opened here, at the first call).
TMenuChoice ChooseAccessibleMenuItem(pid_t pid, const std::vector<std::string>& path,
                                     const std::function<void()>& choosing, std::string& why);

// The height of the menu bar at the top of the program's window; 0 when
// it has none or it cannot be seen.
int AccessibleMenuBarHeight(pid_t pid);

} // namespace qv
