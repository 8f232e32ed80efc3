// Plug-ins: libraries a publication carries that add command groups and
// transition effects (the contract is qv_plugin.h). Loading a library,
// handing it the callbacks, running its commands and sending it messages.
#pragma once

#include "script/qv_plugin.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TActionEngine;
class TActionEval;
struct TCommandGroup;

// Loading results; 0 is success.
enum TPlugInLoadResult : int {
    kPlugInLoaded = 0,
    kPlugInNoFile = 1,
    kPlugInNotAPlugIn = 2,
    kPlugInAlreadyLoaded = 3,
    kPlugInNameConflict = 4,
    kPlugInLoadFailed = 5,
};

// The message shown for a loading result ("|" is a line break in the alert box).
std::string_view PlugInLoadText(int result);

// What the window offers plug-ins. Every member has a plain default.
class IPlugInServices {
public:
    virtual ~IPlugInServices() = default;
    // The handle handed to init.
    virtual qv_handle HostWindow() { return 0; }
    // The publication's alert box.
    virtual void Alert(std::string_view /*text*/) {}
    // A message box titled with the application title (a library the system
    // refused, an exception inside a command).
    virtual void ShowSystemMessage(std::string_view /*text*/) {}
    // The titles of the pages in order.
    virtual std::vector<std::string> PageTitles() { return {}; }
    // The window id of an object; 0 when there is none.
    virtual uint64_t ObjectWindow(std::string_view /*name*/) { return 0; }
    // Draws a page into the window's page picture; its handle, 0 for none.
    virtual uint64_t PagePicture(std::string_view /*pageName*/) { return 0; }
};

// A plug-in effect, found by its name.
struct TPlugInEffectRef {
    const TCommandGroup* Group = nullptr;
    int Id = 0;
    explicit operator bool() const { return Group != nullptr; }
};

// The frame a plug-in effect draws, handed back to the window between frames.
struct TEffectCanvas {
    qv_image Old{};
    qv_image New{};
    qv_image Target{};
    qv_rect Area{};
    std::string Speed;
    int Direction = 0;
    // Shows Target; false when the effect must stop.
    std::function<bool(int pauseMs)> Present;
};

// The plug-ins of one main window. While one exists it receives the
// callbacks of every plug-in (the contract's callbacks carry no context).
class TPlugInManager {
public:
    TPlugInManager(TActionEngine& engine, IPlugInServices& services);
    ~TPlugInManager();
    TPlugInManager(const TPlugInManager&) = delete;
    TPlugInManager& operator=(const TPlugInManager&) = delete;

    // Loads a library (a Windows-style path) and registers its group; the
    // result code.
    int LoadPlugIn(const std::string& winPath);
    // Loads it and shows a failure in the alert box: the file name, a line
    // break and the result's message.
    int LoadAndReport(const std::string& winPath);

    // Before init runs in this process, a child process runs it first, so
    // that a library that crashes there is refused instead of ending the
    // publication.
    bool ProbeInit = true;
    // A preview run: stream access reads disk files.
    bool Preview = false;

    // Sends a message to every plug-in that takes them, in load order.
    void SendMessage(int code, int value);
    // Runs the command of the run's current line (the evaluator's plug-in runner).
    void RunCommand(TActionEval& run);

    TPlugInEffectRef FindEffect(std::string_view name) const;
    // False when the plug-in drew nothing: the caller draws plainly.
    bool RenderEffect(const TPlugInEffectRef& effect, TEffectCanvas& canvas);

    // Removes every plug-in group, unloading the libraries, and deletes the
    // copies of libraries that were extracted for loading.
    void UnloadAll();
    // A library path that belongs to the runtime: deleted when unloaded.
    void OwnLibraryFile(const std::string& winPath);

    // The callbacks, as the contract hands them (for tests and the debugger link).
    static void GetVar(const char* name, char** value);
    static void SetVar(const char* name, const char* value);
    static void RunScript(const char* script);
    static int32_t InterfaceAccess(int32_t code, char** text);
    static int32_t StreamAccess(const char* fileName, qv_stream** stream);

    struct TImpl; // what the callbacks reach

private:
    TImpl* Impl;
};

// The host version text interface access 6 returns.
extern const char* const kPlugInHostVersion;

} // namespace qv
