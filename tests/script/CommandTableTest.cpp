/*
 * Tests for the built-in command table and for the registry of command groups built from it. The
 * table is checked for identifiers, names, parameter counts and kinds, areas, order, parameter
 * kind names, the web-link refusal list and the unbuilt-command messages. The registry always puts
 * the built-in group first and appends each plug-in group in load order. A lookup ignores case and
 * returns the first visible record, scanning groups in order and records in registration order.
 * The fixture's unloader records module pointers, so removing or clearing groups can be checked
 * against the exact modules unloaded.
 */
#include "script/CommandTable.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace qv;

namespace {

// A registry with the built-in group and, optionally, plug-in groups after it.
class Registry : public ::testing::Test {
protected:
    // Declared before the registry, which unloads what is left when it goes.
    std::vector<void*> Unloaded;
    // Only the addresses of these ints matter: each serves as a distinct module handle, so a test
    // can compare the unloader's record with &ModuleA and the others.
    int ModuleA = 0, ModuleB = 0, ModuleC = 0;
    TCommandRegistry Commands;

    void SetUp() override {
        // The unloader is installed before anything is registered, so every later RemoveGroup or
        // Clear reports to Unloaded.
        Commands.SetModuleUnloader([this](void* module) { Unloaded.push_back(module); });
        // After this the registry holds one group, the built-in one, at index 0.
        RegisterBuiltInCommands(Commands);
    }
    TCommandGroup& PlugIn(const char* name, int& module) {
        // The file name is the group name plus ".dll", which FindsGroupsByNameAndFileName relies
        // on when it looks up "TOOLS.DLL".
        return Commands.CreateGroup(name, std::string(name) + ".dll", &module, kGroupPlugIn);
    }
    const TCommandRecord& Add(TCommandGroup& group, int id, std::string_view name) {
        // Every command added here takes exactly one parameter of kind kParamText, since min and
        // max are both 1.
        const uint8_t kinds[] = {kParamText};
        return Commands.RegisterCommand(group, id, name, 1, 1, kinds);
    }
    // "group/id" of what the word finds, or "-".
    std::string Find(std::string_view word) const {
        TCommandRef ref = Commands.FindCommand(word);
        if (!ref)
            return "-";
        // For example the built-in StrLen gives "_QVK/52".
        return ref.Group->Name + "/" + std::to_string(ref.Record->Id);
    }
};

} // namespace

// Spot checks selected rows field by field against hand-written expectations.
TEST(CommandTable, BuiltInRowsCheckedByHand) {
    struct TRow {
        int Id;
        const char* Name;
        int Min, Max;
        std::vector<uint8_t> Kinds;
        TCommandArea Area;
    };
    using A = TCommandArea;
    const TRow rows[] = {
        {17, "GotoPage", 1, 1, {1}, A::kPages},
        {20, "GotoPrevPage", 0, 0, {}, A::kPages},
        {2, "Balloon", 1, 4, {2, 3, 3, 3}, A::kPopups},
        {28, "Menu", 3, 3, {3, 3, 2}, A::kPopups},
        {31, "PlayCartoonFile", 8, 8, {3, 3, 3, 3, 5, 3, 3, 1}, A::kCartoons},
        {202, "FileSize", 2, 2, {1, 6}, A::kFiles},
        {13, "FileRead", 3, 3, {7, 3, 6}, A::kFiles},
        {39, "PrintPage", 1, 2, {1, 1}, A::kFiles},
        {59, "StrReplace", 4, 5, {1, 1, 1, 6, 1}, A::kValues},
        {158, "SetObjectFont", 5, 6, {8, 1, 1, 1, 1, 1}, A::kObjects},
        {181, "ShowMenuItem", 1, 1, {9}, A::kMenus},
        {115, "SendMail", 5, 6, {1, 1, 2, 2, 1, 1}, A::kMail},
        {129, "Run", 3, 5, {1, 1, 1, 1, 6}, A::kPrograms},
        {55, "TextWindow", 7, 7, {2, 3, 3, 3, 3, 5, 1}, A::kFloatingWindows},
        {23, "If", 3, 3, {4, 1, 4}, A::kFlow},
        {70, "Call", 1, 1, {1}, A::kPlugIns},
        {117, "ExtractFile", 2, 2, {5, 1}, A::kStore},
        {137, "RunQuarvel", 2, 2, {1, 1}, A::kMainWindow},
        {46, "SetVar", 2, 2, {6, 4}, A::kValues},
        {75, "ClearVariables", 0, 1, {6}, A::kValues},
        {194, "GetArrayInfo", 4, 4, {6, 6, 6, 6}, A::kValues},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TBuiltInCommand* c = FindBuiltInCommand(row.Id);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->Name, row.Name);
        EXPECT_EQ(c->MinParams, row.Min);
        EXPECT_EQ(c->MaxParams, row.Max);
        // Only the first MaxParams kinds are compared; the well-formed test checks that the slots
        // after them are zero.
        EXPECT_EQ(std::vector<uint8_t>(c->Kinds.begin(), c->Kinds.begin() + c->MaxParams),
                  row.Kinds);
        EXPECT_EQ(c->Area, row.Area);
    }
    // Identifiers outside the table give nullptr: 0, the gap at 32, 203 above the highest, and a
    // negative one.
    EXPECT_EQ(FindBuiltInCommand(0), nullptr);
    EXPECT_EQ(FindBuiltInCommand(32), nullptr);
    EXPECT_EQ(FindBuiltInCommand(203), nullptr);
    EXPECT_EQ(FindBuiltInCommand(-1), nullptr);
}

TEST(CommandTable, BuiltInTableIsWellFormed) {
    auto table = BuiltInCommands();
    ASSERT_EQ(table.size(), 201u);
    std::set<int> ids;
    std::set<std::string> names;
    for (const TBuiltInCommand& c : table) {
        SCOPED_TRACE(c.Name);
        ids.insert(c.Id);
        // Names are upper-cased before insertion, so two names that differ only in case collapse
        // into one entry and the final count catches them.
        names.insert(AnsiUpperCase(c.Name));
        // A space in a built-in name could never be matched, because lookup words keep their
        // spaces.
        EXPECT_EQ(std::string_view(c.Name).find(' '), std::string_view::npos);
        EXPECT_LE(c.MinParams, c.MaxParams);
        EXPECT_LE(c.MaxParams, kMaxParams);
        for (int i = 0; i < kMaxParams; ++i) {
            if (i < c.MaxParams) {
                EXPECT_GE(c.Kinds[i], kParamText);
                EXPECT_LE(c.Kinds[i], kParamMenuItem); // no built-in uses code 10
            } else {
                // Unused kind slots must be zero, which the registry test relies on when it
                // compares whole kind arrays.
                EXPECT_EQ(c.Kinds[i], 0);
            }
        }
    }
    // Identifiers run from 1 to 202 without 32; names are unique without case.
    EXPECT_EQ(ids.size(), 201u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 202);
    // 201 distinct identifiers within 1 to 202 without 32 means every other value in that range is
    // present, since 202 minus one is 201.
    EXPECT_FALSE(ids.count(32));
    EXPECT_EQ(names.size(), 201u);
}

// The registry copies this order into the built-in group and CommandWords lists names in it, so
// moving a row shifts both.
TEST(CommandTable, BuiltInOrder) {
    auto table = BuiltInCommands();
    const std::pair<size_t, const char*> positions[] = {
        {0, "GotoPage"},       {1, "GotoPageNum"},
        {9, "StopSlideShow"},  {10, "AlertBox"},
        {16, "Balloon"},       {25, "Exit"},
        {36, "FileCopy"},      {73, "StrParse"},
        {74, "ShowObject"},    {134, "FlashSetVar"},
        {135, "ShowMenuItem"}, {139, "CheckInternetConnection"},
        {149, "Run"},          {169, "CloseCustomWindow"},
        {170, "If"},           {192, "LoadIcon"},
        {199, "DeleteArray"},  {200, "GetArrayInfo"},
    };
    for (auto [index, name] : positions)
        EXPECT_STREQ(table[index].Name, name) << index;
}

// kParamText and kParamShownText share the name "Text"; kParamUnnamedFile and codes outside the
// range give an empty string.
TEST(CommandTable, ParamKindNames) {
    const std::pair<int, const char*> cases[] = {
        {kParamText, "Text"},
        {kParamShownText, "Text"},
        {kParamNumber, "Number"},
        {kParamMixed, "Mixed"},
        {kParamFileName, "FileName"},
        {kParamVariable, "Variable"},
        {kParamDataFile, "DataFile"},
        {kParamObjName, "ObjName"},
        {kParamMenuItem, "MenuItem"},
        {kParamUnnamedFile, ""},
        {0, ""},
        {11, ""},
        {-1, ""},
    };
    for (auto [kind, name] : cases)
        EXPECT_EQ(ParamKindName(kind), name) << kind;
}

TEST_F(Registry, BuiltInGroupComesFirstInTableOrder) {
    auto groups = Commands.Groups();
    ASSERT_EQ(groups.size(), 1u);
    const TCommandGroup& group = *groups[0];
    // The built-in group has the name "_QVK" and no file name, which sets it apart from plug-ins.
    EXPECT_EQ(group.Name, "_QVK");
    EXPECT_EQ(group.Type, kGroupBuiltIn);
    EXPECT_TRUE(group.FileName.empty());
    ASSERT_EQ(group.Commands.size(), 201u);
    auto table = BuiltInCommands();
    for (size_t i = 0; i < table.size(); ++i) {
        const TCommandRecord& r = group.Commands[i];
        EXPECT_EQ(r.Name, table[i].Name);
        EXPECT_EQ(r.Id, table[i].Id);
        EXPECT_EQ(r.MinParams, table[i].MinParams);
        EXPECT_EQ(r.MaxParams, table[i].MaxParams);
        // Kinds are compared whole, trailing zero slots included.
        EXPECT_EQ(r.Kinds, table[i].Kinds);
        EXPECT_FALSE(r.Hidden);
    }
}

// A word must equal a whole name apart from case, so a prefix, a trailing space or an empty word
// finds nothing.
TEST_F(Registry, FindsWordsWithoutCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"StrLen", "_QVK/52"},
        {"strlen", "_QVK/52"},
        {"STRLEN", "_QVK/52"},
        {"sTrLeN", "_QVK/52"},
        {"gotopagenum", "_QVK/193"},
        {"FILESIZE", "_QVK/202"},
        {"Str Len", "-"}, // words keep their spaces; only names lose them
        {"StrLen ", "-"},
        {"StrLe", "-"},
        {"", "-"},
        {"ELSE", "-"}, // block keywords are not commands
        {"EndIf", "-"},
        {"_QVK", "-"},
    };
    for (auto [word, want] : cases)
        EXPECT_EQ(Find(word), want) << word;
}

TEST_F(Registry, PlugInNamesLoseTheirSpaces) {
    TCommandGroup& group = PlugIn("Tools", ModuleA);
    const TCommandRecord& r = Add(group, 7, " My Command ");
    // Leading, trailing and inner spaces are all removed at registration: " My Command " becomes
    // "MyCommand".
    EXPECT_EQ(r.Name, "MyCommand");
    EXPECT_EQ(Find("MyCommand"), "Tools/7");
    EXPECT_EQ(Find("MYCOMMAND"), "Tools/7");
    EXPECT_EQ(Find("My Command"), "-");
}

// Group order decides first and registration order within a group second. B's "Shared" is
// registered first, but A was created earlier, so A/2 wins; A/3 is later in the same group and
// loses.
TEST_F(Registry, FirstRegisteredMatchWins) {
    TCommandGroup& a = PlugIn("A", ModuleA);
    TCommandGroup& b = PlugIn("B", ModuleB);
    Add(b, 1, "Shared");
    Add(a, 2, "SHARED"); // registered later, but in an earlier group
    Add(a, 3, "shared"); // same group, registered later
    Add(b, 4, "StrLen");
    EXPECT_EQ(Find("Shared"), "A/2");
    // B's StrLen never shadows the built-in one, because the built-in group is scanned first.
    EXPECT_EQ(Find("strlen"), "_QVK/52");

    // A record added to the built-in group now still comes before the plug-ins.
    Add(*Commands.FindGroup("_QVK"), 900, "Shared");
    // 900 wins because its group comes first, even though the record was registered last.
    EXPECT_EQ(Find("Shared"), "_QVK/900");
}

TEST_F(Registry, HiddenCommandsAreNeitherFoundNorListed) {
    TCommandGroup& a = PlugIn("A", ModuleA);
    const TCommandRecord& own = Add(a, 5, "StrLen");
    // Here the lookup yields the built-in StrLen record (id 52), since the built-in group is
    // scanned before A.
    const TCommandRecord& builtIn = *Commands.FindCommand("StrLen").Record;

    Commands.SetHidden(builtIn, true);
    // Hiding the built-in record lets the lookup fall through to the next match, A/5.
    EXPECT_EQ(Find("strlen"), "A/5");
    Commands.SetHidden(own, true);
    EXPECT_EQ(Find("strlen"), "-");
    auto words = Commands.CommandWords();
    EXPECT_EQ(std::count(words.begin(), words.end(), "StrLen"), 0);

    // Unhiding restores the earlier winner, so hiding changes only visibility, never order.
    Commands.SetHidden(builtIn, false);
    EXPECT_EQ(Find("strlen"), "_QVK/52");
}

TEST_F(Registry, RemovingAPlugInGroup) {
    TCommandGroup& a = PlugIn("A", ModuleA);
    TCommandGroup& b = PlugIn("B", ModuleB);
    Add(a, 1, "Shared");
    Add(a, 2, "OnlyA");
    Add(a, 3, "StrLen");
    Add(b, 4, "Shared");

    // Removal unloads exactly A's module and drops all of A's records, so each word falls through
    // to the next group or to nothing.
    Commands.RemoveGroup(a);
    EXPECT_EQ(Unloaded, std::vector<void*>{&ModuleA});
    EXPECT_EQ(Find("Shared"), "B/4");
    EXPECT_EQ(Find("OnlyA"), "-");
    EXPECT_EQ(Find("StrLen"), "_QVK/52");
    EXPECT_EQ(Commands.FindGroup("A"), nullptr);
    // What is left is the built-in group and B, in that order.
    ASSERT_EQ(Commands.Groups().size(), 2u);
    EXPECT_EQ(Commands.Groups()[1]->Name, "B");

    // A group loaded after the removal comes after B.
    TCommandGroup& c = PlugIn("C", ModuleC);
    // C is appended after B instead of taking A's old place, so B/4 still wins until B is removed.
    Add(c, 5, "Shared");
    EXPECT_EQ(Find("Shared"), "B/4");
    Commands.RemoveGroup(b);
    EXPECT_EQ(Find("Shared"), "C/5");
}

// FindGroup matches only group names and FindGroupByFileName only file names, both without case.
TEST_F(Registry, FindsGroupsByNameAndFileName) {
    TCommandGroup& a = PlugIn("Tools", ModuleA);
    EXPECT_EQ(Commands.FindGroup("tools"), &a);
    EXPECT_EQ(Commands.FindGroup("_qvk"), Commands.Groups()[0].get());
    EXPECT_EQ(Commands.FindGroupByFileName("TOOLS.DLL"), &a);
    EXPECT_EQ(Commands.FindGroup("Tools.dll"), nullptr);
    EXPECT_EQ(Commands.FindGroupByFileName("Tools"), nullptr);
}

TEST_F(Registry, CommandWordsStartWithTheBlockKeywords) {
    TCommandGroup& a = PlugIn("A", ModuleA);
    Add(a, 1, "Extra Word");
    auto words = Commands.CommandWords();
    // Six upper-case block keywords, then every visible command name in group and table order: 6
    // plus 201 built-ins plus 1 plug-in gives 208.
    ASSERT_EQ(words.size(), 6u + 201u + 1u);
    const std::vector<std::string> head(words.begin(), words.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"ELSE", "ENDIF", "ENDWHILE", "ENDLOOP", "DEBUGOFF",
                                              "DEBUGON", "GotoPage"}));
    // Index 206 is the last built-in, GetArrayInfo, table row 200, offset by the six keywords.
    EXPECT_EQ(words[6 + 200], "GetArrayInfo");
    // The plug-in name appears as stored, with its space removed.
    EXPECT_EQ(words.back(), "ExtraWord");
}

TEST_F(Registry, ClearUnloadsEveryPlugIn) {
    PlugIn("A", ModuleA);
    PlugIn("B", ModuleB);
    Commands.Clear();
    // B, created last, is unloaded first, before A.
    EXPECT_EQ(Unloaded, (std::vector<void*>{&ModuleB, &ModuleA}));
    EXPECT_TRUE(Commands.Groups().empty());
    // Clear also drops the built-in group, so nothing at all is found until the table is
    // registered again.
    EXPECT_EQ(Find("StrLen"), "-");

    // The registry is built again from the table, as when a publication replaces another.
    RegisterBuiltInCommands(Commands);
    EXPECT_EQ(Find("StrLen"), "_QVK/52");
}

TEST_F(Registry, WebLinkRestriction) {
    // Every listed name is a built-in command.
    for (const char* name : WebLinkRefusedCommands())
        EXPECT_TRUE(Commands.FindCommand(name)) << name;
    // The refused list holds 21 names, each checked above to resolve in the registry.
    EXPECT_EQ(WebLinkRefusedCommands().size(), 21u);

    const std::pair<const char*, bool> cases[] = {
        {"DOSCommand", true},     {"ExecuteAddOn", true}, {"FileCopy", true},
        {"FileWrite", true},      {"SendKeys", true},     {"SaveVariables", true},
        {"RegistryRead", true},   {"SendMail", true},     {"ExtractFile", true},
        {"ClickMouse", true},     {"Run", true},          {"RunInRectangle", true},
        {"Suspend", true},        {"RunQuarvel", true},   {"RemoveFolder", true},
        {"GotoPage", false},      {"FileExists", false},  {"FileSize", false},
        {"LoadVariables", false}, {"SetVar", false},      {"InternetLink", false},
        {"RunQuarvel", true},     {"FileToVar", false},   {"DownloadFile", false},
    };
    for (auto [word, refused] : cases) {
        // Refusal is judged on the resolved group and record, so each word must be found first.
        TCommandRef ref = Commands.FindCommand(word);
        ASSERT_TRUE(ref) << word;
        EXPECT_EQ(IsRefusedFromWebLink(*ref.Group, *ref.Record), refused) << word;
    }

    // Every plug-in command is refused, even one named like a harmless built-in.
    TCommandGroup& a = PlugIn("A", ModuleA);
    // Identifier 17 is also GotoPage's, which is allowed, so refusal here rests on the plug-in
    // group and not on the identifier or the name.
    EXPECT_TRUE(IsRefusedFromWebLink(a, Add(a, 17, "Harmless")));
}

TEST(CommandTable, UnbuiltCommands) {
    std::set<int> ids;
    for (const char* name : UnbuiltCommands()) {
        SCOPED_TRACE(name);
        const TBuiltInCommand* c = nullptr;
        // Exact, case-sensitive name match over the table.
        for (const TBuiltInCommand& b : BuiltInCommands())
            if (std::string_view(b.Name) == name)
                c = &b;
        ASSERT_NE(c, nullptr) << "not a built-in command, or misspelt";
        // Each unbuilt name must map to a distinct identifier.
        EXPECT_TRUE(ids.insert(c->Id).second) << "listed twice";
        EXPECT_TRUE(IsUnbuiltCommand(c->Id));
        // The message quotes the command's table name in the fixed sentence.
        EXPECT_EQ(UnbuiltCommandText(c->Id),
                  "The command \"" + std::string(name) + "\" is not available in this version.");
    }
    for (const TBuiltInCommand& c : BuiltInCommands())
        if (!ids.count(c.Id)) {
            EXPECT_FALSE(IsUnbuiltCommand(c.Id)) << c.Name;
            EXPECT_EQ(UnbuiltCommandText(c.Id), "") << c.Name;
        }
    // Identifiers outside the table behave like available commands: false and an empty text.
    for (int id : {0, 32, 203, -5}) {
        EXPECT_FALSE(IsUnbuiltCommand(id));
        EXPECT_EQ(UnbuiltCommandText(id), "");
    }
}

// The identifiers the evaluator uses by name are those of the table.
TEST(CommandTable, NamedIdentifiersMatchTheTable) {
    const std::pair<int, const char*> named[] = {
        {kCmdGotoLine, "GotoLine"},   {kCmdIf, "If"},       {kCmdMath, "Math"},
        {kCmdSetVar, "SetVar"},       {kCmdWhile, "While"}, {kCmdGoSub, "GoSub"},
        {kCmdReturn, "Return"},       {kCmdLoop, "Loop"},   {kCmdDefineVar, "DefineVar"},
        {kCmdWhileEx, "WhileEx"},     {kCmdIfEx, "IfEx"},   {kCmdExitLoop, "ExitLoop"},
        {kCmdExitWhile, "ExitWhile"}, {kCmdCall, "Call"},
    };
    for (const auto& [id, name] : named) {
        // Renumbering a table row without updating its named constant makes this lookup or the
        // name comparison fail.
        const TBuiltInCommand* command = FindBuiltInCommand(id);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_STREQ(command->Name, name);
    }
}
