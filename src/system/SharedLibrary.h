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

// The loaded table of one library; `TFunctions` is made by QV_LIBRARY_TABLE.
template <typename TFunctions> class TLibraryFunctions {
public:
    explicit TLibraryFunctions(const char* soname) : Library(soname) {
        if (Library.Usable())
            TFunctions::Resolve(Library, Functions);
    }
    // Null when the library or one of its functions is missing.
    const TFunctions* Get() const { return Library.Usable() ? &Functions : nullptr; }
    const std::string& Error() const { return Library.Error(); }

private:
    TSharedLibrary Library;
    TFunctions Functions{};
};

// The table of `TFunctions`, held in a function-local static: loaded once,
// by whichever thread asks first, and shared after.
template <typename TFunctions> const TLibraryFunctions<TFunctions>& LibraryFunctions() {
    static const TLibraryFunctions<TFunctions> functions(TFunctions::kSoname);
    return functions;
}

} // namespace qv

// QV_LIBRARY_TABLE(TName, "libname.so.N", LIST) makes the table `TName`, with
// one field per function that LIST names as X(name) X(name) ..., each named
// and typed after the library's own.
#define QV_LIBRARY_TABLE(TName, soname, LIST)                                                      \
    struct TName {                                                                                 \
        static constexpr const char* kSoname = soname;                                             \
        LIST(QV_LIBRARY_FIELD)                                                                     \
        static void Resolve(::qv::TSharedLibrary& opened, TName& table) {                          \
            LIST(QV_LIBRARY_RESOLVE_ONE)                                                           \
        }                                                                                          \
    };
#define QV_LIBRARY_FIELD(name) decltype(&::name) name = nullptr;
#define QV_LIBRARY_RESOLVE_ONE(name) opened.Resolve(table.name, #name);
