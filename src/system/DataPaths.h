// Completing the file names that scripts pass to the file commands. Paths
// are taken apart by common/WinPathNames.h.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// A name with a drive (or a network prefix) is kept; a name with a folder
// but no drive gets the drive of `pubFolder`; a bare name is put into
// `pubFolder`.
std::string CompleteDataPath(std::string_view name, std::string_view pubFolder);

struct TCopyPaths {
    std::string Source;
    std::string Target;
};

// The source and target of a copy: a source without folder lies in
// `pubFolder` (unless `keepBareSource`); a target without folder goes to
// `defaultTargetFolder`, or beside the source when that is empty; a target
// without name takes the source's name.
TCopyPaths CompleteCopyPaths(std::string_view source, std::string_view target,
                             std::string_view pubFolder, std::string_view defaultTargetFolder,
                             bool keepBareSource);

} // namespace qv
