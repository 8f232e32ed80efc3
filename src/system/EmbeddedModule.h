// Parts of the runtime that bring large libraries with them (Qt Multimedia
// for sound and video, Qt Qml for user functions in JavaScript) are built as
// shared objects of their own and carried inside the executable: a compiled
// publication stays one file, and a publication that never plays a sound
// never pays for loading what sound needs. This opens such an object from
// its bytes.
#pragma once

#include <string>
#include <string_view>

namespace qv {

class TEmbeddedModule {
public:
    // `name` only names the module in errors and in the process's maps.
    TEmbeddedModule(std::string name, std::string_view bytes);
    // Never unloaded: its objects and threads may outlive any owner here.
    ~TEmbeddedModule() = default;
    TEmbeddedModule(const TEmbeddedModule&) = delete;
    TEmbeddedModule& operator=(const TEmbeddedModule&) = delete;

    bool Usable() const { return Handle != nullptr; }
    // Why the module cannot be used ("" when it can).
    const std::string& Error() const { return Failure; }
    // The address of `symbol`, null (with Error() set) when it is missing.
    void* Symbol(const char* symbol);

private:
    // Opens the bytes through an anonymous memory file; false when this
    // system cannot (no memfd, no /proc), so that a private file is tried.
    bool OpenFromMemory(std::string_view bytes);
    void OpenFromFile(std::string_view bytes);

    std::string Name;
    void* Handle = nullptr;
    std::string Failure;
};

} // namespace qv
