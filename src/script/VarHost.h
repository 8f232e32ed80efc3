// What the variable store needs from the window layer and the running
// publication. The engine asks through this interface only, so variables
// work (and are tested) without any window.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class IVarHost {
public:
    virtual ~IVarHost() = default;

    // Every change of a variable: the upper-cased bracketed name ("[SCORE]")
    // and the new value; objects, menus and floating windows refresh.
    virtual void NotifyVariableChanged(const std::string& /*bracketedName*/,
                                       const std::string& /*value*/) {}
    // A non-empty LastError while error display is on.
    virtual void ShowError(const std::string& /*text*/) {}
    // Preview runs report changes to the authoring tool's debugger link:
    // op 0 created, 1 removed, 2 changed, 3 all cleared.
    virtual void DebugVariable(int /*op*/, const std::string& /*name*/,
                               const std::string& /*value*/, bool /*local*/, char /*typeLetter*/) {}

    // Pages.
    virtual int PageCount() { return 0; }        // without the master page
    virtual int CurrentPageIndex() { return 0; } // 1-based; 0 without pages
    virtual std::string PageTitle() { return {}; }

    // The main window; sizes and positions in pixels.
    struct TRect {
        int Left = 0, Top = 0, Width = 0, Height = 0;
    };
    virtual TRect WindowRect() { return {}; }
    virtual TRect ClientRect() { return {}; } // Left/Top: the client origin on the screen
    virtual TRect PageArea() { return {}; }   // Width/Height of the page area
    virtual void MoveWindow(int /*left*/, int /*top*/) {}
    virtual void ResizeWindow(int /*width*/, int /*height*/) {}
    virtual void ResizeClient(int /*width*/, int /*height*/) {}
    virtual void ResizePageArea(int /*width*/, int /*height*/) {}
    virtual std::string WindowState() { return "Normal"; }
    virtual void SetWindowState(const std::string& /*trimmedValue*/) {}
    virtual std::string WindowOrder() { return "Normal"; }
    virtual void SetWindowOrder(const std::string& /*order*/) {}
    virtual std::string Caption() { return {}; }
    virtual void SetCaption(const std::string& /*caption*/) {}
    virtual std::string AppTitle() { return {}; }
    virtual void SetAppTitle(const std::string& /*title*/) {}
    virtual uint64_t WindowHandle() { return 0; }

    // The screen, as taken at program start.
    virtual int ScreenWidth() { return 0; }
    virtual int ScreenHeight() { return 0; }
    virtual int ScreenBitsPerPixel() { return 24; }

    virtual std::string ClipboardText() { return {}; }
    virtual void SetClipboardText(const std::string& /*text*/) {}

    virtual std::string FocusedObject() { return {}; }
    // The page-number displays of the current page are refreshed.
    virtual void PageNumberOffsetChanged() {}
};

// Facts about the running publication that system variables report.
struct TPublicationFacts {
    std::string OwnPath;     // the runtime's own file, Windows-style
    std::string CommandLine; // the command-line text
    std::string PubFile;     // the publication file, Windows-style
    std::string Author, Version;
    int32_t Colors = 0;  // the colour count it was designed for
    uint8_t PubType = 0; // 0 application, 1 screen saver, 2 tray, 3 package
    bool Preview = false;
    std::string MailServer;
};

} // namespace qv
