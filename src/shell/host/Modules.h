// The parts of the runtime built as modules of their own (sound and video on
// Qt Multimedia, user functions on Qt Qml): linked into the program (the
// tests link them), else carried inside the executable and opened at first
// use, once. Nothing here loads them before they are asked for.
#pragma once

#include <string>

namespace qv {

enum class TModule { Media, Script };

// The entry function of `module`; null, with why in `error`, when this
// program neither links nor carries the module or it cannot be opened.
void* ModuleEntry(TModule module, std::string& error);

} // namespace qv
