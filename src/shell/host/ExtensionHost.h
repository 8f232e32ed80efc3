// What extends the action language in a window: the publication's plug-ins
// (loaded from the store, sent the window's messages, drawing their
// transition effects) and the script host of user functions in JavaScript.
#pragma once

#include "script/PlugIns.h"
#include "shell/host/ModuleBackends.h"
#include "shell/transitions/TransitionPlayer.h"

#include <QImage>

#include <string>

class QWidget;

namespace qv {

class IPageNavigator;
class IWindowBoxes;
class TActionEngine;
class TEmbeddedStore;
class TQVPageList;
struct TPublicationModel;
struct TTransitionRequest;

class TExtensionHost : public IPlugInServices, public IPluginEffects {
public:
    TExtensionHost(TActionEngine& engine, const TEmbeddedStore& store,
                   const TPublicationModel& model, TQVPageList& pages,
                   const IPageNavigator& navigator, IWindowBoxes& boxes, QWidget& window);
    ~TExtensionHost() override;

    TPlugInManager& PlugIns() { return Manager; }

    // A plug-in library the store hands over; `extracted`: a copy made for
    // loading, deleted when the plug-in goes.
    void LoadPlugIn(const std::string& winPath, bool extracted);
    void SendMessage(int code, int value) { Manager.SendMessage(code, value); }
    void UnloadAll() { Manager.UnloadAll(); }
    // Draws a change with a plug-in's effect; false when no plug-in has the
    // name or it drew nothing.
    bool PlayEffect(const TTransitionRequest& request) override;

    // IPlugInServices
    qv_handle HostWindow() override;
    void Alert(std::string_view text) override;
    void ShowSystemMessage(std::string_view text) override;
    std::vector<std::string> PageTitles() override;
    uint64_t ObjectWindow(std::string_view name) override;
    uint64_t PagePicture(std::string_view pageName) override;

private:
    TActionEngine& Engine;
    const TEmbeddedStore& Store;
    const TPublicationModel& Model;
    TQVPageList& Pages;
    const IPageNavigator& Navigator;
    IWindowBoxes& Boxes;
    QWidget& Window;
    TPlugInManager Manager;
    TModuleScriptHost Scripts;
    bool EffectsInstalled = false;
    // The page picture plug-ins ask for, and the view of it they receive.
    QImage PagePictureImage;
    qv_image PagePictureView{};
};

} // namespace qv
