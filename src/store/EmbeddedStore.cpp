/*
 * Opens a store appended to a publication file and serves the records it holds. A trailer at the
 * end of the file points at a length word and a zlib stream, whose first bytes are a directory: a
 * header and a list of LibRec entries, indexed by full name and by file-name part. TRecordReader
 * reads one record either as raw stored bytes or by inflating it, checking the byte count against
 * the directory. The store uses it to stream records into new files or memory. CloseStore undoes
 * what extraction left behind: fonts, files marked for deletion and the private plug-in folder.
 * OpenStore must succeed before any lookup finds a record; ExtractDir is filled lazily from the
 * extract options.
 */
#include "store/EmbeddedStore.h"

#include "common/ByteReader.h"
#include "common/CodePage.h"
#include "common/ErrorText.h"
#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "system/FileOps.h"
#include "system/FileRewrite.h"
#include "system/IOErrors.h"
#include "system/PathMap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace qv {

namespace {

// Size of each compressed input read in Fill and of each output chunk in StreamRecord: 256 * 1024
// = 262144 bytes.
constexpr size_t kInputChunk = 256 * 1024;

// Reads the little-endian fields of the inflated directory; any field that
// runs past its end throws, which the caller turns into code 100.
class TDirCursor {
public:
    // Only a reference is kept, so the string must outlive the cursor.
    explicit TDirCursor(const std::string& data) : Data(data) {}
    // Empty tag thrown by Take; OpenStore catches it, resets and returns 100.
    struct TOverrun {};

    bool AtEnd() const { return Pos >= Data.size(); }

    uint8_t U8() { return static_cast<uint8_t>(Take(1)[0]); }
    // Four little-endian bytes; I32 only reinterprets the bits, so FF FF FF FF reads as -1.
    uint32_t U32() { return Le32({Take(4), 4}, 0); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // A 16-bit little-endian length, then that many bytes with no terminator: 03 00 'a' 'b' 'c'
    // gives "abc" and consumes 5 bytes; length 0 gives an empty string.
    std::string Str() {
        const size_t len = Le16({Take(2), 2}, 0);
        return std::string(Take(len), len);
    }

private:
    const char* Take(size_t n) {
        // Written as a subtraction from the size because Pos never exceeds it, so the test cannot
        // overflow for a huge n; Pos only moves when the bytes are there.
        if (n > Data.size() - Pos)
            throw TOverrun{};
        const char* p = Data.data() + Pos;
        Pos += n;
        return p;
    }

    const std::string& Data;
    size_t Pos = 0;
};

// File-layer code for a failed system call.
int CodeFromErrno(int err) {
    // Any errno not listed maps to 100.
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
        return 3;
    case EACCES:
    case EPERM:
        return 5;
    case EMFILE:
    case ENFILE:
        return 4;
    case ENOMEM:
        return 8;
    case ENOSPC:
    case EDQUOT:
        return 101;
    case EROFS:
        return 150;
    default:
        return 100;
    }
}

// Damaged is a fault on the reading side, WriteFailed one on the destination side; WriteRecordTo
// reports them with different results.
enum class TCopyStatus { Ok, Damaged, WriteFailed };

// Declared ahead because CopyRecordAndClose uses it before its definition.
TCopyStatus CopyRecord(TRecordReader& reader, int fd, int& err);

// Streams a record into an open file and closes it; a failing close (the
// last write may only fail there) counts as a write failure.
TCopyStatus CopyRecordAndClose(TRecordReader& reader, int fd, int& err) {
    // The descriptor is closed in every case, Damaged included.
    TCopyStatus status = CopyRecord(reader, fd, err);
    // A close error only replaces err when the copy itself succeeded, so the errno of an earlier
    // failed write is kept.
    if (::close(fd) != 0 && status == TCopyStatus::Ok) {
        status = TCopyStatus::WriteFailed;
        err = errno;
    }
    return status;
}

// Hands a record's bytes to `write` chunk by chunk; `write` answers false
// when the bytes could not be put down.
template <class TWrite> TCopyStatus StreamRecord(TRecordReader& reader, TWrite&& write) {
    std::vector<char> buf(kInputChunk);
    for (;;) {
        // Read gives -1 once the reader has failed and 0 when nothing is left to give.
        int64_t got = reader.Read(buf.data(), buf.size());
        if (got < 0)
            return TCopyStatus::Damaged;
        if (got == 0)
            return reader.Done() == reader.Total() ? TCopyStatus::Ok : TCopyStatus::Damaged;
        // A refused chunk stops the copy at once; the rest of the record is never read.
        if (!write(buf.data(), static_cast<size_t>(got)))
            return TCopyStatus::WriteFailed;
    }
}

TCopyStatus CopyRecord(TRecordReader& reader, int fd, int& err) {
    // err is captured by reference so the errno right after the failed write reaches the caller.
    return StreamRecord(reader, [fd, &err](const char* p, size_t size) {
        int code = 0;
        if (WriteAllBytes(fd, {p, size}, code))
            return true;
        err = errno;
        return false;
    });
}

// lstat looks at a link itself, so a dangling symbolic link still counts as existing; an empty
// path (a name that could not be mapped) never does.
bool HostFileExists(const std::string& host) {
    struct stat st {};
    return !host.empty() && ::lstat(host.c_str(), &st) == 0;
}

bool IsEmbeddedPrefixed(std::string_view name) {
    // Only the folder part is compared, without case, so a name in a subfolder below that prefix
    // does not match.
    return SameTextLocale(ExtractFilePath(name), "embedded:\\\\\\");
}

} // namespace

// ---------------------------------------------------------------------------
// TRecordReader

struct TRecordReader::TInflate {
    // Zero-initialised so zalloc, zfree and opaque are null and zlib uses its default allocators.
    z_stream Stream{};
    // Holds the current compressed chunk; next_in points into it, and Fill only resizes it once
    // avail_in has reached 0.
    std::vector<unsigned char> In;
    bool Ended = false;
    // Set only after inflateInit succeeded, so the destructor never ends a stream that was never
    // initialised.
    bool Ready = false;
    ~TInflate() {
        if (Ready)
            inflateEnd(&Stream);
    }
};

// The source is held by reference and must outlive the reader; Pos starts at the record's offset
// and SourceEnd at the end of the whole source.
TRecordReader::TRecordReader(const TByteSource& source, const LibRec& rec)
    : Source(source), Compressed(rec.IsCompressed()), Pos(rec.Offset), SourceEnd(source.Size()),
      TotalBytes(rec.FileSize()) {
    // Once Failed is set, every Read returns -1.
    if (rec.Offset < 0 || rec.Offset > SourceEnd || TotalBytes < 0) {
        Failed = true;
        return;
    }
    if (!Compressed) {
        // An oversized stored size fails the reader, yet SourceEnd is still narrowed; a negative
        // stored size counts as 0.
        if (rec.StoredSize > SourceEnd - rec.Offset)
            Failed = true;
        // Offset 1000 with stored size 500 limits reads to bytes 1000 to 1499.
        SourceEnd = static_cast<int64_t>(rec.Offset) + std::max<int32_t>(rec.StoredSize, 0);
        return;
    }
    // A compressed record is inflated from its offset onwards, as far as the
    // file goes; a size that the remaining bytes cannot possibly give is refused.
    if (TotalBytes > (SourceEnd - Pos) * kMaxInflateRatio + 64) {
        // With 1000 bytes left after the offset, a claimed size above 1000 * kMaxInflateRatio + 64
        // is refused before any buffer is sized for it.
        Failed = true;
        return;
    }
    // Only compressed records get inflate state; Fill and the compressed path of Read are reached
    // only then.
    Z = std::make_unique<TInflate>();
    // inflateInit expects a zlib-wrapped stream, not raw deflate or gzip.
    if (inflateInit(&Z->Stream) != Z_OK) {
        Failed = true;
        return;
    }
    Z->Ready = true;
}

// Defined here, where TInflate is complete, as the unique_ptr destructor needs it.
TRecordReader::~TRecordReader() = default;

// Called only when zlib has used up its input; false at the end of the data or after a failed
// read, which also sets Failed.
bool TRecordReader::Fill() {
    // For compressed records SourceEnd is the end of the file, so input may run past the record;
    // inflate stops at the stream end.
    int64_t n = std::min<int64_t>(kInputChunk, SourceEnd - Pos);
    if (n <= 0)
        return false;
    Z->In.resize(static_cast<size_t>(n));
    if (!Source.ReadAt(Pos, Z->In.data(), Z->In.size())) {
        Failed = true;
        return false;
    }
    // Pos marks the next source byte not yet handed to zlib, not the next one zlib consumes.
    Pos += n;
    Z->Stream.next_in = Z->In.data();
    Z->Stream.avail_in = static_cast<uInt>(n);
    return true;
}

int64_t TRecordReader::Read(void* buffer, size_t count) {
    if (Failed)
        return -1;
    // With a total of 10, 8 done and a count of 100, only 2 bytes are asked for.
    int64_t want = std::min<int64_t>(static_cast<int64_t>(count), TotalBytes - DoneBytes);
    if (!Compressed) {
        if (want <= 0)
            return 0;
        // A failed read sets Failed, so the reader stays failed for later calls.
        if (!Source.ReadAt(Pos, buffer, static_cast<size_t>(want))) {
            Failed = true;
            return -1;
        }
        Pos += want;
        DoneBytes += want;
        return want;
    }

    z_stream& zs = Z->Stream;
    // The recorded size is reached; a call with count 0 returns 0 without probing the stream.
    if (want <= 0) {
        // Everything recorded has arrived; the stream must end here and not
        // hold more bytes than the record says.
        if (Z->Ended || count == 0)
            return 0;
        // A one-byte output buffer: any byte inflate writes there is data beyond the recorded
        // size.
        unsigned char extra;
        for (;;) {
            if (zs.avail_in == 0 && !Fill())
                return Failed ? -1 : 0; // the file ends before the checksum: accepted
            zs.next_out = &extra;
            zs.avail_out = 1;
            int rc = inflate(&zs, Z_NO_FLUSH);
            // avail_out at 0 means the extra byte was produced; Z_BUF_ERROR only means no
            // progress, so the loop fetches more input.
            if (zs.avail_out == 0 || (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)) {
                Failed = true;
                return -1;
            }
            if (rc == Z_STREAM_END) {
                Z->Ended = true;
                return 0;
            }
        }
    }

    zs.next_out = static_cast<unsigned char*>(buffer);
    // avail_out is a uInt, so one call produces at most 1 << 30 = 1073741824 bytes.
    zs.avail_out = static_cast<uInt>(std::min<int64_t>(want, 1 << 30));
    uInt asked = zs.avail_out;
    // Runs until every requested byte is produced, refilling input whenever zlib has used it up.
    while (zs.avail_out > 0) {
        if (zs.avail_in == 0 && !Fill()) {
            Failed = true; // the data ends before the recorded size
            return -1;
        }
        // Z_BUF_ERROR is accepted because it only reports that this call made no progress.
        int rc = inflate(&zs, Z_NO_FLUSH);
        // Ending exactly at the requested size is accepted, and Ended lets the trailing check
        // return 0 at once.
        if (rc == Z_STREAM_END) {
            Z->Ended = true;
            if (zs.avail_out > 0) {
                Failed = true; // the stream yields fewer bytes than recorded
                return -1;
            }
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            Failed = true;
            return -1;
        }
    }
    // Asking for 4096 bytes and ending with avail_out 0 gives 4096.
    int64_t got = asked - zs.avail_out;
    DoneBytes += got;
    return got;
}

// ---------------------------------------------------------------------------
// TEmbeddedStore

TEmbeddedStore::TEmbeddedStore() = default;

// Closing without deleteExtracted still uninstalls and removes fonts and removes the private
// plug-in folder.
TEmbeddedStore::~TEmbeddedStore() {
    if (Open)
        CloseStore(false);
}

// PubDir, ExtractDir, ExtractOptions, PrivateDir and Host are not touched here, so they outlive a
// reopen.
void TEmbeddedStore::Reset() {
    Source.reset();
    Open = false;
    HideDefinition = false;
    Hdr = TStoreHeader{};
    Recs.clear();
    ByName.clear();
    ByFileName.clear();
    PreviewFiles.clear();
}

// The folder of the absolute path becomes PubDir; when the path cannot be made absolute it is used
// as given.
int TEmbeddedStore::OpenStore(const std::string& hostPath, const TOpenOptions& options) {
    std::error_code ec;
    fs::path abs = fs::absolute(hostPath, ec);
    std::string winPath = HostToWindowsPath(ec ? hostPath : abs.string());
    auto source = OpenFileSource(hostPath);
    if (!source) {
        Reset();
        return 100;
    }
    return OpenStore(std::move(source), ExtractFileName(winPath), ExtractFilePath(winPath),
                     options);
}

int TEmbeddedStore::OpenStore(std::unique_ptr<TByteSource> source, std::string_view fileName,
                              std::string pubFolder, const TOpenOptions& options) {
    // Reopening closes the previous store first, so its fonts and extracted files are dealt with
    // as in CloseStore.
    if (Open)
        CloseStore(false);
    Reset();
    // PubDir is set before any check, so it stays even when the open fails.
    PubDir = IncludeTrailingBackslash(pubFolder);
    if (!source)
        return 100;

    const int64_t size = source->Size();
    char word[4];
    // The last kTrailerSize bytes begin with a 32-bit little-endian value; the directory's length
    // word lies kDirectoryGap bytes after the position it gives.
    if (size < kTrailerSize || !source->ReadAt(size - kTrailerSize, word, 4))
        return 100;
    const int64_t trailer = int64_t{Le32({word, 4}, 0)};
    const int64_t dirPos = trailer + kDirectoryGap;
    // The length word must end before the trailer.
    if (dirPos + 4 > size - kTrailerSize || !source->ReadAt(dirPos, word, 4))
        return 100;
    const int64_t dirSize = int64_t{Le32({word, 4}, 0)};

    // The directory is the first D bytes of the zlib stream after D; a stream
    // that ends sooner or does not inflate makes the whole store unreadable.
    std::string dir;
    {
        // A record built only for this read: it starts right after the length word and claims
        // dirSize bytes.
        LibRec block;
        block.Offset = static_cast<int32_t>(dirPos + 4);
        block.UncompressedSize = static_cast<int32_t>(std::min<int64_t>(dirSize, INT32_MAX));
        // The min above keeps the cast defined; sizes of 0 or beyond INT32_MAX and offsets that do
        // not fit LibRec's 32-bit field are refused here.
        if (dirSize == 0 || dirSize > INT32_MAX || dirPos + 4 > INT32_MAX)
            return 100;
        TRecordReader reader(*source, block);
        if (!reader.Good()) // a size the bytes after it cannot give: never allocated
            return 100;
        try {
            dir.resize(static_cast<size_t>(dirSize));
        } catch (const std::bad_alloc&) {
            return 100;
        }
        // Anything other than exactly dirSize bytes fails the open.
        if (reader.Read(dir.data(), dir.size()) != dirSize)
            return 100;
    }

    // Stays 0 unless a record could not be stored, which gives 8 while the store still opens.
    int result = 0;
    TDirCursor cur(dir);
    try {
        Hdr.Reserved = cur.U32();
        Hdr.PreviewByte = cur.U8();
        // The value 3 carries a start page and is then stored as 2, so later checks never see 3.
        if (Hdr.PreviewByte == 3) {
            Hdr.HasStartPage = true;
            Hdr.StartPage = cur.U32();
            Hdr.PreviewByte = 2;
        }
        // Any non-zero preview byte is followed by four strings.
        if (Hdr.PreviewByte != 0) {
            Hdr.DebuggerFolder = cur.Str();
            Hdr.FunctionFolder = cur.Str();
            Hdr.ResourceFolder = cur.Str();
            Hdr.IconFile = cur.Str();
        }
        // Package status comes from the options and the file's extension, not the directory;
        // packages have no type fields, so records follow at once.
        Hdr.IsPackage = options.Chaining && SameTextLocale(ExtractFileExt(fileName), ".pkg");
        if (Hdr.IsPackage) {
            Hdr.PubType = 3;
        } else {
            Hdr.PubType = cur.U8();
            Hdr.SingleInstance = cur.U8() == 1;
            // The resolution fields exist only for kPubNormal, and width, height and depth only
            // when the flag byte is 1.
            if (Hdr.PubType == kPubNormal) {
                Hdr.ChangeResolution = cur.U8() == 1;
                if (Hdr.ChangeResolution) {
                    Hdr.ScreenWidth = cur.U32();
                    Hdr.ScreenHeight = cur.U32();
                    Hdr.ColorDepth = cur.U8();
                }
            }
            Hdr.SplashPicture = cur.Str();
            if (Hdr.PubType == kPubScreenSaver)
                Hdr.SaverPreviewPicture = cur.Str();
        }
        // A record cut off partway throws TOverrun, and the whole open then fails.
        while (!cur.AtEnd()) {
            LibRec rec;
            rec.Name = cur.Str();
            rec.Kind = cur.U8();
            rec.UncompressedSize = cur.I32();
            rec.Offset = cur.I32();
            rec.StoredSize = cur.I32();
            // Only picture records carry width, height and the alpha byte.
            if (rec.Kind == kKindPicture) {
                rec.Width = cur.I32();
                rec.Height = cur.I32();
                rec.Alpha = cur.U8() == 1;
            }
            try {
                Recs.push_back(std::move(rec));
                // For a repeated name the later record replaces the earlier one in each index;
                // RenameRecord keeps to the same rule.
                ByName.insert_or_assign(Recs.back().Name, Recs.size() - 1);
                // Two records with the same file name in different folders share one key, the
                // later winning.
                ByFileName.insert_or_assign(ExtractFileName(Recs.back().Name), Recs.size() - 1);
            } catch (const std::bad_alloc&) {
                result = 8;
            }
        }
    } catch (const TDirCursor::TOverrun&) {
        // Any overrun discards everything parsed; the source is released as the local pointer goes
        // out of scope.
        Reset();
        return 100;
    } catch (const std::bad_alloc&) {
        Reset();
        return 100;
    }
    // Kept in a shared pointer, which loaders made by EmbeddedLoader also hold.
    Source = std::move(source);
    Open = true;
    return result;
}

void TEmbeddedStore::CloseStore(bool deleteExtracted) {
    bool fontRemoved = false;
    for (LibRec& rec : Recs) {
        if (!rec.Extracted)
            continue;
        // Extracted fonts are always removed from disk; other files only when both the argument
        // and kExtractDeleteAtClose ask for it.
        bool font = rec.Kind == kKindFont;
        if (font && Host) {
            Host->UninstallFont(rec.ExtractedPath);
            fontRemoved = true;
        }
        if (font || (deleteExtracted && (ExtractOptions & kExtractDeleteAtClose)))
            ::unlink(MapToHostPath(rec.ExtractedPath).c_str());
    }
    if (Host) {
        if (fontRemoved)
            Host->FontsChanged();
        // Called whenever a host is set, whether or not the display mode was changed.
        Host->RestoreDisplayMode();
    }
    // The private plug-in folder goes with all its contents; errors are ignored.
    if (!PrivateDir.empty()) {
        std::error_code ec;
        fs::remove_all(MapToHostPath(PrivateDir), ec);
        PrivateDir.clear();
    }
    Reset();
}

// The name is tried as given, then with each "/" turned into "\".
const LibRec* TEmbeddedStore::FindConst(std::string_view name) const {
    auto it = ByName.find(name);
    if (it == ByName.end() && name.find('/') != std::string_view::npos) {
        std::string back(name);
        std::replace(back.begin(), back.end(), '/', '\\');
        it = ByName.find(back);
    }
    if (it == ByName.end())
        return nullptr;
    const LibRec& rec = Recs[it->second];
    // While HideDefinition is set, the definition record is unreachable through every lookup built
    // on this method, though it stays in Recs.
    if (HideDefinition && SameTextLocale(rec.Name, kDefinitionName))
        return nullptr;
    return &rec;
}

bool TEmbeddedStore::FindFile(std::string_view name, TEmbeddedFileInfo* info) const {
    // A closed store finds nothing.
    const LibRec* rec = Open ? FindConst(name) : nullptr;
    if (!rec)
        return false;
    if (info)
        *info = {rec->FileSize(), rec->Width, rec->Height, rec->Alpha};
    return true;
}

std::string TEmbeddedStore::HostPath(std::string_view name) const {
    return MapToHostPath(name);
}

// The pointer refers into Recs, which this non-const member may change.
LibRec* TEmbeddedStore::FindEmbedded(std::string_view name) {
    return const_cast<LibRec*>(FindConst(name));
}

std::string TEmbeddedStore::ResolveEmbeddedName(std::string_view name) const {
    // The file-name part of ":name" is "name", so one index by file-name part
    // serves both resource names and bare file names.
    auto it = ByFileName.find(name);
    // Unknown names come back unchanged.
    return it == ByFileName.end() ? std::string(name) : Recs[it->second].Name;
}

void TEmbeddedStore::SetExtractOptions(int extractOp, std::string_view extractDir) {
    // The first matching flag in the order Windows, temp, publication, custom picks the folder;
    // any failure falls back to TempDir.
    ExtractOptions = extractOp;
    std::string folder;
    if (extractOp & kExtractWindowsDir) {
        folder = WindowsDir();
    } else if (extractOp & kExtractTempDir) {
        folder = TempDir();
    } else if (extractOp & kExtractPubDir) {
        folder = PubDir;
    } else if ((extractOp & kExtractCustomDir) && !extractDir.empty()) {
        std::error_code ec;
        // A name with a drive or a leading backslash is taken as absolute; "Data" with a current
        // folder that maps to C:\Work gives C:\Work\Data.
        folder = HasDrive(extractDir) || extractDir[0] == '\\'
                     ? std::string(extractDir)
                     : IncludeTrailingBackslash(HostToWindowsPath(fs::current_path(ec).string())) +
                           std::string(extractDir);
        std::string host = MapToHostPath(folder);
        // The result of create_directories is ignored; only whether a folder now exists counts, so
        // an existing one passes.
        if (host.empty() || (fs::create_directories(host, ec), !fs::is_directory(host, ec)))
            folder.clear();
    }
    // The literal "Error" and folders IsKnownDrive rejects also fall back to TempDir.
    if (folder.empty() || folder == "Error" || !IsKnownDrive(folder))
        folder = TempDir();
    ExtractDir = IncludeTrailingBackslash(folder);
}

void TEmbeddedStore::SetEmbeddedFilesMap(std::vector<std::pair<std::string, std::string>> pairs) {
    // The whole map is replaced; PreviewMapping looks it up by file-name part.
    PreviewFiles.clear();
    for (auto& [name, path] : pairs)
        PreviewFiles.try_emplace(std::move(name), std::move(path)); // the first of a name wins
}

std::string TEmbeddedStore::UniqueTarget(const LibRec& rec, int attempt) const {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // Packs the local date and time as 16-bit DOS date and time words (year since 1980, seconds
    // halved); 14:30:10 gives a time word of (14 << 11) | (30 << 5) | 5 = 29637.
    uint32_t date =
        static_cast<uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    uint32_t time = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    // Successive attempts within the same two seconds give successive values, printed as eight
    // upper-case hex digits.
    uint32_t value = ((date << 16) | time) + 1000033037u + static_cast<uint32_t>(attempt);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", value);
    std::string ext = ExtractFileExt(rec.Name);
    // An extension is kept only when it has more than its dot.
    return std::string(hex) + (ext.size() > 1 ? ext : std::string());
}

// Returns 1 when written, 0 for a damaged record, -1 when an exclusive create found the file
// present and 100 for other failures, with the code in error.
int TEmbeddedStore::WriteRecordTo(const LibRec& rec, const std::string& hostPath, bool exclusive,
                                  int& error) const {
    // O_NOFOLLOW makes open fail when the last component is a symbolic link, so a link never
    // redirects the write.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC);
    int fd = ::open(hostPath.c_str(), flags, 0644);
    if (fd < 0) {
        error = CodeFromErrno(errno);
        // CodeFromErrno leaves errno alone; only EEXIST gives -1, which tells ExtractInto to try
        // another name.
        return errno == EEXIST ? -1 : 100;
    }
    int err = 0;
    // The temporary reader lives until the end of this statement, so the copy completes before it
    // is destroyed.
    TCopyStatus status = CopyRecordAndClose(*OpenRecord(rec), fd, err);
    if (status == TCopyStatus::Ok)
        return 1;
    if (status == TCopyStatus::Damaged) {
        // A damaged record keeps its partial file and reports 100.
        error = 100;
        return 0;
    }
    ::unlink(hostPath.c_str());
    // The code comes from the errno of the failed write or close.
    error = CodeFromErrno(err);
    return 100;
}

TExtractResult TEmbeddedStore::ExtractEmbedded(LibRec& rec, bool uniqueName) {
    // With no folder set yet, one is chosen from the current options without a custom folder.
    if (ExtractDir.empty())
        SetExtractOptions(ExtractOptions, {});
    return ExtractInto(rec, ExtractDir, uniqueName);
}

TExtractResult TEmbeddedStore::ExtractInto(LibRec& rec, const std::string& folder,
                                           bool uniqueName) {
    TExtractResult out;
    // Only the file-name part of a record name is ever used, so a name can
    // never place a file outside the extraction folder.
    std::string base = ExtractFileName(rec.Name);
    // Names with no usable file part give result 100 and error 3.
    if (base.empty() || base == "." || base == "..") {
        out.Result = 100;
        out.Error = 3;
        return out;
    }
    if (uniqueName) {
        // Up to 100000 names are tried; only a name already taken moves on to the next.
        for (int attempt = 0; attempt < 100000; ++attempt) {
            out.Path = folder + UniqueTarget(rec, attempt);
            out.Result = WriteRecordTo(rec, MapToHostPath(out.Path), true, out.Error);
            if (out.Result != -1)
                break;
        }
        // Every name taken gives result 100 with error 10001.
        if (out.Result == -1) {
            out.Result = 100;
            out.Error = 10001;
        }
    } else {
        out.Path = folder + base;
        std::string host = MapToHostPath(out.Path);
        // A file already present is result 2 with nothing written; the record is not marked, so
        // closing will not delete that file.
        if (HostFileExists(host)) {
            out.Result = 2;
            return out;
        }
        out.Result = WriteRecordTo(rec, host, true, out.Error);
        if (out.Result == -1) { // created by someone else meanwhile
            out.Result = 2;
            out.Error = 0;
        }
    }
    // Only a fresh write marks the record, so CloseStore and DeleteExtracted touch only files this
    // store created.
    if (out.Result == 1) {
        out.Error = 0;
        rec.Extracted = true;
        rec.ExtractedPath = out.Path;
    }
    return out;
}

std::string TEmbeddedStore::ResolveToDisk(std::string_view name) {
    // Names not embedded give an empty string even when such a file is on disk.
    if (!FindEmbedded(name))
        return {};
    const TResolveResult resolved = ResolveFilePath(name);
    // A file already present (2) is as good as a fresh extraction (1).
    return resolved.Result == 1 || resolved.Result == 2 ? resolved.Path : std::string();
}

TResolveResult TEmbeddedStore::ResolveFilePath(std::string_view name) {
    TResolveResult out;
    // Embedded names are extracted into ExtractDir; others are searched on disk; neither gives
    // result 0 with error 2.
    if (LibRec* rec = FindEmbedded(name)) {
        TExtractResult ex = ExtractEmbedded(*rec, false);
        out.Path = ex.Path;
        out.Result = ex.Result;
        out.Error = ex.Error;
        return out;
    }
    out.Path = FindDiskFile(name);
    if (!out.Path.empty()) {
        out.Result = 2;
        return out;
    }
    out.Result = 0;
    out.Error = 2;
    return out;
}

std::string TEmbeddedStore::FindDiskFile(std::string_view name) const {
    const std::string folder = ExtractFilePath(name);
    // A name already inside PubDir that exists is returned as given.
    if (!PubDir.empty() && folder.size() >= PubDir.size() &&
        SameTextLocale(std::string_view(folder).substr(0, PubDir.size()), PubDir) &&
        HostFileExists(MapToHostPath(name)))
        return std::string(name);
    // Search the publication's folder, then its subfolders depth first in
    // name order; hidden (dot) folders are skipped and links not followed.
    const std::string want = ExtractFileName(name);
    // From here only the file-name part of the name is searched for.
    if (!want.empty() && !PubDir.empty()) {
        std::string hostRoot = MapToHostPath(PubDir);
        std::function<std::string(const std::string&, const std::string&, int)> search =
            [&](const std::string& host, const std::string& win, int depth) -> std::string {
            std::error_code ec;
            std::vector<fs::directory_entry> entries;
            // An error ends the listing; entries gathered so far are still searched.
            for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec))
                entries.push_back(*it);
            // Sorting by upper-cased name makes the result independent of the order the file
            // system lists entries.
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                return AnsiUpperCase(a.path().filename().string()) <
                       AnsiUpperCase(b.path().filename().string());
            });
            for (const auto& e : entries) {
                std::string leaf = e.path().filename().string();
                // Files at one level are checked before any subfolder is entered, comparing the
                // code-page form of each name without case.
                if (!e.is_directory(ec) && SameTextLocale(Utf8ToCp1252(leaf), want))
                    return win + Utf8ToCp1252(leaf);
            }
            // Subfolders deeper than 64 levels below PubDir are not searched.
            if (depth >= 64)
                return {};
            for (const auto& e : entries) {
                std::string leaf = e.path().filename().string();
                if (leaf.empty() || leaf[0] == '.' || e.is_symlink(ec) || !e.is_directory(ec))
                    continue;
                std::string hit =
                    search(e.path().string(), win + Utf8ToCp1252(leaf) + "\\", depth + 1);
                if (!hit.empty())
                    return hit;
            }
            return {};
        };
        std::string hit = hostRoot.empty() ? std::string() : search(hostRoot, PubDir, 0);
        if (!hit.empty())
            return hit;
    }
    // Last, the name is tried as a path of its own.
    if (!name.empty() && HostFileExists(MapToHostPath(name)))
        return std::string(name);
    return {};
}

void TEmbeddedStore::DeleteExtracted(std::string_view name) {
    LibRec* rec = FindEmbedded(name);
    // After removal the flag is cleared, so CloseStore does not act on it again.
    if (!rec || !rec->Extracted)
        return;
    ::unlink(MapToHostPath(rec->ExtractedPath).c_str());
    rec->Extracted = false;
}

std::unique_ptr<TRecordReader> TEmbeddedStore::OpenRecord(const LibRec& rec) const {
    // Without a source the reader sees a zero-length source instead of a null one; it is shared by
    // all stores.
    static const auto empty = MemorySource({});
    return std::make_unique<TRecordReader>(Source ? *Source : *empty, rec);
}

namespace {

// Reads exactly the recorded size, then probes one more byte to prove nothing follows.
bool ReadWholeRecord(TRecordReader& reader, std::string& out) {
    if (!reader.Good()) { // never allocate what a damaged record claims
        out.clear();
        return false;
    }
    try {
        out.resize(static_cast<size_t>(std::max<int64_t>(reader.Total(), 0)));
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    char probe;
    // The one-byte probe must return 0; for a compressed record it runs the reader's trailing
    // check.
    if (reader.Read(out.data(), out.size()) != static_cast<int64_t>(out.size()) ||
        reader.Read(&probe, 1) != 0) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace

bool TEmbeddedStore::LoadRecord(const LibRec& rec, std::string& out) const {
    return ReadWholeRecord(*OpenRecord(rec), out);
}

TEmbeddedLoader TEmbeddedStore::EmbeddedLoader(std::string_view name) {
    // Without a matching record or a source the loader is empty; otherwise it answers 0 on success
    // and 2 for a damaged record.
    const LibRec* rec = FindConst(name);
    if (!rec || !Source)
        return {};
    // The record and the source are held by value: the store may change its
    // directory or close while the loader runs.
    return [source = Source, rec = *rec](std::string& out) {
        TRecordReader reader(*source, rec);
        return ReadWholeRecord(reader, out) ? 0 : 2;
    };
}

int TEmbeddedStore::LoadEmbeddedToMemory(std::string_view name, std::string& out) {
    const LibRec* rec = FindConst(name);
    // Codes: 0 loaded, 1 not found, 2 damaged.
    if (!rec)
        return 1;
    return LoadRecord(*rec, out) ? 0 : 2;
}

// Reads raw stored bytes without inflating; -2 for an unknown name, -100 for a failed read.
int64_t TEmbeddedStore::ReadEmbeddedBytes(std::string_view name, int64_t position, void* buffer,
                                          int64_t length) {
    const LibRec* rec = FindConst(name);
    if (!rec)
        return -2;
    // Stored size 100, position 90, length 50 reads 10 bytes; a position equal to the size reads
    // none.
    if (position < 0 || position > rec->StoredSize || length <= 0)
        return 0;
    int64_t count = std::min<int64_t>(length, rec->StoredSize - position);
    if (count == 0)
        return 0;
    if (!Source ||
        !Source->ReadAt(int64_t(rec->Offset) + position, buffer, static_cast<size_t>(count)))
        return -100;
    return count;
}

// Returns an empty string on success, otherwise a message.
std::string TEmbeddedStore::ExtractToPath(std::string_view name, std::string_view target) {
    const LibRec* rec = FindConst(name);
    if (!rec)
        return "File does not exist.";
    std::string host = MapToHostPath(target);
    if (host.empty())
        return ErrorText(15);
    // An existing target keeps its content until the new one is complete, so
    // a damaged record or a full disk never costs the user the old file.
    TFileRewrite out;
    if (out.Begin(host, 0644) != 0)
        return "Cannot create file \"" + std::string(target) + "\". " + std::strerror(errno);
    // A write failure is not handled here; the code from Commit decides the message.
    const TCopyStatus status = StreamRecord(*OpenRecord(*rec), [&out](const char* p, size_t size) {
        return out.Write(std::string_view(p, size));
    });
    if (status == TCopyStatus::Damaged)
        return ErrorText(100);
    const int code = out.Commit();
    return code == 0 ? std::string() : IOErrorText(code);
}

const std::string* TEmbeddedStore::PreviewMapping(std::string_view name) const {
    // Null means the store should answer; a pointer to an empty string means a preview name with
    // no mapping, which callers treat as an absent file.
    if (!Hdr.IsPreview() || !IsEmbeddedPrefixed(name))
        return nullptr;
    auto it = PreviewFiles.find(ExtractFileName(name));
    // A static empty string gives a stable address to return.
    static const std::string none;
    return it == PreviewFiles.end() ? &none : &it->second;
}

std::string TEmbeddedStore::PreviewFilePath(std::string_view name) const {
    const std::string* mapped = PreviewMapping(name);
    return mapped ? *mapped : std::string();
}

bool TEmbeddedStore::EmbeddedFileExists(std::string_view name) {
    if (const std::string* mapped = PreviewMapping(name))
        return !mapped->empty() && HostFileExists(MapToHostPath(*mapped));
    return FindConst(name) != nullptr;
}

int64_t TEmbeddedStore::EmbeddedFileSize(std::string_view name) {
    if (const std::string* mapped = PreviewMapping(name)) {
        struct stat st {};
        if (mapped->empty() || ::stat(MapToHostPath(*mapped).c_str(), &st) != 0)
            return -1;
        return st.st_size;
    }
    const LibRec* rec = FindConst(name);
    return rec ? rec->FileSize() : -1;
}

void TEmbeddedStore::RenameRecord(size_t index, std::string name) {
    LibRec& rec = Recs[index];
    // Unindex the old name; an earlier record of that name shows through again.
    auto unindex = [&](TNameIndex& map, const std::string& key, auto keyOf) {
        auto it = map.find(key);
        // The key is left alone when another record owns it.
        if (it == map.end() || it->second != index)
            return;
        map.erase(it);
        // Scanning from the back lets the last other record of that name take over, as when the
        // directory was read.
        for (size_t j = Recs.size(); j-- > 0;)
            if (j != index && SameTextLocale(keyOf(Recs[j]), key)) {
                map.emplace(keyOf(Recs[j]), j);
                break;
            }
    };
    unindex(ByName, rec.Name, [](const LibRec& r) { return r.Name; });
    unindex(ByFileName, ExtractFileName(rec.Name),
            [](const LibRec& r) { return ExtractFileName(r.Name); });
    // The new name takes its keys from any record holding them.
    rec.Name = std::move(name);
    ByName.insert_or_assign(rec.Name, index);
    ByFileName.insert_or_assign(ExtractFileName(rec.Name), index);
}

void TEmbeddedStore::InstallFonts() {
    bool installed = false;
    for (size_t i = 0; i < Recs.size(); ++i) {
        if (Recs[i].Kind != kKindFont)
            continue;
        // Each font gets a unique name; the record is then renamed to the extracted path, so the
        // old name no longer finds it.
        TExtractResult ex = ExtractEmbedded(Recs[i], true);
        if (ex.Result != 1)
            continue;
        RenameRecord(i, ex.Path);
        if (Host && Host->InstallFont(ex.Path))
            installed = true;
    }
    // installed can only be true when Host is set.
    if (installed)
        Host->FontsChanged();
}

std::string TEmbeddedStore::PlugInFolder() {
    // Made once and reused until CloseStore clears it; a failed mkdtemp leaves it empty, so the
    // next call tries again.
    if (!PrivateDir.empty())
        return PrivateDir;
    // mkdtemp replaces the six X characters in place.
    std::string pattern = MapToHostPath(TempDir()) + "/plugins-XXXXXX";
    if (!mkdtemp(pattern.data())) // made with mode 0700
        return {};
    PrivateDir = IncludeTrailingBackslash(HostToWindowsPath(pattern));
    return PrivateDir;
}

void TEmbeddedStore::ExtractPlugins() {
    // Support files with stored bytes go to ExtractDir under their own names.
    for (LibRec& rec : Recs)
        if (rec.Kind == kKindPluginSupport && rec.StoredSize > 0)
            ExtractEmbedded(rec, false);
    for (size_t i = 0; i < Recs.size(); ++i) {
        const LibRec& rec = Recs[i];
        if (rec.Kind != kKindPlugin && rec.Kind != kKindPluginAlt)
            continue;
        std::string path;
        if (Hdr.IsPreview()) {
            path = rec.Name; // the library stays where the author keeps it
        } else if (rec.StoredSize != 0) {
            // Code is loaded only from a folder no one else may write to.
            const std::string folder = PlugInFolder();
            if (folder.empty())
                continue;
            TExtractResult ex = ExtractInto(Recs[i], folder, true);
            if (ex.Result != 1)
                continue;
            RenameRecord(i, ex.Path);
            path = ex.Path;
        } else {
            // A library with no stored bytes is expected beside the publication.
            path = PubDir + ExtractFileName(rec.Name);
        }
        if (Host)
            Host->LoadPlugin(path, !Hdr.IsPreview() && rec.StoredSize != 0);
    }
}

} // namespace qv

namespace qv {

// Finds the directory as OpenStore does, without reading it.
bool TEmbeddedStore::HasAppendedStore(const TByteSource& source) {
    const int64_t size = source.Size();
    char word[4];
    if (size < kTrailerSize || !source.ReadAt(size - kTrailerSize, word, 4))
        return false;
    const int64_t dirPos = int64_t{Le32({word, 4}, 0)} + kDirectoryGap;
    unsigned char zhead[2];
    // The length word and two more bytes must lie before the trailer.
    if (dirPos + 6 > size - kTrailerSize || !source.ReadAt(dirPos + 4, zhead, 2))
        return false;
    // A zlib header: the low nibble of the first byte is 8 (deflate) and the two bytes read
    // big-endian divide by 31; 78 9C gives 30876 = 31 * 996.
    return (zhead[0] & 0x0F) == Z_DEFLATED && (zhead[0] * 256 + zhead[1]) % 31 == 0;
}

} // namespace qv
