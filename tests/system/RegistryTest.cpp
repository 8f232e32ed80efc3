/*
 * Tests a registry that keeps one text file, named after its root, for each root in a folder.
 * TRegistry reads a root's file on the first access that needs it, holds changes in memory and
 * marks itself dirty, and writes them with Flush through a temporary file, so a failed save leaves
 * the old file whole. A save merges with what other instances saved meanwhile. A file that does
 * not parse is moved aside, and a folder that others own or may write to is neither read nor
 * written. A second TRegistry on the same folder checks what reached disk.
 */
#include "system/Registry.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qv;

namespace {

// Every byte value from 0 to 255 in order, NUL included; used as text data and as a value name to
// test the file's escaping.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

} // namespace

TEST(Registry, EveryValueTypeAndEveryByteSurvivesASaveAndALoad) {
    qvtest::TTempDir tmp;
    const std::string bytes = AllBytes();
    {
        TRegistry registry(tmp.Str());
        using R = TRegistry::TWriteResult;
        EXPECT_EQ(registry.SetValue(TRegRoot::CurrentUser, "Software\\Demo\\", "Text",
                                    TRegType::Text, bytes),
                  R::Written);
        // An empty value name is a value of its own, and its data carries quotes, a backslash and
        // percent signs through the escaping.
        registry.SetValue(TRegRoot::CurrentUser, "Software\\Demo", "", TRegType::ExpandText,
                          "%HOME%\\x \"q\"");
        // A Number takes its value from the last argument and ignores the empty data; 0xFFFFFFFF
        // checks the top of the 32-bit range.
        registry.SetValue(TRegRoot::CurrentUser, "Software\\Demo", bytes, TRegType::Number, {},
                          0xFFFFFFFFu);
        registry.SetValue(TRegRoot::CurrentUser, "Software\\Demo\\Empty\\Deep", "Blob",
                          TRegType::Binary, std::string("A\0B", 3));
        // An empty key path puts the value on the root key of that root's own file.
        registry.SetValue(TRegRoot::LocalMachine, "", "AtRoot", TRegType::Text, "m");
        EXPECT_TRUE(registry.Dirty());
        // Flush reports success and clears the dirty flag that SetValue set.
        EXPECT_TRUE(registry.Flush());
        EXPECT_FALSE(registry.Dirty());
    }
    TRegistry again(tmp.Str());
    const TRegValue* text = again.FindValue(TRegRoot::CurrentUser, "software\\DEMO", "text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Type, TRegType::Text);
    EXPECT_EQ(text->Data, bytes);
    EXPECT_EQ(text->Name, "Text");
    const TRegValue* expand = again.FindValue(TRegRoot::CurrentUser, "Software\\Demo", "");
    ASSERT_TRUE(expand);
    EXPECT_EQ(expand->Type, TRegType::ExpandText);
    EXPECT_EQ(expand->Data, "%HOME%\\x \"q\"");
    const TRegValue* number = again.FindValue(TRegRoot::CurrentUser, "Software\\Demo", bytes);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->Type, TRegType::Number);
    EXPECT_EQ(number->Number, 0xFFFFFFFFu);
    // A leading backslash is accepted as well.
    const TRegValue* blob =
        again.FindValue(TRegRoot::CurrentUser, "\\Software\\Demo\\Empty\\Deep", "BLOB");
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->Type, TRegType::Binary);
    EXPECT_EQ(blob->Data, std::string("A\0B", 3));
    // Parents of a written key exist, and the other hive is its own file.
    EXPECT_TRUE(again.OpenKey(TRegRoot::CurrentUser, "SOFTWARE\\demo\\empty"));
    EXPECT_FALSE(again.OpenKey(TRegRoot::CurrentUser, "Software\\Missing"));
    EXPECT_FALSE(again.FindValue(TRegRoot::LocalMachine, "", "Text"));
    EXPECT_TRUE(again.FindValue(TRegRoot::LocalMachine, "", "atroot"));
    // Only roots that hold something get a file, so the Users root, never written, has none.
    EXPECT_TRUE(std::filesystem::exists(again.HivePath(TRegRoot::LocalMachine)));
    EXPECT_FALSE(std::filesystem::exists(again.HivePath(TRegRoot::Users)));
}

TEST(Registry, KeysAndValueNamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    qvtest::TTempDir tmp;
    TRegistry registry(tmp.Str());
    registry.SetValue(TRegRoot::CurrentUser, "Software\\Caf\xe9", "Name", TRegType::Text, "1");
    registry.SetValue(TRegRoot::CurrentUser, "SOFTWARE\\CAF\xc9", "NAME", TRegType::Text, "2");
    ASSERT_TRUE(registry.Flush());
    const std::string file = tmp.Read("HKEY_CURRENT_USER.reg");
    // The key keeps its first spelling, with the backslash doubled and the byte above 127 written
    // as a \x escape.
    EXPECT_NE(file.find("key \"Software\\\\Caf\\xe9\""), std::string::npos) << file;
    // The value keeps its first name but takes the data of the later write.
    EXPECT_NE(file.find("value \"Name\" text \"2\""), std::string::npos) << file;
    EXPECT_EQ(file.find("CAF"), std::string::npos) << file;
}

TEST(Registry, BadKeyPathsAndUnstoredRootsAreRefused) {
    qvtest::TTempDir tmp;
    TRegistry registry(tmp.Str());
    using R = TRegistry::TWriteResult;
    // An empty part of the path is refused whether it lies in the middle, at the start or at the
    // end. A single leading or trailing backslash is accepted, as the round-trip test shows.
    for (const char* path : {"a\\\\b", "\\\\a", "a\\\\"})
        EXPECT_EQ(registry.SetValue(TRegRoot::CurrentUser, path, "v", TRegType::Text, "x"),
                  R::BadKey)
            << path;
    // A key part of 256 characters is too long.
    EXPECT_EQ(
        registry.SetValue(TRegRoot::CurrentUser, std::string(256, 'k'), "v", TRegType::Text, "x"),
        R::BadKey);
    // Some roots are not stored at all, so writes to them are refused and opens fail.
    EXPECT_EQ(registry.SetValue(TRegRoot::PerformanceData, "a", "v", TRegType::Text, "x"),
              R::BadKey);
    EXPECT_FALSE(registry.OpenKey(TRegRoot::DynData, ""));
    // Refused writes leave nothing to save.
    EXPECT_FALSE(registry.Dirty());
}

TEST(Registry, RootNames) {
    // Root names have their spaces trimmed and are matched without case. An abbreviation, an empty
    // name and anything else unknown fall back to CurrentUser.
    const std::pair<const char*, TRegRoot> cases[] = {
        {" hkey_local_machine ", TRegRoot::LocalMachine},
        {"HKEY_CLASSES_ROOT", TRegRoot::ClassesRoot},
        {"HKEY_USERS", TRegRoot::Users},
        {"HKEY_CURRENT_CONFIG", TRegRoot::CurrentConfig},
        {"HKEY_PERFORMANCE_DATA", TRegRoot::PerformanceData},
        {"Hkey_Dyn_Data", TRegRoot::DynData},
        {"HKEY_CURRENT_USER", TRegRoot::CurrentUser},
        {"HKLM", TRegRoot::CurrentUser},
        {"", TRegRoot::CurrentUser},
    };
    for (const auto& [name, root] : cases)
        EXPECT_EQ(RegRootFromName(name), root) << name;
}

TEST(Registry, AFailedSaveLeavesTheOldFileAndKeepsTheChangesForTheNextSave) {
    qvtest::TTempDir tmp;
    TRegistry registry(tmp.Str());
    registry.SetValue(TRegRoot::CurrentUser, "K", "v", TRegType::Text, "old");
    ASSERT_TRUE(registry.Flush());
    const std::string before = tmp.Read("HKEY_CURRENT_USER.reg");

    // The disk fills up half-way through the new file.
    bool full = true;
    int calls = 0;
    // Simulates a full disk: the first write stores only 8 bytes and reports ENOSPC as a short
    // write; every later write fails with -1. Setting full to false restores plain writes.
    registry.SetWriteFunction([&](int fd, const void* data, size_t size) -> ssize_t {
        if (!full)
            return ::write(fd, data, size);
        errno = ENOSPC;
        return ++calls == 1 ? ::write(fd, data, 8) : -1;
    });
    registry.SetValue(TRegRoot::CurrentUser, "K", "v", TRegType::Text, std::string(5000, 'n'));
    EXPECT_FALSE(registry.Flush());
    EXPECT_TRUE(registry.Dirty());
    // The hive still holds the bytes it had before the failed Flush.
    EXPECT_EQ(tmp.Read("HKEY_CURRENT_USER.reg"), before);
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Str()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos)
            << "the half-written file is removed";
    // Problem() keeps a message about the failure.
    EXPECT_FALSE(registry.Problem().empty());
    // While saving still fails, further writes are refused instead of being
    // kept only in memory.
    EXPECT_EQ(registry.SetValue(TRegRoot::CurrentUser, "K", "w", TRegType::Text, "x"),
              TRegistry::TWriteResult::SaveFailed);

    full = false;
    EXPECT_EQ(registry.SetValue(TRegRoot::CurrentUser, "K", "w", TRegType::Text, "x"),
              TRegistry::TWriteResult::Written);
    EXPECT_TRUE(registry.Flush());
    TRegistry again(tmp.Str());
    const TRegValue* value = again.FindValue(TRegRoot::CurrentUser, "K", "v");
    ASSERT_TRUE(value);
    // The 5000-byte value whose save failed is on disk now, so the failed Flush kept it in memory
    // for a later save.
    EXPECT_EQ(value->Data, std::string(5000, 'n'));
}

TEST(Registry, ACorruptFileIsMovedAsideNotOverwritten) {
    qvtest::TTempDir tmp;
    const std::string broken = "QUARVEL-REGISTRY 1\nkey \"K\"\nvalue \"v\" dword 12x\n";
    tmp.Write("HKEY_CURRENT_USER.reg", broken);
    // A file from an earlier failure already uses the plain ".corrupt" name. The new one must not
    // overwrite it and goes to ".corrupt.1".
    tmp.Write("HKEY_CURRENT_USER.reg.corrupt", "an earlier one");
    TRegistry registry(tmp.Str());
    // The access that finds it fails; the bad file is kept as it was.
    EXPECT_FALSE(registry.OpenKey(TRegRoot::CurrentUser, "K"));
    // The problem message names the failing line.
    EXPECT_NE(registry.Problem().find("line 3"), std::string::npos) << registry.Problem();
    EXPECT_EQ(tmp.Read("HKEY_CURRENT_USER.reg.corrupt.1"), broken);
    EXPECT_EQ(tmp.Read("HKEY_CURRENT_USER.reg.corrupt"), "an earlier one");
    // Later ones work on an empty hive.
    EXPECT_FALSE(registry.OpenKey(TRegRoot::CurrentUser, "K"));
    EXPECT_EQ(registry.SetValue(TRegRoot::CurrentUser, "K", "v", TRegType::Text, "new"),
              TRegistry::TWriteResult::Written);
    EXPECT_TRUE(registry.Flush());
    // Saving the new hive leaves the set-aside copy alone.
    EXPECT_EQ(tmp.Read("HKEY_CURRENT_USER.reg.corrupt.1"), broken);
}

TEST(Registry, HiveFileReader) {
    // The rejected inputs, in order: empty text; no header; an unknown version; a value before any
    // key; an unclosed quote; an empty part in a key path; an unknown escape; a \x with one hex
    // digit; a dword above 32 bits; an unknown type; and an extra token at the end of a line.
    const char* bad[] = {
        "",
        "key \"K\"\n",
        "QUARVEL-REGISTRY 2\n",
        "QUARVEL-REGISTRY 1\nvalue \"v\" text \"x\"\n",
        "QUARVEL-REGISTRY 1\nkey \"K\nvalue \"v\" text \"x\"\n",
        "QUARVEL-REGISTRY 1\nkey \"a\\\\\\\\b\"\n",
        "QUARVEL-REGISTRY 1\nkey \"K\"\nvalue \"v\" text \"\\q\"\n",
        "QUARVEL-REGISTRY 1\nkey \"K\"\nvalue \"v\" text \"\\x4\"\n",
        "QUARVEL-REGISTRY 1\nkey \"K\"\nvalue \"v\" dword 4294967296\n",
        "QUARVEL-REGISTRY 1\nkey \"K\"\nvalue \"v\" qword 1\n",
        "QUARVEL-REGISTRY 1\nkey \"K\"\nvalue \"v\" text \"x\" extra\n",
    };
    for (const char* text : bad) {
        TRegKeys keys;
        std::string error;
        EXPECT_FALSE(ParseRegistryFile(text, keys, error)) << text;
        // A failed parse leaves no partial keys behind.
        EXPECT_TRUE(keys.empty());
    }
    // Hand edits: comments, blank lines, CR LF, tabs, upper-case escapes.
    TRegKeys keys;
    std::string error;
    // Accepted: a ';' comment line, CR LF line ends, blank lines, a tab before a line, two spaces
    // between fields, an upper-case \x escape and an escaped quote.
    ASSERT_TRUE(ParseRegistryFile("; mine\r\nQUARVEL-REGISTRY 1\r\n\r\nkey \"A\\\\B\"\r\n"
                                  "\tvalue \"v\"  text \"\\xE9\\\"\"\r\n",
                                  keys, error))
        << error;
    ASSERT_TRUE(keys.count("A\\B"));
    // The value written as "v" is found in the value map under "V".
    EXPECT_EQ(keys.at("A\\B").Values.at("V").Data, "\xe9\"");
    // The parent "A" and the root key "" exist without lines of their own in the file.
    EXPECT_TRUE(keys.count("A") && keys.count(""));
}

// Two running publications share the hive: each save keeps the values the
// other one saved meanwhile, and a value both changed takes the later save's.
TEST(Registry, SavesKeepWhatAnotherProcessSavedMeanwhile) {
    qvtest::TTempDir tmp;
    // Both instances start before any file exists, so each holds only its own changes.
    TRegistry first(tmp.Str());
    TRegistry second(tmp.Str());
    first.SetValue(TRegRoot::CurrentUser, "Shared", "Both", TRegType::Text, "first");
    second.SetValue(TRegRoot::CurrentUser, "Shared", "Both", TRegType::Text, "second");
    first.SetValue(TRegRoot::CurrentUser, "Shared", "OnlyFirst", TRegType::Text, "1");
    second.SetValue(TRegRoot::CurrentUser, "Second\\Deep", "OnlySecond", TRegType::Number, {}, 2);
    ASSERT_TRUE(first.Flush());
    // This save must merge with the file that first's Flush wrote, not replace it.
    ASSERT_TRUE(second.Flush());
    first.SetValue(TRegRoot::CurrentUser, "Shared", "Later", TRegType::Text, "3");
    ASSERT_TRUE(first.Flush());

    TRegistry reader(tmp.Str());
    // Reads through a fresh instance; a Number comes back as decimal text, and an absent value as
    // "missing".
    auto text = [&](const char* key, const char* name) {
        const TRegValue* value = reader.FindValue(TRegRoot::CurrentUser, key, name);
        return value
                   ? (value->Type == TRegType::Number ? std::to_string(value->Number) : value->Data)
                   : std::string("missing");
    };
    // second flushed after first, so its "Both" wins.
    EXPECT_EQ(text("Shared", "Both"), "second");
    EXPECT_EQ(text("Shared", "OnlyFirst"), "1");
    EXPECT_EQ(text("Second\\Deep", "OnlySecond"), "2");
    EXPECT_EQ(text("Shared", "Later"), "3");
}

// Links planted in the hive folder where a save would put its temporary file
// or its lock: the files they point at stay as they were, and no file comes
// into being at a dangling link's target.
TEST(Registry, ASaveDoesNotFollowLinksPlantedInTheFolder) {
    qvtest::TTempDir tmp;
    qvtest::TTempDir elsewhere;
    elsewhere.Write("victim", "precious");
    const std::string hive = tmp / "HKEY_CURRENT_USER.reg";
    // Both names a save might use for its temporary file point at a file outside the folder.
    for (const std::string& name : {hive + ".tmp." + std::to_string(::getpid()), hive + ".tmp"})
        ASSERT_EQ(::symlink((elsewhere / "victim").c_str(), name.c_str()), 0);
    // A dangling link where the lock goes; a save that followed it would create "created".
    ASSERT_EQ(::symlink((elsewhere / "created").c_str(), (hive + ".lock").c_str()), 0);

    TRegistry registry(tmp.Str());
    registry.SetValue(TRegRoot::CurrentUser, "K", "v", TRegType::Text, "saved");
    ASSERT_TRUE(registry.Flush()) << registry.Problem();
    EXPECT_EQ(elsewhere.Read("victim"), "precious");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "created"));
    // The hive ends up a regular file, not one of the links.
    EXPECT_FALSE(std::filesystem::is_symlink(hive));
    TRegistry again(tmp.Str());
    const TRegValue* value = again.FindValue(TRegRoot::CurrentUser, "K", "v");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Data, "saved");
}

// A hive folder that someone else owns or may write to is not used at all:
// its hives are neither read (their values could be planted) nor written,
// and the user is told why on standard error.
TEST(Registry, AFolderOthersControlIsRefused) {
    const struct {
        const char* Name;
        mode_t Mode;
        // Foreign cases give the folder to another user and group, which only root can do.
        bool Foreign;
    } cases[] = {
        {"writable by everyone", 0777, false},
        {"writable by everyone, sticky", 01777, false},
        {"writable by its group", 0770, false},
        {"owned by another user", 0755, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Foreign && ::geteuid() != 0)
            continue; // only root can give a folder away
        qvtest::TTempDir tmp;
        const std::string planted = "QUARVEL-REGISTRY 1\nkey \"K\"\nvalue \"v\" text \"planted\"\n";
        tmp.Write("HKEY_CURRENT_USER.reg", planted);
        // The mode is applied to the folder itself, after the hive was written into it.
        ASSERT_EQ(::chmod(tmp.Str().c_str(), c.Mode), 0);
        if (c.Foreign)
            ASSERT_EQ(::chown(tmp.Str().c_str(), 65534, 65534), 0);

        TRegistry registry(tmp.Str());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(registry.OpenKey(TRegRoot::CurrentUser, "K"));
        EXPECT_EQ(registry.FindValue(TRegRoot::CurrentUser, "K", "v"), nullptr);
        // Writes into a refused folder are turned down as BadKey.
        EXPECT_EQ(registry.SetValue(TRegRoot::CurrentUser, "K", "v", TRegType::Text, "mine"),
                  TRegistry::TWriteResult::BadKey);
        // Nothing was accepted, so there is nothing to save and Flush succeeds.
        EXPECT_TRUE(registry.Flush());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(tmp.Str()), std::string::npos) << said;
        EXPECT_NE(registry.Problem().find(tmp.Str()), std::string::npos) << registry.Problem();
        // The planted file is neither loaded nor rewritten.
        EXPECT_EQ(tmp.Read("HKEY_CURRENT_USER.reg"), planted);
    }
}

// A folder that turns unsafe after the hive was read keeps the changes in
// memory and writes nothing there.
TEST(Registry, ASaveIntoAFolderThatTurnedUnsafeFails) {
    qvtest::TTempDir tmp;
    TRegistry registry(tmp.Str());
    registry.SetValue(TRegRoot::CurrentUser, "K", "v", TRegType::Text, "one");
    ASSERT_TRUE(registry.Flush());
    const std::string before = tmp.Read("HKEY_CURRENT_USER.reg");
    registry.SetValue(TRegRoot::CurrentUser, "K", "v", TRegType::Text, "two");
    // The folder turns writable by everyone after the hive was read and a change was made.
    ASSERT_EQ(::chmod(tmp.Str().c_str(), 0777), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(registry.Flush());
    // Throws away the captured warning, so the capture ends before the next checks.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(registry.Dirty());
    EXPECT_EQ(tmp.Read("HKEY_CURRENT_USER.reg"), before);
}

// Without HOME the hives go to the home folder the user database names,
// not to a shared folder where another user could have prepared them.
TEST(Registry, WithoutHomeTheFolderIsInTheUsersOwnHome) {
    // All three variables are cleared, so the folder must come from the user database.
    const char* kNames[] = {"QUARVEL_REGISTRY_DIR", "XDG_CONFIG_HOME", "HOME"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : kNames) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    // Works out the expected home folder the same way, from the user database for the real user
    // id.
    const struct passwd* user = ::getpwuid(::getuid());
    ASSERT_TRUE(user && user->pw_dir);
    const std::string expected = std::string(user->pw_dir) + "/.config/quarvel/registry";
    TRegistry registry;
    const std::string folder = registry.FolderPath();
    // The saved variables are restored before the comparison, so later tests see the environment
    // as it was.
    for (const auto& [name, value] : saved)
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
    EXPECT_EQ(folder, expected);
}
