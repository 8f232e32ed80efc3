#include "system/DataPaths.h"

#include "common/WinPathNames.h"

namespace qv {

std::string CompleteDataPath(std::string_view name, std::string_view pubFolder) {
    if (HasDrive(name))
        return std::string(name);
    if (name.find('\\') != std::string_view::npos) {
        const std::string drive = ExtractFileDrive(pubFolder);
        return name.front() == '\\' ? drive + std::string(name) : drive + "\\" + std::string(name);
    }
    return IncludeTrailingBackslash(pubFolder) + std::string(name);
}

// Folder and name with one "\" between them: the folder's own trailing
// backslashes stay, since "embedded:\\\" names a folder only with all three
// (a folder that ends in "/" keeps it instead); a name without folder stays
// as it is.
static std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty())
        return std::string(name);
    if (folder.back() == '\\' || folder.back() == '/')
        return std::string(folder) + std::string(name);
    return std::string(folder) + "\\" + std::string(name);
}

TCopyPaths CompleteCopyPaths(std::string_view source, std::string_view target,
                             std::string_view pubFolder, std::string_view defaultTargetFolder,
                             bool keepBareSource) {
    std::string sourceFolder = ExtractFilePath(source, kScriptPathDelimiters);
    const std::string sourceName = ExtractFileName(source, kScriptPathDelimiters);
    if (sourceFolder.empty() && !keepBareSource)
        sourceFolder = pubFolder;
    std::string targetFolder = ExtractFilePath(target, kScriptPathDelimiters);
    std::string targetName = ExtractFileName(target, kScriptPathDelimiters);
    if (targetFolder.empty())
        targetFolder =
            defaultTargetFolder.empty() ? sourceFolder : std::string(defaultTargetFolder);
    if (targetName.empty())
        targetName = sourceName;
    return {JoinPath(sourceFolder, sourceName), JoinPath(targetFolder, targetName)};
}

} // namespace qv
