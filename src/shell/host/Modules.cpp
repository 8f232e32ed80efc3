/*
 * Finds the creation function of the media or script module. It uses the linked-in symbol when its
 * weak declaration resolves. Otherwise it opens a module from the bytes between the Begin and End
 * markers in the executable and looks the symbol up there.
 */
#include "shell/host/Modules.h"

#include "media/qt/MediaModule.h"
#include "script/qt/ScriptModule.h"
#include "system/EmbeddedModule.h"

#include <string_view>

// Defined only where the modules are linked in; the runtime itself has the
// bytes below instead (app/EmbeddedModules.cpp).
#pragma weak QvCreateMediaBackend
#pragma weak QvCreateScriptHost

extern "C" {
__attribute__((weak)) extern const char QvMediaModuleBegin[];
__attribute__((weak)) extern const char QvMediaModuleEnd[];
__attribute__((weak)) extern const char QvScriptModuleBegin[];
__attribute__((weak)) extern const char QvScriptModuleEnd[];
}

namespace qv {

namespace {

// An absent marker (a null weak symbol) or an end not past the begin gives an empty view, and that
// view is what the module is opened from.
std::string_view Bytes(const char* begin, const char* end) {
    return begin && end > begin ? std::string_view(begin, static_cast<size_t>(end - begin))
                                : std::string_view();
}

void* Entry(TEmbeddedModule& module, const char* entry, std::string& error) {
    void* found = module.Symbol(entry);
    if (!found)
        error = module.Error();
    return found;
}

} // namespace

void* ModuleEntry(TModule module, std::string& error) {
    switch (module) {
    case TModule::Media:
        // A weak symbol that was not linked has a null address, so this tests whether the module
        // is part of the program.
        if (&QvCreateMediaBackend)
            return reinterpret_cast<void*>(&QvCreateMediaBackend);
        {
            // Opened at the first call, on the GUI thread.
            static TEmbeddedModule media("media", Bytes(QvMediaModuleBegin, QvMediaModuleEnd));
            // The static module is constructed only on the first call; every later call looks the
            // symbol up in that same object and never opens it again.
            return Entry(media, "QvCreateMediaBackend", error);
        }
    case TModule::Script:
        if (&QvCreateScriptHost)
            return reinterpret_cast<void*>(&QvCreateScriptHost);
        {
            static TEmbeddedModule script("script", Bytes(QvScriptModuleBegin, QvScriptModuleEnd));
            return Entry(script, "QvCreateScriptHost", error);
        }
    }
    // Reached only for a value outside the two enumerators.
    return nullptr;
}

} // namespace qv
