// The built-in commands that have no handler yet. A command leaves this list
// in the change that adds its handler; until then the evaluator answers it
// with UnbuiltCommandText.
#include "script/CommandTable.h"

namespace qv {

namespace {

constexpr const char* kUnbuilt[] = {
    "Balloon",          "StickyNote",        "PopUpImage",    "Menu",
    "MenuEx",           "PlayCartoonFile",   "PlaySoundFile", "PlayVideoFile",
    "StopMedia",        "MCICommand",        "PlayTone",      "SoundBuzzer",
    "SystemSound",      "GetVolume",         "SetVolume",     "MoveObjectAlongPath",
    "StopMovingObject", "ShowMenuItem",      "HideMenuItem",  "EnableMenuItem",
    "DisableMenuItem",  "SendMail",          "Run",           "RunInRectangle",
    "CloseApp",         "IsAppRunning",      "SendKeys",      "SendMenuCommand",
    "DropFile",         "SetWindowPos",      "GetWindowPos",  "BringAppToFront",
    "SendAppToBack",    "DisableApp",        "EnableApp",     "ExecuteAddOn",
    "DOSCommand",       "ImageWindow",       "TextWindow",    "CloseWindow",
    "CustomWindow",     "CloseCustomWindow", "SetMousePos",
    "GetMousePos",      "ClickMouse",        "LoadIcon",
};

} // namespace

std::span<const char* const> UnbuiltCommands() {
    return kUnbuilt;
}

} // namespace qv
