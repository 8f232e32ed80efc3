#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Draws the screen saver's preview picture (black when it has none) into
// the foreign window `parent` until that window goes away. Returns false,
// without showing anything, where the display system cannot embed into a
// foreign window; the caller then takes the normal run.
bool RunSaverPreview(uint64_t parent, const std::string& publicationFile);

} // namespace qv
