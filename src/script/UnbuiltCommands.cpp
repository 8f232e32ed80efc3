// The built-in commands that have no handler yet. A command leaves this list
// in the change that adds its handler; until then the evaluator answers it
// with UnbuiltCommandText.
#include "script/CommandTable.h"

namespace qv {

namespace {

constexpr const char* kUnbuilt[] = {
    "PlayCartoonFile", "MoveObjectAlongPath", "StopMovingObject",  "ShowMenuItem", "HideMenuItem",
    "EnableMenuItem",  "DisableMenuItem",     "SendMail",          "ImageWindow",  "TextWindow",
    "CloseWindow",     "CustomWindow",        "CloseCustomWindow", "LoadIcon",
};

} // namespace

std::span<const char* const> UnbuiltCommands() {
    return kUnbuilt;
}

} // namespace qv
