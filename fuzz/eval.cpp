// Runs arbitrary bytes as an action script, with a subroutine section, through
// the evaluator and every built handler. The host ends a run that takes too
// many steps or grows a value too large, so endless loops finish; after each input no run,
// suspension or local scope may be left behind.
//
// Input: one option byte (bits 0-2 the run's flags, bit 3 a page's enter
// action, bit 4 an object's event), then the script, then after a zero byte
// the subroutine section.
#include "FuzzCheck.h"
#include "script/ActionEval.h"
#include "script/Vars.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace qv;
using qvfuzz::Check;

namespace {

constexpr int kStepBudget = 5000;
// A script may grow a value without bound (doubling it in a loop); the run
// is ended before that costs real memory or time.
constexpr size_t kValueBudget = 64 * 1024;

class TBudgetHost : public IActionHost, public IVarHost {
public:
    TActionEngine* Engine = nullptr;
    int Steps = 0;
    std::string Posted;
    bool HasPosted = false;

    void Step() {
        if (++Steps > kStepBudget)
            Engine->Abort();
    }
    void YieldBetweenLines(bool suspended) override {
        Step();
        if (!suspended && HasPosted && Steps % 64 == 0) {
            HasPosted = false;
            Engine->RunPosted({Posted, 5, 0});
        }
    }
    void ProcessEventsFor(int, bool) override { Step(); }
    void NotifyVariableChanged(const std::string&, const std::string& value) override {
        if (value.size() > kValueBudget)
            Engine->Abort();
    }
    void PostAction(std::string_view, TPostedAction action) override {
        Posted = std::move(action.Script);
        HasPosted = true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        // Folder variables such as [TempDir] create drive C: folders: keep them out of home.
        setenv("QUARVEL_DRIVE_C", "/tmp/qvfuzz-eval-drive-c", 1);
        return true;
    }();
    (void)init;
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = input.find('\0');
    const std::string script = input.substr(0, split);
    const std::string subroutines = split == std::string::npos ? "" : input.substr(split + 1);

    TBudgetHost host;
    TVarStore vars(&host);
    TCommandRegistry registry;
    RegisterBuiltInCommands(registry);
    TActionEngine engine(vars, registry);
    RegisterBuiltInHandlers(engine);
    // Nothing that waits in real time or touches files.
    for (const char* name : {"Delay", "SaveVariables", "LoadVariables"})
        engine.SetHandler(registry.FindCommand(name).Record->Id, {});
    engine.SetHost(&host);
    host.Engine = &engine;
    engine.SetSubroutines(subroutines);
    vars.ShowErrors = false;

    const uint8_t kind = (options & 8) ? kEventPageEnter : (options & 16) ? 3 : 0;
    engine.RunAction(script, options & 7, kind, 0, "Fuzz");
    Check(engine.LiveRuns() == 0);
    Check(engine.SuspensionCount() == 0);
    Check(vars.Locals() == nullptr);
    Check(vars.Self.empty());
    return 0;
}
