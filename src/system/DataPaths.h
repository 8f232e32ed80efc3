// Completing the file names that scripts pass to the file commands, and
// taking Windows-style paths apart as the path commands do. Only "\" and the
// drive colon separate folder and name here: scripts take paths apart at
// exactly those characters.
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

// Everything up to and including the last "\" or ":".
std::string PathFolderPart(std::string_view path);
// Everything after the last "\" or ":".
std::string PathNamePart(std::string_view path);
// From the last "." of the name part, with the dot; empty when there is none.
std::string PathExtPart(std::string_view path);
// "C:" for a drive path, "\\server\share" for a network path, else empty.
std::string PathDrivePart(std::string_view path);
// The path with its extension replaced by `ext` (which brings its own dot).
std::string ChangePathExt(std::string_view path, std::string_view ext);

} // namespace qv
