// How the runtime was started: the run mode from its own file name and
// command line, the switches, the command-line text and the player mode.
#pragma once

#include "store/Definition.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct TRunModeInfo {
    TRunMode Mode = kRunNormal;
    uint64_t ParentWindow = 0;   // modes 4 and 5: the handle after the switch
    bool SaveForeground = false; // modes 2 and 3 remember the foreground window
};

// `exePath` is the runtime's own file; `params` the arguments without it.
TRunModeInfo DetermineRunMode(std::string_view exePath, const std::vector<std::string>& params);

// Looks for "/X" or "-X" (any case) among the parameters. The value is the
// upper-cased rest of the last matching parameter that has one.
bool FindSwitch(const std::vector<std::string>& params, char letter, std::string* value = nullptr);

// The parameters from `first` on, joined by carriage returns (no line feed).
std::string CommandLineText(const std::vector<std::string>& params, size_t first = 0);
// The parameters again, from a command-line text as CommandLineText made it.
std::vector<std::string> CommandLineParams(std::string_view text);

// A runtime named "QVPlay5" (any case, with or without ".exe") is the player.
bool IsPlayerName(std::string_view exePath);

// What the process does, decided before any window exists.
struct TEntryPlan {
    enum TAction { kGuiRun, kPreview, kChangePassword };
    TRunModeInfo RunMode;
    TAction Action = kGuiRun;
    bool PlayerMode = false;
    std::string PublicationFile; // host path; empty in player mode without a file
    std::string CommandLine;     // the command-line text
};

// `ownFile` is the runtime's own file, `invokedAs` the name it was started
// under (which decides ".SCR" and the player name). `ownFileHasData` tells
// whether the own file carries a publication; one without acts as the player.
TEntryPlan PlanEntry(std::string_view ownFile, std::string_view invokedAs,
                     const std::vector<std::string>& params, bool ownFileHasData);

// Process-wide values read by the main window: the run mode and the
// command-line text, which a second start may replace.
void SetProcessEntry(const TEntryPlan& plan);
const TEntryPlan& ProcessEntry();
void SetCommandLineText(std::string text);
// Makes `plan` the process's entry plan (null: a default one) and returns the
// one that was current; the services object does this for main and tests.
TEntryPlan* InstallProcessEntry(TEntryPlan* plan);

extern const char* const kPlayerTitle;
extern const char* const kNotAnApplication;

} // namespace qv
