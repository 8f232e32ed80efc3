// Small facts about media files shared by the interpreter, the list of
// playing media and the back-ends: which device a name calls for, whether
// two names are the same file, and the first bytes of a file.
#pragma once

#include "media/MediaDevice.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The extension of the file-name part, lower case, without the dot.
std::string MediaExtension(std::string_view name);
bool IsWaveName(std::string_view name);
bool IsMidiName(std::string_view name);
// The device type a kind of file opens, as "capability ... device type" tells it.
std::string MediaDeviceType(const std::string& kind, bool video);
// Two names are the same file when their file-name parts match without case.
bool SameMediaFile(std::string_view a, std::string_view b);
// Up to kWavHeaderLimit leading bytes of a source and its whole size; 0 or
// the MCI error for a file that is missing or cannot be read.
int ReadMediaHead(const TMediaSource& source, std::string& head, uint64_t& size);

} // namespace qv
