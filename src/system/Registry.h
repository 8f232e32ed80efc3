// The registry that scripts, the window placement and mail read and write:
// one hive file per root key under the user's configuration folder
// ($QUARVEL_REGISTRY_DIR, else $XDG_CONFIG_HOME/quarvel/registry, else
// ~/.config/quarvel/registry, with the home folder of the user database when
// HOME is unset). A folder that another user owns or may write to is not
// used: reads and writes fail. A hive is read once, on first use, and then
// served from memory.
//
// Writes only mark the hive dirty; Flush() saves every dirty hive, and the
// registry flushes when it ends. A save writes a new file, syncs it and
// renames it over the old one, so a crash leaves either the old file or the
// new one, never a torn one. Saves hold a lock on "<hive>.reg.lock" and, when
// another process saved the hive since, lay this process's changes over its
// file, so two running publications do not erase each other's values.
//
// A hive file that cannot be read as one is moved aside (to
// "<hive>.reg.corrupt", numbered when that exists) instead of being
// overwritten; the access that found it fails, later ones see an empty hive.
#pragma once

#include "system/FileStamp.h"
#include "system/RegistryFile.h"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace qv {

enum class TRegRoot : uint8_t {
    CurrentUser,
    LocalMachine,
    ClassesRoot,
    Users,
    CurrentConfig,
    // These two hold no stored keys: every key in them fails to open.
    PerformanceData,
    DynData,
};

// The root a script names: the full names, compared ignoring case after
// trimming spaces; any other text is the current user's.
TRegRoot RegRootFromName(std::string_view name);

class TRegistry {
public:
    // Uses the folder of the environment (see above), looked up at first use.
    TRegistry() = default;
    explicit TRegistry(std::string folder) : Folder(std::move(folder)) {}
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Whether the key exists (and its hive could be read).
    bool OpenKey(TRegRoot root, std::string_view keyPath);
    // The value, or null when the key or the value is missing. The pointer
    // lives until the next write or save.
    const TRegValue* FindValue(TRegRoot root, std::string_view keyPath, std::string_view name);
    // Creates the key and its parents when missing and sets the value. A
    // hive whose last save failed is saved again first, so writes that could
    // only live in memory are refused rather than reported as done.
    enum class TWriteResult { Written, BadKey, SaveFailed };
    TWriteResult SetValue(TRegRoot root, std::string_view keyPath, std::string_view name,
                          TRegType type, std::string data, uint32_t number = 0);

    // Saves every dirty hive; false when one could not be saved (it stays
    // dirty, so the next flush tries again).
    bool Flush();
    bool Dirty() const;
    // Called when a clean hive becomes dirty, so a host with a timer can
    // flush soon after a burst of writes.
    void SetDirtyNotifier(std::function<void()> notifier) { Notifier = std::move(notifier); }
    // What went wrong last (load, move aside or save), for logs; empty when nothing.
    const std::string& Problem() const { return ProblemText; }

    // The folder of the hive files, and one hive's file.
    std::string FolderPath();
    std::string HivePath(TRegRoot root);

    // Replaces write(2) while saving, so tests can fail a save half-way.
    using TWriteFunction = std::function<ssize_t(int fd, const void* data, size_t size)>;
    void SetWriteFunction(TWriteFunction write) { WriteFunction = std::move(write); }

private:
    struct THive {
        bool Loaded = false;
        bool Unreadable = false;    // never written over
        bool ReportFailure = false; // the next access fails once (moved aside)
        bool IsDirty = false;
        bool SaveFailed = false;
        TRegKeys Keys;
        // What this process changed since its last save, by folded key and
        // value name: a save lays these over what another process saved
        // meanwhile instead of writing over its values.
        std::set<std::pair<std::string, std::string>> Changed;
        std::optional<TFileStamp> Stamp; // of the file as last read or written
    };
    static constexpr size_t kStoredHives = 5;

    // The loaded hive, or null when it cannot be used. A hive found corrupt
    // fails the first access that `reports` (OpenKey, SetValue), so looking
    // a value up before writing it does not hide the failure.
    THive* Hive(TRegRoot root, bool reports = true);
    void Load(TRegRoot root, THive& hive);
    bool Save(TRegRoot root, THive& hive);
    void MergeSavedChanges(const std::string& path, THive& hive);
    bool MoveAside(const std::string& path, const std::string& reason);
    // Whether the hive folder is the user's alone (a missing one is, unless
    // `mustExist`); otherwise says why in Problem() and, once, on standard
    // error.
    bool FolderIsSafe(bool mustExist);

    std::string Folder;
    std::array<THive, kStoredHives> Hives;
    std::function<void()> Notifier;
    TWriteFunction WriteFunction;
    std::string ProblemText;
    bool FolderWarned = false;
};

// The registry of the process: the one the services installed, else a
// process-wide default.
TRegistry& Registry();
// Makes `registry` the current one (null: the default) and returns the one
// that was current.
TRegistry* InstallRegistry(TRegistry* registry);

} // namespace qv
