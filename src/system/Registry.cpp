/*
 * Keeps registry hives in memory and stores each one in its own .reg file in a per-user folder.
 * Hive() is the gate to every read and write. It checks the folder, loads the hive once, and turns
 * a corrupt file into one failed access. SetValue changes memory only: it records the change in
 * Changed and marks the hive dirty. Save locks the file and lays those changes over any newer file
 * from another process. It then writes a temporary file and renames it into place. ProblemText
 * keeps the last load, move or save error. Registry() hands out the process-wide instance through
 * a service slot.
 */
#include "system/Registry.h"

#include "common/ServiceSlot.h"
#include "common/TextUtils.h"
#include "system/FileOps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// Indexed by the TRegRoot value, so the order must match the first five enumerators.
// PerformanceData and DynData fall beyond kStoredHives and have no file.
constexpr const char* kHiveNames[] = {
    "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",  "HKEY_CLASSES_ROOT",
    "HKEY_USERS",        "HKEY_CURRENT_CONFIG",
};

std::string ErrnoText(const std::string& what, const std::string& path) {
    // Reads errno, so it must run before any other call can change it.
    return what + " " + path + ": " + std::strerror(errno);
}

// Syncing the folder makes a rename in it durable. Failures are ignored.
void SyncFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Holds an exclusive lock on a file for its lifetime; without the lock
// (a file system that has none) saving goes on unlocked.
class TLockFile {
public:
    // O_NOFOLLOW refuses a link at the lock path. flock is retried when a signal interrupts it.
    // Any other failure leaves the descriptor open but unlocked. Closing the descriptor in the
    // destructor releases the lock.
    explicit TLockFile(const std::string& path)
        : Fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
        if (Fd >= 0)
            while (::flock(Fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~TLockFile() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;

private:
    int Fd;
};

// The home folder the user database gives the real user, for when HOME is
// unset; empty when it has none.
std::string HomeFromUserDatabase() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::string buffer(16384, '\0');
    // A home folder that is not absolute is rejected like a missing one.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

} // namespace

TRegRoot RegRootFromName(std::string_view name) {
    // HKEY_CURRENT_USER is absent from this table because it is the fallback. For example, "
    // hkey_users " is trimmed and matches Users.
    static constexpr std::pair<const char*, TRegRoot> kRoots[] = {
        {"HKEY_CLASSES_ROOT", TRegRoot::ClassesRoot},
        {"HKEY_LOCAL_MACHINE", TRegRoot::LocalMachine},
        {"HKEY_USERS", TRegRoot::Users},
        {"HKEY_CURRENT_CONFIG", TRegRoot::CurrentConfig},
        {"HKEY_PERFORMANCE_DATA", TRegRoot::PerformanceData},
        {"HKEY_DYN_DATA", TRegRoot::DynData},
    };
    const std::string_view trimmed = Trim(name);
    for (const auto& [text, root] : kRoots)
        if (SameTextLocale(trimmed, text))
            return root;
    return TRegRoot::CurrentUser;
}

TRegistry::~TRegistry() {
    // Failures while flushing here are left only in Problem().
    Flush();
}

std::string TRegistry::FolderPath() {
    // Only a non-empty result is cached, so an empty one is looked up again next time.
    // XDG_CONFIG_HOME counts only when it is absolute.
    if (!Folder.empty())
        return Folder;
    if (const char* own = std::getenv("QUARVEL_REGISTRY_DIR"); own && *own) {
        Folder = own;
    } else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        Folder = std::string(config) + "/quarvel/registry";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        Folder = std::string(home) + "/.config/quarvel/registry";
    } else if (std::string own = HomeFromUserDatabase(); !own.empty()) {
        // Never a shared folder such as /tmp: another user could create it
        // first and read or replace every value saved there.
        Folder = own + "/.config/quarvel/registry";
    }
    return Folder;
}

bool TRegistry::FolderIsSafe(bool mustExist) {
    const std::string folder = FolderPath();
    std::string why;
    struct stat st {};
    if (folder.empty()) {
        why = "the registry has no folder: HOME is unset and the user has no home folder";
    } else if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT && !mustExist)
            return true;
        why = ErrnoText("cannot use the registry folder", folder);
    } else if (!S_ISDIR(st.st_mode)) {
        why = "the registry folder " + folder + " is not a folder";
    } else if (st.st_uid != ::geteuid()) {
        why = "the registry folder " + folder + " belongs to another user";
    } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = "the registry folder " + folder + " is writable by others";
    } else {
        return true;
    }
    // Whoever else controls the folder could plant values or links there, so
    // the registry is not used at all until the folder is the user's alone.
    ProblemText = why;
    // Standard error is written once per registry object. ProblemText is refreshed on every
    // failure.
    if (!FolderWarned) {
        FolderWarned = true;
        std::fprintf(stderr, "quarvel: %s; the registry is not used\n", why.c_str());
    }
    return false;
}

std::string TRegistry::HivePath(TRegRoot root) {
    // Roots beyond the stored five have no file and get an empty path.
    const auto index = static_cast<size_t>(root);
    if (index >= kStoredHives)
        return {};
    return FolderPath() + "/" + kHiveNames[index] + ".reg";
}

TRegistry::THive* TRegistry::Hive(TRegRoot root, bool reports) {
    const auto index = static_cast<size_t>(root);
    if (index >= kStoredHives)
        return nullptr;
    THive& hive = Hives[index];
    // An unsafe folder returns before loading, so the load is tried again on the next access.
    if (!hive.Loaded) {
        if (!FolderIsSafe(false))
            return nullptr;
        Load(root, hive);
    }
    // Both kinds of access fail while the flag is set. Only a reporting access clears it (reports
    // true makes the flag false), so FindValue before SetValue leaves the failure for SetValue. An
    // Unreadable hive stays loaded and fails every access.
    if (hive.ReportFailure) {
        hive.ReportFailure = !reports;
        return nullptr;
    }
    return hive.Unreadable ? nullptr : &hive;
}

void TRegistry::Load(TRegRoot root, THive& hive) {
    // The root key always exists, even in an empty hive. The stamp is taken before reading, for
    // MergeSavedChanges to compare.
    hive.Loaded = true;
    hive.Keys.clear();
    AddRegKey(hive.Keys, "");
    const std::string path = HivePath(root);
    hive.Stamp = TFileStamp::OfPath(path);
    std::string text;
    if (ReadWholeFile(path, text) != 0) {
        // A missing file is a fresh, usable hive. Any other read error makes the hive Unreadable.
        if (errno != ENOENT) {
            hive.Unreadable = true;
            ProblemText = ErrnoText("cannot read", path);
        }
        return;
    }
    std::string error;
    if (ParseRegistryFile(text, hive.Keys, error))
        return;
    // Re-adds the root key after the failed parse. If the file cannot be moved aside, the hive
    // becomes Unreadable so that the file is never written over.
    AddRegKey(hive.Keys, "");
    if (MoveAside(path, error))
        hive.ReportFailure = true;
    else
        hive.Unreadable = true;
}

bool TRegistry::MoveAside(const std::string& path, const std::string& reason) {
    // Keep what was there for whoever repairs it; the next save starts afresh.
    std::string aside = path + ".corrupt";
    // Picks the first free name: ".corrupt", then ".corrupt.1", ".corrupt.2" and so on.
    for (int n = 1; ::access(aside.c_str(), F_OK) == 0; ++n)
        aside = path + ".corrupt." + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        ProblemText = path + ": " + reason + "; " + ErrnoText("cannot move it to", aside);
        return false;
    }
    ProblemText = path + ": " + reason + "; moved to " + aside;
    return true;
}

void TRegistry::MergeSavedChanges(const std::string& path, THive& hive) {
    const std::optional<TFileStamp> now = TFileStamp::OfPath(path);
    // Runs under the save lock. An unchanged or missing file means no other process saved, so this
    // process's keys are written as they are.
    if (!now || now == hive.Stamp)
        return;
    std::string text;
    std::string error;
    TRegKeys theirs;
    // When the other file cannot be read, this process's keys are kept. When it cannot be parsed,
    // it is moved aside and this process's keys are written in its place.
    if (ReadWholeFile(path, text) != 0)
        return;
    if (!ParseRegistryFile(text, theirs, error)) {
        MoveAside(path, error);
        return;
    }
    // Only the pairs this process changed are copied over the other file's keys. A changed value
    // that no longer exists here creates its key there but removes nothing. A missing key is
    // skipped.
    for (const auto& [foldedKey, foldedName] : hive.Changed) {
        const auto key = hive.Keys.find(foldedKey);
        if (key == hive.Keys.end())
            continue;
        const auto value = key->second.Values.find(foldedName);
        // Keys are found by folded name, but created with the spelling stored in Path.
        TRegKey& target = AddRegKey(theirs, key->second.Path);
        if (value != key->second.Values.end())
            target.Values[foldedName] = value->second;
    }
    // Values this process did not change now come from the other process's file.
    hive.Keys = std::move(theirs);
}

bool TRegistry::OpenKey(TRegRoot root, std::string_view keyPath) {
    THive* hive = Hive(root);
    std::string path;
    return hive && NormalizeRegKeyPath(keyPath, path) &&
           hive->Keys.find(FoldRegName(path)) != hive->Keys.end();
}

const TRegValue* TRegistry::FindValue(TRegRoot root, std::string_view keyPath,
                                      std::string_view name) {
    // A non-reporting access: it leaves a pending corruption failure for the next OpenKey or
    // SetValue.
    THive* hive = Hive(root, false);
    std::string path;
    if (!hive || !NormalizeRegKeyPath(keyPath, path))
        return nullptr;
    const auto key = hive->Keys.find(FoldRegName(path));
    if (key == hive->Keys.end())
        return nullptr;
    const auto value = key->second.Values.find(FoldRegName(name));
    return value == key->second.Values.end() ? nullptr : &value->second;
}

TRegistry::TWriteResult TRegistry::SetValue(TRegRoot root, std::string_view keyPath,
                                            std::string_view name, TRegType type, std::string data,
                                            uint32_t number) {
    THive* hive = Hive(root);
    std::string path;
    if (!hive || !NormalizeRegKeyPath(keyPath, path))
        return TWriteResult::BadKey;
    // A hive whose last save failed must save now. Otherwise the write is refused before memory
    // changes.
    if (hive->SaveFailed && !Save(root, *hive))
        return TWriteResult::SaveFailed;
    TRegKey& key = AddRegKey(hive->Keys, path);
    auto [it, added] = key.Values.try_emplace(FoldRegName(name));
    // The first spelling of a value name is kept. Later writes that differ only in case update the
    // data but keep that name.
    if (added)
        it->second.Name.assign(name);
    it->second.Type = type;
    it->second.Data = std::move(data);
    it->second.Number = number;
    hive->Changed.emplace(FoldRegName(path), it->first);
    // The notifier runs only when a clean hive becomes dirty, not on every write.
    if (!hive->IsDirty) {
        hive->IsDirty = true;
        if (Notifier)
            Notifier();
    }
    return TWriteResult::Written;
}

bool TRegistry::Dirty() const {
    for (const THive& hive : Hives)
        if (hive.IsDirty)
            return true;
    return false;
}

bool TRegistry::Flush() {
    bool ok = true;
    for (size_t i = 0; i < kStoredHives; ++i)
        if (Hives[i].IsDirty)
            ok = Save(static_cast<TRegRoot>(i), Hives[i]) && ok;
    return ok;
}

bool TRegistry::Save(TRegRoot root, THive& hive) {
    const std::string folder = FolderPath();
    const std::string path = HivePath(root);
    // Set first and cleared only at the end, so every early return leaves the hive needing a save.
    hive.SaveFailed = true;
    // The hive folder is readable by the user alone.
    if (!folder.empty() && MakeFolders(folder, 0700) != 0) {
        ProblemText = ErrnoText("cannot create", folder);
        return false;
    }
    if (!FolderIsSafe(true))
        return false;
    // The lock is held until Save returns, covering the merge, the write and the rename.
    TLockFile lock(path + ".lock");
    MergeSavedChanges(path, hive);
    // A fresh name that no link can already occupy.
    std::string temp = path + ".tmp.XXXXXX";
    // mkostemp creates a new file with a unique name, so no existing link is followed.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        ProblemText = ErrnoText("cannot create", temp);
        return false;
    }
    int error = 0;
    bool written =
        WriteAllBytes(fd, FormatRegistryFile(hive.Keys), error, WriteFunction) && ::fsync(fd) == 0;
    // The descriptor is closed even after a failed write, and a failed close also counts as a
    // failed write.
    written = ::close(fd) == 0 && written;
    if (!written)
        ProblemText = ErrnoText("cannot write", temp);
    // The rename replaces the hive file in one step. On any failure the temporary file is removed
    // and the old file stays.
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        if (written)
            ProblemText = ErrnoText("cannot replace", path);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);
    // The new stamp lets the next merge tell this write apart from one by another process.
    hive.Stamp = TFileStamp::OfPath(path);
    hive.Changed.clear();
    hive.IsDirty = false;
    hive.SaveFailed = false;
    return true;
}

static TServiceSlot<TRegistry>& RegistrySlot() {
    // A function-local static, built on first use.
    static TServiceSlot<TRegistry> slot;
    return slot;
}

TRegistry& Registry() {
    return RegistrySlot().Get();
}

TRegistry* InstallRegistry(TRegistry* registry) {
    // Returns whatever the slot reports as the previous registry.
    return RegistrySlot().Install(registry);
}

} // namespace qv
