#include "system/EmbeddedModule.h"

#include "system/FileOps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qv {

namespace {

std::string LoaderError() {
    const char* why = ::dlerror();
    return why ? why : "unknown error";
}

} // namespace

TEmbeddedModule::TEmbeddedModule(std::string name, std::string_view bytes) : Name(std::move(name)) {
    if (bytes.empty()) {
        Failure = "the " + Name + " module is not part of this program";
        return;
    }
    if (!OpenFromMemory(bytes))
        OpenFromFile(bytes);
}

bool TEmbeddedModule::OpenFromMemory(std::string_view bytes) {
    const int fd = ::memfd_create(Name.c_str(), MFD_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    bool opened = false;
    int error = 0;
    if (WriteAllBytes(fd, bytes, error) && ::access(path.c_str(), R_OK) == 0) {
        // Local: the module's own names must not stand in for the program's.
        Handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Handle)
            Failure = "the " + Name + " module cannot be loaded: " + LoaderError();
        opened = true;
    }
    // Kept open while the module is loaded: the loader knows objects by
    // their path, and a closed descriptor's number, reused for the next
    // module, would give that one this one's handle.
    if (!Handle)
        ::close(fd);
    return opened;
}

void TEmbeddedModule::OpenFromFile(std::string_view bytes) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/quarvel-" + Name + "-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        Failure = "the " + Name + " module cannot be written out: " + std::strerror(errno);
        return;
    }
    int error = 0;
    const bool written = WriteAllBytes(fd, bytes, error);
    ::close(fd);
    if (written) {
        Handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Handle)
            Failure = "the " + Name + " module cannot be loaded: " + LoaderError();
    } else {
        Failure = "the " + Name + " module cannot be written out: " + std::strerror(errno);
    }
    // Mapped once loaded: the file itself can go at once.
    ::unlink(path.c_str());
}

void* TEmbeddedModule::Symbol(const char* symbol) {
    if (!Handle)
        return nullptr;
    void* found = ::dlsym(Handle, symbol);
    if (!found && Failure.empty())
        Failure = "the " + Name + " module has no entry " + symbol;
    return found;
}

} // namespace qv
