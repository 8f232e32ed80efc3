#include "platform/qt/KeyCodes.h"

#include "system/VirtualKey.h"

#include <QKeyEvent>

namespace qv {

int VirtualKeyOf(const QKeyEvent& key) {
    const int k = key.key();
    if (key.modifiers() & Qt::KeypadModifier) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return kVkNumpad0 + (k - Qt::Key_0);
        switch (k) {
        case Qt::Key_Asterisk:
            return kVkMultiply;
        case Qt::Key_Plus:
            return kVkAdd;
        case Qt::Key_Minus:
            return kVkSubtract;
        case Qt::Key_Period:
            return kVkDecimal;
        case Qt::Key_Slash:
            return kVkDivide;
        default:
            break;
        }
    }
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k; // the same numbers as the virtual keys
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return kVkF1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace:
        return kVkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kVkReturn;
    case Qt::Key_Pause:
        return kVkPause;
    case Qt::Key_Escape:
        return kVkEscape;
    case Qt::Key_Space:
        return kVkSpace;
    case Qt::Key_PageUp:
        return kVkPrior;
    case Qt::Key_PageDown:
        return kVkNext;
    case Qt::Key_End:
        return kVkEnd;
    case Qt::Key_Home:
        return kVkHome;
    case Qt::Key_Left:
        return kVkLeft;
    case Qt::Key_Up:
        return kVkUp;
    case Qt::Key_Right:
        return kVkRight;
    case Qt::Key_Down:
        return kVkDown;
    case Qt::Key_Insert:
        return kVkInsert;
    case Qt::Key_Delete:
        return kVkDelete;
    default:
        return 0;
    }
}

int ShortcutOf(const QKeyEvent& key) {
    const int vk = VirtualKeyOf(key);
    if (vk == 0)
        return 0;
    int value = vk;
    const Qt::KeyboardModifiers mods = key.modifiers();
    if (mods & Qt::ShiftModifier)
        value |= kShortcutShift;
    if (mods & Qt::ControlModifier)
        value |= kShortcutCtrl;
    if (mods & Qt::AltModifier)
        value |= kShortcutAlt;
    return value;
}

} // namespace qv
