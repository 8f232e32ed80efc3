// RegistryRead and RegistryWrite: script access to the registry store. Both
// report through LastError and never stop the script.
#include "common/TextUtils.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "script/ValueCommands.h"
#include "script/Vars.h"
#include "system/Registry.h"

#include <string>

namespace qv {

namespace {

constexpr const char* kInvalidKeyText = "Invalid registry key!";

struct TRegPlace {
    TRegRoot Root;
    std::string Key;
    std::string Name;
};

// The key path names a key and, after its last "\", a value (empty: the
// key's default value). False for an empty path, which does nothing.
bool SplitPlace(const TActionEval& run, TRegPlace& place) {
    const std::string_view path = Trim(run.Param(2));
    if (path.empty())
        return false;
    place.Root = RegRootFromName(run.Param(1));
    const size_t cut = path.rfind('\\');
    place.Key.assign(cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1));
    place.Name.assign(cut == std::string_view::npos ? path : path.substr(cut + 1));
    return true;
}

std::string ValueText(const TRegValue* value) {
    if (!value)
        return {};
    switch (value->Type) {
    case TRegType::Number:
        return std::to_string(static_cast<int32_t>(value->Number));
    case TRegType::Binary: {
        std::string text;
        for (const char c : value->Data)
            if (c != '\0')
                text += c;
        return text;
    }
    case TRegType::Text:
    case TRegType::ExpandText:
        break;
    }
    return value->Data;
}

void RegistryRead(TActionEval& run) {
    TVarStore& vars = run.Vars();
    TRegPlace place;
    if (!SplitPlace(run, place)) {
        vars.SetLastErrorText("");
        return;
    }
    TRegistry& registry = Registry();
    if (!registry.OpenKey(place.Root, place.Key)) {
        vars.SetLastErrorText(kInvalidKeyText);
        return;
    }
    StoreResult(run, 3, ValueText(registry.FindValue(place.Root, place.Key, place.Name)));
    vars.SetLastErrorText("");
}

void RegistryWrite(TActionEval& run) {
    TVarStore& vars = run.Vars();
    TRegPlace place;
    if (!SplitPlace(run, place)) {
        vars.SetLastErrorText("");
        return;
    }
    TRegistry& registry = Registry();
    const std::string& text = run.Param(3);
    // The value keeps its type where the text allows: numbers stay numbers,
    // binary data stays binary; anything else becomes text.
    TRegType type = TRegType::Text;
    int32_t number = 0;
    std::string data = text;
    if (const TRegValue* old = registry.FindValue(place.Root, place.Key, place.Name)) {
        if (old->Type == TRegType::Number && (text.empty() || ParseInt32(text, number)))
            type = TRegType::Number;
        else if (old->Type == TRegType::Binary)
            type = TRegType::Binary;
    }
    if (type == TRegType::Number)
        data.clear();
    if (type == TRegType::Binary && data.empty())
        data.assign(1, '\0');
    switch (registry.SetValue(place.Root, place.Key, place.Name, type, std::move(data),
                              static_cast<uint32_t>(number))) {
    case TRegistry::TWriteResult::Written:
        vars.SetLastErrorText("");
        break;
    case TRegistry::TWriteResult::BadKey:
        vars.SetLastErrorText(kInvalidKeyText);
        break;
    case TRegistry::TWriteResult::SaveFailed:
        vars.SetLastErrorText("Failed to set data for '" + place.Name + "'");
        break;
    }
}

} // namespace

void RegisterRegistryCommands(TActionEngine& engine) {
    engine.SetHandler(kCmdRegistryRead, RegistryRead);
    engine.SetHandler(kCmdRegistryWrite, RegistryWrite);
}

} // namespace qv
