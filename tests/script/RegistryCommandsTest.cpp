// RegistryRead and RegistryWrite, run as scripts against a registry in a
// temporary folder.
#include "script/EvalFixture.h"
#include "support/TempDir.h"
#include "system/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qv;
using qvtest::TScriptRig;

namespace {

// A script rig whose registry lives in its own temporary folder. Members start in declaration
// order, so Tmp exists before Store reads its path, and Store is built before InstallRegistry puts
// it in place and returns the registry installed before it.
struct TRegistryRig : TScriptRig {
    qvtest::TTempDir Tmp;
    TRegistry Store{Tmp.Str()};
    TRegistry* Previous = InstallRegistry(&Store);
    // Puts the earlier registry back, so the installed one is not this member once the rig and its
    // Store are destroyed.
    ~TRegistryRig() { InstallRegistry(Previous); }

    // Runs one line and gives LastError.
    std::string Line(const std::string& script) {
        // Every line is expected to finish with result 0, even when the command fails; a failure
        // shows only in LastError, which the tests compare.
        EXPECT_EQ(Run(script), 0) << script;
        return LastError();
    }
};

} // namespace

TEST(RegistryCommands, WriteThenReadThroughEveryRoot) {
    TRegistryRig rig;
    // Root names are trimmed and matched without regard to case, as " hkey_local_machine " shows;
    // key and value names are matched the same way, since the path written as "
    // Software\Demo\Title " is read back as SOFTWARE\demo\title.
    for (const char* root : {"HKEY_CURRENT_USER", " hkey_local_machine ", "HKEY_CLASSES_ROOT",
                             "HKEY_USERS", "HKEY_CURRENT_CONFIG", "anything"}) {
        SCOPED_TRACE(root);
        // Cleared each round, so that a value left by the previous root cannot make the read pass.
        rig.Vars.SetVariable("r", "");
        EXPECT_EQ(rig.Line(std::string("RegistryWrite \"") + root +
                           R"(" " Software\Demo\Title " "Hello there")"),
                  "");
        EXPECT_EQ(
            rig.Line(std::string("RegistryRead \"") + root + R"(" "SOFTWARE\demo\title" "r")"), "");
        EXPECT_EQ(rig.Get("r"), "Hello there");
    }
    // "anything" is the current user's.
    ASSERT_TRUE(rig.Store.Flush());
    // The current user's hive file must not hold the unknown root's name as text.
    EXPECT_EQ(rig.Tmp.Read("HKEY_CURRENT_USER.reg").find("anything"), std::string::npos);

    // No backslash: a value of the root key; a trailing one: the key's default value.
    EXPECT_EQ(rig.Line(R"(RegistryWrite "" "Top" "t")"), "");
    EXPECT_EQ(rig.Line(R"(RegistryWrite "" "Software\Demo\" "default")"), "");
    // Value names are matched without regard to case: "Top" was written and "top" is read.
    EXPECT_EQ(rig.Line(R"(RegistryRead "" "top" "r")"), "");
    EXPECT_EQ(rig.Get("r"), "t");
    EXPECT_EQ(rig.Line(R"(RegistryRead "" "Software\Demo\" "r")"), "");
    EXPECT_EQ(rig.Get("r"), "default");
}

TEST(RegistryCommands, MissingKeysFailMissingValuesReadEmpty) {
    TRegistryRig rig;
    // Seeded so that a failed read can be seen to leave the variable as it was.
    rig.Vars.SetVariable("r", "kept");
    EXPECT_EQ(rig.Line(R"(RegistryRead "HKEY_CURRENT_USER" "Software\Nowhere\v" "r")"),
              "Invalid registry key!");
    EXPECT_EQ(rig.Get("r"), "kept");
    EXPECT_FALSE(rig.Store.Dirty()) << "reading creates no key";

    EXPECT_EQ(rig.Line(R"(RegistryWrite "" "Software\Here\a" "1")"), "");
    // After a is written, the key Software\Here exists, so its missing value b reads as empty text
    // with no error.
    EXPECT_EQ(rig.Line(R"(RegistryRead "" "Software\Here\b" "r")"), "");
    EXPECT_EQ(rig.Get("r"), "");

    // Keys that cannot exist, and the roots that hold no stored keys.
    rig.Vars.SetVariable("r", "kept");
    // The raw string holds two backslashes in a row, which puts an empty key name in the path.
    EXPECT_EQ(rig.Line(R"(RegistryWrite "" "a\\b\v" "x")"), "Invalid registry key!");
    EXPECT_EQ(rig.Line(R"(RegistryWrite "HKEY_DYN_DATA" "a\v" "x")"), "Invalid registry key!");
    EXPECT_EQ(rig.Line(R"(RegistryRead "HKEY_PERFORMANCE_DATA" "v" "r")"), "Invalid registry key!");
    EXPECT_EQ(rig.Get("r"), "kept");

    // An empty key path does nothing but clear LastError.
    rig.Vars.SetLastErrorText("earlier");
    // A path of spaces alone counts as empty; LastError is set to "earlier" first, so the check
    // shows that the command clears it.
    EXPECT_EQ(rig.Line(R"(RegistryRead "" "  " "r")"), "");
    EXPECT_EQ(rig.Get("r"), "kept");
    rig.Vars.SetLastErrorText("earlier");
    EXPECT_EQ(rig.Line(R"(RegistryWrite "" "" "x")"), "");
    // Neither the rejected write to a\\b\v nor the write with an empty path created a key named a.
    EXPECT_FALSE(rig.Store.OpenKey(TRegRoot::CurrentUser, "a"));
}

// Written values keep the type they have where the text allows.
TEST(RegistryCommands, TypedValues) {
    struct TCase {
        TRegType Type;
        const char* Old;
        uint32_t OldNumber;
        const char* Written;
        TRegType NewType;
        std::string NewData;
        uint32_t NewNumber;
        const char* ReadBack;
    };
    const std::string zero(1, '\0');
    // Examples: " -5" is stored as 0xFFFFFFFB and reads back as -5, and "$FFFFFFFF" reads back as
    // -1. "4294967295" and "many" turn the value into Text. An empty write to a binary value
    // stores one zero byte, which reads back as empty. ExpandText becomes Text.
    const TCase cases[] = {
        {TRegType::Number, "", 7, "42", TRegType::Number, "", 42, "42"},
        {TRegType::Number, "", 7, " -5", TRegType::Number, "", 0xFFFFFFFBu, "-5"},
        {TRegType::Number, "", 7, "", TRegType::Number, "", 0, "0"},
        {TRegType::Number, "", 7, "$FFFFFFFF", TRegType::Number, "", 0xFFFFFFFFu, "-1"},
        {TRegType::Number, "", 7, "4294967295", TRegType::Text, "4294967295", 0, "4294967295"},
        {TRegType::Number, "", 7, "many", TRegType::Text, "many", 0, "many"},
        {TRegType::Binary, "\x01", 0, "AB", TRegType::Binary, "AB", 0, "AB"},
        {TRegType::Binary, "\x01", 0, "", TRegType::Binary, zero, 0, ""},
        {TRegType::ExpandText, "%X%", 0, "%Y%", TRegType::Text, "%Y%", 0, "%Y%"},
        {TRegType::Text, "old", 0, "12", TRegType::Text, "12", 0, "12"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Written);
        // A fresh rig for each case, so no value carries over from one case to the next.
        TRegistryRig rig;
        // Seeds an existing value, whose type the write then keeps where the written text allows.
        rig.Store.SetValue(TRegRoot::CurrentUser, "K", "v", c.Type, c.Old, c.OldNumber);
        rig.Vars.SetVariable("t", c.Written);
        EXPECT_EQ(rig.Line(R"(RegistryWrite "" "K\v" "[t]")"), "");
        const TRegValue* value = rig.Store.FindValue(TRegRoot::CurrentUser, "K", "v");
        ASSERT_TRUE(value);
        EXPECT_EQ(value->Type, c.NewType);
        if (c.NewType == TRegType::Number)
            EXPECT_EQ(value->Number, c.NewNumber);
        else
            EXPECT_EQ(value->Data, c.NewData);
        EXPECT_EQ(rig.Line(R"(RegistryRead "" "K\v" "r")"), "");
        EXPECT_EQ(rig.Get("r"), c.ReadBack);
    }
}

TEST(RegistryCommands, BinaryValuesReadWithoutTheirZeroBytes) {
    TRegistryRig rig;
    // Built with an explicit length of 3, so the zero byte in the middle is kept in the stored
    // data.
    rig.Store.SetValue(TRegRoot::LocalMachine, "K", "b", TRegType::Binary, std::string("A\0B", 3));
    EXPECT_EQ(rig.Line(R"(RegistryRead "HKEY_LOCAL_MACHINE" "K\b" "r")"), "");
    EXPECT_EQ(rig.Get("r"), "AB");
}

TEST(RegistryCommands, AWriteThatCannotBeSavedIsReported) {
    TRegistryRig rig;
    // Every save now fails with EIO.
    rig.Store.SetWriteFunction([](int, const void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    });
    // This write reports no error itself; the failure shows when Flush returns false on the next
    // line.
    EXPECT_EQ(rig.Line(R"(RegistryWrite "" "K\v" "1")"), "");
    EXPECT_FALSE(rig.Store.Flush());
    // After the failed save, the next write reports its failure by value name.
    EXPECT_EQ(rig.Line(R"(RegistryWrite "" "K\w" "2")"), "Failed to set data for 'w'");
    rig.Store.SetWriteFunction({});
}

// A hive file broken by hand: the write that finds it fails, the file is kept
// aside as it was, and later writes start a fresh hive.
TEST(RegistryCommands, ACorruptHiveFailsOnceAndIsKept) {
    TRegistryRig rig;
    rig.Tmp.Write("HKEY_LOCAL_MACHINE.reg", "garbage");
    // The first write that finds the broken file fails with the generic key text. The file is kept
    // unchanged under a .corrupt name, and the next write starts a fresh hive.
    EXPECT_EQ(rig.Line(R"(RegistryWrite "HKEY_LOCAL_MACHINE" "K\v" "1")"), "Invalid registry key!");
    EXPECT_EQ(rig.Tmp.Read("HKEY_LOCAL_MACHINE.reg.corrupt"), "garbage");
    EXPECT_EQ(rig.Line(R"(RegistryWrite "HKEY_LOCAL_MACHINE" "K\v" "2")"), "");
    EXPECT_EQ(rig.Line(R"(RegistryRead "HKEY_LOCAL_MACHINE" "K\v" "r")"), "");
    EXPECT_EQ(rig.Get("r"), "2");
}

// A hive folder that others may write to is not used: both commands report
// the key as one that cannot be opened, and the variable keeps its value.
TEST(RegistryCommands, AFolderOthersMayWriteToOpensNoKey) {
    TRegistryRig rig;
    rig.Tmp.Write("HKEY_CURRENT_USER.reg",
                  "QUARVEL-REGISTRY 1\nkey \"K\"\nvalue \"v\" text \"planted\"\n");
    // Makes the hive folder writable by anyone, so the planted hive must not be read.
    ASSERT_EQ(::chmod(rig.Tmp.Str().c_str(), 0777), 0);
    rig.Vars.SetVariable("r", "kept");
    // Standard error is captured only so that the output stays quiet; its text is not checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(rig.Line(R"(RegistryRead "HKEY_CURRENT_USER" "K\v" "r")"), "Invalid registry key!");
    EXPECT_EQ(rig.Line(R"(RegistryWrite "HKEY_CURRENT_USER" "K\v" "mine")"),
              "Invalid registry key!");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.Get("r"), "kept");
}
