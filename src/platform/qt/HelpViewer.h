// Opens a publication's help file. Compiled HTML help and old-style help
// files have no viewer of their own here: the file goes to the desktop's
// handler for its type, which for ".chm" is usually a CHM reader. A topic
// cannot be handed on that way and only the file opens.
#pragma once

#include <functional>
#include <string>

namespace qv {

// `hostPath` is a path of this system; false when nothing could open it.
bool OpenHelpFile(const std::string& hostPath, const std::string& topic);

// Opens help files instead of the desktop (tests, headless runs); an empty
// function lets the desktop open them again.
using THelpOpener = std::function<bool(const std::string& hostPath, const std::string& topic)>;
void SetHelpOpener(THelpOpener opener);
// Makes `opener` the slot that SetHelpOpener fills (null: a default slot) and
// returns the one that was current; the services object does this.
THelpOpener* InstallHelpOpener(THelpOpener* opener);

} // namespace qv
