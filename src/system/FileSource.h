// The one way engine code reaches a publication's files: the embedded store
// when it holds a name, the disk (through the path map) otherwise. The store
// implements it; the script and imaging libraries see only this interface,
// so they never depend on the store's class.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

// What the directory knows of an embedded file without reading it.
struct TEmbeddedFileInfo {
    int64_t Size = 0;
    int32_t Width = 0; // pictures only
    int32_t Height = 0;
    bool Alpha = false;
};

// Reads (and unpacks) one embedded file into its argument; 0 with the
// bytes, 2 when reading fails. Safe to run on any thread.
using TEmbeddedLoader = std::function<int(std::string&)>;

class IFileSource {
public:
    virtual ~IFileSource() = default;

    // False when no store is open or it does not hold the name; `info`
    // receives the record's facts when given.
    virtual bool FindFile(std::string_view name, TEmbeddedFileInfo* info = nullptr) const = 0;
    // 0 with the bytes, 1 no such embedded file, 2 reading it failed.
    virtual int LoadEmbeddedToMemory(std::string_view name, std::string& out) = 0;
    // What LoadEmbeddedToMemory does, to be done later on a worker thread
    // (unpacking a large file costs as much as decoding it); null when no
    // such embedded file exists.
    virtual TEmbeddedLoader EmbeddedLoader(std::string_view name) {
        auto bytes = std::make_shared<std::string>();
        const int result = LoadEmbeddedToMemory(name, *bytes);
        if (result == 1)
            return {};
        return [result, bytes](std::string& out) {
            out = std::move(*bytes);
            return result;
        };
    }
    // The embedded name that a bare file name (or ":" + resource name)
    // stands for; the name unchanged when there is none.
    virtual std::string ResolveEmbeddedName(std::string_view name) const = 0;
    // The size of an embedded file or, for an "embedded:\\\" name in a preview
    // run, of the disk file it stands for; -1 when there is none.
    virtual int64_t EmbeddedFileSize(std::string_view name) = 0;
    // In a preview run, the disk file an "embedded:\\\" name stands for;
    // empty otherwise.
    virtual std::string PreviewFilePath(std::string_view name) const = 0;
    // The host path of the disk file a Windows-style name stands for.
    virtual std::string HostPath(std::string_view name) const = 0;
    // The Windows-style path of the disk file that a publication's file name
    // stands for, the store aside: the name itself when it lies in the
    // publication's folder, else the first file of its file-name part in
    // that folder or, depth first, its subfolders, else the name as it is;
    // empty when none exists.
    virtual std::string FindDiskFile(std::string_view /*name*/) const { return {}; }
    // Writes an embedded file to a Windows-style target path; empty on
    // success, else the message to report.
    virtual std::string ExtractToPath(std::string_view name, std::string_view target) = 0;
    // The Windows-style path of a disk file holding the embedded file
    // `name` (extracted when needed); empty when there is no such file or
    // it cannot be written.
    virtual std::string ResolveToDisk(std::string_view /*name*/) { return {}; }
};

} // namespace qv
