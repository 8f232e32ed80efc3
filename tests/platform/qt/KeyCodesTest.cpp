// Qt key presses as the Windows key codes that publications write. The
// expected numbers are written out, so a wrong entry in the key table shows.
#include "platform/qt/KeyCodes.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace qv;

// Each case pairs a Qt key and its modifiers with the Windows virtual-key code and the shortcut
// value. The keypad modifier picks the number-pad codes, so 7 gives 0x37 but keypad 7 gives 0x67.
// The shortcut adds modifier bits to the code: Shift+Ctrl+Home is 0x2000 + 0x4000 + 0x24 = 0x6024,
// and Alt+Z is 0x8000 + 0x5A = 0x805A. A lone modifier key, such as Shift, gives 0 for both
// values.
TEST(KeyCodes, KeysAndShortcuts) {
    constexpr auto kNone = Qt::NoModifier;
    constexpr auto kPad = Qt::KeypadModifier;
    const struct {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        int Vk, Shortcut;
    } cases[] = {
        {Qt::Key_A, kNone, 0x41, 0x41},
        {Qt::Key_7, kNone, 0x37, 0x37},
        {Qt::Key_7, kPad, 0x67, 0x67},
        {Qt::Key_Asterisk, kPad, 0x6A, 0x6A},
        {Qt::Key_Plus, kPad, 0x6B, 0x6B},
        {Qt::Key_Minus, kPad, 0x6D, 0x6D},
        {Qt::Key_Period, kPad, 0x6E, 0x6E},
        {Qt::Key_Slash, kPad, 0x6F, 0x6F},
        {Qt::Key_Asterisk, kNone, 0, 0}, // only the keypad's has a code
        {Qt::Key_F1, kNone, 0x70, 0x70},
        {Qt::Key_F24, kNone, 0x87, 0x87},
        {Qt::Key_Backspace, kNone, 0x08, 0x08},
        {Qt::Key_Backtab, kNone, 0x09, 0x09},
        {Qt::Key_Enter, kPad, 0x0D, 0x0D},
        {Qt::Key_Pause, kNone, 0x13, 0x13},
        {Qt::Key_Escape, kNone, 0x1B, 0x1B},
        {Qt::Key_Space, kNone, 0x20, 0x20},
        {Qt::Key_PageUp, kNone, 0x21, 0x21},
        {Qt::Key_Down, kNone, 0x28, 0x28},
        {Qt::Key_Insert, kNone, 0x2D, 0x2D},
        {Qt::Key_Delete, kNone, 0x2E, 0x2E},
        {Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier, 0x24, 0x6024},
        {Qt::Key_Z, Qt::AltModifier, 0x5A, 0x805A},
        {Qt::Key_Shift, Qt::ShiftModifier, 0, 0},
    };
    // Builds a key-press event for each case; on failure the Qt key is printed in hex to match the
    // table.
    for (const auto& c : cases) {
        const QKeyEvent key(QEvent::KeyPress, c.Key, c.Modifiers);
        EXPECT_EQ(VirtualKeyOf(key), c.Vk) << std::hex << c.Key;
        EXPECT_EQ(ShortcutOf(key), c.Shortcut) << std::hex << c.Key;
    }
}
