#include "system/DataPaths.h"

#include "common/WinPathNames.h"

namespace qv {

static size_t NameStart(std::string_view path) {
    const size_t at = path.find_last_of("\\:");
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string PathFolderPart(std::string_view path) {
    return std::string(path.substr(0, NameStart(path)));
}

std::string PathNamePart(std::string_view path) {
    return std::string(path.substr(NameStart(path)));
}

std::string PathExtPart(std::string_view path) {
    const size_t start = NameStart(path);
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < start)
        return {};
    return std::string(path.substr(dot));
}

std::string PathDrivePart(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':')
        return std::string(path.substr(0, 2));
    if (path.size() < 2 || path[0] != '\\' || path[1] != '\\')
        return {};
    // Two backslashes, the server, a backslash and the share.
    size_t end = path.find('\\', 2);
    if (end != std::string_view::npos)
        end = path.find('\\', end + 1);
    return std::string(path.substr(0, end));
}

std::string ChangePathExt(std::string_view path, std::string_view ext) {
    const size_t start = NameStart(path);
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < start)
        dot = path.size();
    return std::string(path.substr(0, dot)) + std::string(ext);
}

std::string CompleteDataPath(std::string_view name, std::string_view pubFolder) {
    if (HasDrive(name))
        return std::string(name);
    if (name.find('\\') != std::string_view::npos) {
        const std::string drive = PathDrivePart(pubFolder);
        return name.front() == '\\' ? drive + std::string(name) : drive + "\\" + std::string(name);
    }
    return IncludeTrailingBackslash(pubFolder) + std::string(name);
}

// Folder and name with exactly one "\" between them; a name without folder
// stays as it is.
static std::string JoinPath(std::string_view folder, std::string_view name) {
    while (folder.size() > 1 && folder.back() == '\\')
        folder.remove_suffix(1);
    if (folder.empty())
        return std::string(name);
    if (folder.back() == '\\')
        return std::string(folder) + std::string(name);
    return std::string(folder) + "\\" + std::string(name);
}

TCopyPaths CompleteCopyPaths(std::string_view source, std::string_view target,
                             std::string_view pubFolder, std::string_view defaultTargetFolder,
                             bool keepBareSource) {
    std::string sourceFolder = PathFolderPart(source);
    const std::string sourceName = PathNamePart(source);
    if (sourceFolder.empty() && !keepBareSource)
        sourceFolder = pubFolder;
    std::string targetFolder = PathFolderPart(target);
    std::string targetName = PathNamePart(target);
    if (targetFolder.empty())
        targetFolder =
            defaultTargetFolder.empty() ? sourceFolder : std::string(defaultTargetFolder);
    if (targetName.empty())
        targetName = sourceName;
    return {JoinPath(sourceFolder, sourceName), JoinPath(targetFolder, targetName)};
}

} // namespace qv
