// Dropping files on another program's window the way a file manager does:
// the source side of the X drag-and-drop protocol (XDND), offering the
// files as "text/uri-list". It runs on a connection of its own, so that the
// target's answers and its requests for the data come to us and not to
// Qt's event reader, and it gives up after a few seconds of silence so a
// target that hangs cannot hang us.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

enum class TDropResult {
    kDropped,  // the target took the files
    kNotAware, // the window does not speak XDND
    kRefused,  // it said no, or said nothing in time
    kNoDisplay,
};

// The "text/uri-list" text for host paths: file:// addresses, one a line.
std::string FileUriList(const std::vector<std::string>& hostPaths);

// Drops the files at the window's point (x, y), counted from its top-left
// corner. `idle` is called between looks at the connection (it keeps our
// own window alive); empty, the wait sleeps briefly instead.
TDropResult DropFilesOnWindow(uint32_t window, int x, int y,
                              const std::vector<std::string>& hostPaths,
                              const std::function<void()>& idle);

} // namespace qv
