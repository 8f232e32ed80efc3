// Stand-ins for the window's services, so that one part of the main window
// can be built and driven without the rest of it. Each notes what it was
// asked in `Log`, in order, and answers as its fields say.
#pragma once

#include "shell/host/WindowServices.h"
#include "support/UiApp.h"

#include <string>
#include <vector>

namespace qvtest {

// The first base of a rig that holds widgets: the application exists
// before they do.
struct TUiFirst {
    TUiFirst() { UiApp(); }
};

// A window whose publication is created and running.
struct TFakeWindowState : qv::IWindowState {
    bool Loading = false;
    bool Created = true;
    bool FirstPaintDue = false;
    bool Closing = false;
    bool IsLoading() const override { return Loading; }
    bool IsCreated() const override { return Created; }
    bool FirstPaintPending() const override { return FirstPaintDue; }
    bool ShuttingDown() const override { return Closing; }
};

// Boxes that answer at once: `Answer` is the button chosen, `Password` the
// password form's result.
struct TFakeBoxes : qv::IWindowBoxes {
    std::vector<std::string>& Log;
    int Answer = 1;
    qv::TPasswordResult Password = qv::TPasswordResult::Yes;
    explicit TFakeBoxes(std::vector<std::string>& log) : Log(log) {}
    int Ask(const std::string& title, const std::string& text, std::vector<std::string>,
            const std::string&) override {
        Log.push_back("ask:" + title + ":" + text);
        return Answer;
    }
    void ShowError(const std::string& text) override { Log.push_back("error:" + text); }
    void ShowLastError(const std::string& text) override { Log.push_back("error:" + text); }
    qv::TPasswordResult ShowPasswordEntry(const std::string& expected) override {
        Log.push_back("password:" + expected);
        return Password;
    }
};

} // namespace qvtest
