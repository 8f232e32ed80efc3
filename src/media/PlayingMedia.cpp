/*
 * Keeps a newest-first list of playing items and drives each one through the MCI interpreter or
 * the back-end. PlayMediaFile skips a file already listed and closes a playing wave or MIDI item
 * when a new one of that family comes. It then lists the new item and opens, places and plays it;
 * on any failure the item is removed again. Completion notices reach OnMciNotify, which replays
 * looping devices and closes finished ones. Every stop path goes through CloseWhere and
 * CloseMediaItem, which take an item off the list before closing it.
 */
#include "media/PlayingMedia.h"

#include "common/TextUtils.h"
#include "media/MciErrors.h"
#include "media/MediaFiles.h"

#include <exception>
#include <vector>

namespace qv {

namespace {

// A case-insensitive substring test, so options of "NoLoop" also count as Loop.
bool Contains(std::string_view text, std::string_view word) {
    return AnsiUpperCase(text).find(AnsiUpperCase(word)) != std::string::npos;
}

// LastError for a device error: the system's text without its first word.
std::string DeviceErrorText(int code) {
    // Drops everything up to and including the first space; a text with no space gives an empty
    // string.
    const std::string text = MciErrorText(code);
    const size_t space = text.find(' ');
    return space == std::string::npos ? std::string() : text.substr(space + 1);
}

// The error a looping wave sound reports when the system cannot loop it.
constexpr int kLoopingWaveFailed = 3;

} // namespace

// Loop is tested first, so options holding both words loop.
uint8_t PlayModeFromOptions(std::string_view options) {
    if (Contains(options, "Loop"))
        return kPlayLoop;
    if (Contains(options, "Wait"))
        return kPlayWait;
    return kPlayNormal;
}

TPlayingMedia::TPlayingMedia(TMciInterpreter& mci, IMediaBackend& backend)
    : Mci(mci), Backend(backend) {}

TPlayingMedia::~TPlayingMedia() {
    StopAllMedia();
}

// Only MCI device items match, and device 0 never does, since items that are not devices keep 0.
TPlayingMedia::TIter TPlayingMedia::FindDevice(uint16_t device) {
    for (auto it = List.begin(); it != List.end(); ++it)
        if (it->Kind == kMediaMciDevice && it->Device == device && device != 0)
            return it;
    return List.end();
}

// A page 640 wide and a picture 320 wide make a -1 left of (640 - 320) / 2 = 160. The page's own
// left is then added, so a given left and top are page-relative too.
int TPlayingMedia::PlaceVideo(uint16_t id, const TPlayRequest& request) {
    IMediaDevice* media = Mci.Device(id);
    if (!media)
        return kMciInvalidDeviceId;
    const TMciRect source = media->SourceRect();
    TMciRect rect;
    rect.Width = request.Width == -1 ? source.Width : request.Width;
    rect.Height = request.Height == -1 ? source.Height : request.Height;
    const TMciRect& page = request.PageRect;
    rect.Left = request.Left == -1 ? (page.Width - rect.Width) / 2 : request.Left;
    rect.Top = request.Top == -1 ? (page.Height - rect.Height) / 2 : request.Top;
    rect.Left += page.Left;
    rect.Top += page.Top;
    return media->ShowVideo({request.Owner, rect});
}

int TPlayingMedia::PlayMediaFile(const TPlayRequest& request, std::string& error) {
    error.clear();
    const std::string& name = request.Source.Name;
    // A file already listed (same file-name part, any case) is not started again; the answer is 0
    // with an empty error.
    for (const TMediaItem& item : List)
        if (SameMediaFile(item.File, name))
            return 0;
    // A new wave sound replaces the one that plays, and so does a new MIDI file.
    if (IsWaveName(name))
        CloseWhere([](const TMediaItem& item) { return IsWaveName(item.File); });
    else if (IsMidiName(name))
        CloseWhere([](const TMediaItem& item) { return IsMidiName(item.File); });

    // The item is listed before its device opens. The reference stays valid as other items come
    // and go, because std::list never moves its elements.
    List.push_front(TMediaItem{});
    TMediaItem& item = List.front();
    item.Mode = request.Mode;
    item.File = AnsiUpperCase(name);
    try {
        // A looping wave goes to the back-end's single looping player instead of an MCI device,
        // and answers 1 in place of a device id.
        if (request.Mode == kPlayLoop && IsWaveName(name)) {
            if (Backend.PlayLoopingWave(request.Source)) {
                item.Kind = kMediaLoopingWave;
                return 1;
            }
            error = DeviceErrorText(kLoopingWaveFailed);
            List.erase(List.begin());
            return 0;
        }
        // The tick count makes the alias differ from earlier ones.
        const std::string alias = "QVMedia" + std::to_string(Backend.TickCount());
        uint16_t id = 0;
        int code = Mci.OpenElement(request.Source, alias, id);
        if (code == 0) {
            item.Device = id;
            IMediaDevice* media = Mci.Device(id);
            // Wave and MP3 files never count as video, whatever the device says. The picture is
            // placed only when the request names a window.
            if (!IsWaveName(name) && MediaExtension(name) != "mp3")
                item.Video = media->HasVideo();
            if (item.Video && request.Owner)
                code = PlaceVideo(id, request);
        }
        if (code == 0) {
            // The list may change while a wait runs; the item is found again by device.
            code =
                Mci.PlayDevice(id, false, request.Mode == kPlayWait,
                               [this](int flags, uint16_t device) { OnMciNotify(flags, device); });
        }
        if (code != 0) {
            error = DeviceErrorText(code);
            // Forget looks the item up by address, because a wait may already have taken it off
            // the list.
            Forget(&item);
            return 0;
        }
        return id;
    } catch (const std::exception&) {
        // A failure while starting leaves the item out of the list.
        Forget(&item);
        return 0;
    }
}

void TPlayingMedia::Forget(const TMediaItem* item) {
    // Opening may wait, and other items may come and go meanwhile.
    for (auto it = List.begin(); it != List.end(); ++it) {
        if (&*it == item) {
            CloseMediaItem(it);
            return;
        }
    }
}

void TPlayingMedia::OnMciNotify(int flags, uint16_t device) {
    auto it = FindDevice(device);
    // An aborted notice, or a notice for a device no longer listed, changes nothing.
    if (it == List.end() || flags == kMciNotifyAborted)
        return;
    // Only a successful end of a looping item plays the device again. If that replay fails, or the
    // notice says anything else, the item is closed.
    if (flags == kMciNotifySuccessful && it->Mode == kPlayLoop) {
        const int code =
            Mci.PlayDevice(device, true, false, [this](int f, uint16_t d) { OnMciNotify(f, d); });
        if (code == 0) {
            ++it->LoopCount;
            return;
        }
    }
    CloseMediaItem(it);
}

void TPlayingMedia::CloseMediaItem(TIter item) {
    // The item is moved out and erased before anything is stopped, so code run by stopping can
    // never meet it in the list.
    const TMediaItem closed = std::move(*item);
    List.erase(item);
    switch (closed.Kind) {
    case kMediaLoopingWave:
        Backend.StopLoopingWave();
        break;
    case kMediaCartoon:
        if (closed.Stopper)
            closed.Stopper();
        break;
    default:
        if (closed.Device)
            Mci.CloseDevice(closed.Device);
        break;
    }
}

template <class TPred> void TPlayingMedia::CloseWhere(TPred pred) {
    // Closing may run code that changes the list, so each pass starts over.
    for (;;) {
        auto it = List.begin();
        while (it != List.end() && !pred(*it))
            ++it;
        if (it == List.end())
            return;
        CloseMediaItem(it);
    }
}

void TPlayingMedia::StopMediaByKind(bool video) {
    CloseWhere([video](const TMediaItem& item) { return item.Video == video; });
}

void TPlayingMedia::StopMediaFile(std::string_view name) {
    CloseWhere([name](const TMediaItem& item) { return SameMediaFile(item.File, name); });
}

void TPlayingMedia::StopAllMedia() {
    CloseWhere([](const TMediaItem&) { return true; });
}

// Empty stops everything, and SOUND or VIDEO in any case stop by kind. Any other text is taken as
// a file name.
void TPlayingMedia::StopMedia(std::string_view what) {
    if (what.empty())
        StopAllMedia();
    else if (SameTextLocale(what, "SOUND"))
        StopMediaByKind(false);
    else if (SameTextLocale(what, "VIDEO"))
        StopMediaByKind(true);
    else
        StopMediaFile(what);
}

// A cartoon has no device: it always counts as video and is ended only through its own stop
// callback.
void TPlayingMedia::AddCartoon(const std::string& file, std::function<void()> stop) {
    TMediaItem item;
    item.File = AnsiUpperCase(file);
    item.Kind = kMediaCartoon;
    item.Video = true;
    item.Stopper = std::move(stop);
    List.push_front(std::move(item));
}

} // namespace qv
