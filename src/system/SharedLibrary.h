// Libraries that only some publications use (TIFF and GIF pictures, the
// Internet commands, MIDI, injected input) are opened by their soname when
// first needed instead of being linked: a page that never shows a TIFF never
// pays for libtiff and everything it pulls in. The -dev headers still give
// the types and prototypes; calls go through a table of function pointers.
#pragma once

#include <string>

namespace qv {

class TSharedLibrary {
public:
    explicit TSharedLibrary(const char* soname);
    // Never unloaded: another thread may still be inside it at exit.
    ~TSharedLibrary() = default;
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // Looks `name` up into `slot`. One missing function makes the whole
    // library unusable: a half-filled table would fail later, less clearly.
    template <typename TFunction> void Resolve(TFunction& slot, const char* name) {
        slot = reinterpret_cast<TFunction>(Symbol(name));
    }
    bool Usable() const { return Failure.empty(); }
    // Why the library cannot be used ("" when it can).
    const std::string& Error() const { return Failure; }

private:
    void* Symbol(const char* name);

    std::string Soname;
    void* Handle = nullptr;
    std::string Failure;
};

// The function table `TFunctions` of one library. Held in a function-local
// static, it is loaded once, by whichever thread asks first, and shared after.
template <typename TFunctions> class TLibraryFunctions {
public:
    template <typename TResolve>
    TLibraryFunctions(const char* soname, TResolve resolve) : Library(soname) {
        if (Library.Usable())
            resolve(Library, Functions);
    }
    // Null when the library or one of its functions is missing.
    const TFunctions* Get() const { return Library.Usable() ? &Functions : nullptr; }
    const std::string& Error() const { return Library.Error(); }

private:
    TSharedLibrary Library;
    TFunctions Functions{};
};

} // namespace qv

// A table lists its functions once, as X(name) X(name) ...; these two make
// its fields and fill them in, named and typed after the library's own.
#define QV_LIBRARY_FIELD(name) decltype(&::name) name = nullptr;
#define QV_LIBRARY_RESOLVER(LIST)                                                                  \
    [](::qv::TSharedLibrary& opened, auto& table) { LIST(QV_LIBRARY_RESOLVE_ONE) }
#define QV_LIBRARY_RESOLVE_ONE(name) opened.Resolve(table.name, #name);
