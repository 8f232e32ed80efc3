/*
 * Loads shared libraries as plug-ins and bridges calls between them and the script engine.
 * LoadPlugIn checks the file and may first run the library's init in a child process. It then
 * opens the library, calls init, creates a command group and records the exports it finds. Finally
 * it hands the library static callbacks that register commands and effects, read and set
 * variables, run scripts and open streams. The callbacks reach the manager through the file-level
 * Active pointer, which the constructor sets. RunCommand turns a run's parameters into malloc'd C
 * strings, keeping spare buffers between outermost calls. UnloadAll removes every plug-in group
 * and erases the files handed to OwnLibraryFile.
 */
#include "script/PlugIns.h"

#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "script/ActionEval.h"
#include "script/CommandTable.h"
#include "script/Messages.h"
#include "script/Vars.h"
#include "system/ChildProcess.h"
#include "system/FileOps.h"
#include "system/FileSource.h"
#include "system/PathMap.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace qv {

const char* const kPlugInHostVersion = "564.0";

// Any result without its own text, including kPlugInLoadFailed, gets the generic text.
std::string_view PlugInLoadText(int result) {
    switch (result) {
    case kPlugInNoFile:
        return "This file does not exist!";
    case kPlugInNotAPlugIn:
        return "This is not a Quarvel Plug-In!";
    case kPlugInAlreadyLoaded:
        return "This Plug-In is already installed! Shut down and restart Quarvel to reload.";
    case kPlugInNameConflict:
        return "This Plug-In's name conflicts with a previously installed Plug-In.|Please "
               "contact the Plug-In vendor.";
    default:
        return "Unable to load this Plug-In!";
    }
}

namespace {

// Passed to RunAction as the source type of every script a plug-in hands over.
constexpr int kPlugInScriptSourceType = 27;
// How long the child that tries a library's init may take before the
// answer counts as unknown.
constexpr int kProbeTimeoutMs = 5000;

// How a library names its exports.
enum class TForm : uint8_t { kPlain, kDecorated, kUndecorated };

// For "qvExecAction" with 8, kPlain gives "qvExecAction", kDecorated gives "_qvExecAction@8" and
// kUndecorated gives "_qvExecAction". Only kDecorated uses argumentBytes.
std::string ExportName(TForm form, const char* name, int argumentBytes) {
    switch (form) {
    case TForm::kPlain:
        return name;
    case TForm::kDecorated:
        return "_" + std::string(name) + "@" + std::to_string(argumentBytes);
    case TForm::kUndecorated:
        break;
    }
    return "_" + std::string(name);
}

void* Lookup(void* module, TForm form, const char* name, int argumentBytes) {
    return dlsym(module, ExportName(form, name, argumentBytes).c_str());
}

// The init export and the form it selects; null when there is none.
void* FindInit(void* module, TForm& form) {
    // The first form whose init resolves wins, and LoadPlugIn looks up every later export in that
    // form.
    for (TForm f : {TForm::kPlain, TForm::kDecorated, TForm::kUndecorated})
        if (void* init = Lookup(module, f, "qvInitPlugIn", 16)) {
            form = f;
            return init;
        }
    return nullptr;
}

// Uses malloc because these texts are released with std::free here and may be freed on the other
// side of the library boundary. Returns null when allocation fails.
char* CopyText(std::string_view text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

// Runs the library's init in a child process; the signal that ended the
// child, or 0 when it ended normally, could not start or took too long.
int InitCrashSignal(const std::string& hostPath) {
    // When fork fails the probe is skipped and loading goes ahead.
    const pid_t pid = fork();
    if (pid < 0)
        return 0;
    if (pid == 0) {
        // In the child, init gets 0 in place of the host window, and its texts are never freed
        // because the child ends at once. _exit skips the destructors and exit handlers copied
        // from the parent.
        void* module = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        TForm form{};
        if (void* init = module ? FindInit(module, form) : nullptr) {
            char *name = nullptr, *text2 = nullptr, *text3 = nullptr;
            reinterpret_cast<decltype(&qvInitPlugIn)>(init)(0, &name, &text2, &text3);
        }
        _exit(0);
    }
    const int pidFd = OpenPidFd(pid);
    int status = 0;
    const bool ended = ReapChildWithin(pid, pidFd, kProbeTimeoutMs, status);
    if (pidFd >= 0)
        close(pidFd);
    if (!ended) {
        kill(pid, SIGKILL); // no answer in time: the library is simply loaded
        // Waiting after the kill reaps the child, so that no zombie remains; the wait is retried
        // while interrupted.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return 0;
    }
    // A SIGKILL is not reported as the init's crash.
    return WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL ? WTERMSIG(status) : 0;
}

// Restores the process's folder when loading ends, whichever way.
class TFolderGuard {
public:
    // An empty folder changes nothing. If the change fails, the saved handle is closed and Saved
    // goes back to -1, so the destructor does nothing either.
    explicit TFolderGuard(const std::string& hostFolder) {
        if (hostFolder.empty())
            return;
        // A handle on "." lets fchdir return to the same folder even if its path name changes
        // meanwhile.
        Saved = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Saved >= 0 && chdir(hostFolder.c_str()) != 0) {
            close(Saved);
            Saved = -1;
        }
    }
    ~TFolderGuard() {
        if (Saved < 0)
            return;
        if (fchdir(Saved) != 0) {
            // The old folder went away meanwhile; nothing better to return to.
        }
        close(Saved);
    }
    TFolderGuard(const TFolderGuard&) = delete;
    TFolderGuard& operator=(const TFolderGuard&) = delete;

private:
    int Saved = -1;
};

bool IsWindowsLibrary(const std::string& hostPath) {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char head[2] = {};
    // Only the first two bytes are checked. A file too short to read them counts as no such
    // library.
    const bool mz = read(fd, head, 2) == 2 && head[0] == 'M' && head[1] == 'Z';
    close(fd);
    return mz;
}

// A stream over bytes held in memory.
struct TMemoryStream {
    // The host field points back at the object, and Of uses it to get the TMemoryStream from the
    // qv_stream handed to a callback.
    qv_stream Stream{};
    std::string Bytes;
    int64_t Position = 0;
};

TMemoryStream& Of(qv_stream* stream) {
    return *static_cast<TMemoryStream*>(stream->host);
}

// The object is allocated here and lives until the plug-in calls release, which deletes it.
qv_stream* NewMemoryStream(std::string bytes) {
    auto* m = new TMemoryStream;
    m->Bytes = std::move(bytes);
    m->Stream.host = m;
    m->Stream.read = [](qv_stream* s, void* buffer, int64_t count) -> int64_t {
        TMemoryStream& ms = Of(s);
        const int64_t left = static_cast<int64_t>(ms.Bytes.size()) - ms.Position;
        // A negative count reads nothing, and a read past the end gets only what is left. With 10
        // bytes at position 8, asking for 5 copies 2 and leaves the position at 10.
        const int64_t n = std::clamp<int64_t>(count, 0, std::max<int64_t>(left, 0));
        if (n > 0)
            std::memcpy(buffer, ms.Bytes.data() + ms.Position, static_cast<size_t>(n));
        ms.Position += n;
        return n;
    };
    m->Stream.seek = [](qv_stream* s, int64_t offset, int32_t origin) -> int64_t {
        TMemoryStream& ms = Of(s);
        // Origin 0 counts from the start, 1 from the position and 2 from the end. Any other
        // origin, or a target before the start, gives -1 and keeps the position. A target past the
        // end is accepted, and reads there return 0.
        const int64_t base = origin == 0   ? 0
                             : origin == 1 ? ms.Position
                             : origin == 2 ? static_cast<int64_t>(ms.Bytes.size())
                                           : -1;
        if (base < 0 || base + offset < 0)
            return -1;
        ms.Position = base + offset;
        return ms.Position;
    };
    m->Stream.size = [](qv_stream* s) -> int64_t {
        return static_cast<int64_t>(Of(s).Bytes.size());
    };
    m->Stream.release = [](qv_stream* s) { delete &Of(s); };
    return &m->Stream;
}

} // namespace

struct TPlugInManager::TImpl {
    TActionEngine& Engine;
    IPlugInServices& Services;
    // Lets the static StreamAccess callback read the manager's Preview setting.
    TPlugInManager* Owner = nullptr;
    // Parameter texts kept from one command to the next: a text the
    // plug-in left in its place is written over instead of freed and
    // allocated again. Only the outermost command uses them (a command's
    // script may run another).
    std::array<char*, kMaxParams> Spare{};
    // Byte size of each spare, terminator included; 0 when there is none.
    std::array<size_t, kMaxParams> SpareSize{};
    // Above 0 while a plug-in command runs, so a nested command knows it is not the outermost.
    int CommandDepth = 0;
    ~TImpl() {
        for (char* p : Spare)
            std::free(p);
    }
    // Files that UnloadAll erases after it has removed the libraries.
    std::vector<std::string> OwnedFiles;
    // The group registrations go to while a library loads.
    TCommandGroup* Target = nullptr;

    TImpl(TActionEngine& engine, IPlugInServices& services) : Engine(engine), Services(services) {}
};

namespace {

// The manager that receives the callbacks.
TPlugInManager::TImpl* Active = nullptr;

void RegisterCommandCallback(int32_t id, const char* name, const char*, const uint8_t* kinds,
                             int32_t lastKindIndex, uint8_t count) {
    // Calls made outside a load, where Target is null, are ignored, as are those with id 0 or
    // without a name. The third argument is never read.
    if (!Active || !Active->Target || id == 0 || !name)
        return;
    const int params = std::min<int>(count, kMaxParams);
    std::array<uint8_t, kMaxParams> given{};
    // Kinds past lastKindIndex, or all kinds when none are given, stay 0. With count 5 and
    // lastKindIndex 2, three kinds are copied and slots 3 and 4 are 0. The command is registered
    // with the same minimum and maximum count.
    const int known = kinds ? std::clamp(lastKindIndex + 1, 0, params) : 0;
    std::copy_n(kinds ? kinds : given.data(), known, given.begin());
    Active->Engine.Registry().RegisterCommand(*Active->Target, id, name, params, params,
                                              std::span<const uint8_t>(given.data(), params));
}

// Accepted so that the library gets a valid pointer, but ignored.
void RegisterUnusedCallback(int32_t, uint8_t) {}

void RegisterEffectCallback(int32_t id, const char* name) {
    if (Active && Active->Target && name)
        Active->Target->Effects.push_back({name, id});
}

// Subroutine names: the labels of the subroutine section, sorted.
std::string SubroutineNames(std::string_view section) {
    // Lines are split at each CR or LF, and the empty piece between "\r" and "\n" is skipped
    // because it trims to nothing. "<=" lets the last line count when no newline ends it. A bare
    // ":" has no name and is skipped. For ":b\r\n:A\r\nx" the result is "A\r\nb\r\n".
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= section.size()) {
        size_t end = section.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = section.size();
        const std::string_view line = Trim(section.substr(start, end - start));
        if (line.size() > 1 && line[0] == ':')
            names.emplace_back(line.substr(1));
        start = end + 1;
    }
    // Sorted as a string list sorts: without case.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return AnsiUpperCase(a) < AnsiUpperCase(b);
    });
    std::string out;
    for (const std::string& name : names)
        out += name + "\r\n";
    return out;
}

} // namespace

// The newest manager becomes Active for every callback. The unloader makes RemoveGroup close a
// group's library, and the runner sends each plug-in command to RunCommand.
TPlugInManager::TPlugInManager(TActionEngine& engine, IPlugInServices& services)
    : Impl(new TImpl(engine, services)) {
    Impl->Owner = this;
    Active = Impl;
    engine.Registry().SetModuleUnloader([](void* module) { dlclose(module); });
    engine.SetPlugInRunner([this](TActionEval& run) { RunCommand(run); });
}

// Libraries are unloaded while the runner is still set. Active is cleared only if no later manager
// has replaced it.
TPlugInManager::~TPlugInManager() {
    UnloadAll();
    Impl->Engine.SetPlugInRunner({});
    if (Active == Impl)
        Active = nullptr;
    delete Impl;
}

int TPlugInManager::LoadAndReport(const std::string& winPath) {
    const int result = LoadPlugIn(winPath);
    // The alert is the path, a carriage return and the result text.
    if (result != kPlugInLoaded)
        Impl->Services.Alert(winPath + "\r" + std::string(PlugInLoadText(result)));
    return result;
}

// The checks run in this order: the file on disk, a group already loaded from the same path, then
// a change into the plug-in's folder. Then come the Windows-library test, the optional probe and
// the opening of the library.
int TPlugInManager::LoadPlugIn(const std::string& winPath) {
    TImpl& im = *Impl;
    TCommandRegistry& registry = im.Engine.Registry();
    const std::string host = MapToHostPath(winPath);
    if (host.empty() || !IsFile(host))
        return kPlugInNoFile;
    if (registry.FindGroupByFileName(winPath))
        return kPlugInAlreadyLoaded;
    const std::string folder = ExtractFilePath(winPath);
    // The folder change holds for the rest of the load and is undone on every return.
    TFolderGuard guard(folder.empty() ? std::string() : MapToHostPath(folder));

    if (IsWindowsLibrary(host)) {
        im.Services.ShowSystemMessage(
            "\"" + winPath + "\" is a Windows library, which cannot be loaded on this system.");
        return kPlugInLoadFailed;
    }
    // With ProbeInit set, init runs first in a child, so an init that crashes ends only the child.
    // Its signal is then reported and the library is not opened here.
    if (ProbeInit)
        if (const int signal = InitCrashSignal(host)) {
            im.Services.ShowSystemMessage("\"" + winPath + "\" stopped with signal " +
                                          std::to_string(signal) + " while it started.");
            return kPlugInLoadFailed;
        }
    void* module = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        im.Services.ShowSystemMessage(why ? why : "The library could not be loaded.");
        return kPlugInLoadFailed;
    }

    // Non-null once the registry owns the library, which decides how the library is closed on
    // failure.
    TCommandGroup* group = nullptr;
    char *name = nullptr, *text2 = nullptr, *text3 = nullptr;
    int result = kPlugInLoadFailed;
    try {
        TForm form{};
        void* init = FindInit(module, form);
        if (!init) {
            result = kPlugInNotAPlugIn;
        } else {
            // The three texts init returns are freed after the try block on every path, whatever
            // the outcome.
            reinterpret_cast<decltype(&qvInitPlugIn)>(init)(im.Services.HostWindow(), &name, &text2,
                                                            &text3);
            const std::string groupName = name ? name : "";
            if (registry.FindGroup(groupName)) {
                result = kPlugInNameConflict;
            } else {
                group = &registry.CreateGroup(groupName, winPath, module, kGroupPlugIn);
                // Set before the register calls so that RegisterCommandCallback and
                // RegisterEffectCallback add to this group. It is cleared again after the try
                // block on every path.
                im.Target = group;
                TPlugInEntryPoints& entry = group->EntryPoints;
                entry.PlainForm = form == TForm::kPlain;
                entry.ExecAction = Lookup(module, form, "qvExecAction", 8);
                entry.Message = Lookup(module, form, "qvMessage", 8);
                entry.EditAction = Lookup(module, form, "qvEditAction", 8);
                entry.About = Lookup(module, form, "qvAbout", 0);
                if (void* f = Lookup(module, form, "qvRegisterScriptProcessor", 4))
                    reinterpret_cast<decltype(&qvRegisterScriptProcessor)>(f)(RunScript);
                if (void* f = Lookup(module, form, "qvRegisterInterfaceAccess", 4))
                    reinterpret_cast<decltype(&qvRegisterInterfaceAccess)>(f)(InterfaceAccess);
                if (void* f = Lookup(module, form, "qvRegisterStreamAccess", 4))
                    reinterpret_cast<decltype(&qvRegisterStreamAccess)>(f)(StreamAccess);
                if (void* f = Lookup(module, form, "qvRegisterEffect", 4)) {
                    reinterpret_cast<decltype(&qvRegisterEffect)>(f)(RegisterEffectCallback);
                    // Effect entry points are looked up only when the library exports
                    // qvRegisterEffect, and qvRenderEffect only when qvRenderEffectEx is missing.
                    entry.RenderEffectEx = Lookup(module, form, "qvRenderEffectEx", 40);
                    if (!entry.RenderEffectEx)
                        entry.RenderEffect = Lookup(module, form, "qvRenderEffect", 32);
                    entry.EditEffect = Lookup(module, form, "qvEditEffect", 8);
                }
                if (void* f = Lookup(module, form, "qvRegisterPlugIn", 16))
                    reinterpret_cast<decltype(&qvRegisterPlugIn)>(f)(
                        RegisterCommandCallback, RegisterUnusedCallback, GetVar, SetVar);
                result = kPlugInLoaded;
            }
        }
    } catch (...) {
        result = kPlugInLoadFailed;
    }
    im.Target = nullptr;
    std::free(name);
    std::free(text2);
    std::free(text3);
    if (result == kPlugInLoaded)
        return result;
    // The library is closed through only one path: through the registry once a group holds it,
    // otherwise directly.
    if (group) {
        registry.RemoveGroup(*group); // unloads the library
    } else {
        dlclose(module);
    }
    return result;
}

void TPlugInManager::SendMessage(int code, int value) {
    TImpl& im = *Impl;
    // A message may run scripts that load nothing, but be safe with a copy.
    std::vector<void*> targets;
    // The entry points are collected first, so that nothing a plug-in does during its call can
    // change the list being walked.
    for (const auto& group : im.Engine.Registry().Groups())
        if (group->Type == kGroupPlugIn && group->EntryPoints.Message)
            targets.push_back(group->EntryPoints.Message);
    for (void* entry : targets) {
        try {
            reinterpret_cast<decltype(&qvMessage)>(entry)(code, value);
        } catch (...) {
            // A plug-in's failure ends neither the publication nor the message round.
        }
    }
}

void TPlugInManager::RunCommand(TActionEval& run) {
    TImpl& im = *Impl;
    const TCommandRef& command = run.Command();
    // A command whose group has no ExecAction export is skipped silently.
    if (!command.Group || !command.Group->EntryPoints.ExecAction)
        return;
    const TCommandRecord& record = *command.Record;
    const TPlugInEntryPoints& entry = command.Group->EntryPoints;
    IFileSource* store = im.Engine.Store();
    const bool outermost = im.CommandDepth == 0;
    std::array<char*, kMaxParams> params{};
    std::array<size_t, kMaxParams> fresh{}; // the size of a text allocated for this call
    for (int i = 1; i <= record.MaxParams; ++i) {
        const size_t slot = static_cast<size_t>(i - 1);
        std::string_view text = run.Param(i);
        std::string disk;
        const uint8_t kind = record.Kinds[slot];
        // File-name and data-file parameters are resolved through the store. A non-empty answer is
        // mapped to a host path and replaces the text; otherwise the text passes as written.
        if ((kind == kParamFileName || kind == kParamDataFile) && store && !text.empty()) {
            disk = store->ResolveToDisk(text);
            if (!disk.empty()) {
                disk = MapToHostPath(disk);
                text = disk;
            }
        }
        // The comparison is strict to leave room for the terminator. A 6-byte spare takes "hello"
        // (5 characters), while "hello!" gets a fresh 7-byte copy and fresh[slot] = 7.
        if (outermost && im.SpareSize[slot] > text.size()) [[likely]] {
            std::memcpy(im.Spare[slot], text.data(), text.size());
            im.Spare[slot][text.size()] = '\0';
            params[slot] = im.Spare[slot];
        } else {
            params[slot] = CopyText(text);
            fresh[slot] = text.size() + 1;
        }
    }
    // Kept to tell afterwards which slots the plug-in replaced.
    const std::array<char*, kMaxParams> given = params;
    ++im.CommandDepth;
    try {
        // Only the plain form is also given a count, kMaxParams - 1.
        if (entry.PlainForm)
            reinterpret_cast<decltype(&qvExecAction)>(entry.ExecAction)(record.Id, params.data(),
                                                                        kMaxParams - 1);
        else
            reinterpret_cast<qv_exec_action_underscore_fn>(entry.ExecAction)(record.Id,
                                                                             params.data());
    } catch (const std::exception& e) {
        // A plug-in's exception is shown and the run goes on; the parameters are still released
        // below.
        im.Services.ShowSystemMessage(e.what());
    } catch (...) {
        im.Services.ShowSystemMessage("The plug-in command " + record.Name + " failed.");
    }
    --im.CommandDepth;
    const size_t count = record.MaxParams;
    // All kMaxParams slots are checked, not only the declared ones. A slot past MaxParams is
    // normally null, so it is freed only if the plug-in put text there.
    for (size_t slot = 0; slot < params.size(); ++slot) {
        char* p = params[slot];
        if (!outermost || slot >= count) {
            if (p)
                std::free(p); // nested, or put past the parameters by the plug-in
        } else if (fresh[slot] == 0) {
            // The spare was handed over: kept when it is still in its place;
            // replaced, it was the plug-in's to free.
            if (p != im.Spare[slot]) {
                im.Spare[slot] = nullptr;
                im.SpareSize[slot] = 0;
                // The spare handed over was replaced, so the text now in the slot is freed and the
                // slot starts again without a spare.
                std::free(p);
            }
        } else if (p && p == given[slot]) {
            // A text allocated for this call and left in place becomes the spare.
            std::free(im.Spare[slot]);
            im.Spare[slot] = p;
            im.SpareSize[slot] = fresh[slot];
        } else if (p) {
            std::free(p);
        }
    }
}

// Returns the first effect whose name matches without case, in registry order; empty when none
// matches.
TPlugInEffectRef TPlugInManager::FindEffect(std::string_view name) const {
    for (const auto& group : Impl->Engine.Registry().Groups()) {
        if (group->Type != kGroupPlugIn)
            continue;
        for (const TPlugInEffect& effect : group->Effects)
            if (SameTextLocale(effect.Name, name))
                return {group.get(), effect.Id};
    }
    return {};
}

bool TPlugInManager::RenderEffect(const TPlugInEffectRef& effect, TEffectCanvas& canvas) {
    if (!effect)
        return false;
    const TPlugInEntryPoints& entry = effect.Group->EntryPoints;
    // Gives 1 only when the canvas has a Present function and it returns true.
    const qv_present_fn present = [](void* context, int32_t pauseMs) -> int32_t {
        TEffectCanvas& c = *static_cast<TEffectCanvas*>(context);
        return c.Present && c.Present(pauseMs) ? 1 : 0;
    };
    try {
        // qvRenderEffectEx is preferred, and only it gets the direction. A group with neither
        // export, or an exception, gives false.
        if (entry.RenderEffectEx)
            return reinterpret_cast<decltype(&qvRenderEffectEx)>(entry.RenderEffectEx)(
                       effect.Id, &canvas.Old, &canvas.New, &canvas.Target, &canvas.Area,
                       canvas.Speed.c_str(), canvas.Direction, present, &canvas) != 0;
        if (entry.RenderEffect)
            return reinterpret_cast<decltype(&qvRenderEffect)>(entry.RenderEffect)(
                       effect.Id, &canvas.Old, &canvas.New, &canvas.Target, &canvas.Area,
                       canvas.Speed.c_str(), present, &canvas) != 0;
    } catch (...) {
    }
    return false;
}

void TPlugInManager::OwnLibraryFile(const std::string& winPath) {
    Impl->OwnedFiles.push_back(winPath);
}

// The groups are collected first because RemoveGroup changes the list that Groups returns. Files
// are erased after their libraries are closed.
void TPlugInManager::UnloadAll() {
    TImpl& im = *Impl;
    TCommandRegistry& registry = im.Engine.Registry();
    std::vector<TCommandGroup*> plugIns;
    for (const auto& group : registry.Groups())
        if (group->Type == kGroupPlugIn)
            plugIns.push_back(group.get());
    for (TCommandGroup* group : plugIns)
        registry.RemoveGroup(*group);
    for (const std::string& file : im.OwnedFiles)
        EraseFile(MapToHostPath(file));
    im.OwnedFiles.clear();
}

void TPlugInManager::GetVar(const char* name, char** value) {
    if (!value)
        return;
    *value = Active && name ? CopyText(Active->Engine.Vars().GetVariable(name)) : nullptr;
}

void TPlugInManager::SetVar(const char* name, const char* value) {
    if (Active && name)
        Active->Engine.Vars().SetVariable(name, value ? value : "");
}

void TPlugInManager::RunScript(const char* script) {
    if (Active && script)
        Active->Engine.RunAction(script, 0, kEventPlugIn, kPlugInScriptSourceType, {});
}

// Takes over *text: its content is copied as the input and the buffer is freed. An empty result
// gives 0 and leaves *text null. QV_ACCESS_ALERT therefore shows the input and returns 0, and a
// page picture of 0 gives no result. Unknown codes give 0.
int32_t TPlugInManager::InterfaceAccess(int32_t code, char** text) {
    if (!text)
        return 0;
    std::string input = *text ? *text : "";
    std::free(*text);
    *text = nullptr;
    if (!Active)
        return 0;
    IPlugInServices& services = Active->Services;
    std::string result;
    switch (code) {
    case QV_ACCESS_PAGE_TITLES:
        for (const std::string& title : services.PageTitles())
            result += title + "\r\n";
        break;
    case QV_ACCESS_SUBROUTINES:
        result = SubroutineNames(Active->Engine.Subroutines());
        break;
    case QV_ACCESS_VERSION:
        result = kPlugInHostVersion;
        break;
    case QV_ACCESS_OBJECT_HANDLE:
        result = std::to_string(services.ObjectWindow(input));
        break;
    case QV_ACCESS_ALERT:
        services.Alert(input);
        break;
    case QV_ACCESS_PAGE_PICTURE:
        if (const uint64_t picture = services.PagePicture(input))
            result = std::to_string(picture);
        break;
    default:
        break;
    }
    if (result.empty())
        return 0;
    *text = CopyText(result);
    return *text ? 1 : 0;
}

int32_t TPlugInManager::StreamAccess(const char* fileName, qv_stream** stream) {
    if (!stream)
        return 0;
    *stream = nullptr;
    if (!Active || !fileName)
        return 0;
    IFileSource* store = Active->Engine.Store();
    const std::string name = fileName;
    std::string bytes;
    bool made = false;
    // In preview, or without a store, the file is read from disk: the store's preview path when it
    // gives one, else the name itself, mapped to a host path. Otherwise the embedded file is
    // loaded into memory.
    if (Active->Owner->Preview || !store) {
        std::string path = store ? store->PreviewFilePath(name) : std::string();
        made = ReadWholeFile(path.empty() ? MapToHostPath(name) : MapToHostPath(path), bytes) == 0;
    } else {
        made = store->LoadEmbeddedToMemory(name, bytes) == 0;
    }
    if (!made)
        return 0;
    *stream = NewMemoryStream(std::move(bytes));
    return 1;
}

} // namespace qv
