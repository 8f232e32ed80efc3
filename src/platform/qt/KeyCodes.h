// Key codes as publications write them ("KEY=", menu keys): the Windows
// virtual-key number in the low byte and the modifier flags above it.
#pragma once

class QKeyEvent;

namespace qv {

constexpr int kShortcutShift = 0x2000;
constexpr int kShortcutCtrl = 0x4000;
constexpr int kShortcutAlt = 0x8000;

// The virtual-key number of a Qt key press; 0 when it has none.
int VirtualKeyOf(const QKeyEvent& key);
// The key with its modifiers as a shortcut value; 0 when it has none.
int ShortcutOf(const QKeyEvent& key);

} // namespace qv
