// The commands that keep data in text files, copy and delete files, list
// folders and take file names apart. Each reports its outcome through
// LastError and lets the script go on; the mechanics live in src/system/.
#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "script/ActionEval.h"
#include "script/ValueCommands.h"
#include "script/Vars.h"
#include "system/DataPaths.h"
#include "system/FileOps.h"
#include "system/FileSource.h"
#include "system/IOErrors.h"
#include "system/LineReader.h"
#include "system/PathMap.h"
#include "system/TextFileWriter.h"
#include "system/TextLines.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace qv {

namespace {

// Compared, ignoring case, with the folder part of a name to tell store files from disk files.
constexpr std::string_view kEmbeddedFolder = "embedded:\\\\\\";
constexpr std::string_view kNoSuchEmbeddedFileText = "File does not exist.";

void SetLastError(TActionEval& run, std::string_view text) {
    run.Vars().SetLastErrorText(text);
}

// Folder of the publication file, against which relative data names are completed.
std::string PubFolder(TActionEval& run) {
    return ExtractFilePath(run.Vars().Facts().PubFile, kScriptPathDelimiters);
}

std::string DataPath(TActionEval& run, std::string_view name) {
    return CompleteDataPath(name, PubFolder(run));
}

// A line parameter: a number, or one of the words that stand for one.
int64_t LineNumber(std::string_view text, bool withAppend) {
    // "ALL" in any case and with spaces around gives kWholeFile, and "APPEND" is accepted only for
    // writes. Any other text that does not parse as a 32-bit integer gives 0.
    const std::string_view word = Trim(text);
    if (SameTextLocale(word, "ALL"))
        return kWholeFile;
    if (withAppend && SameTextLocale(word, "APPEND"))
        return kAppendLine;
    int32_t value = 0;
    return ParseInt32(text, value) ? value : 0;
}

void FileRead(TActionEval& run) {
    // Cleared first so that a successful read leaves LastError empty.
    SetLastError(run, {});
    const std::string path = DataPath(run, run.Param(1));
    const std::string host = MapToHostPath(path);
    const int64_t line = LineNumber(run.Param(2), false);
    std::string text;
    // Whole-file reads store the text unchanged; single lines are read through the shared reader
    // and have their bars turned into line breaks.
    if (line < 1) {
        if (int code = ReadWholeFile(host, text))
            return SetLastError(run, OpenFailure(path, code));
        return run.Vars().MoveIntoVariable(run.Param(3), std::move(text));
    }
    if (int code = TLineReader::Shared().ReadLine(path, host, line, text))
        return SetLastError(run, IOErrorText(code));
    StoreResult(run, 3, BarsToLineBreaks(text));
}

void WriteLine(TActionEval& run, int64_t line, std::string_view text, bool convert, TLineOp op) {
    const std::string& name = run.Param(1);
    // These names are refused before any path is completed or mapped.
    if (IsPortName(name)) {
        // No printer or serial port goes by these names here.
        return SetLastError(run, IOErrorText(kIOFileNotFound));
    }
    const std::string host = MapToHostPath(DataPath(run, name));
    // Whatever text Apply returns becomes LastError.
    SetLastError(run, TTextFileWriter::Shared().Apply(host, line, text, convert, op));
}

void FileWrite(TActionEval& run) {
    // The conversion flag is set only when the third parameter is not a literal.
    WriteLine(run, LineNumber(run.Param(2), true), run.Param(3), !run.Literal(3), TLineOp::kWrite);
}

// Inserting or deleting never replaces the whole file: a line number below
// 1, whatever it is, only completes the last line's break.
int64_t LineOfEdit(const TActionEval& run) {
    const int64_t line = IntParam(run, 2);
    return line < 1 ? kAppendLine : line;
}

void FileInsLine(TActionEval& run) {
    WriteLine(run, LineOfEdit(run), {}, true, TLineOp::kInsert);
}

void FileDelLine(TActionEval& run) {
    WriteLine(run, LineOfEdit(run), {}, true, TLineOp::kDelete);
}

void FileLen(TActionEval& run) {
    const std::string host = MapToHostPath(DataPath(run, run.Param(1)));
    int64_t lines = 0;
    // A file that cannot be opened counts as 0 lines and leaves LastError as it was; a negative
    // count is also stored as 0.
    if (const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        lines = std::max<int64_t>(CountLines(fd), 0);
        ::close(fd);
    }
    StoreResult(run, 2, std::to_string(lines));
}

void FileToVar(TActionEval& run) {
    std::string bytes;
    // On failure the variable is left untouched; LastError is cleared only once the load succeeds.
    if (const std::string failure = LoadNamedFile(run.Engine().Store(), run.Param(1), bytes);
        !failure.empty())
        return SetLastError(run, failure);
    SetLastError(run, {});
    run.Vars().MoveIntoVariable(run.Param(2), std::move(bytes));
}

// Copies every file that a source with wildcards matches. They keep their
// names, so the target must be a folder: many files copied onto one name
// would leave only the last.
std::string CopyMatching(const TCopyPaths& paths, std::string_view givenTarget) {
    // The mask is the source's file-name part. If the target's name equals it, the target's folder
    // is used. Otherwise the target must be an existing folder, given without wildcards.
    const std::string mask = ExtractFileName(paths.Source, kScriptPathDelimiters);
    std::string targetFolder = ExtractFilePath(paths.Target, kScriptPathDelimiters);
    if (ExtractFileName(paths.Target, kScriptPathDelimiters) != mask) {
        if (!IsFolder(MapToHostPath(paths.Target)) || HasWildcards(givenTarget))
            return "Cannot copy file.";
        targetFolder = IncludeTrailingBackslash(paths.Target);
    }
    const std::string sourceFolder = ExtractFilePath(paths.Source, kScriptPathDelimiters);
    const std::string sourceHost = MapToHostPath(sourceFolder);
    std::vector<std::string> names;
    int code = ListFolder(sourceHost, mask, {}, names);
    // No match is reported as file-not-found, or as path-not-found when the source folder itself
    // is missing.
    if (code == 0 && names.empty())
        code = kIOFileNotFound;
    if (code == kIOFileNotFound && !IsFolder(sourceHost))
        code = kIOPathNotFound;
    if (code != 0)
        return IOErrorText(code);
    // Stops at the first failing copy; files copied before it stay copied.
    for (const std::string& name : names) {
        code = CopyFileBytes(MapToHostPath(sourceFolder + name),
                             MapToHostPath(IncludeTrailingBackslash(targetFolder) + name));
        if (code == kCopyOntoItself)
            return "File cannot be copied onto itself.";
        if (code != 0)
            return IOErrorText(code);
    }
    return {};
}

void FileCopy(TActionEval& run) {
    const std::string& source = run.Param(1);
    const std::string& target = run.Param(2);
    // Empty names are rejected before path completion.
    if (source.empty() || target.empty())
        return SetLastError(run, "Cannot copy file.");
    const TCopyPaths paths = CompleteCopyPaths(source, target, PubFolder(run), {}, false);
    // Wildcards only in the source's file-name part send it to CopyMatching.
    if (HasWildcards(ExtractFileName(paths.Source, kScriptPathDelimiters)))
        return SetLastError(run, CopyMatching(paths, target));
    const int code = CopyFileBytes(MapToHostPath(paths.Source), MapToHostPath(paths.Target));
    SetLastError(run, code == kCopyOntoItself ? "File cannot be copied onto itself."
                                              : IOErrorText(code));
}

// ExtractFile: an embedded file written to disk. A bare target name goes to
// the publication folder; the source is an embedded name and stays as it is.
// A name the store does not hold (the hidden definition among them) is a
// fault of the script, not of the disk, so it stops the run; a failure to
// write is an ordinary one.
void ExtractFile(TActionEval& run) {
    const std::string& name = run.Param(1);
    IFileSource* store = run.Engine().Store();
    // A missing store is an ordinary error and does not stop the run.
    if (name.empty() || !store)
        return SetLastError(run, IOErrorText(kIOFileNotFound));
    const TCopyPaths paths =
        CompleteCopyPaths(name, run.Param(2), PubFolder(run), PubFolder(run), true);
    if (!store->FindFile(paths.Source))
        return run.ReportScriptError(kNoSuchEmbeddedFileText);
    SetLastError(run, store->ExtractToPath(paths.Source, paths.Target));
}

void FileErase(TActionEval& run) {
    const std::string& name = run.Param(1);
    // An empty name fails without touching the disk.
    if (name.empty())
        return SetLastError(run, IOErrorText(kIOFileNotFound));
    SetLastError(run, IOErrorText(EraseFile(MapToHostPath(DataPath(run, name)))));
}

// Existence and size of a file in the "embedded:\\\" folder, as the store
// answers them (in a test run, for the disk file the name stands for).
bool EmbeddedFile(TActionEval& run, const std::string& name, int64_t& size) {
    IFileSource* store = run.Engine().Store();
    // Without a store the size is -1, which reads as absent; a zero-byte file still counts as
    // present.
    size = store ? store->EmbeddedFileSize(name) : -1;
    return size >= 0;
}

bool IsEmbeddedName(std::string_view name) {
    return SameTextLocale(ExtractFilePath(name, kScriptPathDelimiters), kEmbeddedFolder);
}

void FileExists(TActionEval& run) {
    const std::string& name = run.Param(1);
    int64_t size = 0;
    // Embedded names are answered by the store and never looked up on disk.
    const bool found = IsEmbeddedName(name) ? EmbeddedFile(run, name, size)
                                            : IsFile(MapToHostPath(DataPath(run, name)));
    StoreResult(run, 2, found ? "True" : "False");
}

void FileSize(TActionEval& run) {
    const std::string& name = run.Param(1);
    int64_t size = 0;
    int code = 0;
    if (IsEmbeddedName(name))
        code = EmbeddedFile(run, name, size) ? 0 : kIOFileNotFound;
    else
        code = FileSizeOf(MapToHostPath(DataPath(run, name)), size);
    // A failure stores an empty result and still sets LastError.
    StoreResult(run, 2, code == 0 ? std::to_string(size) : std::string());
    SetLastError(run, IOErrorText(code));
}

void FolderExists(TActionEval& run) {
    const std::string& name = run.Param(1);
    // A blank or all-space name is False without a disk lookup.
    const bool found = !Trim(name).empty() && IsFolder(MapToHostPath(DataPath(run, name)));
    StoreResult(run, 2, found ? "True" : "False");
}

void CreateFolder(TActionEval& run) {
    const std::string& name = run.Param(1);
    int code = kIOPathNotFound;
    if (!name.empty()) {
        // The name is mapped as given, without DataPath completing it against the publication
        // folder.
        const std::string host = MapToHostPath(name);
        // A folder that already exists counts as success.
        code = IsFolder(host) ? 0 : MakeFolders(host);
    }
    SetLastError(run, IOErrorText(code));
}

void RemoveFolder(TActionEval& run) {
    const std::string& name = run.Param(1);
    const std::string host = name.empty() ? std::string() : MapToHostPath(name);
    // rmdir removes only empty folders; every failure, including an empty name, gets the same
    // message.
    if (!host.empty() && ::rmdir(host.c_str()) == 0)
        return SetLastError(run, {});
    SetLastError(run, "\"" + name + "\"||Unable to remove this folder.");
}

void FileList(TActionEval& run) {
    const std::string& mask = run.Param(1);
    const std::string& optionText = run.Param(2);
    TListOptions options;
    options.Folders = HasOption(optionText, "FOLDERS");
    // FOLDERS alone lists folders only; files are listed when FOLDERS is absent or when FILES is
    // also given.
    options.Files = !options.Folders || HasOption(optionText, "FILES");
    options.NoExt = HasOption(optionText, "NOEXT");

    // The folder is everything up to the last backslash; the rest is one or more patterns
    // separated by '|'. For "C:\docs\*.txt|*.doc", the folder is "C:\docs\" and the patterns are
    // "*.txt" and "*.doc".
    const size_t slash = mask.rfind('\\');
    const std::string folder =
        slash == std::string::npos ? std::string() : mask.substr(0, slash + 1);
    const std::string_view patterns =
        std::string_view(mask).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string host = MapToHostPath(folder);
    std::string list;
    int code = 0;
    size_t start = 0;
    for (;;) {
        const size_t bar = patterns.find('|', start);
        // When no bar is left, the npos length takes the rest of the patterns.
        const std::string_view pattern = patterns.substr(start, bar - start);
        std::vector<std::string> names;
        code = ListFolder(host, pattern, options, names);
        // Names from every pattern are joined with '\r' in the order listed.
        for (const std::string& name : names) {
            if (!list.empty())
                list += '\r';
            list += name;
        }
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    // A pattern that matches nothing is an empty list, not an error.
    if (code != 0 && code != kIOFileNotFound)
        return SetLastError(run, IOErrorText(code));
    StoreResult(run, 3, list);
    SetLastError(run, {});
}

} // namespace

// Binds each command id to its handler. The name-splitting commands take the name from parameter 1
// and store the result in parameter 2, except ChangeFileExt, which uses parameter 3.
void RegisterFileCommands(TActionEngine& engine) {
    engine.SetHandler(kCmdFileRead, FileRead);
    engine.SetHandler(kCmdFileWrite, FileWrite);
    engine.SetHandler(kCmdFileInsLine, FileInsLine);
    engine.SetHandler(kCmdFileDelLine, FileDelLine);
    engine.SetHandler(kCmdFileLen, FileLen);
    engine.SetHandler(kCmdFileToVar, FileToVar);

    engine.SetHandler(kCmdFileCopy, FileCopy);
    engine.SetHandler(kCmdFileErase, FileErase);
    engine.SetHandler(kCmdFileExists, FileExists);
    engine.SetHandler(kCmdFileSize, FileSize);
    engine.SetHandler(kCmdFolderExists, FolderExists);
    engine.SetHandler(kCmdCreateFolder, CreateFolder);
    engine.SetHandler(kCmdRemoveFolder, RemoveFolder);
    engine.SetHandler(kCmdFileList, FileList);
    engine.SetHandler(kCmdExtractFile, ExtractFile);

    engine.SetHandler(kCmdExtractFilePath, [](TActionEval& run) {
        StoreResult(run, 2, ExtractFilePath(run.Param(1), kScriptPathDelimiters));
    });
    engine.SetHandler(kCmdExtractFileName, [](TActionEval& run) {
        StoreResult(run, 2, ExtractFileName(run.Param(1), kScriptPathDelimiters));
    });
    engine.SetHandler(kCmdExtractFileExt, [](TActionEval& run) {
        StoreResult(run, 2, ExtractFileExt(run.Param(1), kScriptPathDelimiters));
    });
    engine.SetHandler(kCmdExtractFileDrive, [](TActionEval& run) {
        StoreResult(run, 2, ExtractFileDrive(run.Param(1)));
    });
    engine.SetHandler(kCmdChangeFileExt, [](TActionEval& run) {
        StoreResult(run, 3, ChangeFileExt(run.Param(1), run.Param(2), kScriptPathDelimiters));
    });
}

} // namespace qv
