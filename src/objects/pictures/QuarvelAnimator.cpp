#include "objects/pictures/QuarvelAnimator.h"

#include <QPaintEvent>
#include <QPainter>
#include <cstdint>
#include <cstdlib>

namespace qv {

TQuarvelAnimator::TQuarvelAnimator(TObjectContext* context, QWidget* parent)
    : TQuarvelPicture(context, parent, kObjTypeAnimator) {
    TransColor = kDefaultTransparentColor;
    Clock.setSingleShot(true);
    Clock.setTimerType(Qt::PreciseTimer);
    connect(&Clock, &QTimer::timeout, this, &TQuarvelAnimator::NextFrame);
}

// Of the picture's keys an animator takes only the file and the click
// action; it plays its frames as they are.
const TPropertyTable& TQuarvelAnimator::ClassProperties() {
    static const TObjProperty kOwn[] = {
        Refused("OBJRACTION="),
        Refused("SCROLLBAR="),
        Refused("PICTSTYLE="),
        Refused("PICTTRANSCOLOR="),
        Refused("PICTMOUSEPAN="),
        Refused("PICTZOOMFACTOR="),
        Refused("CENTERED="),
        Refused("OPACITYEX="),
        Refused("RESAMPLE="),
        TextField<&TQuarvelAnimator::DoneAction>("OBJDONEACTION="),
        BoolField<&TQuarvelAnimator::AutoStart>("AUTOSTART="),
        BoolField<&TQuarvelAnimator::AutoRewind>("AUTOREWIND="),
        IntField<&TQuarvelAnimator::LoopCount>("LOOPTIMES="),
        BoolField<&TQuarvelAnimator::AutoSizing>("AUTOSIZE="),
    };
    static const TPropertyTable table(staticMetaObject, &TQuarvelPicture::ClassProperties(),
                                      {kOwn});
    return table;
}

void TQuarvelAnimator::Load() {
    if (Tried || !isVisible() || !Ctx)
        return;
    Tried = true;
    std::string bytes;
    const std::string name = Ctx->Substitute(ImageFile);
    if (name.empty() || !Ctx->Window || !Ctx->Window->LoadFile(name, bytes) ||
        !Gif.Open(std::move(bytes))) {
        // Not an animation: the still picture, if any, sized as one.
        if (AutoSizing && FileExists())
            resize(ImageSize() + QSize(2 * LineW, 2 * LineW));
        update();
        return;
    }
    if (AutoSizing)
        resize(Gif.Width() + 2 * LineW, Gif.Height() + 2 * LineW);
    UpdateArea({});
    update();
    PlayIfDue();
}

// Playing goes on, or starts by itself.
void TQuarvelAnimator::PlayIfDue() {
    if (Gif.IsOpen() && !Clock.isActive() && (IsPlaying || AutoStart))
        Play(IsPlaying ? PlayLoops : LoopCount);
}

void TQuarvelAnimator::Unload() {
    Clock.stop();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    Gif.Close();
    Tried = false;
}

void TQuarvelAnimator::Loaded() {
    TQuarvelPicture::Loaded();
    Load();
}

void TQuarvelAnimator::PageEnter() {
    Load();
}

void TQuarvelAnimator::Refresh(int param) {
    if (param != 0 || !isVisible())
        return;
    Load();
    PlayIfDue();
}

// Off its page the animation is stopped and let go; the playing state stays
// for when it shows again.
void TQuarvelAnimator::ReleasePictures() {
    Unload();
    TQuarvelPicture::ReleasePictures();
}

void TQuarvelAnimator::showEvent(QShowEvent* event) {
    TQuarvelPicture::showEvent(event);
    Load();
}

void TQuarvelAnimator::hideEvent(QHideEvent* event) {
    TQuarvelPicture::hideEvent(event);
    Unload();
}

void TQuarvelAnimator::TextVarChanged() {
    ReloadContents();
}

bool TQuarvelAnimator::SetFileName(const std::string& file) {
    ImageFile = file;
    UpdateWatch();
    ReloadContents();
    return true;
}

void TQuarvelAnimator::ReloadContents() {
    Unload();
    TQuarvelPicture::ReloadContents();
    Load();
}

void TQuarvelAnimator::Play(int loops) {
    PlayLoops = loops == INT32_MIN ? INT32_MAX : std::abs(loops);
    LoopsDone = 0;
    IsPlaying = true;
    Schedule();
}

void TQuarvelAnimator::Stop() {
    IsPlaying = false;
    Clock.stop();
    if (AutoRewind && Gif.IsOpen())
        ToFirstFrame();
}

void TQuarvelAnimator::Schedule() {
    if (IsPlaying && Gif.IsOpen())
        Clock.start(Gif.DelayMs());
}

// The frame's time is up: the next one, or the end of a loop. After the
// last loop the animation rests on its last frame, or on its first with
// AutoRewind, and the done action follows.
void TQuarvelAnimator::NextFrame() {
    if (!Gif.IsOpen() || (Ctx && Ctx->IsClosing()))
        return;
    if (Gif.Advance()) {
        UpdateArea(Gif.Changed());
        Schedule();
        return;
    }
    ++LoopsDone;
    if (PlayLoops > 0 && LoopsDone >= PlayLoops) {
        IsPlaying = false;
        if (AutoRewind)
            ToFirstFrame();
        if (Enabled)
            FireAction(DoneAction, kObjDone);
        return;
    }
    // Anything longer than one frame starts over.
    ToFirstFrame();
    Schedule();
}

void TQuarvelAnimator::ToFirstFrame() {
    if (Gif.Frame() == 0)
        return;
    Gif.Rewind();
    UpdateArea(Gif.Changed());
}

void TQuarvelAnimator::UpdateArea(const TGifArea& area) {
    // A frame that covers the whole object needs nothing below it painted.
    const bool covering = Gif.Opaque() && Gif.Width() >= width() - 2 * LineW &&
                          Gif.Height() >= height() - 2 * LineW &&
                          (LineW == 0 || LineS == qvpsSolid);
    setAttribute(Qt::WA_OpaquePaintEvent, covering);
    if (!area.Empty())
        update(QRect(area.X + LineW, area.Y + LineW, area.Width, area.Height));
}

bool TQuarvelAnimator::IsTransparent() const {
    return Gif.IsOpen() || TQuarvelPicture::IsTransparent();
}

// The frames are drawn at their own size inside the frame line, over the
// fill; clear pixels show what lies below.
void TQuarvelAnimator::paintEvent(QPaintEvent* event) {
    if (!Gif.IsOpen()) {
        TQuarvelPicture::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = ImageArea();
    const QRect image(area.topLeft(), QSize(Gif.Width(), Gif.Height()));
    // An opaque frame is copied, not blended, and nothing is drawn under it.
    const bool opaque = Gif.Opaque();
    if (opaque) {
        painter.setClipRegion(QRegion(rect()) - (image & area));
        PaintObject(painter);
        painter.setClipping(false);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    } else {
        PaintObject(painter);
    }
    if (area.isEmpty())
        return;
    // Only the part asked for: a frame usually changes a small area.
    const QRect part = event->rect() & area & image;
    if (part.isEmpty())
        return;
    const QImage frame(reinterpret_cast<const uchar*>(Gif.Pixels()), Gif.Width(), Gif.Height(),
                       Gif.Width() * 4, QImage::Format_ARGB32_Premultiplied);
    painter.drawImage(part.topLeft(), frame, part.translated(-area.topLeft()));
}

} // namespace qv
