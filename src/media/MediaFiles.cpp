/*
 * Maps file names to extensions and MCI device types, compares names by their file-name part only,
 * and reads the leading bytes and whole size of a media source, from its held bytes or from disk.
 */
#include "media/MediaFiles.h"

#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "media/MciErrors.h"
#include "media/WavFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace qv {

// Only the file-name part is looked at, so a dot in a folder name is ignored: "C:\Snd.v2\Bell.WAV"
// gives "wav". A bare trailing dot, or no extension, gives an empty string.
std::string MediaExtension(std::string_view name) {
    const std::string ext = ExtractFileExt(ExtractFileName(name));
    return ext.size() > 1 ? AnsiLowerCase(std::string_view(ext).substr(1)) : std::string();
}

bool IsWaveName(std::string_view name) {
    return MediaExtension(name) == "wav";
}

bool IsMidiName(std::string_view name) {
    const std::string ext = MediaExtension(name);
    return ext == "mid" || ext == "rmi" || ext == "midi";
}

// Accepts both file extensions and device type words. "videodisc" and "vcr" come back unchanged.
// AVI opens "digitalvideo" only when the file has video. Anything unknown falls to "mpegvideo".
std::string MediaDeviceType(const std::string& kind, bool video) {
    if (kind == "wav" || kind == "waveaudio")
        return "waveaudio";
    if (kind == "mid" || kind == "rmi" || kind == "midi" || kind == "sequencer")
        return "sequencer";
    if (kind == "cda" || kind == "cdaudio")
        return "cdaudio";
    if (kind == "videodisc" || kind == "vcr")
        return kind;
    if (kind == "avi" || kind == "avivideo")
        return video ? "digitalvideo" : "mpegvideo";
    return "mpegvideo";
}

bool SameMediaFile(std::string_view a, std::string_view b) {
    return SameTextLocale(ExtractFileName(a), ExtractFileName(b));
}

// An embedded source never touches the disk. For a path, a missing or non-regular file is not
// found before any open. The head shrinks to what fread really returned, while size still reports
// the stat size.
int ReadMediaHead(const TMediaSource& source, std::string& head, uint64_t& size) {
    if (source.Bytes) {
        size = source.Bytes->size();
        head.assign(*source.Bytes, 0, std::min<size_t>(source.Bytes->size(), kWavHeaderLimit));
        return 0;
    }
    struct stat info {};
    if (::stat(source.Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return kMciFileNotFound;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(source.Path.c_str(), "rb"), &std::fclose);
    if (!file)
        return errno == ENOENT ? kMciFileNotFound : kMciFileRead;
    size = uint64_t(info.st_size);
    head.resize(std::min<uint64_t>(size, kWavHeaderLimit));
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    return 0;
}

} // namespace qv
