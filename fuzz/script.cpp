// Feeds arbitrary bytes as an action script: lines are classified, their
// quoted parameters split, counted against the command found and prepared
// by every kind, as the evaluator will do before a handler runs.
#include "script/CommandTable.h"
#include "script/ScriptSyntax.h"
#include "script/Vars.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TCommandRegistry* registry = [] {
        // Folder variables such as [TempDir] create drive C: folders: keep them out of home.
        setenv("QUARVEL_DRIVE_C", "/tmp/qvfuzz-script-drive-c", 1);
        auto* r = new TCommandRegistry();
        RegisterBuiltInCommands(*r);
        return r;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    TVarStore vars;
    vars.SetVariable("n", "4");
    vars.SetVariable("x4", "[n]*2");
    std::vector<std::string> params;
    for (std::string_view raw : SplitScriptLines(text)) {
        TScriptLine line = ClassifyLine(raw);
        if (line.Kind != TLineKind::kCommand)
            continue;
        TCommandRef command = registry->FindCommand(line.Word);
        if (!SplitParameters(line.Text, params))
            continue;
        if (params.size() > 10)
            std::abort();
        if (command)
            CheckParameterCount(command, params.size());
        for (const std::string& p : params)
            for (int kind = 1; kind <= 11; ++kind)
                PrepareParameter(p, kind, true, vars, nullptr, '.');
    }
    return 0;
}
