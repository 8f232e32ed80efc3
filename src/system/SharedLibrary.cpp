/*
 * Wraps dlopen and dlsym and keeps in Failure the first reason the library cannot be used, which
 * Usable and Error report.
 */
#include "system/SharedLibrary.h"

#include <dlfcn.h>

namespace qv {

TSharedLibrary::TSharedLibrary(const char* soname) : Soname(soname) {
    // Local: the library's names must not stand in for another's.
    Handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        const char* why = ::dlerror();
        Failure = Soname + " is not installed" + (why ? std::string(" (") + why + ")" : "");
    }
}

void* TSharedLibrary::Symbol(const char* name) {
    if (!Handle)
        return nullptr;
    void* found = ::dlsym(Handle, name);
    // Later misses keep the first message.
    if (!found && Failure.empty())
        Failure = Soname + " has no function " + name + " (a version too old?)";
    return found;
}

} // namespace qv
