/*
 * Gives loaded plug-ins their view of the running publication: the window, pages, objects,
 * messages and transition effects. The constructor registers the script-language host with the
 * engine, and the destructor removes it along with the effect hook that the first successful
 * plug-in load installs. PlayEffect lets a plug-in draw a transition frame by frame into an
 * overlay over the host widget.
 */
#include "shell/host/ExtensionHost.h"

#include "common/TextUtils.h"
#include "objects/QuarvelObj.h"
#include "platform/qt/AnsiText.h"
#include "shell/host/WindowServices.h"
#include "shell/pages/QVPageList.h"
#include "shell/transitions/TransitionPlayer.h"
#include "store/Definition.h"
#include "store/EmbeddedStore.h"

#include <QPointer>

namespace qv {

namespace {

// Wraps the image's pixels without copying them; the view stays valid only while that image lives
// and its pixel buffer is not reallocated.
qv_image ImageOf(QImage& image) {
    return {image.width(), image.height(), static_cast<int32_t>(image.bytesPerLine()),
            reinterpret_cast<uint32_t*>(image.bits())};
}

} // namespace

TExtensionHost::TExtensionHost(TActionEngine& engine, const TEmbeddedStore& store,
                               const TPublicationModel& model, TQVPageList& pages,
                               const IPageNavigator& navigator, IWindowBoxes& boxes,
                               QWidget& window)
    : Engine(engine), Store(store), Model(model), Pages(pages), Navigator(navigator), Boxes(boxes),
      Window(window), Manager(engine, *this) {
    engine.SetScriptLanguageHost(&Scripts);
}

TExtensionHost::~TExtensionHost() {
    if (EffectsInstalled)
        SetPluginEffects(nullptr);
    Engine.SetScriptLanguageHost(nullptr);
}

void TExtensionHost::LoadPlugIn(const std::string& winPath, bool extracted) {
    // The preview flag is refreshed on every load.
    Manager.Preview = Store.Header().IsPreview();
    if (extracted)
        Manager.OwnLibraryFile(winPath);
    // A failed load, or any load after the first successful one, leaves the effect hook as it is.
    if (Manager.LoadAndReport(winPath) != kPlugInLoaded || EffectsInstalled)
        return;
    // The transitions ask the plug-ins once one of them is there.
    SetPluginEffects(this);
    EffectsInstalled = true;
}

bool TExtensionHost::PlayEffect(const TTransitionRequest& request) {
    const TPlugInEffectRef effect = Manager.FindEffect(ToAnsi(request.Name));
    if (!effect || !request.Host)
        return false;
    const QSize size = request.Area.size();
    // The old picture, either given or grabbed from the area, is cut to the area's size; all three
    // pictures are ARGB32, so each pixel fits one uint32_t.
    QImage old = (request.Old.isNull() ? request.Host->grab(request.Area).toImage() : request.Old)
                     .convertToFormat(QImage::Format_ARGB32)
                     .copy(0, 0, size.width(), size.height());
    QImage fresh = request.New.convertToFormat(QImage::Format_ARGB32);
    // The target starts as the old picture, so the first frame shows it.
    QImage target = old.copy();

    // The QPointer turns null if the overlay is destroyed elsewhere, and Present then returns
    // false to stop the drawing.
    QPointer<TTransitionOverlay> overlay = new TTransitionOverlay(request.Host);
    overlay->setGeometry(request.Area);
    overlay->Frame = target;
    overlay->show();
    overlay->raise();
    const bool superseded = false;

    TEffectCanvas canvas;
    canvas.Old = ImageOf(old);
    canvas.New = ImageOf(fresh);
    canvas.Target = ImageOf(target);
    // QRect's right() is left + width - 1, so QRect(10, 20, 100, 50) becomes {10, 20, 110, 70}.
    canvas.Area = {request.Area.left(), request.Area.top(), request.Area.right() + 1,
                   request.Area.bottom() + 1};
    canvas.Speed = ToAnsi(request.Speed);
    canvas.Direction = request.Direction;
    canvas.Present = [&](int pauseMs) {
        if (!overlay)
            return false;
        // The overlay gets its own copy while the plug-in keeps writing into target.
        overlay->Frame = target.copy();
        overlay->repaint();
        return pauseMs <= 0 || PauseTransition(pauseMs, overlay, superseded);
    };
    const bool drawn = Manager.RenderEffect(effect, canvas);
    delete overlay.data();
    return drawn;
}

// The window's id once it exists; asking for it must not create the window
// early, before its appearance is set.
qv_handle TExtensionHost::HostWindow() {
    return static_cast<qv_handle>(Window.internalWinId());
}

void TExtensionHost::Alert(std::string_view text) {
    Boxes.Ask(Model.Settings.Title, BarsToLineBreaks(text), {Model.LanguageText(kTextOk)},
              Model.Settings.AlertBoxImage);
}

void TExtensionHost::ShowSystemMessage(std::string_view text) {
    Boxes.ShowError(std::string(text));
}

std::vector<std::string> TExtensionHost::PageTitles() {
    std::vector<std::string> titles;
    // Page index 0 is skipped, and so are null pages.
    for (int i = 1; i < Pages.PageCount(); ++i)
        if (const TQVPage* page = Pages.Page(i))
            titles.push_back(page->Name());
    return titles;
}

uint64_t TExtensionHost::ObjectWindow(std::string_view name) {
    const TQuarvelObj* object = Navigator.FindObject(name);
    return object ? static_cast<uint64_t>(object->winId()) : 0;
}

// The page drawn into the window's page picture; the handle is the address
// of a qv_image over it, valid until the next request.
uint64_t TExtensionHost::PagePicture(std::string_view pageName) {
    TQVPage* page = Pages.Page(Pages.IndexOfPage(pageName));
    // An empty name gives 0 even when the lookup found a page.
    if (!page || pageName.empty())
        return 0;
    PagePictureImage = page->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    PagePictureView = ImageOf(PagePictureImage);
    // The handle points at a member, so each call replaces the picture behind any earlier handle.
    return reinterpret_cast<uint64_t>(&PagePictureView);
}

} // namespace qv
