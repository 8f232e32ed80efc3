/*
 * Decides from the invoked name and arguments how the process starts, and keeps that plan
 * process-wide. PlanEntry builds on DetermineRunMode to choose the action, the player mode, the
 * publication file and the command-line text. The entry functions store and read the plan through
 * a service slot that InstallProcessEntry can replace. Command-line text joins parameters with
 * carriage returns, and CommandLineParams splits it at them again.
 */
#include "shell/app/RunMode.h"

#include "common/ServiceSlot.h"

#include "common/TextUtils.h"
#include "common/WinPathNames.h"

#include <charconv>
#include <utility>

namespace qv {

const char* const kPlayerTitle = "Quarvel 5 Player";
const char* const kNotAnApplication = "This is not an application! Try another exe file.";

// Host paths use "/", which ExtractFileName also splits at.
TRunModeInfo DetermineRunMode(std::string_view exePath, const std::vector<std::string>& params) {
    TRunModeInfo info;
    // Only a name ending in .SCR, in any case, counts as a screen saver; any other name keeps the
    // default normal mode.
    if (!SameTextLocale(ExtractFileExt(exePath), ".SCR"))
        return info;
    if (params.empty() || params[0].size() < 2) {
        info.Mode = kRunSaverNoArgument;
        return info;
    }
    // Only the second character of the first parameter is read, so "/p" and "-P" both mean
    // preview, and an unknown letter means show.
    switch (AnsiUpperChar(params[0][1])) {
    case 'A':
        info.Mode = kRunSaverPassword;
        break;
    case 'C':
        info.Mode = kRunSaverConfigure;
        break;
    case 'P':
        info.Mode = kRunSaverPreview;
        break;
    default:
        info.Mode = kRunSaverShow;
        break;
    }
    if (info.Mode == kRunSaverPreview || info.Mode == kRunSaverPassword) {
        if (params.size() >= 2) {
            const std::string& text = params[1];
            uint64_t handle = 0;
            // The whole second parameter must be a decimal number: "/p 4242" gives 4242, while
            // "42x" or an out-of-range value gives 0.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), handle);
            info.ParentWindow =
                (ec == std::errc() && end == text.data() + text.size()) ? handle : 0;
        }
    } else {
        info.SaveForeground = true;
    }
    return info;
}

bool FindSwitch(const std::vector<std::string>& params, char letter, std::string* value) {
    bool found = false;
    const char want = AnsiUpperChar(letter);
    // Every match sets found, and a later match with text overwrites the value, so "/Rab -rcd"
    // yields "CD".
    for (const std::string& p : params) {
        if (p.size() < 2 || (p[0] != '/' && p[0] != '-') || AnsiUpperChar(p[1]) != want)
            continue;
        found = true;
        if (value && p.size() > 2)
            *value = AnsiUpperCase(std::string_view(p).substr(2));
    }
    return found;
}

std::vector<std::string> CommandLineParams(std::string_view text) {
    return SplitFields(text, '\r');
}

std::string CommandLineText(const std::vector<std::string>& params, size_t first) {
    std::string text;
    // For {"a","b","c"} and first 1 the text is "b\rc"; a first at or past the end gives empty
    // text.
    for (size_t i = first; i < params.size(); ++i) {
        if (i > first)
            text += '\r';
        text += params[i];
    }
    return text;
}

bool IsPlayerName(std::string_view exePath) {
    std::string name = ExtractFileName(exePath);
    return SameTextLocale(name, "QVPlay5") || SameTextLocale(name, "QVPlay5.exe");
}

TEntryPlan PlanEntry(std::string_view ownFile, std::string_view invokedAs,
                     const std::vector<std::string>& params, bool ownFileHasData) {
    TEntryPlan plan;
    plan.RunMode = DetermineRunMode(invokedAs, params);
    // A preview or password switch without a usable handle leaves the action at kGuiRun.
    if (plan.RunMode.Mode == kRunSaverPassword && plan.RunMode.ParentWindow != 0)
        plan.Action = TEntryPlan::kChangePassword;
    else if (plan.RunMode.Mode == kRunSaverPreview && plan.RunMode.ParentWindow != 0)
        plan.Action = TEntryPlan::kPreview;

    plan.PlayerMode = IsPlayerName(invokedAs) || !ownFileHasData;
    if (!plan.PlayerMode) {
        plan.PublicationFile = std::string(ownFile);
        plan.CommandLine = CommandLineText(params, 0);
        return plan;
    }
    // The player takes "/R file" as the publication, and its command-line text starts at the third
    // parameter.
    if (params.size() >= 2 && SameTextLocale(params[0], "/R"))
        plan.PublicationFile = params[1];
    plan.CommandLine = CommandLineText(params, 2);
    return plan;
}

static TServiceSlot<TEntryPlan>& EntrySlot() {
    static TServiceSlot<TEntryPlan> slot;
    return slot;
}

static TEntryPlan& EntryState() {
    return EntrySlot().Get();
}

TEntryPlan* InstallProcessEntry(TEntryPlan* plan) {
    return EntrySlot().Install(plan);
}

void SetProcessEntry(const TEntryPlan& plan) {
    EntryState() = plan;
}
const TEntryPlan& ProcessEntry() {
    return EntryState();
}
void SetCommandLineText(std::string text) {
    EntryState().CommandLine = std::move(text);
}

} // namespace qv
