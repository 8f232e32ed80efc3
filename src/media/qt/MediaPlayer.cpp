/*
 * A control around one media device, opened through its own interpreter under a fixed alias. Each
 * command builds a request, sends it, and passes the error to Check. Check records Error, sets
 * NotifyNext back to true and WaitNext back to false, and throws on failure. Notices reach Noticed
 * later through a callback guarded by a QPointer; Noticed sets NotifyValue, re-enables Play and
 * emits Notify. Open has to come first, because every command starts from Device(), which throws
 * while nothing is open.
 */
#include "media/qt/MediaPlayer.h"

#include "media/MciErrors.h"

namespace qv {

namespace {

// The one device of a control, known to its own interpreter by this name.
const char* const kAlias = "MediaPlayer";

} // namespace

// The widget stays hidden and never takes focus.
TMediaPlayer::TMediaPlayer(IMediaBackend& backend, QWidget* parent)
    : QWidget(parent), Backend(backend), Mci(backend) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// Releases the device from the interpreter while the Mci member still exists; members are
// destroyed only after this body.
TMediaPlayer::~TMediaPlayer() {
    Close();
}

// Looks the device up by id on every call. It throws when no id is held or the interpreter has no
// device for it, so any command that starts here fails before sending anything.
IMediaDevice& TMediaPlayer::Device() {
    IMediaDevice* device = DeviceId ? Mci.Device(DeviceId) : nullptr;
    if (!device)
        throw EMCIDeviceError("No MCI device open");
    return *device;
}

// Error is stored before the throw, so a caller that catches the exception can still read it. The
// flags cover one command only, which is why they are reset whatever the result.
void TMediaPlayer::Check(int error) {
    Error = error;
    NotifyNext = true;
    WaitNext = false;
    if (error != 0)
        throw EMCIDeviceError(MciErrorText(error));
}

// An empty function means the interpreter has nothing to call when the command ends.
TMciNotifyFn TMediaPlayer::NoticeFn() {
    if (!NotifyNext)
        return {};
    // Notices come later through the event loop; the control may be gone.
    QPointer<TMediaPlayer> self(this);
    return [self](int flags, uint16_t) {
        if (self)
            self->Noticed(flags);
    };
}

// Every flag other than superseded, aborted and failure counts as success. After a success or
// failure, with the device open and not playing, Play is enabled and Pause and Stop are dropped:
// for example, buttons 6 (Pause|Stop) become 1 (Play).
void TMediaPlayer::Noticed(int flags) {
    switch (flags) {
    case kMciNotifySuperseded:
        NotifyValue = nvSuperseded;
        break;
    case kMciNotifyAborted:
        NotifyValue = nvAborted;
        break;
    case kMciNotifyFailure:
        NotifyValue = nvFailure;
        break;
    default:
        NotifyValue = nvSuccessful;
        break;
    }
    // The IsOpen test comes first because Mode() goes through Device(), which throws for a notice
    // that arrives after Close.
    if (NotifyValue == nvSuccessful || NotifyValue == nvFailure) {
        if (IsOpen() && Mode() != mpPlaying)
            EnabledButtons = (EnabledButtons | kBtnPlay) & ~unsigned(kBtnPause | kBtnStop);
    }
    emit Notify();
}

QRect TMediaPlayer::NaturalRect() const {
    // const_cast is needed because the interpreter's lookup is not const.
    IMediaDevice* device = DeviceId ? const_cast<TMciInterpreter&>(Mci).Device(DeviceId) : nullptr;
    if (!device || !Video)
        return {};
    const TMciRect r = device->SourceRect();
    return QRect(r.Left, r.Top, r.Width, r.Height);
}

// Close first keeps one device per control. Name and path fall back to FileName; the path is left
// alone when the source carries bytes.
void TMediaPlayer::Open() {
    Close();
    TMediaSource source = Source;
    if (source.Name.empty())
        source.Name = FileName;
    if (source.Path.empty() && !source.Bytes)
        source.Path = FileName;
    uint16_t id = 0;
    // Taken before Check, which resets NotifyNext to true; taken afterwards, this open's own flag
    // would be lost.
    const TMciNotifyFn notify = NoticeFn();
    // On error Check throws, and DeviceId stays 0.
    Check(Mci.OpenElement(source, kAlias, id, DeviceType));
    DeviceId = id;
    Video = Device().HasVideo();
    // Applies a display chosen before the device was opened.
    if (Video && DisplayWidget)
        SetDisplay(DisplayWidget);
    EnabledButtons = kBtnPlay;
    // The open has already ended, so its notice is posted to the event loop and arrives after Open
    // returns, like the notices of other commands.
    if (notify)
        Backend.Post([notify, id] { notify(kMciNotifySuccessful, id); });
}

void TMediaPlayer::Close() {
    if (!DeviceId)
        return;
    Mci.CloseDevice(DeviceId);
    DeviceId = 0;
    Video = false;
    EnabledButtons = 0;
}

void TMediaPlayer::Play() {
    IMediaDevice& device = Device();
    // Rewinds only with AutoRewind, no start or end set, and the position at or past the end. For
    // example, with length 5000 and position 5000 it seeks to 0 and then plays from the start.
    if (AutoRewind && !StartPos && !EndPos && device.PositionMs() >= device.LengthMs())
        device.Seek(0);
    TMciRequest r;
    r.Verb = TMciVerb::Play;
    r.Device = kAlias;
    r.From = StartPos;
    r.To = EndPos;
    r.Notify = NotifyNext;
    r.Wait = WaitNext;
    Check(Mci.SendRequest(r, NoticeFn()).Error);
    EnabledButtons = kBtnPause | kBtnStop;
}

void TMediaPlayer::Stop() {
    // Called only so that a closed control throws.
    Device();
    TMciRequest r;
    r.Verb = TMciVerb::Stop;
    r.Device = kAlias;
    r.Notify = NotifyNext;
    Check(Mci.SendRequest(r, NoticeFn()).Error);
    EnabledButtons = kBtnPlay;
}

void TMediaPlayer::Pause() {
    // Toggles the device: playing pauses, with all three buttons enabled; paused resumes; any
    // other mode does nothing.
    const TMPModes mode = Mode();
    if (mode == mpPlaying) {
        TMciRequest r;
        r.Verb = TMciVerb::Pause;
        r.Device = kAlias;
        r.Notify = NotifyNext;
        Check(Mci.SendRequest(r, NoticeFn()).Error);
        EnabledButtons = kBtnPlay | kBtnPause | kBtnStop;
        return;
    }
    if (mode != mpPaused)
        return;
    TMciRequest r;
    r.Verb = TMciVerb::Resume;
    r.Device = kAlias;
    r.Notify = NotifyNext;
    const TMciReply reply = Mci.SendRequest(r, NoticeFn());
    // Check has not run yet, so NotifyNext and WaitNext still apply to the Play that follows.
    if (reply.Error != 0) {
        Play(); // a device that cannot resume starts again where it is
        return;
    }
    // Clears Error and resets the flags the same way a successful request would.
    Check(0);
    EnabledButtons = kBtnPause | kBtnStop;
}

// Goes to the device directly rather than through the interpreter, so no notice follows, and
// EnabledButtons is left unchanged.
void TMediaPlayer::Rewind() {
    IMediaDevice& device = Device();
    device.Stop();
    device.Seek(0);
    Check(0);
}

void TMediaPlayer::Back() {
    IMediaDevice& device = Device();
    if (!Video)
        return;
    // Steps back a tenth of the length, stopping at 0. With length 60000: position 20000 seeks to
    // 14000, and position 4000 seeks to 0.
    const uint64_t step = device.LengthMs() / 10;
    const uint64_t position = device.PositionMs();
    device.Seek(position > step ? position - step : 0);
    Check(0);
}

void TMediaPlayer::SetDisplay(QWidget* display) {
    // Stored even while closed or without video, so that Open can apply it later; null hides the
    // picture.
    DisplayWidget = display;
    if (!DeviceId || !Video)
        return;
    IMediaDevice& device = Device();
    if (!display) {
        device.HideVideo();
        return;
    }
    const QRect natural = NaturalRect();
    // An empty DisplayArea means the picture's natural rectangle.
    const QRect area = DisplayArea.isNull() ? natural : DisplayArea;
    device.ShowVideo({display, {area.x(), area.y(), area.width(), area.height()}});
}

void TMediaPlayer::SetDisplayRect(const QRect& rect) {
    IMediaDevice& device = Device();
    DisplayArea = rect;
    // A zero width or height means natural size at the given corner: (10,20,0,0) with a 320x240
    // picture becomes (10,20,320,240).
    if (rect.width() == 0 || rect.height() == 0)
        DisplayArea = QRect(rect.topLeft(), NaturalRect().size());
    if (DisplayWidget && Video)
        Check(device.ShowVideo(
            {DisplayWidget.data(),
             {DisplayArea.x(), DisplayArea.y(), DisplayArea.width(), DisplayArea.height()}}));
}

uint32_t TMediaPlayer::Position() {
    // Clamped to the largest 32-bit value.
    return uint32_t(std::min<uint64_t>(Device().PositionMs(), UINT32_MAX));
}

uint32_t TMediaPlayer::Length() {
    return uint32_t(std::min<uint64_t>(Device().LengthMs(), UINT32_MAX));
}

TMPModes TMediaPlayer::Mode() {
    switch (Device().Mode()) {
    case TMediaMode::NotReady:
        return mpNotReady;
    case TMediaMode::Stopped:
        return mpStopped;
    case TMediaMode::Playing:
        return mpPlaying;
    case TMediaMode::Paused:
        return mpPaused;
    }
    // Reached only for a value outside the four listed modes.
    return mpNotReady;
}

} // namespace qv
