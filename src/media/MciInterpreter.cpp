/*
 * Carries out media control command strings over devices that the back-end creates. Send parses a
 * string into a request, and SendRequest limits the answer's length. Execute then picks the
 * target: one device, every device for "all", or a file opened just for one play. ExecuteOn
 * dispatches the verb to handlers such as Play, Status or Window. Each open device is a TDevice,
 * kept in a map by numeric id and found by alias, holding the media object, its wave header, its
 * time format and at most one pending notice. Notices and end-of-play reports are posted through
 * the back-end, never called inside a command.
 */
#include "media/MciInterpreter.h"

#include "common/TextUtils.h"
#include "media/MciErrors.h"
#include "media/MciTimeFormat.h"
#include "media/MediaFiles.h"

#include <algorithm>

namespace qv {

// The error returned when play names a device that is not open and asks for notify; in that case
// no device is opened.
constexpr int kMciNotifyOnAutoOpen = 300;

// Per-device state, owned by the Devices map through unique_ptr so its address stays fixed while
// it is open. The media's Finished callback captures that address.
struct TMciInterpreter::TDevice {
    uint16_t Id = 0;
    std::string Alias;
    std::string Kind; // extension or type word
    std::unique_ptr<IMediaDevice> Media;
    // Present only for wav or waveaudio devices whose header parsed. It feeds the time base and
    // the wave status items.
    std::optional<TWavInfo> Wave;
    TMciTimeFormat TimeFormat = TMciTimeFormat::kMilliseconds;
    TMciNotifyFn Pending; // the notice a command asked for and has yet to get
    // Set when play opened the device implicitly; PlaybackEnded, or a Play that waited, then
    // closes it.
    bool AutoOpened = false;
    uint64_t Plays = 0;             // counts the plays started, so an old end is told apart
    uint64_t PlaysEnded = 0;        // the last play that reached its end
    std::optional<uint64_t> PlayTo; // where the last play stops, for resume
};

namespace {

std::string Number(uint64_t value) {
    return std::to_string(value);
}

// The answer format for where: four numbers separated by spaces, so {0,0,320,240} gives "0 0 320
// 240".
std::string RectText(const TMciRect& r) {
    return std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Width) +
           " " + std::to_string(r.Height);
}

bool IsDeviceTypeWord(const std::string& lower) {
    static const char* const kTypes[] = {
        "waveaudio", "sequencer", "mpegvideo", "avivideo", "digitalvideo", "cdaudio", "videodisc",
        "vcr",       "overlay",   "scanner",   "dat",      "animation",    "other"};
    return std::any_of(std::begin(kTypes), std::end(kTypes),
                       [&](const char* t) { return lower == t; });
}

} // namespace

TMciInterpreter::TMciInterpreter(IMediaBackend& backend) : Backend(backend) {}

// Clearing the map destroys every device without posting its pending notice, unlike CloseDevice.
// Alive is destroyed with the members, so handlers still queued find their weak_ptr expired.
TMciInterpreter::~TMciInterpreter() {
    *Alive = false;
    Devices.clear();
}

TMciInterpreter::TDevice* TMciInterpreter::Find(std::string_view alias) {
    for (auto& [id, d] : Devices)
        if (SameTextLocale(d->Alias, alias))
            return d.get();
    return nullptr;
}

IMediaDevice* TMciInterpreter::Device(uint16_t id) {
    auto it = Devices.find(id);
    return it == Devices.end() ? nullptr : it->second->Media.get();
}

// Hands out the lowest unused id, counting from 1. The loop ends when the counter wraps to 0, so
// with all 65535 ids taken it returns 0, which OpenSource reports as out of memory.
uint16_t TMciInterpreter::NewId() const {
    for (uint16_t id = 1; id != 0; ++id)
        if (!Devices.count(id))
            return id;
    return 0;
}

namespace {

// What positions of `format` are counted by. Only frames ask the device,
// whose answer may cost more than a status query should.
TMciTimeBase TimeBase(const std::optional<TWavInfo>& wave, const IMediaDevice& media,
                      TMciTimeFormat format) {
    TMciTimeBase base;
    if (wave) {
        base.SampleRate = wave->SampleRate;
        base.ByteRate = wave->ByteRate;
        base.DataSize = wave->DataSize;
    }
    if (format == TMciTimeFormat::kFrames)
        base.FrameRate = media.FrameRate();
    return base;
}

} // namespace

bool TMciInterpreter::ToMs(const TDevice& d, uint32_t value, uint64_t& ms) const {
    return MciTimeToMs(d.TimeFormat, value, TimeBase(d.Wave, *d.Media, d.TimeFormat), ms);
}

std::string TMciInterpreter::PositionText(const TDevice& d, uint64_t ms, bool length) const {
    const uint32_t value =
        MciTimeFromMs(d.TimeFormat, ms, TimeBase(d.Wave, *d.Media, d.TimeFormat), length);
    return MciTimeText(d.TimeFormat, value, length);
}

// Clears Pending before posting, so a device carries at most one notice and a second call does
// nothing.
void TMciInterpreter::EndNotice(TDevice& d, int flags) {
    if (!d.Pending)
        return;
    TMciNotifyFn notify = std::move(d.Pending);
    d.Pending = nullptr;
    const uint16_t id = d.Id;
    // Notices arrive later, as messages do, never inside the command.
    Backend.Post([notify = std::move(notify), flags, id] { notify(flags, id); });
}

// A new notify request replaces an older one, which is first told that it was superseded.
void TMciInterpreter::Remember(TDevice& d, const TMciNotifyFn& notify) {
    EndNotice(d, kMciNotifySuperseded);
    d.Pending = notify;
}

TMciReply TMciInterpreter::Send(std::string_view command, const TMciNotifyFn& notify) {
    TMciRequest request;
    if (const int error = ParseMciCommand(command, request); error != 0)
        return {error, {}};
    return SendRequest(request, notify);
}

TMciReply TMciInterpreter::SendRequest(const TMciRequest& request, const TMciNotifyFn& notify) {
    TMciReply reply = Execute(request, notify);
    // Only successful answers are measured: 259 characters pass, while 260 or more become
    // kMciParamOverflow with no text.
    if (reply.Error == 0 && reply.Text.size() >= kReturnLength)
        return {kMciParamOverflow, {}};
    return reply;
}

TMciReply TMciInterpreter::Execute(const TMciRequest& r, const TMciNotifyFn& notify) {
    if (r.Verb == TMciVerb::Open)
        return {Open(r, notify), {}};
    // The device word "all" is accepted only for close, stop, pause and resume.
    const bool all = SameTextLocale(r.Device, "all");
    if (all) {
        if (r.Verb != TMciVerb::Close && r.Verb != TMciVerb::Stop && r.Verb != TMciVerb::Pause &&
            r.Verb != TMciVerb::Resume)
            return {kMciCannotUseAll, {}};
        // Ids are copied first because close erases map entries during the loop, and each id is
        // looked up again in case an earlier step removed it. Per-device errors are dropped, and
        // the reply is always empty success.
        std::vector<uint16_t> ids;
        for (auto& [id, d] : Devices)
            ids.push_back(id);
        // By id, not by alias: a device may itself be called "all".
        for (uint16_t id : ids)
            if (auto it = Devices.find(id); it != Devices.end())
                ExecuteOn(*it->second, r, notify);
        return {};
    }
    TDevice* d = Find(r.Device);
    // Play on an unknown name opens that name as a file, with the name as its alias.
    // File-not-found and an unknown extension both read here as an invalid device name.
    if (!d && r.Verb == TMciVerb::Play) {
        // A file played without opening it first is opened for this play
        // alone and closed at its end.
        if (r.Notify)
            return {kMciNotifyOnAutoOpen, {}};
        TMciRequest open;
        open.Device = r.Device;
        const int error = Open(open, {});
        if (error == kMciFileNotFound || error == kMciExtensionNotFound)
            return {kMciInvalidDeviceName, {}};
        if (error != 0)
            return {error, {}};
        d = Find(r.Device);
        d->AutoOpened = true;
    }
    if (!d)
        return {kMciInvalidDeviceName, {}};
    return ExecuteOn(*d, r, notify);
}

TMciReply TMciInterpreter::ExecuteOn(TDevice& device, const TMciRequest& r,
                                     const TMciNotifyFn& notify) {
    // Play returns early because its notice comes when playback ends. Every other verb reaches the
    // shared notice step below.
    TDevice* d = &device;
    TMciReply reply;
    switch (r.Verb) {
    case TMciVerb::Open:
        break;
    case TMciVerb::Close:
        CloseDevice(d->Id);
        return {};
    case TMciVerb::Play:
        reply.Error = Play(*d, r, notify);
        return reply;
    case TMciVerb::Stop:
        EndNotice(*d, kMciNotifyAborted);
        d->Media->Stop();
        break;
    case TMciVerb::Pause:
        EndNotice(*d, kMciNotifyAborted);
        if (d->Media->Mode() == TMediaMode::Playing)
            d->Media->Pause();
        break;
    case TMciVerb::Resume:
        // Resume acts only on a paused device. Bumping Plays makes PlaybackEnded ignore an end
        // already posted under the old count, and play restarts at the current position with the
        // last play's stop point.
        if (d->Media->Mode() == TMediaMode::Paused) {
            ++d->Plays;
            reply.Error = d->Media->Play(d->Media->PositionMs(), d->PlayTo);
        }
        break;
    case TMciVerb::Seek: {
        EndNotice(*d, kMciNotifyAborted);
        const uint64_t length = d->Media->LengthMs();
        // Seek to end uses the length, and a "to" value is converted from the time format. With
        // neither, the target is position 0. A target past the length is out of range, and the
        // device stops before it moves.
        uint64_t to = r.ToEnd ? length : 0;
        if (r.To && (!ToMs(*d, *r.To, to) || to > length))
            return {kMciOutOfRange, {}};
        d->Media->Stop();
        d->Media->Seek(to);
        break;
    }
    case TMciVerb::Status:
        reply.Error = Status(*d, r.Item, reply.Text);
        break;
    case TMciVerb::Capability:
        reply.Error = Capability(*d, r.Item, reply.Text);
        break;
    case TMciVerb::Set:
        reply.Error = SetFormat(*d, r);
        break;
    case TMciVerb::Window:
        reply.Error = Window(*d, r);
        break;
    case TMciVerb::Put:
        reply.Error = Put(*d, r);
        break;
    case TMciVerb::Where:
        reply.Error = Where(*d, r.Item, reply.Text);
        break;
    }
    // Commands that completed at once supersede any older notice and post the new one as
    // successful. A failed command posts nothing.
    if (reply.Error == 0 && r.Notify && notify) {
        // Commands that finish at once are told so at once (after returning).
        EndNotice(*d, kMciNotifySuperseded);
        d->Pending = notify;
        EndNotice(*d, kMciNotifySuccessful);
    }
    return reply;
}

int TMciInterpreter::Open(const TMciRequest& r, const TMciNotifyFn& notify) {
    const std::string lower = AnsiLowerCase(r.Device);
    // A bare type word with no type given means a device without a file. The five file-based types
    // answer unsupported function, and the rest answer not installed.
    if (r.Type.empty() && IsDeviceTypeWord(lower)) {
        // A device without a file: recording and discs are not available here.
        if (lower == "waveaudio" || lower == "sequencer" || lower == "mpegvideo" ||
            lower == "avivideo" || lower == "digitalvideo")
            return kMciUnsupportedFunction;
        return kMciDeviceNotInstalled;
    }
    // Without an alias, the device name serves as the alias. A clash then reads as device already
    // open, while a clash on an explicit alias reads as duplicate alias.
    const std::string alias = r.Alias.empty() ? r.Device : r.Alias;
    if (Find(alias))
        return r.Alias.empty() ? kMciDeviceOpen : kMciDuplicateAlias;
    // Without ResolveElement, the name is used as both the display name and the host path.
    TMediaSource source = ResolveElement ? ResolveElement(r.Device) : TMediaSource{};
    if (!ResolveElement) {
        source.Name = r.Device;
        source.Path = r.Device;
    }
    std::string kind = r.Type;
    if (kind.empty()) {
        kind = MediaExtension(r.Device);
        if (kind.empty())
            return kMciExtensionNotFound;
    }
    if (source.Path.empty() && !source.Bytes)
        return kMciFileNotFound;
    uint16_t id = 0;
    const int error = OpenSource(source, kind, alias, id);
    // The open notice is posted only after OpenSource has stored the device, so the lookup by id
    // finds it.
    if (error == 0 && r.Notify && notify) {
        TDevice& d = *Devices[id];
        d.Pending = notify;
        EndNotice(d, kMciNotifySuccessful);
    }
    return error;
}

int TMciInterpreter::OpenElement(const TMediaSource& source, const std::string& alias, uint16_t& id,
                                 const std::string& type) {
    if (Find(alias))
        return kMciDuplicateAlias;
    const std::string kind = type.empty() ? MediaExtension(source.Name) : AnsiLowerCase(type);
    if (kind.empty())
        return kMciExtensionNotFound;
    return OpenSource(source, kind, alias, id);
}

int TMciInterpreter::OpenSource(const TMediaSource& source, std::string kind,
                                const std::string& alias, uint16_t& id) {
    // The id is chosen first but claimed only when the device is stored, so an early failure
    // leaves no entry.
    id = NewId();
    if (id == 0)
        return kMciOutOfMemory;
    std::optional<TWavInfo> wave;
    uint64_t size = 0;
    // Wave files have their header read and parsed up front. A read error is returned as is, and
    // an unparsable header is an invalid file. The size read is passed to the back-end.
    if (kind == "wav" || kind == "waveaudio") {
        std::string head;
        const int read = ReadMediaHead(source, head, size);
        if (read != 0)
            return read;
        TWavInfo info;
        if (!ReadWavHeader(head, size, info))
            return kMciInvalidFile;
        wave = info;
    }
    int error = 0;
    std::unique_ptr<IMediaDevice> media =
        Backend.CreateDevice(kind, wave ? &*wave : nullptr, size, error);
    if (!media)
        return error ? error : kMciDeviceNotInstalled;
    error = media->Open(source);
    if (error != 0)
        return error;
    auto d = std::make_unique<TDevice>();
    d->Id = id;
    d->Alias = alias;
    d->Kind = std::move(kind);
    d->Wave = wave;
    d->Media = std::move(media);
    TDevice* device = d.get();
    // The callback holds a weak_ptr to Alive and the raw TDevice pointer. CloseDevice clears
    // Finished before the device is freed.
    std::weak_ptr<bool> alive = Alive;
    device->Media->Finished = [this, alive, id, device](bool ok) {
        // Called by the device from the event loop; the end is handled
        // after it, so the device may be closed in the handler.
        const uint64_t play = device->Plays;
        Backend.Post([this, alive, id, play, ok] {
            if (alive.lock())
                PlaybackEnded(id, play, ok);
        });
    };
    Devices[id] = std::move(d);
    return 0;
}

// Ignores devices that are gone and plays that are stale. Otherwise it records the end, posts the
// pending notice as success or failure, and closes an implicitly opened device.
void TMciInterpreter::PlaybackEnded(uint16_t id, uint64_t play, bool ok) {
    auto it = Devices.find(id);
    if (it == Devices.end())
        return;
    TDevice& d = *it->second;
    if (play != d.Plays)
        return; // a later command took the device over meanwhile
    d.PlaysEnded = play;
    EndNotice(d, ok ? kMciNotifySuccessful : kMciNotifyFailure);
    if (d.AutoOpened)
        CloseDevice(id);
}

bool TMciInterpreter::WaitForPlay(uint16_t id, uint64_t play) {
    TDevice* d = Devices.count(id) ? Devices[id].get() : nullptr;
    if (!d)
        return true;
    const uint64_t length = d->Media->LengthMs();
    const uint64_t position = d->Media->PositionMs();
    // Waits for the remaining media time plus a margin: length 10000 ms at position 4000 ms waits
    // up to 6000 + 5000 = 11000 ms.
    const uint64_t timeout = (length > position ? length - position : 0) + kWaitMarginMs;
    return Backend.WaitUntil(
        [this, id, play] {
            auto it = Devices.find(id);
            // The wait also stops when the device closes, when another play takes over, or when
            // the device leaves the playing mode, for example after stop or pause.
            return it == Devices.end() || it->second->PlaysEnded >= play ||
                   it->second->Plays != play || it->second->Media->Mode() != TMediaMode::Playing;
        },
        timeout);
}

// From defaults to the current position. Both ends are converted from the time format and must lie
// within the length, and "to" may not precede "from": with length 5000 ms, from 2000 and to 1000
// is out of range.
int TMciInterpreter::Play(TDevice& d, const TMciRequest& r, const TMciNotifyFn& notify) {
    const uint64_t length = d.Media->LengthMs();
    uint64_t from = d.Media->PositionMs();
    if (r.From && (!ToMs(d, *r.From, from) || from > length))
        return kMciOutOfRange;
    std::optional<uint64_t> to;
    if (r.To) {
        uint64_t ms = 0;
        if (!ToMs(d, *r.To, ms) || ms > length || ms < from)
            return kMciOutOfRange;
        to = ms;
    }
    // A play without notify aborts any pending notice rather than superseding it.
    if (r.Notify && notify)
        Remember(d, notify);
    else
        EndNotice(d, kMciNotifyAborted);
    // The count advances before starting, so ends of earlier plays are already stale. PlayTo is
    // kept for a later resume.
    const uint64_t play = ++d.Plays;
    d.PlayTo = to;
    if (const int error = d.Media->Play(from, to); error != 0) {
        EndNotice(d, kMciNotifyFailure);
        return error;
    }
    const uint16_t id = d.Id;
    // After a wait, an implicitly opened device whose own play reached its end is closed here.
    if (r.Wait) {
        WaitForPlay(id, play);
        // The wait is over: a notice asked for comes now, not from the loop.
        auto it = Devices.find(id);
        if (it != Devices.end() && it->second->Plays == play && it->second->PlaysEnded >= play &&
            it->second->AutoOpened)
            CloseDevice(id);
    }
    return 0;
}

int TMciInterpreter::PlayDevice(uint16_t id, bool fromStart, bool wait,
                                const TMciNotifyFn& notify) {
    auto it = Devices.find(id);
    if (it == Devices.end())
        return kMciInvalidDeviceId;
    TMciRequest r;
    r.Verb = TMciVerb::Play;
    // Notify is requested exactly when a callback is given. "From start" means position 0 in the
    // device's time format.
    r.Notify = bool(notify);
    r.Wait = wait;
    if (fromStart)
        r.From = 0;
    return Play(*it->second, r, notify);
}

void TMciInterpreter::CloseDevice(uint16_t id) {
    auto it = Devices.find(id);
    if (it == Devices.end())
        return;
    // The entry leaves the map first, so lookups during the steps below no longer find it. The
    // device is destroyed when d goes out of scope.
    std::unique_ptr<TDevice> d = std::move(it->second);
    Devices.erase(it);
    EndNotice(*d, kMciNotifyAborted);
    // Clearing Finished keeps a later end from reaching the TDevice that is about to be freed.
    d->Media->Finished = nullptr;
    d->Media->HideVideo();
    d->Media->Stop();
}

void TMciInterpreter::CloseAll() {
    while (!Devices.empty())
        CloseDevice(Devices.begin()->first);
}

int TMciInterpreter::Status(TDevice& d, const std::string& item, std::string& answer) {
    IMediaDevice& m = *d.Media;
    if (item == "mode") {
        switch (m.Mode()) {
        case TMediaMode::NotReady:
            answer = "not ready";
            break;
        case TMediaMode::Stopped:
            answer = "stopped";
            break;
        case TMediaMode::Playing:
            answer = "playing";
            break;
        case TMediaMode::Paused:
            answer = "paused";
            break;
        }
    } else if (item == "position") {
        // Positions and lengths are answered in the current time format, and length passes true to
        // mark the value as a length.
        answer = PositionText(d, m.PositionMs());
    } else if (item == "length") {
        answer = PositionText(d, m.LengthMs(), true);
    } else if (item == "ready") {
        answer = m.Mode() == TMediaMode::NotReady ? "false" : "true";
    } else if (item == "time format") {
        answer = MciTimeFormatName(d.TimeFormat);
    } else if (item == "media present") {
        answer = "true";
    } else if (item == "number of tracks" || item == "current track") {
        answer = "1";
    } else if (item == "start position") {
        answer = PositionText(d, 0);
    } else if (d.Wave && item == "channels") {
        answer = Number(d.Wave->Channels);
    } else if (d.Wave && item == "samplespersec") {
        answer = Number(d.Wave->SampleRate);
    } else if (d.Wave && item == "bytespersec") {
        answer = Number(d.Wave->ByteRate);
    } else if (d.Wave && item == "bitspersample") {
        answer = Number(d.Wave->BitsPerSample);
    } else if (d.Wave && item == "alignment") {
        answer = Number(d.Wave->BlockAlign);
    } else if (d.Wave && item == "format tag") {
        answer = Number(d.Wave->FormatTag);
    } else {
        return kMciUnrecognizedKeyword;
    }
    return 0;
}

int TMciInterpreter::Capability(TDevice& d, const std::string& item, std::string& answer) {
    const bool video = d.Media->HasVideo();
    if (item == "can play" || item == "has audio" || item == "uses files" ||
        item == "compound device")
        answer = "true";
    else if (item == "can record" || item == "can save" || item == "can eject" ||
             item == "can reverse" || item == "can freeze")
        answer = "false";
    else if (item == "has video" || item == "can stretch")
        answer = video ? "true" : "false";
    else if (item == "device type")
        answer = MediaDeviceType(d.Kind, video);
    else
        return kMciUnrecognizedKeyword;
    return 0;
}

int TMciInterpreter::SetFormat(TDevice& d, const TMciRequest& r) {
    // The audio setting takes effect even if the time format below is refused.
    if (r.AudioOn)
        d.Media->SetMuted(!*r.AudioOn);
    if (r.TimeFormat.empty())
        return 0;
    const std::optional<TMciTimeFormat> format = MciTimeFormatFromName(r.TimeFormat);
    // A format must be known by name and accepted for this device type and time base. Frames, for
    // instance, query the media's frame rate.
    if (!format || !MciDeviceTakesFormat(MediaDeviceType(d.Kind, d.Media->HasVideo()), *format,
                                         TimeBase(d.Wave, *d.Media, *format)))
        return kMciBadTimeFormat;
    d.TimeFormat = *format;
    return 0;
}

int TMciInterpreter::Window(TDevice& d, const TMciRequest& r) {
    if (!d.Media->HasVideo())
        return kMciUnsupportedFunction;
    // Other programs' windows cannot hold our pictures.
    if (r.Handle)
        return kMciUnsupportedFunction;
    if (r.State == "hide" || r.State == "minimize" || r.State == "minimized") {
        d.Media->HideVideo();
        return 0;
    }
    if (!r.State.empty() && r.State != "show" && r.State != "normal" && r.State != "restore" &&
        r.State != "maximized" && r.State != "maximize")
        return kMciBadConstant;
    // A show state or a handle word shows the picture at its last rectangle, or at its source size
    // when none is set. A command with neither changes nothing.
    if (!r.State.empty() || r.HandleGiven) {
        TVideoPlacement place;
        place.Rect = d.Media->VideoRect().value_or(d.Media->SourceRect());
        return d.Media->ShowVideo(place);
    }
    return 0;
}

int TMciInterpreter::Put(TDevice& d, const TMciRequest& r) {
    if (!d.Media->HasVideo())
        return kMciUnsupportedFunction;
    if (r.Item != "destination" && r.Item != "window" && r.Item != "source" && r.Item != "video" &&
        r.Item != "frame")
        return kMciUnrecognizedKeyword;
    if (r.Item == "source" || r.Item == "frame")
        return 0; // cropping the picture is not offered; the whole picture shows
    TVideoPlacement place;
    // Without an "at" rectangle, the picture is placed at its source size. A negative width or
    // height is out of range, while zero is allowed.
    place.Rect = r.At.value_or(d.Media->SourceRect());
    if (place.Rect.Width < 0 || place.Rect.Height < 0)
        return kMciOutOfRange;
    return d.Media->ShowVideo(place);
}

int TMciInterpreter::Where(TDevice& d, const std::string& item, std::string& answer) {
    if (!d.Media->HasVideo())
        return kMciUnsupportedFunction;
    if (item == "source")
        answer = RectText(d.Media->SourceRect());
    else if (item == "destination" || item == "window" || item == "video")
        answer = RectText(d.Media->VideoRect().value_or(d.Media->SourceRect()));
    else
        return kMciUnrecognizedKeyword;
    return 0;
}

} // namespace qv
