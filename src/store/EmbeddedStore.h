// The store of files embedded in a publication: it reads the directory
// appended to the runtime (or to any file) and serves the embedded files as
// memory, as byte ranges or as real files in an extraction folder.
//
// Names are Windows-style 8-bit paths and compare without case. Lookups go
// through a hash of the upper-cased name; when a name occurs several times
// in the directory, the last record wins.
#pragma once

#include "common/TextUtils.h"
#include "store/ByteSource.h"
#include "store/StoreFormat.h"
#include "system/FileSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

// One record of the directory.
struct LibRec {
    std::string Name;
    uint8_t Kind = 0;
    int32_t UncompressedSize = 0; // > 0: the data is one zlib stream of this size
    int32_t Offset = 0;
    int32_t StoredSize = 0;
    int32_t Width = 0; // pictures only
    int32_t Height = 0;
    bool Alpha = false;
    bool Extracted = false;    // this run wrote the file and may delete it
    std::string ExtractedPath; // where this run wrote it (Windows-style)

    bool IsCompressed() const { return UncompressedSize > 0; }
    // The size the file commands report.
    int64_t FileSize() const { return IsCompressed() ? UncompressedSize : StoredSize; }
};

// The directory header.
struct TStoreHeader {
    uint32_t Reserved = 0;
    uint8_t PreviewByte = 0; // as stored: 3 (start page follows) is kept as 2
    bool HasStartPage = false;
    uint32_t StartPage = 0;
    std::string DebuggerFolder;
    std::string FunctionFolder;
    std::string ResourceFolder;
    std::string IconFile;
    bool IsPackage = false;
    uint8_t PubType = kPubNormal;
    bool SingleInstance = false;
    bool ChangeResolution = false;
    uint32_t ScreenWidth = 0;
    uint32_t ScreenHeight = 0;
    uint8_t ColorDepth = 0;
    std::string SplashPicture;
    std::string SaverPreviewPicture;

    bool IsPreview() const { return PreviewByte != 0; }
};

// Services of the window layer that the store calls, all optional.
class IStoreHost {
public:
    virtual ~IStoreHost() = default;
    virtual bool InstallFont(const std::string& /*winPath*/) { return false; }
    virtual void UninstallFont(const std::string& /*winPath*/) {}
    virtual void FontsChanged() {}
    // `extracted`: the file is a copy the store wrote for loading.
    virtual void LoadPlugin(const std::string& /*winPath*/, bool /*extracted*/) {}
    virtual void RestoreDisplayMode() {}
};

struct TExtractResult {
    std::string Path; // Windows-style
    int Result = 0;   // 1 written, 2 already there, 0 short copy, 100 write failed
    int Error = 0;    // ErrorText code when Result is 0 or 100
};

struct TResolveResult {
    std::string Path; // Windows-style
    int Result = 0;   // as TExtractResult; 2 also for a file found on disk
    int Error = 0;
};

// Streams one record's bytes, inflating compressed records on the way.
class TRecordReader {
public:
    TRecordReader(const TByteSource& source, const LibRec& rec);
    ~TRecordReader();
    TRecordReader(const TRecordReader&) = delete;
    TRecordReader& operator=(const TRecordReader&) = delete;

    // The number of bytes the record holds.
    int64_t Total() const { return TotalBytes; }
    int64_t Done() const { return DoneBytes; }
    // False once the record is known to be damaged or unreadable.
    bool Good() const { return !Failed; }
    // Reads up to `count` bytes; returns how many, 0 at the end, -1 when the
    // data is damaged (short, long or undecodable) or cannot be read.
    int64_t Read(void* buffer, size_t count);

private:
    bool Fill();

    const TByteSource& Source;
    bool Compressed;
    bool Failed = false;
    int64_t Pos; // next source byte to read
    int64_t SourceEnd;
    int64_t TotalBytes;
    int64_t DoneBytes = 0;
    struct TInflate;
    std::unique_ptr<TInflate> Z;
};

class TEmbeddedStore : public IFileSource {
public:
    TEmbeddedStore();
    ~TEmbeddedStore() override;
    TEmbeddedStore(const TEmbeddedStore&) = delete;
    TEmbeddedStore& operator=(const TEmbeddedStore&) = delete;

    struct TOpenOptions {
        bool Chaining = false; // a chained ".pkg" file is a package
    };

    // Opens the publication at a host path. Returns 0, 8 (some record could
    // not be held in memory; the others are read) or 100 (any read or
    // decompression failure).
    int OpenStore(const std::string& hostPath, const TOpenOptions& options);
    int OpenStore(const std::string& hostPath) { return OpenStore(hostPath, TOpenOptions{}); }
    // Opens from any byte source; `pubFolder` is the Windows-style folder of
    // the publication (empty when it has none).
    int OpenStore(std::unique_ptr<TByteSource> source, std::string_view fileName,
                  std::string pubFolder, const TOpenOptions& options);

    // Closes the file and forgets the records, deleting the files this run
    // extracted when asked to and extraction bit 128 is set (fonts always).
    void CloseStore(bool deleteExtracted);

    bool IsOpen() const { return Open; }
    const TStoreHeader& Header() const { return Hdr; }
    const std::vector<LibRec>& Records() const { return Recs; }
    const std::string& PubFolder() const { return PubDir; }
    void SetHost(IStoreHost* host) { Host = host; }

    // Once the definition is loaded, "RUNTIME.PUB" is hidden from lookups.
    void SetHideDefinition(bool hide) { HideDefinition = hide; }

    LibRec* FindEmbedded(std::string_view name);
    // The record name that a bare file name (or ":" + resource name) stands
    // for; the name unchanged when there is none.
    std::string ResolveEmbeddedName(std::string_view name) const override;

    // Chooses the extraction folder from "EXTRACTOP=" and "EXTRACTDIR=".
    void SetExtractOptions(int extractOp, std::string_view extractDir);
    const std::string& ExtractFolder() const { return ExtractDir; }
    int ExtractOp() const { return ExtractOptions; }

    // Preview runs map "embedded:\\\" names to disk files ("EMBEDDEDFILES=").
    void SetEmbeddedFilesMap(std::vector<std::pair<std::string, std::string>> pairs);

    TExtractResult ExtractEmbedded(LibRec& rec, bool uniqueName);
    TResolveResult ResolveFilePath(std::string_view name);
    std::string FindDiskFile(std::string_view name) const override;
    void DeleteExtracted(std::string_view name);

    // 0 with the bytes, 1 no such record, 2 the copy failed.
    int LoadEmbeddedToMemory(std::string_view name, std::string& out) override;
    TEmbeddedLoader EmbeddedLoader(std::string_view name) override;
    // Loads a record's bytes; false when they are damaged or unreadable.
    bool LoadRecord(const LibRec& rec, std::string& out) const;
    // -2 no such record, 0 past the end, -100 read failure, else bytes read.
    int64_t ReadEmbeddedBytes(std::string_view name, int64_t position, void* buffer,
                              int64_t length);
    // Writes a record to a Windows-style target; empty on success, else the
    // message to report.
    std::string ExtractToPath(std::string_view name, std::string_view target) override;
    std::string ResolveToDisk(std::string_view name) override;

    // In a preview run, the disk file an "embedded:\\\" name stands for
    // ("EMBEDDEDFILES="); empty otherwise.
    std::string PreviewFilePath(std::string_view name) const override;
    bool FindFile(std::string_view name, TEmbeddedFileInfo* info = nullptr) const override;
    std::string HostPath(std::string_view name) const override;

    bool EmbeddedFileExists(std::string_view name);
    // -1 when there is no such file.
    int64_t EmbeddedFileSize(std::string_view name) override;

    // Extracts every font under a unique name and installs it through the host.
    void InstallFonts();
    // Extracts plug-in support files and hands each plug-in library to the host.
    void ExtractPlugins();

    // True when the file ends in a trailer that leads to a zlib directory:
    // a quick test of whether a runtime carries a publication.
    static bool HasAppendedStore(const TByteSource& source);

    // A reader over one record, for consumers that stream (the definition).
    std::unique_ptr<TRecordReader> OpenRecord(const LibRec& rec) const;

private:
    void Reset();
    const LibRec* FindConst(std::string_view name) const;
    std::string UniqueTarget(const LibRec& rec, int attempt) const;
    // Writes `rec` to `hostPath`, opened with `flags`; see ExtractEmbedded.
    // Writes `rec` to a new file at `hostPath`: 1 written, 0 damaged data,
    // 100 write failure, -1 the file already exists.
    int WriteRecordTo(const LibRec& rec, const std::string& hostPath, bool exclusive,
                      int& error) const;
    TExtractResult ExtractInto(LibRec& rec, const std::string& folder, bool uniqueName);
    // A folder of this run's own for plug-in libraries (only this user may
    // write to it), removed when the store closes; empty when it cannot be made.
    std::string PlugInFolder();
    // Gives a record a new name (fonts and plug-ins take their extracted path).
    void RenameRecord(size_t index, std::string name);
    const std::string* PreviewMapping(std::string_view name) const;

    // Shared with the loaders handed to other threads, which may outlive the store.
    std::shared_ptr<TByteSource> Source;
    bool Open = false;
    bool HideDefinition = false;
    TStoreHeader Hdr;
    std::vector<LibRec> Recs;
    // Indexes compare without case, so a lookup copies nothing.
    using TNameIndex = std::unordered_map<std::string, size_t, TAnsiCaseHash, TAnsiCaseEqual>;
    TNameIndex ByName;     // record name
    TNameIndex ByFileName; // file-name part of the record name
    std::unordered_map<std::string, std::string, TAnsiCaseHash, TAnsiCaseEqual> PreviewFiles;
    std::string PubDir;
    std::string ExtractDir;
    std::string PrivateDir; // Windows-style, with a trailing backslash
    int ExtractOptions = kDefaultExtractOp;
    IStoreHost* Host = nullptr;
};

} // namespace qv
